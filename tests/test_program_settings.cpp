/*
 * Tests reading and saving the program settings file, and how startup picks its folders. Each test
 * writes files into a TScratchDir and reads them with ReadProgramSettingsFile against a fixed
 * 1920x1080 screen. Records are compared through Describe, which turns a record into the INI text
 * StoreProgramSettings would write, plus EscExit. The cases cover key order in a fresh save,
 * byte-exact round trips against fixture files, and clamping of read values. They also cover lines
 * the program does not own, damaged and oversized files, failed saves, tool path resolution, and
 * the choice between the program folder and the user's configuration folder.
 */
#include "TestSupport.h"
#include "app/ProgramSettings.h"
#include "app/Startup.h"
#include "core/AppParams.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <gtest/gtest.h>
#include <unistd.h>

namespace test_program_settings {

namespace {

// Every read is checked against this size: Left=1921 lies past the 1920 width and reads as 0,
// while Top=1080 equals the height and is kept.
const QSize Screen(1920, 1080);

// Passes a default record as the starting values and leaves out the optional flag that reports
// whether the file existed.
TProgramSettings Read(const QString& path) {
    return ReadProgramSettingsFile(path, TProgramSettings{}, Screen);
}

// The comparable part of a record: everything the window applies.
QStringList Describe(const TProgramSettings& s) {
    // The record is compared as the lines the writer would produce, so two records that differ
    // only in a field the writer never stores compare equal.
    QStringList d;
    TIniFile ini;
    StoreProgramSettings(s, ini);
    d = ini.ToText(QStringLiteral("\n")).split(u'\n');
    // EscExit is appended by hand because the writer never stores it, as the first test checks.
    d << QString::number(s.EscExit);
    return d;
}

} // namespace

TEST(ProgramSettings, FirstRunKeepsDefaultsAndSaveWritesBothSections) {
    TScratchDir dir;
    const QString path = dir.Path(QStringLiteral("zorvane.ini"));
    // Starts true so the check below proves the reader clears it for a missing file.
    bool existed = true;
    const TProgramSettings s = ReadProgramSettingsFile(path, TProgramSettings{}, Screen, &existed);
    EXPECT_FALSE(existed);
    // A missing file leaves every stored field at its default.
    EXPECT_EQ(Describe(s), Describe(TProgramSettings{}));
    EXPECT_TRUE(s.EscExit); // without a file Esc closes the window

    // A save must work on a file that does not exist yet.
    ASSERT_TRUE(SaveProgramSettingsFile(s, path));
    const TIniFile ini(path);
    // Exactly these two sections, in this order.
    EXPECT_EQ(ini.Sections(), (QStringList{QStringLiteral("MAIN"), QStringLiteral("PROGRESS")}));
    const QStringList keys = ini.SectionKeys(QStringLiteral("MAIN"));
    // The window's place and size lead the MAIN section in a fixed order.
    EXPECT_EQ(keys.mid(0, 6),
              (QStringList{QStringLiteral("LanguageIni"), QStringLiteral("Maximized"),
                           QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                           QStringLiteral("Height")}));
    // Widths, then positions, then visibility; the status column follows the duration.
    EXPECT_EQ(keys.indexOf(QStringLiteral("colStatus_Width")),
              keys.indexOf(QStringLiteral("colDuration_Width")) + 1);
    // Every width key comes before the first position key.
    EXPECT_LT(keys.indexOf(QStringLiteral("colAudioStreamSize_Width")),
              keys.indexOf(QStringLiteral("colNo_Position")));
    // A fresh save writes no visibility key for these two columns.
    EXPECT_FALSE(keys.contains(QStringLiteral("colActive_Visible")));
    EXPECT_FALSE(keys.contains(QStringLiteral("colFileName_Visible")));
    EXPECT_FALSE(keys.contains(QStringLiteral("EscExit"))); // read only
    // A column newer than the file's keys has none while it keeps its defaults.
    EXPECT_FALSE(keys.contains(QStringLiteral("colPart_Width")));
    // The PROGRESS section holds seven keys.
    EXPECT_EQ(ini.SectionKeys(QStringLiteral("PROGRESS")).size(), 7);

    // What was written reads back as it was.
    const TProgramSettings back = Read(path);
    EXPECT_FALSE(back.EscExit); // a file without the key disables Esc
    // The expectation is the saved record with EscExit cleared: the written file lacks the key,
    // and a present file without it reads as false, unlike the missing-file case above.
    TProgramSettings expected = s;
    expected.EscExit = false;
    EXPECT_EQ(Describe(back), Describe(expected));
}

// The part column, newer than the settings file: a change of it is kept after every other key,
// and a change back to its defaults is kept too.
TEST(ProgramSettings, ANewerColumnKeepsItsKeysOnceChanged) {
    TScratchDir dir;
    const QString path = dir.Path(QStringLiteral("zorvane.ini"));
    TProgramSettings s;
    // Columns is indexed by the ListColumn value cast to size_t.
    const size_t part = size_t(ListColumn::Part);
    // All three values differ from the column's defaults, so each one forces its key to be
    // written.
    s.Columns[part].Width = 240;
    s.Columns[part].Visible = false;
    s.Columns[part].Position = 3;
    ASSERT_TRUE(SaveProgramSettingsFile(s, path));
    const QStringList keys = TIniFile(path).SectionKeys(QStringLiteral("MAIN"));
    // The part column's keys are written after SimultaneousConversions, so they come after every
    // other key.
    EXPECT_GT(keys.indexOf(QStringLiteral("colPart_Width")),
              keys.indexOf(QStringLiteral("SimultaneousConversions")));
    TProgramSettings back = Read(path);
    EXPECT_EQ(back.Columns[part].Width, 240);
    EXPECT_FALSE(back.Columns[part].Visible);
    EXPECT_EQ(back.Columns[part].Position, 3);

    // Resetting to the defaults and saving again must not bring back the old values from the file.
    back.Columns[part] = TProgramSettings::DefaultColumnSettings()[part];
    ASSERT_TRUE(SaveProgramSettingsFile(back, path));
    const TProgramSettings again = Read(path);
    EXPECT_EQ(again.Columns[part].Width, back.Columns[part].Width);
    // After the reset the default visibility (true) reads back, not the false written earlier.
    EXPECT_TRUE(again.Columns[part].Visible);
    // A column's default position is its own index in Columns.
    EXPECT_EQ(again.Columns[part].Position, int(part));
}

// Against literal files: the defaults as a fresh save writes them, and a file in which every key
// has a value other than its default, which reads and writes back byte for byte (a key the reader
// or the writer forgets comes back as its default and shows).
TEST(ProgramSettings, LiteralFilesReadAndWriteBackAsTheyAre) {
    TScratchDir dir;
    // The macro is a string literal joined to the path, so the fixtures come from the source tree,
    // not the build folder.
    const QString fixtures = QStringLiteral(ZORVANE_SOURCE_DIR "/tests/fixtures/");
    const QString defaults = dir.Path(QStringLiteral("defaults.ini"));
    // A fresh save of the defaults must equal the defaults fixture byte for byte; on failure the
    // written text is printed.
    ASSERT_TRUE(SaveProgramSettingsFile(TProgramSettings{}, defaults));
    EXPECT_EQ(ReadFile(defaults), ReadFile(fixtures + QStringLiteral("zorvane_defaults.ini")))
        << ReadFile(defaults).toStdString();

    const QString every = fixtures + QStringLiteral("zorvane_every_key.ini");
    // Reading the every-key fixture and saving the result into a new file must give the same
    // bytes.
    const TProgramSettings read = Read(every);
    const QString again = dir.Path(QStringLiteral("again.ini"));
    ASSERT_TRUE(SaveProgramSettingsFile(read, again));
    EXPECT_EQ(ReadFile(again), ReadFile(every)) << ReadFile(again).toStdString();
    // Every line differs from the defaults' line of its key, but "Maximized" (a maximized window
    // writes no place and size) and the progress window's place (written, never read).
    const TIniFile a(every), b(defaults);
    // Walks every key of the every-key fixture and skips the three exceptions named above.
    for (const QString& section : a.Sections())
        for (const QString& key : a.SectionKeys(section))
            if (key != u"Maximized" &&
                !(section == u"PROGRESS" && (key == u"Left" || key == u"Top"))) {
                // With an empty default, a key missing from the defaults file reads as empty, so
                // it still counts as different unless the fixture value is empty too.
                EXPECT_NE(a.ReadString(section, key, {}), b.ReadString(section, key, {}))
                    << section.toStdString() << "/" << key.toStdString();
            }
    // Spot checks that the values were really read, and did not only survive in the text.
    EXPECT_EQ(read.RowHeight, 31);
    EXPECT_EQ(read.SimultaneousConversions, 3);
    EXPECT_EQ(read.OutputFormat, TOutputFormat::MKV);
    EXPECT_FALSE(read.GridLines);
}

TEST(ProgramSettings, ValuesAreCheckedAsTheyAreRead) {
    struct TCase {
        const char* Line;
        std::function<bool(const TProgramSettings&)> Holds;
    };
    // Each line is read alone. The cases show RowHeight clamped to 12..50 and ListFontSize to
    // 6..20, FileAnalysis matched without case and an unknown name giving faFull, and an empty
    // OutputFormat giving AVI. DefaultVideoCodec is trimmed and an unknown codec gives vcXvid.
    // Out-of-range combo indexes give 0, positions are clamped to 0..ListColumnCount-1, a hex
    // Width is accepted (0x200 is 512), and GridLines=abc counts as true. Columns[28] is the
    // status column and Columns[8] the video codec column; a position for another column leaves
    // Columns[28] at KeepPosition.
    const TCase cases[] = {
        {"RowHeight=100", [](const auto& s) { return s.RowHeight == 50; }},
        {"RowHeight=3", [](const auto& s) { return s.RowHeight == 12; }},
        {"ListFontSize=3", [](const auto& s) { return s.ListFontSize == 6; }},
        {"ListFontSize=99", [](const auto& s) { return s.ListFontSize == 20; }},
        {"Left=-3840", [](const auto& s) { return s.Left == 0; }},
        {"Left=-1900", [](const auto& s) { return s.Left == -1900; }},
        {"Left=1921", [](const auto& s) { return s.Left == 0; }},
        {"Top=-5", [](const auto& s) { return s.Top == 0; }},
        {"Top=1081", [](const auto& s) { return s.Top == 0; }},
        {"Top=1080", [](const auto& s) { return s.Top == 1080; }},
        {"FileAnalysis=quick",
         [](const auto& s) { return s.FileAnalysis == TFileAnalysis::faQuick; }},
        {"FileAnalysis=NONE",
         [](const auto& s) { return s.FileAnalysis == TFileAnalysis::faNone; }},
        {"FileAnalysis=Partial",
         [](const auto& s) { return s.FileAnalysis == TFileAnalysis::faFull; }},
        {"OutputFormat=mpg", [](const auto& s) { return s.OutputFormat == TOutputFormat::MPG; }},
        {"OutputFormat=", [](const auto& s) { return s.OutputFormat == TOutputFormat::AVI; }},
        {"DefaultVideoCodec= h.264 ",
         [](const auto& s) { return s.DefaultVideoCodecIndex == vcH264; }},
        {"DefaultVideoCodec=x264",
         [](const auto& s) { return s.DefaultVideoCodecIndex == vcXvid; }},
        {"cbOutputExists=2", [](const auto& s) { return s.OutputExists == 2; }},
        {"cbOutputExists=7", [](const auto& s) { return s.OutputExists == 0; }},
        {"cbAfterConversion=-1", [](const auto& s) { return s.AfterConversion == 0; }},
        {"colNo_Position=99",
         [](const auto& s) { return s.Columns[0].Position == ListColumnCount - 1; }},
        {"colStatus_Position=-4", [](const auto& s) { return s.Columns[28].Position == 0; }},
        {"colVideoCodec_Position=3",
         [](const auto& s) { return s.Columns[28].Position == KeepPosition; }},
        {"colVideoCodec_Visible=1", [](const auto& s) { return s.Columns[8].Visible; }},
        {"GridLines=abc", [](const auto& s) { return s.GridLines; }},
        {"EscExit=1", [](const auto& s) { return s.EscExit; }},
        {"Width=0x200", [](const auto& s) { return s.Width == 512; }},
        {"ffmpeg=/opt/ff", [](const auto& s) { return s.ffmpeg == QStringLiteral("/opt/ff"); }},
    };
    TScratchDir dir;
    for (const TCase& c : cases) {
        // Each case is the only key of a MAIN section, with CRLF line ends.
        const QString path = dir.Write(QByteArray("[MAIN]\r\n") + c.Line + "\r\n");
        EXPECT_TRUE(c.Holds(Read(path))) << c.Line;
    }
}

TEST(ProgramSettings, MaximizedKeepsTheEarlierBoundsAndForeignLinesSurvive) {
    TScratchDir dir;
    // A comment before the first section, a key the program does not know and a foreign section
    // must all outlive a save.
    const QString path = dir.Write("; the user's own notes\r\n"
                                   "[MAIN]\r\nLeft=33\r\nTop=44\r\nWidth=800\r\nHeight=600\r\n"
                                   "MyKey=kept\r\n"
                                   "[Elsewhere]\r\nA=1\r\n");
    TProgramSettings s = Read(path);
    EXPECT_EQ(QRect(s.Left, s.Top, s.Width, s.Height), QRect(33, 44, 800, 600));
    // The record now looks maximized and fills the screen, as a maximized window would report it.
    s.Maximized = true;
    s.Left = s.Top = 0;
    s.Width = 1920;
    ASSERT_TRUE(SaveProgramSettingsFile(s, path));
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("Maximized"), {}), u"1");
    // Left and Width keep 33 and 800 from the file rather than 0 and 1920, so a maximized save
    // leaves the normal window's bounds as they were.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), 0), 33);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Width"), 0), 800);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("MyKey"), {}), u"kept");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Elsewhere"), QStringLiteral("A"), {}), u"1");
    // The leading comment stays the first line of the file.
    EXPECT_TRUE(QString::fromUtf8(ReadFile(path)).startsWith(u"; the user's own notes"));
    // Restored maximized: the bounds stay those of the normal window.
    const TProgramSettings back = Read(path);
    EXPECT_TRUE(back.Maximized);
    EXPECT_EQ(back.Width, 800);
}

