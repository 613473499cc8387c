/*
 * Builds small Windows PE images, an NE header and a version resource byte by byte in memory,
 * checks what the binary readers make of them, and checks ELF reading against the system's own
 * ffmpeg and MediaInfo files. PeImage lays out the headers that ReadPeInfo reads. PeWithVersion
 * adds one section whose resource tree leads to a block built by VersionNode, so
 * ReadPeVersionStrings must walk the section table, three directory levels and the block in turn.
 * Each reader is also fed cut copies and offsets pointing outside the file, and must report
 * nothing valid. The layout test fixes the label column of ToolFileReport and ToolsReport.
 */
#include "TestSupport.h"
#include "app/ToolsInfo.h"
#include "core/AppParams.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_tools_info {

namespace {

// A small PE image: DOS header, signature at `at`, file header, optional header of its kind.
QByteArray PeImage(quint16 machine, quint16 characteristics, quint16 magic, quint32 at = 128) {
    // Room for the 24 bytes of signature and file header, the optional header (240 bytes for the
    // PE32+ magic 0x020B, 224 otherwise) and one 40-byte section header: with the default `at` of
    // 128 and PE32 that is 416 bytes.
    QByteArray bytes(int(at) + 24 + (magic == 0x020B ? 240 : 224) + 40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The DOS header's field at offset 60 holds the file offset of the PE signature.
    qToLittleEndian<quint32>(at, bytes.data() + 60);
    bytes.replace(int(at), 4, QByteArray("PE\0\0", 4));
    qToLittleEndian<quint16>(machine, bytes.data() + at + 4);
    // Characteristics sit 18 bytes into the file header, after machine, section count, time stamp,
    // symbol table pointer, symbol count and optional header size.
    qToLittleEndian<quint16>(characteristics, bytes.data() + at + 4 + 18);
    // The optional header's magic follows the 20-byte file header directly.
    qToLittleEndian<quint16>(magic, bytes.data() + at + 24);
    return bytes;
}

} // namespace

TEST(ToolsInfo, PeImagesBuiltInMemory) {
    TScratchDir dir;
    const struct {
        QByteArray Image;
        const char* Expected;
    } cases[] = {
        {PeImage(0x014C, 0x2002, 0x010B), "32 Library / Win PE32 / Intel 386"},
        {PeImage(0x8664, 0x0022, 0x020B), "64 Executable / Win PE32+ / AMD64"},
        {PeImage(0x01C4, 0x0002, 0x010B), "32 Executable / Win PE32 / UNKNOWN (452)"},
    };
    // 0x2002 sets the DLL bit beside the executable one, which makes the first case a Library; an
    // unknown machine such as 0x01C4 is shown by its decimal value, 452.
    for (const auto& c : cases) {
        const TBinaryInfo info = ReadPeInfo(dir.Write(c.Image));
        EXPECT_TRUE(info.Valid);
        EXPECT_EQ(QString::number(info.Bits) + u' ' + info.InfoStr,
                  QString::fromLatin1(c.Expected));
    }
    // Cut at every byte of the headers: never valid, never a read outside the file.
    const QByteArray full = PeImage(0x014C, 0x2002, 0x010B);
    // Stopping 40 bytes short means every cut removes part of the signature, file header or
    // optional header, not only the section header.
    for (qsizetype size = 0; size < full.size() - 40; size += 7)
        EXPECT_FALSE(ReadPeInfo(dir.Write(full.left(size))).Valid) << size;
    // A signature offset beyond the file, or with the sign bit set.
    for (const quint32 at : {0x7FFFFFF0u, 0xFFFFFFF0u, 0x80000000u}) {
        QByteArray bad = full;
        qToLittleEndian<quint32>(at, bad.data() + 60);
        EXPECT_FALSE(ReadPeInfo(dir.Write(bad)).Valid);
    }
    // The NE signature at offset 64 names the Win16 kind, which is reported even though the result
    // is not valid.
    QByteArray ne(200, '\0');
    qToLittleEndian<quint32>(64, ne.data() + 60);
    ne.replace(64, 4, QByteArray("NE\x05\x0A", 4));
    const TBinaryInfo win16 = ReadPeInfo(dir.Write(ne));
    EXPECT_FALSE(win16.Valid);
    EXPECT_EQ(win16.InfoStr, u"Win16 NE");
}

TEST(ToolsInfo, ElfFilesOfTheSystem) {
    const TBinaryInfo ffmpeg = ReadElfInfo(SystemFFmpeg());
    ASSERT_TRUE(ffmpeg.Valid);
    EXPECT_EQ(ffmpeg.InfoStr, u"Executable / ELF64 / AMD64"); // position-independent, interpreted
    const TBinaryInfo library = ReadElfInfo(SystemMediaInfo());
    ASSERT_TRUE(library.Valid);
    EXPECT_EQ(library.InfoStr, u"Library / ELF64 / AMD64");
    TScratchDir dir;
    const QByteArray bytes = ReadFile(SystemFFmpeg()).left(4096);
    // Below 64 bytes the ELF64 header is incomplete, so every cut must be invalid.
    for (qsizetype size = 0; size < 64; size += 3)
        EXPECT_FALSE(ReadElfInfo(dir.Write(bytes.left(size))).Valid) << size;
    // Program headers said to lie beyond the file: the kind is still read, nothing outside it.
    QByteArray far = bytes.left(64);
    // Offset 32 of an ELF64 header is the program header table's offset, pushed far past the 64
    // bytes kept.
    qToLittleEndian<quint64>(Q_UINT64_C(0x7FFFFFFFFFFFFF00), far.data() + 32);
    EXPECT_TRUE(ReadElfInfo(dir.Write(far)).Valid);
}

TEST(ToolsInfo, ReportLayout) {
    TScratchDir dir;
    const QString abc = dir.Write("abc");
    // With a width of 18 the labels are right-aligned so each colon lands at index 17.
    const QString block = ToolFileReport(abc, 18, {{u"Product version:"_s, u"9.9"_s}});
    const QStringList lines = block.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), u"        File name: "_s + abc);
    EXPECT_EQ(lines.at(1), u"        File size: 3 bytes ( 3 bytes)");
    EXPECT_EQ(lines.at(2), u"       File CRC32: $352441C2");
    EXPECT_EQ(lines.at(3), u"  Product version: 9.9");
    for (const QString& line : lines)
        EXPECT_EQ(line.indexOf(u':'), 17); // every label ends in column 18
    EXPECT_TRUE(ToolFileReport(dir.Path(u"missing"_s), 18, {}).isEmpty());

    TAppParams params;
    InitAppParams(params, dir.Path(u"app"_s));
    const QStringList report = ToolsReport(params, 18).split(u"\r\n"_s);
    // Per tool a title, five field lines and an 83-dash rule: FFmpeg at 0 to 6, MediaInfo at 7 to
    // 13.
    ASSERT_EQ(report.size(), 2 + 5 + 1 + 5 + 1) << report.join(u'\n').toStdString();
    EXPECT_EQ(report.at(0), u"FFmpeg");
    EXPECT_EQ(report.at(6), QString(83, u'-'));
    EXPECT_EQ(report.at(7), u"MediaInfo");
    EXPECT_EQ(report.last(), QString(83, u'-'));
    EXPECT_TRUE(report.at(4).contains(u"64-bit Executable / ELF64 / AMD64"_s));
    EXPECT_TRUE(report.at(12).startsWith(u"  Product version: MediaInfoLib"_s))
        << report.at(12).toStdString();
}

