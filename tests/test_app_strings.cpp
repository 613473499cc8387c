/*
 * Checks the catalogue of interface texts: its per-section entry counts and unique names, the
 * English defaults that SetEN restores, how LoadFromFile reads a language file, and how
 * FormatCatalogText expands escapes and placeholders. Snapshot flattens a TAppStrings into a map
 * from full name to text. Changed lists the names whose text differs between two such maps, so
 * each load is checked as exactly the set of entries it altered. Each TEST_F gets a fresh scratch
 * directory and an English TAppStrings from the fixture.
 */
#include "TestSupport.h"
#include "localisation/AppStrings.h"

#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace test_app_strings {

namespace {

// Every entry by its full name, plus the two keyless close captions and the language name.
QHash<QString, QString> Snapshot(const TAppStrings& s) {
    // Entries go in under the section-qualified name that CatalogEntryName gives, such as
    // "Main.Auto" or "Errors.actClose". A key used in two sections therefore still gets two
    // separate slots.
    QHash<QString, QString> all;
    for (const TCatalogEntry& entry : CatalogEntries())
        all.insert(CatalogEntryName(entry), CatalogValue(s, entry));
    // These three are added by hand because the catalogue has no entry for them. Without them, a
    // change to them would go unseen by Changed.
    all.insert(QStringLiteral("ToolsInfo.actClose"), s.ToolsInfo.actClose);
    all.insert(QStringLiteral("CheckUpdate.actClose"), s.CheckUpdate.actClose);
    all.insert(QStringLiteral("LanguageName"), s.LanguageName);
    return all;
}

// The names whose values differ between two snapshots.
QStringList Changed(const QHash<QString, QString>& before, const QHash<QString, QString>& after) {
    QStringList names;
    // Only the keys of before are walked. A name missing from after reads as an empty string, so
    // it counts as changed unless its text was empty too.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            names.append(it.key());
    // The list is sorted so tests can compare it against a literal list written in alphabetical
    // order.
    names.sort();
    return names;
}

class AppStringsTest : public ::testing::Test {
protected:
    // Writes the bytes to a file in the fixture's scratch directory and returns that path for
    // LoadFromFile.
    QString Write(const QByteArray& bytes) { return Dir.Write(bytes); }
    TScratchDir Dir;
    TAppStrings Strings;
};

} // namespace

TEST_F(AppStringsTest, EverySectionHasItsEntries) {
    // Counts entries per section and keeps a set of full names, so a name seen twice fails the
    // EXPECT_FALSE below.
    QHash<QString, int> perSection;
    QSet<QString> names;
    for (const TCatalogEntry& entry : CatalogEntries()) {
        ++perSection[QString::fromUtf16(entry.Section)];
        EXPECT_FALSE(names.contains(CatalogEntryName(entry)));
        names.insert(CatalogEntryName(entry));
    }
    // 2: unreadable; 7: MP4, MKV, WebM; 4: the queue of an unfinished batch; 1: the tool bar's
    // arrow; 3: a part of a file
    EXPECT_EQ(perSection.value(QStringLiteral("MAIN")), 270);
    EXPECT_EQ(perSection.value(QStringLiteral("Errors")), 5);
    EXPECT_EQ(perSection.value(QStringLiteral("FileInfo")), 67); // 6: MediaInfo, unreadable
    EXPECT_EQ(perSection.value(QStringLiteral("Options")), 24);  // 1 of them: conversions at once
    // 5: files at once, overall; 4: pause, stop after, add files
    EXPECT_EQ(perSection.value(QStringLiteral("Progress")), 24);
    EXPECT_EQ(perSection.value(QStringLiteral("About")), 2);
    EXPECT_EQ(perSection.value(QStringLiteral("ToolsInfo")), 1);    // plus actClose without key
    EXPECT_EQ(perSection.value(QStringLiteral("CheckUpdate")), 11); // likewise
}