TEST(ProgramSettings, DamagedFilesGiveDefaultsAndKeepTheUsersKeys) {
    TScratchDir dir;
    // The user's own key must outlive saves over every damaged file.
    QByteArray outOfRange = "[MAIN]\r\nMine=still here\r\n";
    // 2147483647999 is beyond the range of a 32-bit int, so each of these keys falls back to its
    // default.
    for (const char* key : {"Left", "Top", "Width", "Height", "RowHeight", "ListFontSize",
                            "cbOutputExists", "cbAfterConversion", "colNo_Position"})
        outOfRange += QByteArray(key) + "=2147483647999\r\n";
    // Control bytes and bytes that are not valid UTF-8 stand where enum names should be.
    outOfRange += "FileAnalysis=\x01\x02\r\nOutputFormat=\xff\xfe\r\n";
    const struct {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"empty", {}},
        {"NUL-filled", QByteArray(4096, '\0')},
        {"random bytes", RandomBytes(65536, 7)},
        {"every value out of range", outOfRange},
    };
    // Declared outside the loop so that, after it, path names the last file written, the
    // out-of-range one.
    QString path;
    for (const auto& f : files) {
        path = dir.Write(f.Bytes);
        TProgramSettings expected;
        // Even a damaged file exists, so EscExit reads false, as for any present file without the
        // key.
        expected.EscExit = false;
        EXPECT_EQ(Describe(Read(path)), Describe(expected)) << f.Name;
        // A save over the damaged file must succeed, writing a settings record over the damage.
        EXPECT_TRUE(SaveProgramSettingsFile(Read(path), path)) << f.Name;
    }
    // The out-of-range file's own key survived that save.
    EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("MAIN"), QStringLiteral("Mine"), {}),
              u"still here");
}