namespace {

// Little-endian UTF-16 with a terminating zero character, as version resource keys and strings are
// stored.
QByteArray Utf16(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text + QChar(0)) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

void Pad4(QByteArray& bytes) {
    while (bytes.size() % 4)
        bytes.append('\0');
}

// One node of a version block, as Windows lays it out.
QByteArray VersionNode(const QString& key, const QByteArray& value, quint16 valueLength,
                       quint16 type, const QList<QByteArray>& children = {}) {
    // Six zero bytes hold wLength, wValueLength and wType until the node's size is known.
    QByteArray node(6, '\0');
    node += Utf16(key);
    Pad4(node);
    node += value;
    Pad4(node);
    for (QByteArray child : children) {
        Pad4(child);
        node += child;
    }
    // The length is written last so it covers key, value, padding and every child, including the
    // padding after the last one.
    qToLittleEndian<quint16>(quint16(node.size()), node.data());
    qToLittleEndian<quint16>(valueLength, node.data() + 2);
    qToLittleEndian<quint16>(type, node.data() + 4);
    return node;
}

QByteArray TextNode(const QString& key, const QString& value) {
    // Type 1 marks text, and its value length counts UTF-16 characters with the terminator:
    // "1.2.3" gives 6.
    return VersionNode(key, Utf16(value), quint16(value.size() + 1), 1);
}

QByteArray VersionBlock() {
    QByteArray translation(4, '\0');
    // Language 0x0409 and code page 0x04B0, the pair the string table key "040904b0" spells out.
    qToLittleEndian<quint16>(0x0409, translation.data());
    qToLittleEndian<quint16>(0x04B0, translation.data() + 2);
    // The root's value is 52 zero bytes, the size of the fixed file info; the strings come from
    // its StringFileInfo child.
    return VersionNode(u"VS_VERSION_INFO"_s, QByteArray(52, '\0'), 52, 0,
                       {VersionNode(u"StringFileInfo"_s, {}, 0, 1,
                                    {VersionNode(u"040904b0"_s, {}, 0, 1,
                                                 {TextNode(u"FileDescription"_s, u"Test tool"_s),
                                                  TextNode(u"FileVersion"_s, u"4.5.6"_s),
                                                  TextNode(u"ProductVersion"_s, u"1.2.3"_s)})}),
                        VersionNode(u"VarFileInfo"_s, {}, 0, 1,
                                    {VersionNode(u"Translation"_s, translation, 4, 0)})});
}

// A PE image whose resource section holds `block` as its version resource.
QByteArray PeWithVersion(const QByteArray& block) {
    QByteArray image = PeImage(0x014C, 0x0002, 0x010B);
    const quint32 at = 128;
    qToLittleEndian<quint16>(1, image.data() + at + 4 + 2);    // one section
    qToLittleEndian<quint16>(224, image.data() + at + 4 + 16); // optional header size
    // Data directory entry 2, the resource table, lies 16 bytes into the directories that start at
    // offset 96 of the PE32 optional header; its RVA matches the section's.
    qToLittleEndian<quint32>(0x1000, image.data() + at + 24 + 96 + 16);
    // Three 24-byte directories (16-byte header plus one entry) at 0x00, 0x18 and 0x30, then a
    // 16-byte data entry at 0x48: 0x58 bytes before the block.
    QByteArray rsrc(0x58, '\0');
    // Writes a directory with one ID entry (the count at offset 14), whose target has the high bit
    // set when it leads to a subdirectory.
    const auto dir = [&](int offset, quint32 id, quint32 target) {
        qToLittleEndian<quint16>(1, rsrc.data() + offset + 14);
        qToLittleEndian<quint32>(id, rsrc.data() + offset + 16);
        qToLittleEndian<quint32>(target, rsrc.data() + offset + 20);
    };
    // Type 16 (version), then name 1, then language 0x0409, whose target 0x48 lacks the high bit
    // and so names the data entry.
    dir(0x00, 16, 0x80000018);
    dir(0x18, 1, 0x80000030);
    dir(0x30, 0x0409, 0x48);
    // The data entry gives the block's RVA, right after the directories, then its size.
    qToLittleEndian<quint32>(0x1000 + 0x58, rsrc.data() + 0x48);
    qToLittleEndian<quint32>(quint32(block.size()), rsrc.data() + 0x4C);
    rsrc += block;
    // The section starts at the image's current end (416 bytes) and maps RVA 0x1000 there; raw
    // size and raw pointer are at offsets 16 and 20 of the section header.
    const quint32 rawPointer = quint32(image.size());
    const qsizetype section = at + 24 + 224;
    qToLittleEndian<quint32>(0x1000, image.data() + section + 12);
    qToLittleEndian<quint32>(quint32(rsrc.size()), image.data() + section + 16);
    qToLittleEndian<quint32>(rawPointer, image.data() + section + 20);
    return image + rsrc;
}

} // namespace