TEST_F(AppStringsTest, EnglishDefaults) {
    EXPECT_EQ(Strings.FileInfo.lblBitsPerPixel, u"Bits per pixel:");
    // btnStayOnTop is the one entry checked here whose English default is empty.
    EXPECT_TRUE(Strings.Main.btnStayOnTop.isEmpty());
    EXPECT_EQ(Strings.Main.actExploreDirectory, u"Open directory \"%s\"");
    EXPECT_EQ(Strings.Main.VideoBitrateMustBeInteger,
              u"Video bitrate: %s\\nBitrate must be an integer value!");
    EXPECT_EQ(Strings.Main.chKeepDates, u"Keep the dates of the original files");
    EXPECT_EQ(Strings.ToolsInfo.actClose, u"Close");
    EXPECT_EQ(Strings.CheckUpdate.actClose, u"Close");
    EXPECT_EQ(Strings.LanguageName, u"English");
    // Every English text must have no surrounding blanks and at most two %s, the most placeholders
    // FormatCatalogText is shown filling below.
    for (const TCatalogEntry& entry : CatalogEntries()) {
        const QString text = QString::fromUtf16(entry.English);
        EXPECT_EQ(text, text.trimmed()) << CatalogEntryName(entry).toStdString();
        EXPECT_LE(text.count(QStringLiteral("%s")), 2) << CatalogEntryName(entry).toStdString();
    }
    // SetEN discards what a language file brought.
    Strings.Main.Auto = QStringLiteral("Automatisch");
    Strings.LanguageName.clear();
    Strings.SetEN();
    EXPECT_EQ(Strings.Main.Auto, u"Auto");
    EXPECT_EQ(Strings.LanguageName, u"English");
}

TEST_F(AppStringsTest, TemplateRoundTripsAndChangedValuesChangeExactlyTheirEntries) {
    const auto english = Snapshot(Strings);
    // The template uses CR LF line ends, and the replace patterns below rely on them to match
    // whole lines only.
    const QString templ =
        CatalogToLanguageFile(Strings, QStringLiteral("English"), QStringLiteral("\r\n"));
    Strings.LoadFromFile(Write(templ.toUtf8()));
    // Loading the unedited template must change nothing, LanguageName included, because the
    // template carries the English name under its INFO key.
    EXPECT_EQ(Changed(english, Snapshot(Strings)), QStringList());

    // The edits change one plain value and one value whose file key chKeepFileDates differs from
    // its field chKeepDates. They also add a value holding a semicolon and change the language
    // name under the INFO key.
    QString edited = templ;
    edited.replace(QStringLiteral("\r\nAuto=Auto\r\n"), QStringLiteral("\r\nAuto=Automatisch\r\n"));
    edited.replace(QStringLiteral("\r\nchKeepFileDates="),
                   QStringLiteral("\r\nchKeepFileDates=Daten behalten ; "));
    edited.replace(QStringLiteral("\r\nlblBitsPerPixel=Bits per pixel:"),
                   QStringLiteral("\r\nlblBitsPerPixel=Bits pro Pixel:"));
    edited.replace(QStringLiteral("LangName_InEnglish=English"),
                   QStringLiteral("LangName_InEnglish=German"));
    Strings.SetEN();
    Strings.LoadFromFile(Write(edited.toUtf8()));
    EXPECT_EQ(
        Changed(english, Snapshot(Strings)),
        QStringList({QStringLiteral("FileInfo.lblBitsPerPixel"), QStringLiteral("LanguageName"),
                     QStringLiteral("Main.Auto"), QStringLiteral("Main.chKeepDates")}));
    // The text after the semicolon is kept, so a semicolon inside a value does not start a
    // comment.
    EXPECT_EQ(Strings.Main.chKeepDates, u"Daten behalten ; Keep the dates of the original files");
    EXPECT_EQ(Strings.LanguageName, u"German");
}

TEST_F(AppStringsTest, FileRules) {
    const auto english = Snapshot(Strings);
    // Each line tests one reading rule. A key before any section is ignored. Keys match in any
    // case. Blanks around a value go but quotes stay. The first occurrence wins. An empty value is
    // skipped. Escapes stay unexpanded at load. A field name that is not a file key is ignored. A
    // second header for the same section is ignored.
    Strings.LoadFromFile(Write("Auto=before any section\n"
                               "[main]\n"
                               "auto =   \"Auto matic\"   \n"
                               "AUTO=second occurrence\n"
                               "Custom=\n"
                               "Done=Fertig\\nWirklich\n"
                               "KeepFileDates=Hint text\n"
                               "chKeepDates=not a key\n"
                               "[MAIN]\n"
                               "Ready=from a repeated section\n"));
    EXPECT_EQ(Strings.Main.Auto, u"\"Auto matic\"");
    EXPECT_EQ(Strings.Main.Custom, u"Custom"); // an empty value would show nothing: English stays
    EXPECT_EQ(Strings.Main.Done, u"Fertig\\nWirklich");
    EXPECT_EQ(Strings.Main.KeepDates, u"Hint text");
    EXPECT_EQ(Strings.Main.chKeepDates, english.value(QStringLiteral("Main.chKeepDates")));
    // Ready stays English because its line sits under the repeated [MAIN] header.
    EXPECT_EQ(Strings.Main.Ready, u"Ready");
    EXPECT_TRUE(Strings.LanguageName.isEmpty()); // no INFO section

    // Errors.actClose carries the two keyless close captions with it.
    Strings.SetEN();
    Strings.LoadFromFile(Write("[Errors]\nactClose=Schliessen\n"));
    // One Errors.actClose line changes four names: itself, both keyless close captions, and
    // LanguageName. LanguageName empties because this file has no INFO section.
    EXPECT_EQ(
        Changed(english, Snapshot(Strings)),
        QStringList({QStringLiteral("CheckUpdate.actClose"), QStringLiteral("Errors.actClose"),
                     QStringLiteral("LanguageName"), QStringLiteral("ToolsInfo.actClose")}));
    EXPECT_EQ(Strings.CheckUpdate.actClose, u"Schliessen");

    // A missing file changes nothing at all.
    Strings.SetEN();
    Strings.LanguageName = QStringLiteral("Polish");
    // The path is never written, so the load finds no file and must leave even the hand-set
    // LanguageName alone.
    Strings.LoadFromFile(Dir.Path(QStringLiteral("missing.ini")));
    EXPECT_EQ(Strings.LanguageName, u"Polish");
}