TEST(ProgramSettings, AHugeFileIsReadInPartAndNeverRewritten) {
    TScratchDir dir;
    // A valid key comes first, followed by 50 MiB of filler with no line break, then one more key.
    QByteArray bytes = "[MAIN]\r\nRowHeight=30\r\n";
    bytes += QByteArray(50 * 1024 * 1024, 'x');
    bytes += "\r\nTail=kept\r\n";
    const QString path = dir.Write(bytes);
    // The key before the filler is still read.
    EXPECT_EQ(Read(path).RowHeight, 30);
    // The save is refused, and the unchanged size shows the file was not touched.
    EXPECT_FALSE(SaveProgramSettingsFile(TProgramSettings{}, path));
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());
}

TEST(ProgramSettings, AFailedSaveLosesNothing) {
    TScratchDir dir;
    // A folder that cannot hold files: a regular file stands where it should be.
    WriteFile(dir.Path(QStringLiteral("file")), "x");
    EXPECT_FALSE(
        SaveProgramSettingsFile(TProgramSettings{}, dir.Path(QStringLiteral("file/zorvane.ini"))));
    // The failed save left that file as it was.
    EXPECT_EQ(ReadFile(dir.Path(QStringLiteral("file"))), "x");

    // A read-only folder (a read-only mount for root, whom permissions do not stop).
    const QString folder = dir.Path(QStringLiteral("ro"));
    WriteFile(folder + QStringLiteral("/zorvane.ini"), "[MAIN]\r\nRowHeight=30\r\n");
    {
        // The inner block bounds the lifetime of the read-only guard, so the final read comes
        // after it ends.
        TReadOnlyFolder readOnly(folder);
        // Where no read-only folder can be made, the block is skipped unless the build requires
        // it.
        if (!readOnly.Error.isEmpty())
            SKIP_UNLESS_REQUIRED("no read-only folder here: " << readOnly.Error.toStdString());
        TProgramSettings s;
        s.RowHeight = 40;
        EXPECT_FALSE(SaveProgramSettingsFile(s, folder + QStringLiteral("/zorvane.ini")));
    }
    // The refused save of RowHeight=40 left the old file byte for byte.
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/zorvane.ini")), "[MAIN]\r\nRowHeight=30\r\n");
}

