// MP4, MKV and WebM made by the real encoder: the shipped profiles, and H.264 against Xvid.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_modern_outputs {

namespace {

// Path of the command-line encoder under test; every conversion in this file runs it as a separate
// process.
const QString Cli = QStringLiteral(ZORVANE_CLI);

// The top-level boxes of an MP4 file, in order.
QStringList Mp4Boxes(const QString& file) {
    const QByteArray bytes = ReadFile(file);
    QStringList boxes;
    qint64 at = 0;
    // Stops once fewer than 8 bytes are left, too few for another size and name.
    while (at + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        // The first byte is widened to 64 bits before its shift, so a size with its top bit set
        // stays positive.
        qint64 size = (qint64(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        boxes.append(QString::fromLatin1(bytes.mid(at + 4, 4)));
        // A size of 1 means the real size is the 64-bit value in bytes 8 to 15; if those bytes are
        // not all there, the size stays 1 and the walk ends below.
        if (size == 1 && at + 16 <= bytes.size()) { // a 64-bit size follows
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | p[i];
        }
        // Sizes below 8 end the walk, including 0 (a box reaching to the end of the file), so the
        // offset always moves forward. The box's name has already been listed.
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

} // namespace

// Every shipped profile of today's formats makes a file the encoder decodes without a single
// error, as long as its input; an MP4 has its index before the media data.
TEST(ModernOutputs, EveryShippedProfileMakesACleanFile) {
    TScratchDir dir;
    const QString input = dir.Path(u"clip.flv"_s);
    // The copy gives the input a fixed name, so every output is called clip.<extension>.
    ASSERT_TRUE(QFile::copy(MediaFile(u"small.flv"_s), input));
    const double seconds = MediaDuration(input);
    ASSERT_GT(seconds, 3.5);
    const struct {
        const char* Profile;
        const char* Extension;
        const char* Video;
        const char* Audio;
    } profiles[] = {{"MP4_Phones_TVs.ini", "mp4", "h264", "aac"},
                    {"MP4_Small_H265.ini", "mp4", "hevc", "aac"},
                    {"MKV_Archive_H265_Opus.ini", "mkv", "hevc", "opus"},
                    {"WebM_VP9_Opus.ini", "webm", "vp9", "opus"}};
    for (const auto& p : profiles) {
        SCOPED_TRACE(p.Profile);
        // Each profile writes to its own folder, named by the profile up to the first dot;
        // "MP4_Phones_TVs.ini" becomes "MP4_Phones_TVs". The two MP4 profiles therefore do not
        // overwrite each other's clip.mp4.
        const QString out = dir.Path(QString::fromLatin1(p.Profile).section(u'.', 0, 0));
        const TProcessResult r =
            RunProgram(Cli, {u"convert"_s, u"--profile"_s, QString::fromLatin1(p.Profile),
                             u"--output-dir"_s, out, input});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const QString file = out + u"/clip."_s + QString::fromLatin1(p.Extension);
        ASSERT_TRUE(QFile::exists(file));
        // An empty string means decoding reported no errors.
        EXPECT_EQ(DecodeErrors(file), QString());
        // Allows 1% of the source's length; a 4-second source may differ by up to 0.04 s.
        EXPECT_NEAR(MediaDuration(file), seconds, seconds * 0.01);
        // With csv=p=0, ffprobe prints one line per stream as "codec_name,codec_tag_string", for
        // example "h264,avc1".
        const TProcessResult codecs = RunProgram(
            u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s,
                           u"stream=codec_name,codec_tag_string"_s, u"-of"_s, u"csv=p=0"_s, file});
        const QStringList streams = codecs.Out.split(u'\n', Qt::SkipEmptyParts);
        // Exactly two streams are expected, the picture first and the sound second, which the two
        // checks below rely on.
        ASSERT_EQ(streams.size(), 2) << codecs.Out.toStdString();
        EXPECT_TRUE(streams.at(0).startsWith(QString::fromLatin1(p.Video)))
            << streams.at(0).toStdString();
        EXPECT_TRUE(streams.at(1).startsWith(QString::fromLatin1(p.Audio)))
            << streams.at(1).toStdString();
        // The box order is checked only for MP4; MKV and WebM do not use boxes.
        if (QByteArray(p.Extension) == "mp4") {
            const QStringList boxes = Mp4Boxes(file);
            ASSERT_TRUE(boxes.contains(u"moov"_s) && boxes.contains(u"mdat"_s))
                << boxes.join(u' ').toStdString();
            EXPECT_LT(boxes.indexOf(u"moov"_s), boxes.indexOf(u"mdat"_s))
                << boxes.join(u' ').toStdString();
        }
        // HEVC in MP4 must carry the hvc1 tag, which ends the stream's line.
        if (QByteArray(p.Video) == "hevc" && QByteArray(p.Extension) == "mp4") {
            EXPECT_TRUE(streams.at(0).endsWith(u"hvc1"_s)) << streams.at(0).toStdString();
        }
    }
}

// With constant quality at its default, H.264 in MP4 gives the 20-second clip a smaller file than
// the default Xvid AVI, and a picture at least as close to the source.
TEST(ModernOutputs, H264IsSmallerThanXvidAtEqualOrBetterQuality) {
    TScratchDir dir;
    const QString input = dir.Path(u"long.mp4"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"long.mp4"_s), input));
    // The outputs go to a subfolder, so the MP4 output cannot overwrite the long.mp4 input.
    const QString out = dir.Path(u"out"_s);
    for (const char* format : {"avi", "mp4"}) {
        const TProcessResult r =
            RunProgram(Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format),
                             u"--output-dir"_s, out, input});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
    }
    const QString avi = out + u"/long.avi"_s;
    const QString mp4 = out + u"/long.mp4"_s;
    const qint64 aviBytes = QFileInfo(avi).size();
    const qint64 mp4Bytes = QFileInfo(mp4).size();
    const double aviPsnr = Psnr(avi, input, true);
    const double mp4Psnr = Psnr(mp4, input, true);
    // These values are recorded as test properties, so the sizes and PSNRs appear in Google Test's
    // reports as well as on standard output.
    RecordProperty("avi_bytes", QString::number(aviBytes).toStdString());
    RecordProperty("mp4_bytes", QString::number(mp4Bytes).toStdString());
    RecordProperty("avi_psnr", QString::number(aviPsnr).toStdString());
    RecordProperty("mp4_psnr", QString::number(mp4Psnr).toStdString());
    std::printf("Xvid AVI %lld bytes, PSNR %.2f dB; H.264 MP4 %lld bytes, PSNR %.2f dB\n", aviBytes,
                aviPsnr, mp4Bytes, mp4Psnr);
    // Both conditions must hold: a smaller file, and a PSNR equal to or above Xvid's.
    EXPECT_LT(mp4Bytes, aviBytes);
    EXPECT_GE(mp4Psnr, aviPsnr);
}

} // namespace test_modern_outputs