TEST_F(AppStringsTest, EncodingsAndBadFiles) {
    // The file has no byte-order mark and contains a byte that is not valid UTF-8. The expected
    // text shows it was read as Windows-1252.
    Strings.LoadFromFile(Write("[INFO]\nLangName_InEnglish=French\n[MAIN]\nAuto=Fran\xE7"
                               "ais\n"));
    EXPECT_EQ(Strings.Main.Auto, u"Fran\u00e7ais"); // Windows-1252 without a byte-order mark
    const QString utf16 = QStringLiteral("[MAIN]\r\nCustom=\u0421\u0432\u043e\u0439\r\n");
    // A UTF-16 little-endian mark is followed by the QString's code units copied as raw bytes, two
    // per unit.
    QByteArray utf16Bytes("\xFF\xFE");
    utf16Bytes.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    Strings.LoadFromFile(Write(utf16Bytes));
    EXPECT_EQ(Strings.Main.Custom, u"\u0421\u0432\u043e\u0439");

    const auto before = Snapshot(Strings);
    // Five files must leave the texts unchanged: an empty file, 64 KiB of zero bytes, a value of 4
    // MiB (4 << 20), a byte-order mark cut to three bytes, and text with no section header.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray(65536, '\0'),
          QByteArray("[MAIN]\nAuto=") + QByteArray(4 << 20, 'y'), QByteArray("\xFF\xFE\x00", 3),
          QByteArray("no sections at all\n")}) {
        // Each case loads into a copy, so one bad file cannot affect the next case.
        TAppStrings strings = Strings;
        strings.LoadFromFile(Write(bad));
        auto after = Snapshot(strings);
        after.remove(QStringLiteral("LanguageName")); // no INFO section: empty by rule
        // Main.Auto is left out of both sides, so what the oversized Auto value becomes is not
        // checked.
        after.remove(QStringLiteral("Main.Auto"));
        auto expected = before;
        expected.remove(QStringLiteral("LanguageName"));
        expected.remove(QStringLiteral("Main.Auto"));
        EXPECT_EQ(Changed(expected, after), QStringList()) << bad.left(20).toStdString();
    }
}

TEST(FormatCatalogText, ExpandsEscapesAndPlaceholders) {
    const TAppStrings s;
    // The directory fills the single %s. In NoUpdates the catalogue's \n sequence comes out as CR
    // LF.
    EXPECT_EQ(FormatCatalogText(s.Main.CantCreateDirectory, QStringLiteral("C:\\Out")),
              u"Couldn't create directory \"C:\\Out\" !");
    EXPECT_EQ(FormatCatalogText(s.CheckUpdate.NoUpdates),
              u"No updates available.\r\nYou have the latest version.");
    EXPECT_EQ(
        FormatCatalogText(QStringLiteral("one %s only"), QStringLiteral("A"), QStringLiteral("B")),
        u"one A only");
    // Placeholders are filled left to right from the arguments given. %d is left as it is, a third
    // %s with no argument stays literal, and \t becomes a tab.
    EXPECT_EQ(FormatCatalogText(QStringLiteral("%s and %s, %d %s\\tend"), QStringLiteral("A"),
                                QStringLiteral("B")),
              u"A and B, %d %s\tend");
    // A value holding "%s" is never filled in itself.
    EXPECT_EQ(FormatCatalogText(QStringLiteral("%s / %s"), QStringLiteral("100%s.flv"),
                                QStringLiteral("B")),
              u"100%s.flv / B");
}

} // namespace test_app_strings