TEST(ToolsInfo, VersionResourceOfAPeImage) {
    // The block parses on its own, without any PE around it.
    const QHash<QString, QString> block = ParseVersionInfo(VersionBlock());
    EXPECT_EQ(block.value(u"ProductVersion"_s), u"1.2.3");
    TScratchDir dir;
    const QString image = dir.Write(PeWithVersion(VersionBlock()));
    const QHash<QString, QString> values = ReadPeVersionStrings(image);
    EXPECT_EQ(values.value(u"ProductVersion"_s), u"1.2.3");
    EXPECT_EQ(values.value(u"FileVersion"_s), u"4.5.6");
    EXPECT_EQ(values.value(u"FileDescription"_s), u"Test tool");
    // Damaged anywhere: no values, and nothing read outside what is there.
    const QByteArray whole = PeWithVersion(VersionBlock());
    int cuts = 0;
    // Each cut from the end down to just above 300 bytes loses part of the block, the resource
    // tree or the section headers; the count check below makes sure at least eleven sizes are
    // tried.
    for (qsizetype size = whole.size() - 1; size > 300; size -= 13, ++cuts)
        EXPECT_TRUE(ReadPeVersionStrings(dir.Write(whole.left(size))).isEmpty()) << size;
    EXPECT_GT(cuts, 10);
    QByteArray hostile = whole;
    // File offset of the resource section, so +20 is the target of the root directory's one entry.
    const qsizetype rsrcAt = whole.size() - VersionBlock().size() - 0x58;
    qToLittleEndian<quint32>(0x80FFFFF0, hostile.data() + rsrcAt + 20); // a subtree far outside
    EXPECT_TRUE(ReadPeVersionStrings(dir.Write(hostile)).isEmpty());
    QByteArray selfLoop = whole;
    qToLittleEndian<quint32>(0x80000000, selfLoop.data() + rsrcAt + 20); // points at itself
    EXPECT_TRUE(ReadPeVersionStrings(dir.Write(selfLoop)).isEmpty());
    QByteArray shortBlock = VersionBlock();
    qToLittleEndian<quint16>(0xFFFF, shortBlock.data()); // claims more than there is
    EXPECT_TRUE(ParseVersionInfo(shortBlock).isEmpty());
    EXPECT_TRUE(ParseVersionInfo(RandomBytes(4096, 5)).isEmpty());
}

} // namespace test_tools_info