TEST(ProgramSettings, ToolKeysNeverTakeAProgramFromTheWorkingFolder) {
    TScratchDir dir;
    // An executable called ffmpeg in the folder the window is started from.
    const QString cwdTool = dir.Path(QStringLiteral("ffmpeg"));
    // An executable named ffmpeg in the working folder must not be picked up just because it is
    // there.
    WriteFile(cwdTool, "#!/bin/sh\n");
    QFile::setPermissions(cwdTool, QFile::ReadOwner | QFile::ExeOwner);
    // The copy in the tools folder's FFmpeg subfolder is the one a missing ffmpeg setting should
    // lead to.
    WriteFile(dir.Path(QStringLiteral("tools/FFmpeg/ffmpeg")), "#!/bin/sh\n");
    const QString previous = QDir::currentPath();
    // Working folder changed so that a relative lookup would find cwdTool; it is restored at the
    // end, which EXPECT failures do not skip.
    QDir::setCurrent(dir.Root());

    TAppParams params;
    InitAppParams(params, dir.Path(QStringLiteral("app")));
    TProgramSettings s;
    // A path that does not exist is replaced by the copy found under ToolsDir.
    s.ffmpeg = QStringLiteral("/nowhere/ffmpeg");
    s.ToolsDir = dir.Path(QStringLiteral("tools/"));
    ApplyToolSettings(s, params);
    // The trailing slash of the configured folder is dropped.
    EXPECT_EQ(params.ToolsDir, dir.Path(QStringLiteral("tools")));
    EXPECT_EQ(params.ffmpeg, dir.Path(QStringLiteral("tools/FFmpeg/ffmpeg")));

    // A folder that does not exist leaves the previously applied ToolsDir in place.
    s.ToolsDir = QStringLiteral("/no/such/folder");
    s.ffmpeg = cwdTool; // named on purpose: taken
    ApplyToolSettings(s, params);
    EXPECT_EQ(params.ToolsDir, dir.Path(QStringLiteral("tools")));
    EXPECT_EQ(params.ffmpeg, cwdTool);
    QDir::setCurrent(previous);
}

TEST(Startup, WritableProgramFolderKeepsSettingsBesideTheProgram) {
    TScratchDir dir;
    // A program folder that exists and is writable keeps the settings and profiles beside the
    // program.
    QDir().mkpath(dir.Path(QStringLiteral("app")));
    TAppParams params;
    StartUp(params, dir.Path(QStringLiteral("app")));
    EXPECT_EQ(params.IniName, dir.Path(QStringLiteral("app/zorvane.ini")));
    EXPECT_EQ(params.LastProfileFile, dir.Path(QStringLiteral("app/profiles/__Last.ini")));
    // With false as the second argument, the third argument, the user's folder, is returned.
    EXPECT_EQ(
        SettingsDir(QStringLiteral("/usr/bin"), false, QStringLiteral("/home/u/.config/zorvane")),
        u"/home/u/.config/zorvane");

    // The variable is saved and put back at the end so later tests see the same environment.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(UserConfigDir(), u"/tmp/xdg/zorvane");
    // A relative value is ignored and the home folder's .config is used instead.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(UserConfigDir(), QDir::homePath() + QStringLiteral("/.config/zorvane"));
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST(Startup, InstalledProgramReadsSharedFilesAndWritesOnlyInTheUserFolder) {
    // <prefix>/bin and <prefix>/share/zorvane, all writable by the user (a temporary prefix), and
    // a shared tool copy below the prefix that an installed program must not go looking for.
    TScratchDir dir;
    const QString prefix = dir.Path(QStringLiteral("prefix"));
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(prefix + QStringLiteral("/share/zorvane/lang"));
    QDir().mkpath(prefix + QStringLiteral("/share/zorvane/profiles"));
    // The version file matches this build's bits and FFmpeg version, so the copy under lib looks
    // usable; the installed program must still not choose it.
    WriteFile(prefix + QStringLiteral("/lib/x/ffmpeg.ver"),
              QStringLiteral("[MAIN]\ntool=FFMPEG\nbits=%1\nver=%2\n")
                  .arg(BuildBits(), QString::fromUtf16(FFmpegToolVersion))
                  .toUtf8());
    WriteFile(prefix + QStringLiteral("/lib/x/ffmpeg"), "#!/bin/sh\n");
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // The user configuration folder is redirected into the scratch folder so the test writes
    // nothing outside it.
    qputenv("XDG_CONFIG_HOME", dir.Path(QStringLiteral("config")).toUtf8());

    TAppParams params;
    StartUp(params, prefix + QStringLiteral("/bin"));
    // Installed because the shared files sit under share/zorvane and not beside the program.
    EXPECT_TRUE(params.Installed);
    EXPECT_EQ(params.LangDir, prefix + QStringLiteral("/share/zorvane/lang"));
    EXPECT_EQ(params.ResolutionTxt, prefix + QStringLiteral("/share/zorvane/data/resolutions.txt"));
    EXPECT_EQ(params.ShippedProfilesDir, prefix + QStringLiteral("/share/zorvane/profiles"));
    // Settings and profiles go to the user's folder, while shipped data is read from the prefix.
    EXPECT_EQ(params.IniName, dir.Path(QStringLiteral("config/zorvane/zorvane.ini")));
    EXPECT_EQ(params.ProfilesDir, dir.Path(QStringLiteral("config/zorvane/profiles")));
    EXPECT_EQ(params.AudioBitratesTxt,
              dir.Path(QStringLiteral("config/zorvane/audio_bitrates.txt")));
    EXPECT_NE(params.ffmpeg, prefix + QStringLiteral("/lib/x/ffmpeg"));

    // The same folders with the shared files beside the program are a portable copy.
    QDir().mkpath(prefix + QStringLiteral("/bin/lang"));
    StartUp(params, prefix + QStringLiteral("/bin"));
    EXPECT_FALSE(params.Installed);
    EXPECT_EQ(params.IniName, prefix + QStringLiteral("/bin/zorvane.ini"));
    // In a portable copy the shipped and the user's profiles share one folder, and the tool copy
    // below the prefix is now used.
    EXPECT_EQ(params.ShippedProfilesDir, params.ProfilesDir);
    EXPECT_EQ(params.ffmpeg, prefix + QStringLiteral("/lib/x/ffmpeg"));
    qputenv("XDG_CONFIG_HOME", previous);
}

} // namespace test_program_settings
