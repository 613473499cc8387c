/*
 * Runs the built command-line program as a child process and checks what it prints, its exit
 * codes, the files it writes and the encoder processes it starts. RunCli and RunProgram wait for
 * the program and collect its output. TTestProcess starts it in the background, so a test can
 * watch its output and send SIGINT, SIGTERM, SIGKILL, SIGTSTP or SIGCONT while it encodes. Across
 * these tests 0 means success, 1 a failed file or unreadable input, and 2 a usage error. Encoder
 * children are found with ChildrenOf and watched through /proc, so the tests need Linux, ffmpeg on
 * the PATH, sh, bash and, for one test, GNU parallel.
 */
#include "TestSupport.h"
#include "core/AppParams.h"
#include "filelist/FileList.h"
#include "platform/Platform.h"
#include "settings/Options.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace test_cli {

namespace {

// The program under test, its path fixed at build time through ZORVANE_CLI.
const QString Cli = QStringLiteral(ZORVANE_CLI);

// A profile whose encoding is slow enough to be interrupted, however fast the machine.
QString SlowProfile(const TScratchDir& dir) {
    // Scaling every frame to 1920x1080 makes each second of input costly to encode, so a signal
    // sent once progress appears still arrives in the middle of a file.
    const QString path = dir.Path(QStringLiteral("slow.ini"));
    WriteFile(path, "[ADVANCED]\nAdditionalParams=-vf scale=1920:1080\n");
    return path;
}

// Runs the program to its end. The default is the built program; a test that copies it elsewhere
// passes the copy's path.
TProcessResult RunCli(const QStringList& args, const QString& program = Cli) {
    return RunProgram(program, args);
}

} // namespace

TEST(Cli, VersionPrintsTheProductTitle) {
    const TProcessResult r = RunCli({QStringLiteral("version")});
    EXPECT_EQ(r.ExitCode, 0);
    // Exactly the title and one newline, nothing more.
    EXPECT_EQ(r.Out, ProductTitle() + u'\n');
}

TEST(Cli, PathsFallBackToTheSystemTools) {
    const TProcessResult r = RunCli({QStringLiteral("paths")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    // Five lines: ffmpeg, mediainfo, settings, profiles and shared. Only the first two are checked
    // here.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("ffmpeg: ") +
                               QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    ASSERT_TRUE(lines.at(1).startsWith(QStringLiteral("mediainfo: /")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("/libmediainfo.so.0")));
    // mid(11) drops "mediainfo: " (ten characters and a space), leaving the library's path, which
    // must exist.
    EXPECT_TRUE(QFileInfo::exists(lines.at(1).mid(11)));
}

TEST(Cli, PathsPreferTheCopiesInTheToolsFolder) {
    // A copy of the program in its own folder, with both tools below its tools folder.
    QTemporaryDir dir;
    // The copy lives in a folder of its own, with tools/FFmpeg and tools/MediaInfo below it.
    const QString app = dir.filePath(QStringLiteral("Zorvane"));
    ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/tools/FFmpeg")));
    ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/tools/MediaInfo")));
    const QString cli = app + QStringLiteral("/zorvane-cli");
    ASSERT_TRUE(QFile::copy(Cli, cli));
    // A link to the system ffmpeg is enough for the path to be found and for the file to still
    // run.
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                            app + QStringLiteral("/tools/FFmpeg/ffmpeg")));
    TAppParams system;
    // Built with the temporary folder as its base, which has no tools folder, so GetMediaInfoDll
    // gives the library found elsewhere; that is the file copied into the copy's tools folder.
    InitAppParams(system, dir.path());
    ASSERT_TRUE(QFile::copy(GetMediaInfoDll(system),
                            app + QStringLiteral("/tools/MediaInfo/libmediainfo.so.0")));

    const TProcessResult r = RunCli({QStringLiteral("paths")}, cli);
    // The expected folders use the canonical path of the copy's folder, so a temporary folder
    // reached through a link still matches what the program prints.
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // A writable program folder keeps the settings and profiles beside the program.
    EXPECT_EQ(r.Out, QStringLiteral("ffmpeg: %1/tools/FFmpeg/ffmpeg\n"
                                    "mediainfo: %1/tools/MediaInfo/libmediainfo.so.0\n"
                                    "settings: %1/zorvane.ini\n"
                                    "profiles: %1/profiles\n"
                                    "shared: %1\n")
                         .arg(QFileInfo(app).canonicalFilePath()));
}

TEST(Cli, LangTemplateIsTheShippedEnglishFile) {
    const TProcessResult r = RunCli({QStringLiteral("lang-template")});
    ASSERT_EQ(r.ExitCode, 0);
    // The comparison is of bytes, so line ends and encoding must match the shipped file as well.
    EXPECT_EQ(r.Out.toUtf8(), ReadFile(QStringLiteral(ZORVANE_SOURCE_DIR "/lang/English.ini")))
        << "lang/English.ini is out of date: regenerate it with zorvane-cli lang-template";
}

TEST(Cli, HelpAndUsageErrors) {
    for (const char* command :
         {"version", "paths", "lang-template", "info", "command", "bitrate-reference"}) {
        // Each command's --help exits 0 and starts with that command's own usage line.
        const TProcessResult r = RunCli({QString::fromUtf8(command), QStringLiteral("--help")});
        EXPECT_EQ(r.ExitCode, 0) << command;
        EXPECT_TRUE(
            r.Out.startsWith(QStringLiteral("Usage: zorvane-cli ") + QString::fromUtf8(command)))
            << r.Out.toStdString();
    }
    // No command, an unknown command and an unknown option are usage errors (2). A --from file
    // that does not exist is a failure (1).
    EXPECT_EQ(RunCli({}).ExitCode, 2);
    EXPECT_EQ(RunCli({QStringLiteral("frobnicate")}).ExitCode, 2);
    EXPECT_EQ(RunCli({QStringLiteral("paths"), QStringLiteral("--bogus")}).ExitCode, 2);
    EXPECT_EQ(RunCli({QStringLiteral("lang-template"), QStringLiteral("--from"),
                      QStringLiteral("/nonexistent.ini")})
                  .ExitCode,
              1);
}

// Each declared option's words: its help lists them, the command takes each and refuses any
// other with the list, and the manual page names them all.
TEST(Cli, DeclaredOptionsTakeTheirWordsEverywhere) {
    const QString manual =
        QString::fromUtf8(ReadFile(QStringLiteral(ZORVANE_SOURCE_DIR "/packaging/zorvane-cli.1")));
    // simplified() folds the help's line wrapping into single spaces, so a list of words broken
    // across lines still matches CliValuesText.
    const QString help = RunCli({u"convert"_s, u"--help"_s}).Out.simplified();
    // The options of convert are checked together with every option the settings declare for the
    // command line.
    std::vector<const TListOption*> options{&FormatOption, &SubtitlesCliOption, &IfExistsOption,
                                            &SplitOption,  &SpaceCheckOption,   &ProgressOption};
    for (const TListOption* option : CliSettingsOptions())
        options.push_back(option);
    for (const TListOption* option : options) {
        const QString name = option->CliName.toString();
        if (option != &SubtitlesCliOption) { // its help tells each word's meaning at length
            EXPECT_TRUE(help.contains(CliValuesText(*option))) << name.toStdString();
        }
        // The manual's synopsis of the option: every word, and placeholders (upper case).
        const QString entry =
            u"\n.BI "_s + QString(u"--"_s + name).replace(u"-"_s, u"\\-"_s) + u" \""_s;
        // The manual writes each dash as \-, so --if-exists is searched for as \-\-if\-exists. The
        // entry is ".BI", that name, and the quote that opens its words.
        const qsizetype at = manual.lastIndexOf(entry); // the options' own, after the commands'

        ASSERT_GE(at, 0) << name.toStdString();
        const qsizetype from = at + entry.size();
        // The words run from just after the opening quote up to the next double quote.
        QString words = manual.mid(from, manual.indexOf(u'"', from) - from);
        // Anything in square brackets is removed, then the rest is split at | into words.
        QStringList listed = words.trimmed().remove(QRegularExpression(u"\\[.*\\]"_s)).split(u'|');
        // A word that is all upper case and has a letter is a placeholder and is dropped. A number
        // such as -14 equals its own upper and lower case, so it is kept.
        listed.removeIf([](const QString& w) { return w == w.toUpper() && w != w.toLower(); });
        listed.sort();
        QStringList declared = CliWords(*option);
        declared.sort();
        // The manual must list exactly the words the option accepts, no more and no fewer.
        EXPECT_EQ(listed, declared) << name.toStdString();

        // A value the option does not take makes convert print "--name takes" and every accepted
        // word on stderr. The message appears even though /none.flv does not exist.
        const QString bad = RunCli({u"convert"_s, u"--"_s + name, u"bogus"_s, u"/none.flv"_s}).Err;
        EXPECT_TRUE(bad.contains(u"--"_s + name + u" takes "_s)) << bad.toStdString();
        for (const QString& word : CliWords(*option))
            EXPECT_TRUE(bad.contains(word)) << bad.toStdString();
    }
    // Every word of the settings' options is taken (the line printed without a file).
    for (const TListOption* option : CliSettingsOptions())
        for (const QString& word : CliWords(*option)) {
            // command with --format mp4 and no file only prints the command line, so each word has
            // to be accepted but nothing is encoded.
            const TProcessResult r = RunCli({u"command"_s, u"--format"_s, u"mp4"_s,
                                             u"--"_s + option->CliName.toString(), word});
            EXPECT_EQ(r.ExitCode, 0) << word.toStdString() << r.Err.toStdString();
        }
}

TEST(Cli, InfoPrintsTheReport) {
    const QString file = MediaFile(QStringLiteral("clip.flv"));
    const TProcessResult r = RunCli({QStringLiteral("info"), file});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // The report begins with the title and its heading.
    EXPECT_TRUE(r.Out.startsWith(ProductTitle() + QStringLiteral(" - Video file information")));
    EXPECT_TRUE(r.Out.contains(QStringLiteral("\nFile: ") + file + u'\n'));
    EXPECT_TRUE(r.Out.contains(QStringLiteral("\nDuration: 00:00:01.02\n")));
    // Only the start of the CRC32 line is checked, since the value after $ depends on the file.
    EXPECT_TRUE(r.Out.contains(QStringLiteral("\nCRC32: $")));
    // The report uses LF line ends only.
    EXPECT_FALSE(r.Out.contains(u'\r'));

    // A missing file among readable ones: exit 1 and an error on stderr, while the report for the
    // readable file is still printed.
    const TProcessResult missing =
        RunCli({QStringLiteral("info"), QStringLiteral("/nonexistent/file.flv"), file});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("/nonexistent/file.flv: no such file")));
    EXPECT_TRUE(missing.Out.contains(QStringLiteral("\nFile: ") + file + u'\n'));
    EXPECT_EQ(RunCli({QStringLiteral("info")}).ExitCode, 2);
}

namespace {

// The value after "label" in the report section that starts with `section`.
QString ReportValue(const QString& report, const QString& section, const QString& label) {
    // The section heading must stand on its own line. The label is searched for from there, so the
    // first match after the heading is taken.
    const qsizetype start = report.indexOf(u'\n' + section + u'\n');
    const qsizetype at = report.indexOf(u'\n' + label + u' ', start);
    // If either one is not found, the value is empty.
    if (start < 0 || at < 0)
        return {};
    // Skips the newline before the label and the space after it: for "Bitrate:" found at position
    // p, the value starts at p + 10.
    const qsizetype from = at + label.size() + 2;
    // The value runs to the end of its line.
    return report.mid(from, report.indexOf(u'\n', from) - from);
}

} // namespace

TEST(Cli, CommandAgreesWithTheReport) {
    const QString file = MediaFile(QStringLiteral("clip640.flv"));
    const TProcessResult info = RunCli({QStringLiteral("info"), file});
    const TProcessResult command = RunCli({QStringLiteral("command"), file});
    ASSERT_EQ(command.ExitCode, 0) << command.Err.toStdString();
    const QString preview = command.Out.trimmed();
    // No output file is named, so the line ends in <output_file>, and the input is quoted.
    EXPECT_TRUE(
        preview.startsWith(QStringLiteral("-y -i \"") + file + QStringLiteral("\" -c:v libxvid")))
        << preview.toStdString();
    EXPECT_TRUE(preview.endsWith(QStringLiteral(" <output_file>")));

    const QString video = QStringLiteral("VIDEO STREAM");
    const QString fps = ReportValue(info.Out, video, QStringLiteral("Frames / second:"));
    const QString bitrate = ReportValue(info.Out, video, QStringLiteral("Bitrate:"));
    const QString audio =
        ReportValue(info.Out, QStringLiteral("AUDIO STREAM 1"), QStringLiteral("Bitrate:"));
    ASSERT_TRUE(bitrate.endsWith(QStringLiteral(" kbit/s"))) << info.Out.toStdString();
    // The report speaks the user's locale, the command line always writes ".".
    EXPECT_EQ(QString(fps).replace(u',', u'.'), QStringLiteral("25.00"));
    // A report in a locale with a decimal comma may say 25,00, so the comma is replaced before
    // comparing with 25.00. The command line writes -r 25.000.
    EXPECT_TRUE(preview.contains(QStringLiteral(" -r 25.000 ")));
    // chopped(7) drops " kbit/s", and spaces inside the number are removed, so a report of "1 234
    // kbit/s" must appear as -b:v 1234k.
    EXPECT_TRUE(preview.contains(QStringLiteral(" -b:v ") + bitrate.chopped(7).remove(u' ') + u'k'))
        << preview.toStdString() << " / " << bitrate.toStdString();
    // Audio stream 1 at 128 kbit/s is passed as -b:a 128k.
    EXPECT_TRUE(audio.startsWith(QStringLiteral("128 kbit/s")));
    EXPECT_TRUE(preview.contains(QStringLiteral(" -b:a 128k ")));
}

TEST(Cli, CommandOptions) {
    TProcessResult r = RunCli({QStringLiteral("command")});
    EXPECT_EQ(r.ExitCode, 0);
    // With neither a file nor options, the line shows the default settings with placeholders for
    // both files.
    EXPECT_EQ(r.Out, QStringLiteral("-y -i <input_file> -c:v libxvid -b:v 800k -c:a libmp3lame "
                                    "-b:a 96k -async 1 <output_file>\n"));

    r = RunCli({QStringLiteral("command"), QStringLiteral("--format"), QStringLiteral("MPG"),
                MediaFile(QStringLiteral("clip15.flv"))});
    EXPECT_TRUE(r.Out.contains(QStringLiteral("-c:v mpeg1video ")));
    // For this clip the MPG line carries -r 30.
    EXPECT_TRUE(r.Out.contains(QStringLiteral(" -r 30 "))) << r.Out.toStdString();

    r = RunCli({QStringLiteral("command"), QStringLiteral("--track"), QStringLiteral("2"),
                MediaFile(QStringLiteral("clip.mkv"))});
    // --track 2 on a file with two audio tracks maps streams 0:0 and 0:2.
    EXPECT_TRUE(r.Out.contains(QStringLiteral(" -map 0:0 -map 0:2 "))) << r.Out.toStdString();

    TScratchDir dir;
    // VideoFPS=abc is not a number. The program names the field and its value on stderr and exits
    // 1, yet still prints a line.
    const QString profile = dir.Write("[AVI]\nVideoFPS=abc\n[AUDIO]\nAudioCodec=PCM\n");
    r = RunCli({QStringLiteral("command"), QStringLiteral("--profile"), profile});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, QStringLiteral("Video FPS: abc\nFPS must be a float value!\n"));
    // That line has no -b:v 800k, which leaves two spaces after libxvid, and PCM appears as
    // pcm_s16le.
    EXPECT_EQ(r.Out, QStringLiteral("-y -i <input_file> -c:v libxvid  -c:a pcm_s16le -async 1 "
                                    "<output_file>\n"));

    // mov is not a format word, so this is a usage error.
    EXPECT_EQ(RunCli({QStringLiteral("command"), QStringLiteral("--format"), QStringLiteral("mov")})
                  .ExitCode,
              2);
    // WebM takes neither H.264 nor AAC: the format brings its own codecs.
    r = RunCli({QStringLiteral("command"), QStringLiteral("--format"), QStringLiteral("webm")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // -crf 32 directly follows the VP9 codec at the start of the line.
    EXPECT_TRUE(r.Out.startsWith(QStringLiteral("-y -i <input_file> -c:v libvpx-vp9 -crf 32 ")))
        << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral(" -c:a libopus "))) << r.Out.toStdString();
    // A track that is not a number is a usage error. A missing input or profile is a failure (1).
    EXPECT_EQ(RunCli({QStringLiteral("command"), QStringLiteral("--track"), QStringLiteral("x")})
                  .ExitCode,
              2);
    EXPECT_EQ(RunCli({QStringLiteral("command"), dir.Path(QStringLiteral("none.flv"))}).ExitCode,
              1);
    EXPECT_EQ(RunCli({QStringLiteral("command"), QStringLiteral("--profile"),
                      dir.Path(QStringLiteral("none.ini"))})
                  .ExitCode,
              1);
}

TEST(Cli, BitrateReference) {
    TScratchDir dir;
    const QString path = dir.Path(QStringLiteral("audio_bitrates.txt"));
    // The reference is written to the named file and printed to stdout.
    const TProcessResult r = RunCli({QStringLiteral("bitrate-reference"), path});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QByteArray file = ReadFile(path);
    // The file uses CRLF, 47 line ends of it. With those turned into LF it equals stdout.
    EXPECT_EQ(file.count("\r\n"), 47);
    EXPECT_EQ(QString::fromUtf8(file).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), r.Out);
    EXPECT_TRUE(r.Out.startsWith(QStringLiteral("Sampling rate: 16000\n MP3:    8  16")));
    // The folder no/ does not exist, so the file cannot be written: exit 1.
    EXPECT_EQ(RunCli({QStringLiteral("bitrate-reference"), dir.Path(QStringLiteral("no/dir.txt"))})
                  .ExitCode,
              1);
}

TEST(Cli, ConvertMakesFilesTheEncoderReads) {
    TScratchDir dir;
    QStringList inputs;
    // Three inputs with the same stem, clip, and one output folder, so the outputs must be clip,
    // clip_001 and clip_002.
    for (const char* name : {"clip.flv", "clip.mp4", "clip.mkv"}) {
        const QString path = dir.Path(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(MediaFile(QString::fromUtf8(name)), path));
        inputs.append(path);
    }
    const QString out = dir.Path(QStringLiteral("out"));
    // Each format writes its own extension, so the second run does not meet the first run's
    // outputs.
    for (const char* format : {"avi", "mpg"}) {
        const TProcessResult r =
            RunCli(QStringList{QStringLiteral("convert"), QStringLiteral("--format"),
                               QString::fromUtf8(format), QStringLiteral("--output-dir"), out} +
                   inputs);
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        for (const char* stem : {"clip", "clip_001", "clip_002"}) {
            const QString file =
                out + u'/' + QString::fromUtf8(stem) + u'.' + QString::fromUtf8(format);
            // Each stream's codec_name and then the format's duration are asked for. With one
            // video and one audio stream, the first two fields are the codecs and the last is the
            // duration.
            const QStringList fields =
                ProbeEntries(file, QStringLiteral("stream=codec_name:format=duration"));
            ASSERT_GE(fields.size(), 3) << file.toStdString();
            const bool avi = QByteArray(format) == "avi";
            EXPECT_EQ(fields.at(0), avi ? u"mpeg4"_s : u"mpeg1video"_s) << file.toStdString();
            EXPECT_EQ(fields.at(1), avi ? u"mp3"_s : u"mp2"_s) << file.toStdString();
            // The clips last about one second; 0.2 s either way is accepted.
            EXPECT_NEAR(fields.last().toDouble(), 1.0, 0.2) << file.toStdString();
        }
        EXPECT_TRUE(r.Out.contains(inputs.first() + QStringLiteral(": Done\n")));
    }
    // Everything skipped is still success; a failure is not.
    TProcessResult r =
        RunCli({QStringLiteral("convert"), QStringLiteral("--output-dir"), out,
                QStringLiteral("--if-exists"), QStringLiteral("skip"), inputs.first()});
    // clip.avi is already in out from the first run, so skip leaves it alone and the exit code is
    // still 0.
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(r.Out.contains(QStringLiteral(": Skipped\n")));
    TScratchDir profileDir;
    // -no_such_option is no encoder option, so the encoder fails, the run exits 1 and stderr shows
    // Error # 1.
    const QString broken = profileDir.Write("[ADVANCED]\nAdditionalParams=-no_such_option 1\n");
    r = RunCli({QStringLiteral("convert"), QStringLiteral("--profile"), broken,
                QStringLiteral("--output-dir"), out, inputs.first()});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Error # 1"))) << r.Err.toStdString();
    EXPECT_EQ(RunCli({QStringLiteral("convert"), dir.Path(QStringLiteral("none.flv"))}).ExitCode,
              1);
    // convert refuses --if-exists ask as a usage error (2).
    EXPECT_EQ(RunCli({QStringLiteral("convert"), QStringLiteral("--if-exists"),
                      QStringLiteral("ask"), inputs.first()})
                  .ExitCode,
              2);
}

TEST(Cli, CtrlCAbortsTheBatch) {
    TScratchDir dir;
    const QString input = dir.Path(QStringLiteral("long.mp4"));
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("long.mp4")), input));
    TTestProcess cli;
    // With --jobs 1, clip.flv waits until long.mp4 ends, so its absence from the output below
    // shows the whole batch stopped.
    ASSERT_TRUE(cli.Start(Cli, {QStringLiteral("convert"), QStringLiteral("--jobs"),
                                QStringLiteral("1"), QStringLiteral("--profile"), SlowProfile(dir),
                                input, MediaFile(QStringLiteral("clip.flv"))}));
    // A % on stdout means an encoder is reporting progress, so the signal arrives during encoding.
    const auto started = [](const QByteArray& out) { return out.contains('%'); };
    ASSERT_TRUE(cli.WaitForOutput(started, 20000)) << cli.Out().toStdString();
    ::kill(cli.Pid(), SIGINT);
    ASSERT_TRUE(cli.WaitForFinished(10000));
    const QByteArray& out = cli.Out();
    // An aborted batch is a failure: exit 1.
    EXPECT_EQ(cli.ExitCode(), 1);
    EXPECT_TRUE(out.contains(input.toUtf8() + ": Aborted\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("clip.flv:")); // nothing else was converted
    EXPECT_TRUE(cli.Err().contains("Aborting..."));
}

TEST(Cli, ScriptWritesAShellScript) {
    TScratchDir dir;
    // An apostrophe and a $ in the name test the script's quoting under a real shell.
    const QString input = dir.Path(QStringLiteral("it's $here.flv"));
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("clip.flv")), input));
    const QString script = dir.Path(QStringLiteral("convert.sh"));
    const TProcessResult r =
        RunCli({QStringLiteral("script"), QStringLiteral("--output"), script, input});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(ReadFile(script).startsWith("#!/bin/sh\n"));
    // Writing the script converts nothing; the output appears only once sh runs it.
    EXPECT_FALSE(QFileInfo::exists(dir.Path(QStringLiteral("it's $here.avi"))));
    const TProcessResult sh = RunProgram(QStringLiteral("sh"), {script});
    EXPECT_EQ(sh.ExitCode, 0) << sh.Err.toStdString();
    EXPECT_GT(QFileInfo(dir.Path(QStringLiteral("it's $here.avi"))).size(), 0);
    // script without --output is a usage error.
    EXPECT_EQ(RunCli({QStringLiteral("script"), input}).ExitCode, 2);
}

TEST(Cli, NoEncoderOutlivesTheProgram) {
    TScratchDir dir;
    const QString input = dir.Path(QStringLiteral("long.mp4"));
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("long.mp4")), input));
    TTestProcess cli;
    // Two inputs and no --jobs. The encoders present once progress appears are collected before
    // the kill.
    ASSERT_TRUE(cli.Start(Cli, {QStringLiteral("convert"), QStringLiteral("--profile"),
                                SlowProfile(dir), input, MediaFile(QStringLiteral("long.mp4"))}));
    cli.WaitForOutput([](const QByteArray& out) { return out.contains('%'); }, 20000);
    const QList<pid_t> encoders = ChildrenOf(cli.Pid());
    ASSERT_FALSE(encoders.isEmpty());
    cli.Kill(); // no chance to clean up
    cli.WaitForFinished(10000);
    for (const pid_t pid : encoders) {
        // Gone, or at most a zombie nobody has collected yet, within two seconds each.
        bool ended = false;
        // Up to 100 checks 20 ms apart for each encoder.
        for (int i = 0; i < 100 && !ended; ++i) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // No stat file means the process is gone. ") Z " is the state field after the process
            // name in parentheses, with Z for a zombie.
            ended = !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
            if (!ended)
                QThread::msleep(20);
        }
        EXPECT_TRUE(ended) << "encoder " << pid << " still runs";
    }
}

// Ended by the system while its encoder hangs (its output is a named pipe nobody reads, so it
// never reads its "q"), the program is gone within two seconds, and its encoder with it.
TEST(Cli, SigtermEndsAHungEncoderWithinTwoSeconds) {
    TScratchDir dir;
    const QString input = dir.Path(QStringLiteral("long.mp4"));
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("long.mp4")), input));
    // The output path is a FIFO, and opening it for writing blocks until something opens it for
    // reading, which nothing does.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.Path(QStringLiteral("long.avi"))).constData(), 0600),
              0);
    TTestProcess cli;
    // overwrite makes the encoder use long.avi, the FIFO, instead of a renamed output.
    ASSERT_TRUE(cli.Start(Cli, {QStringLiteral("convert"), QStringLiteral("--if-exists"),
                                QStringLiteral("overwrite"), input}));
    // The encoder, not the analysis before it: the child that writes the output.
    const auto encoder = [&] {
        // Only children whose command line names long.avi count, since other children the program
        // runs are not the ones stuck on the FIFO.
        QList<pid_t> found;
        for (const pid_t pid : ChildrenOf(cli.Pid()))
            if (ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("long.avi"))
                found.append(pid);
        return found;
    };
    QList<pid_t> encoders;
    // Up to 1000 tries 20 ms apart, about 20 seconds, for the encoder to appear.
    for (int i = 0; i < 1000 && encoders.isEmpty(); ++i) {
        QThread::msleep(20);
        encoders = encoder();
    }
    ASSERT_FALSE(encoders.isEmpty());
    ASSERT_TRUE(WaitUntilItCatches(cli.Pid(), SIGTERM, 20000));
    QThread::msleep(300); // the encoder is stuck opening its output
    // Timing starts just before SIGTERM is sent.
    QElapsedTimer ending;
    ending.start();
    ::kill(cli.Pid(), SIGTERM);
    ASSERT_TRUE(cli.WaitForFinished(10000));
    // Less than two seconds from the signal to the program's end, while its encoder is still
    // stuck.
    EXPECT_LT(ending.elapsed(), 2000);
    EXPECT_TRUE(cli.Out().contains(input.toUtf8() + ": Aborted")) << cli.Out().toStdString();
    for (const pid_t pid : encoders) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Each encoder is gone or a zombie.
        EXPECT_TRUE(!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "))
            << "encoder " << pid << " still runs";
    }
}

TEST(Cli, ConvertSeveralAtOnce) {
    TScratchDir dir;
    QStringList inputs;
    for (const char* name : {"a.flv", "b.flv", "c.flv"}) {
        const QString path = dir.Path(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("clip.flv")), path));
        inputs.append(path);
    }
    // Two encoders run at once for three files.
    const TProcessResult r = RunCli(
        QStringList{QStringLiteral("convert"), QStringLiteral("--jobs"), QStringLiteral("2")} +
        inputs);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    for (const QString& in : inputs) {
        EXPECT_TRUE(r.Out.contains(in + QStringLiteral(": Done\n"))) << r.Out.toStdString();
        // Without --output-dir each output lies beside its input: chopped(4) drops ".flv", so
        // a.flv gives a.avi.
        EXPECT_GT(QFileInfo(in.chopped(4) + QStringLiteral(".avi")).size(), 0);
    }
    // Zero, a word and a negative count are all usage errors.
    for (const char* bad : {"0", "many", "-1"})
        EXPECT_EQ(RunCli({QStringLiteral("convert"), QStringLiteral("--jobs"),
                          QString::fromUtf8(bad), inputs.first()})
                      .ExitCode,
                  2)
            << bad;
}

TEST(Cli, AJobFileForGnuParallel) {
    TScratchDir dir;
    // Two files that map to one output, an awkward name, and two passes each.
    QStringList inputs;
    // All three are copies of clip.flv; clip.flv and clip.mp4 share the stem clip.
    for (const char* name : {"clip.flv", "clip.mp4", "it's $x y.flv"}) {
        const QString path = dir.Path(QStringLiteral("in/") + QString::fromUtf8(name));
        QDir().mkpath(dir.Path(QStringLiteral("in")));
        ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("clip.flv")), path));
        inputs.append(path);
    }
    const QString profile = dir.Path(QStringLiteral("twopass.ini"));
    // Video2Pass=1 makes each file two encoder runs.
    WriteFile(profile, "[AVI]\nVideo2Pass=1\n");
    const QString jobs = dir.Path(QStringLiteral("jobs.txt"));
    TProcessResult r = RunCli(QStringList{QStringLiteral("script"), QStringLiteral("--format"),
                                          QStringLiteral("parallel"), QStringLiteral("--profile"),
                                          profile, QStringLiteral("--output"), jobs} +
                              inputs);
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // Blank lines are skipped. Three lines for three files means both passes of a file share one
    // line.
    const QStringList lines = QString::fromUtf8(ReadFile(jobs)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3); // one line per file
    // The absolute input path is preceded by '\'', as it is quoted within a single-quoted command.
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("'\\''") + inputs.at(0)))
        << lines.at(0).toStdString();                                  // absolute and quoted
    // The second file gets clip_001.avi when the job file is written, so no two lines write the
    // same output whatever order parallel runs them in.
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("clip_001.avi"))); // no shared output
    // The two passes are joined with &&, so the second runs only if the first succeeds.
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("-pass 1")) &&
                lines.at(0).contains(QStringLiteral("&& '\\''")));

    // GNU parallel runs it, two at once, from a folder of its own: no pass log is left anywhere.
    const QString work = dir.Path(QStringLiteral("work"));
    QDir().mkpath(work);
    TTestProcess parallel;
    // parallel is started in work with the job file given in the process options. --will-cite
    // quiets its citation notice, and -j 2 runs two lines at once.
    ASSERT_TRUE(
        parallel.Start(QStringLiteral("parallel"),
                       {QStringLiteral("--will-cite"), QStringLiteral("-j"), QStringLiteral("2")},
                       {work, jobs, {}}))
        << "GNU parallel is not installed";
    ASSERT_TRUE(parallel.WaitForFinished(120000));
    EXPECT_EQ(parallel.ExitCode(), 0) << parallel.Err().toStdString();
    for (const char* out : {"clip.avi", "clip_001.avi", "it's $x y.avi"}) {
        const QString file = dir.Path(QStringLiteral("in/") + QString::fromUtf8(out));
        EXPECT_EQ(ProbeEntries(file, QStringLiteral("stream=codec_name")).value(0), u"mpeg4")
            << out;
    }
    // The work folder is empty afterwards, so no pass log was left there, and none is left beside
    // the inputs either.
    EXPECT_EQ(QDir(work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_FALSE(QFileInfo::exists(dir.Path(QStringLiteral("in/ffmpeg2pass-0.log"))));
}

TEST(Cli, AFullDiskFailsThatFileWithItsReasonAndTheBatchGoesOn) {
    TScratchDir dir;
    const QString out = dir.Path(QStringLiteral("small"));
    // A 200k tmpfs is mounted on the output folder. Where none can be mounted, the test is skipped
    // unless it is required.
    const TSmallFileSystem mounted(out, QStringLiteral("200k"));
    if (!mounted.Error.isEmpty())
        SKIP_UNLESS_REQUIRED("no tmpfs here: " << mounted.Error.toStdString());
    const QString big = dir.Path(QStringLiteral("big.mp4"));
    const QString small = dir.Path(QStringLiteral("small.flv"));
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("long.mp4")), big));
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("clip15.flv")), small));
    // --jobs 1 runs big first, which fills the file system and fails; small, which fits, is done
    // after it.
    const TProcessResult r =
        RunCli({QStringLiteral("convert"), QStringLiteral("--jobs"), QStringLiteral("1"),
                QStringLiteral("--output-dir"), out, big, small});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Out.contains(big + QStringLiteral(": Error ("))) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(small + QStringLiteral(": Done\n"))) << r.Out.toStdString();
    // The encoder's reason reaches stderr.
    EXPECT_TRUE(r.Err.contains(QStringLiteral("No space left on device"))) << r.Err.toStdString();
    // The partial output of the failed file is removed.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/big.avi")));
    // The estimate told beforehand, and the batch went on.
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("Warning: The outputs in \"") + out +
                                 QStringLiteral("\" need about ")))
        << r.Err.toStdString();

    // Strict: nothing starts.
    QFile::remove(out + QStringLiteral("/small.avi"));
    // small.avi was removed just above, so its absence afterwards shows nothing ran. strict turns
    // the estimate's warning into an error before any file starts.
    const TProcessResult strict =
        RunCli({QStringLiteral("convert"), QStringLiteral("--space-check"),
                QStringLiteral("strict"), QStringLiteral("--output-dir"), out, big, small});
    EXPECT_EQ(strict.ExitCode, 1);
    EXPECT_TRUE(strict.Err.startsWith(QStringLiteral("Error: The outputs in")))
        << strict.Err.toStdString();
    // Nothing on stdout: not a single file line.
    EXPECT_TRUE(strict.Out.isEmpty()) << strict.Out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/small.avi")));
}

// A file the encoder cannot read says so in its line and in its error-log entry.
TEST(Cli, EveryFailureSaysWhy) {
    TScratchDir dir;
    const QString garbage = dir.Path(QStringLiteral("garbage.flv"));
    const QString empty = dir.Path(QStringLiteral("empty.flv"));
    const QString text = dir.Path(QStringLiteral("text.flv"));
    // 4096 random bytes, an empty file and plain text, each named .flv.
    WriteFile(garbage, RandomBytes(4096, 3));
    WriteFile(empty, QByteArray());
    WriteFile(text, "This is a letter, not a video.\n");
    // Three bad files give exit 1, each with the same reason.
    const TProcessResult r = RunCli({QStringLiteral("convert"), garbage, empty, text});
    EXPECT_EQ(r.ExitCode, 1);
    for (const QString& file : {garbage, empty, text}) {
        EXPECT_TRUE(
            r.Out.contains(file + QStringLiteral(": Error (1): Invalid data found when processing "
                                                 "input\n")))
            << r.Out.toStdString();
        EXPECT_TRUE(r.Err.contains(file + QStringLiteral(": Invalid data found"))) // the log
            << r.Err.toStdString();
    }
}

// A file the user may not read, and one in a folder the user may not enter, fail with the
// system's reason. Permissions do not stop root, so there the program runs as "nobody".
TEST(Cli, AFileThatMayNotBeReadSaysSo) {
    TScratchDir dir;
    // locked.flv lies in an open folder but gets no permissions at all. hidden.flv lies in closed,
    // which gets 0600 without an execute bit, so the file inside cannot even be examined.
    const QString open = dir.Path(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    const QString locked = open + QStringLiteral("/locked.flv");
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("clip.flv")), locked));
    const QString closed = dir.Path(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    const QString hidden = closed + QStringLiteral("/hidden.flv");
    ASSERT_TRUE(QFile::copy(MediaFile(QStringLiteral("clip.flv")), hidden));
    const QString out = dir.Path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // A settings folder given through XDG_CONFIG_HOME keeps the program's settings inside the
    // scratch folder.
    const QString config = dir.Path(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config));
    ::chmod(QFile::encodeName(locked).constData(), 0);
    ::chmod(QFile::encodeName(closed).constData(), 0600);

    QString program = Cli;
    QStringList args = {QStringLiteral("convert"), QStringLiteral("--output-dir"), out, locked,
                        hidden};
    // As root the permission bits are not enforced. So the program is copied where another user
    // may run it and is run through setpriv with other ids and no groups.
    if (::getuid() == 0) {
        // A copy of the program where "nobody" may run it, and folders it may use.
        const QString app = dir.Path(QStringLiteral("app"));
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_TRUE(QFile::copy(Cli, app + QStringLiteral("/zorvane-cli")));
        // The scratch folder, the program's folder and open get 0755, so the other user can pass
        // through them; out and config get 0777, so it can write there.
        for (const QString& folder : {dir.Root(), app, open})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        for (const QString& folder : {out, config})
            ::chmod(QFile::encodeName(folder).constData(), 0777);
        args.prepend(app + QStringLiteral("/zorvane-cli"));
        args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), QStringLiteral("--")} +
               args;
        program = QStringLiteral("setpriv");
    }
    TTestProcess cli;
    TTestProcess::TOptions options;
    options.Environment = {u"XDG_CONFIG_HOME="_s + config};
    ASSERT_TRUE(cli.Start(program, args, options));
    ASSERT_TRUE(cli.WaitForFinished(60000));
    const QString printed = QString::fromUtf8(cli.Out());
    EXPECT_EQ(cli.ExitCode(), 1) << printed.toStdString() << cli.Err().toStdString();
    // The encoder cannot open the one; the other cannot even be looked at.
    EXPECT_TRUE(printed.contains(locked + QStringLiteral(": Error (1): Permission denied\n")))
        << printed.toStdString();
    // The hidden file's error on stderr is strerror(EACCES) in lower case, after the path.
    EXPECT_TRUE(QString::fromUtf8(cli.Err()).contains(
        hidden + u": "_s + QString::fromLocal8Bit(std::strerror(EACCES)).toLower() + u'\n'))
        << cli.Err().toStdString();
    // Neither failure leaves anything in the output folder.
    EXPECT_TRUE(QDir(out).isEmpty());
}

// The queue of a batch: kept with --queue, resumed after a kill, held with Ctrl+Z.

namespace {

// The state letter of a process ("T": stopped, "Z": a zombie), empty when it is gone.
QString ProcessState(pid_t pid) {
    // Returns empty when the stat file cannot be opened, as for a process that is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The state letter comes after the last ')' and a space, since the name in parentheses may
    // itself contain ')'. For "123 (ffmpeg) S 1 ..." the letter is S.
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2, 1));
}

QString JsonStatuses(const QString& queueFile) {
    QString statuses;
    // Reads the queue line by line, which relies on one key per line as the program writes it. A
    // line such as "status": "done", split at '"' gives "", status, ": ", done and ","; section 3
    // is done.
    for (const QByteArray& line : ReadFile(queueFile).split('\n'))
        if (line.contains("\"status\""))
            statuses += QString::fromUtf8(line.trimmed()).section(u'"', 3, 3) + u' ';
    // The statuses in file order, separated by single spaces.
    return statuses.trimmed();
}

} // namespace

TEST(Cli, AKilledBatchResumesWhereItStopped) {
    TScratchDir dir;
    QStringList inputs;
    for (const auto& [media, name] :
         {std::pair{u"clip.flv"_s, u"a.flv"_s}, std::pair{u"long.mp4"_s, u"b.mp4"_s},
          std::pair{u"clip15.flv"_s, u"c.flv"_s}}) {
        inputs.append(dir.Path(name));
        // Three inputs, a.flv, b.mp4 and c.flv, copied from clips of different lengths.
        ASSERT_TRUE(QFile::copy(MediaFile(media), inputs.last()));
    }
    // Two passes, slow enough to be killed in the middle of the second file.
    const QString profile = dir.Path(u"slow2pass.ini"_s);
    // -t 4 limits each output to four seconds, so even the long input ends. Two passes of an
    // upscaled video make b.mp4 slow enough to be killed part way.
    WriteFile(profile, "[AVI]\nVideo2Pass=1\n[ADVANCED]\nAdditionalParams=-vf scale=1920:1080 "
                       "-t 4\n");
    const QString queue = dir.Path(u"queue.json"_s);
    TTestProcess cli;
    ASSERT_TRUE(cli.Start(Cli, QStringList{u"convert"_s, u"--jobs"_s, u"1"_s, u"--profile"_s,
                                           profile, u"--queue"_s, queue} +
                                   inputs));
    // Ready when a.flv is Done and a % appears after the first mention of b.mp4, that is, while b
    // is being encoded.
    const auto secondUnderWay = [](const QByteArray& out) {
        return out.contains("a.flv: Done") && out.indexOf('%', out.indexOf("b.mp4")) > 0;
    };
    ASSERT_TRUE(cli.WaitForOutput(secondUnderWay, 60000)) << cli.Out().toStdString();
    // a.avi's stamp, to show below that resume does not write it again.
    const auto first = Platform::FileStamp(dir.Path(u"a.avi"_s));
    ASSERT_TRUE(first);
    const QList<pid_t> encoders = ChildrenOf(cli.Pid());
    ASSERT_FALSE(encoders.isEmpty());
    cli.Kill(); // SIGKILL: nothing is cleaned up by the program itself
    cli.WaitForFinished(10000);
    // Gives the orphaned encoders a second to end before their state is read.
    QThread::msleep(1000);
    for (const pid_t pid : encoders) {
        const QString state = ProcessState(pid);
        EXPECT_TRUE(state.isEmpty() || state == u"Z") << "encoder " << pid << " still runs";
    }
    // The queue on disk at the kill: a done, b running, c pending.
    EXPECT_EQ(JsonStatuses(queue), u"done running pending");
    // workFolder is the text between "workFolder": " and the next quote.
    const QString workFolder =
        QString::fromUtf8(ReadFile(queue)).section(u"\"workFolder\": \""_s, 1).section(u'"', 0, 0);
    // The work folder lies in the temporary folder and carries the program's prefix, the kind of
    // folder the clearing of interrupted work removes.
    ASSERT_TRUE(workFolder.startsWith(QDir::tempPath() + u"/Ostrel_Zorvane_"_s));
    // The first pass of b left its log there.
    EXPECT_TRUE(QFileInfo::exists(workFolder + u"/ffmpeg2pass-0.log"_s));
    EXPECT_TRUE(QFileInfo::exists(dir.Path(u"b.avi"_s))); // what the killed encoder left

    // A new batch does not write over a queue that still has work.
    TProcessResult r = RunCli({u"convert"_s, u"--queue"_s, queue, inputs.at(2)});
    // convert with the same queue file, while it still has unfinished jobs, exits 1 and mentions
    // resume.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(u"resume"_s)) << r.Err.toStdString();

    // resume first clears what the kill left, then converts the unfinished jobs.
    r = RunProgram(Cli, {u"resume"_s, queue});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString() << r.Out.toStdString();
    // b.avi, written by the killed encoder after b started, is removed and named on stderr.
    EXPECT_TRUE(r.Err.contains(u"Removed what an interrupted run left: "_s + dir.Path(u"b.avi"_s)))
        << r.Err.toStdString();
    EXPECT_FALSE(r.Out.contains(u"a.flv"_s)); // done before: not converted again
    EXPECT_EQ(Platform::FileStamp(dir.Path(u"a.avi"_s)), first);
    // b.avi lasts 4 s because of -t 4, and c.avi 1 s; 0.3 s either way is accepted.
    for (const auto& [name, seconds] : {std::pair{u"b.avi"_s, 4.0}, std::pair{u"c.avi"_s, 1.0}}) {
        EXPECT_NEAR(MediaDuration(dir.Path(name)), seconds, 0.3) << name.toStdString();
    }
    EXPECT_EQ(JsonStatuses(queue), u"done done done");
    // The work folder is gone once every job is done.
    EXPECT_FALSE(QFileInfo::exists(workFolder));
    r = RunProgram(Cli, {u"resume"_s, queue});
    EXPECT_EQ(r.ExitCode, 0);
    // A queue with every job done is not an error: exit 0.
    EXPECT_TRUE(r.Out.startsWith(u"Nothing left to convert"_s));
}

TEST(Cli, AQueueFileThatCannotBeReadIsMovedAside) {
    TScratchDir dir;
    const QString queue = dir.Path(u"queue.json"_s);
    // A queue cut off inside its first job.
    WriteFile(queue, "{\"format\": \"zorvane-queue\", \"version\": 1, \"jobs\": [{\"id\": ");
    TProcessResult r = RunCli({u"resume"_s, queue});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(u"cannot be read"_s)) << r.Err.toStdString();
    // stderr names the file the queue was moved to.
    EXPECT_TRUE(r.Err.contains(queue + u".damaged"_s)) << r.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(queue));
    EXPECT_TRUE(QFileInfo::exists(queue + u".damaged"_s));
    r = RunCli({u"resume"_s, queue});
    EXPECT_EQ(r.ExitCode, 1);
    // The second resume finds no queue file.
    EXPECT_TRUE(r.Err.contains(u"no such file"_s));

    // Without --queue, no queue is written anywhere.
    const QString input = dir.Path(u"clip.flv"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"clip.flv"_s), input));
    const QString config = dir.Path(u"config"_s);
    TTestProcess cli;
    // convert runs in the scratch folder with its settings under config, so any file it wrote
    // would be in one of the two folders searched below.
    ASSERT_TRUE(
        cli.Start(Cli, {u"convert"_s, input}, {dir.Root(), {}, {u"XDG_CONFIG_HOME="_s + config}}));
    ASSERT_TRUE(cli.WaitForFinished(60000));
    EXPECT_EQ(cli.ExitCode(), 0);
    const QStringList everything =
        QDir(dir.Root()).entryList(QDir::Files | QDir::NoDotAndDotDot) +
        QDir(config + u"/zorvane"_s).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // No file name in either folder contains the queue's name.
    EXPECT_TRUE(everything.filter(u"zorvane-queue"_s).isEmpty())
        << everything.join(u' ').toStdString();
}

TEST(Cli, CtrlZHoldsTheEncodersAndFgLetsThemGoOn) {
    TScratchDir dir;
    const QString input = dir.Path(u"long.mp4"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"long.mp4"_s), input));
    const QString profile = dir.Path(u"slow.ini"_s);
    WriteFile(profile, "[ADVANCED]\nAdditionalParams=-vf scale=1920:1080 -t 4\n");
    TTestProcess cli;
    // One input, so one encoder.
    ASSERT_TRUE(cli.Start(Cli, {u"convert"_s, u"--profile"_s, profile, input}));
    ASSERT_TRUE(cli.WaitForOutput([](const QByteArray& out) { return out.contains('%'); }, 20000));
    const QList<pid_t> encoders = ChildrenOf(cli.Pid());
    // Exactly one child, the encoder.
    ASSERT_EQ(encoders.size(), 1);
    ::kill(cli.Pid(), SIGTSTP);
    // Held once both have stopped, however long a busy machine takes to get there.
    const auto stopped = [](pid_t pid) {
        // Up to 200 checks 50 ms apart, about ten seconds.
        for (int i = 0; i < 200 && ProcessState(pid) != u"T"; ++i)
            QThread::msleep(50);
        return ProcessState(pid);
    };
    EXPECT_EQ(stopped(encoders.first()), u"T");
    // The encoder and then the program itself reach state T.
    EXPECT_EQ(stopped(cli.Pid()), u"T");
    const qint64 held = QFileInfo(dir.Path(u"long.avi"_s)).size();
    QThread::msleep(1000);
    // The output's size does not change over a second, so the encoder wrote nothing while held.
    EXPECT_EQ(QFileInfo(dir.Path(u"long.avi"_s)).size(), held); // the encoder really stopped
    ::kill(cli.Pid(), SIGCONT);
    ASSERT_TRUE(cli.WaitForFinished(60000));
    // After SIGCONT the file is finished normally with exit 0, and stderr says the run was paused.
    EXPECT_EQ(cli.ExitCode(), 0) << cli.Err().toStdString();
    EXPECT_TRUE(cli.Err().contains("Paused")) << cli.Err().toStdString();
    EXPECT_TRUE(cli.Out().contains(input.toUtf8() + ": Done")) << cli.Out().toStdString();
}

// The forms for scripts: properties and progress as JSON, checked against the text forms.

TEST(Cli, InfoJsonSaysWhatTheReportSays) {
    TScratchDir dir;
    // A file in the scratch folder that is not media at all.
    const QString broken = dir.Write("not a media file at all");
    const QString clip = MediaFile(u"clip.flv"_s), mkv = MediaFile(u"clip.mkv"_s);
    // Unlike a missing file, a file that cannot be read as media leaves the exit code at 0.
    const TProcessResult r = RunCli({u"info"_s, u"--json"_s, clip, broken, mkv});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QJsonParseError error{};
    // The output is one JSON array, one object per file in argument order.
    const QJsonArray files = QJsonDocument::fromJson(r.Out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.Out.toStdString();
    ASSERT_EQ(files.size(), 3);
    for (const QJsonValue& file : files) {
        const QString name = file[u"file"_s].toString();
        // The text report of the same file, run on its own, is the reference for each field.
        const QString report = RunCli({u"info"_s, name}).Out;
        const auto line = [&](const QString& label) {
            // Finds "\nLabel: " and takes the rest of that line; label.size() + 3 skips the
            // newline, the colon and the space.
            const qsizetype at = report.indexOf(u'\n' + label + u": "_s);
            return at < 0 ? QString() : report.mid(at + label.size() + 3).section(u'\n', 0, 0);
        };
        // The report may group digits with spaces, so "12 345 bytes" becomes 12345 to match the
        // JSON size.
        EXPECT_EQ(QString::number(qint64(file[u"size"_s].toDouble())),
                  line(u"File size"_s).section(u" bytes"_s, 0, 0).remove(u' '));
        EXPECT_EQ(file[u"audio"_s].toArray().size(), line(u"Number of audio streams"_s).toInt());
        EXPECT_EQ(file[u"video"_s].toArray().size(), line(u"Number of video streams"_s).toInt());
        // For the broken file the stream counts still agree with the report. It carries an
        // unreadable reason and the encoder's error, and no stream fields are checked.
        if (name == broken) {
            EXPECT_FALSE(file[u"unreadable"_s].toString().isEmpty());
            EXPECT_FALSE(file[u"readers"_s][u"encoderError"_s].toString().isEmpty());
            continue;
        }
        // A readable file has unreadable as null rather than as empty text.
        EXPECT_TRUE(file[u"unreadable"_s].isNull());
        const QJsonObject video = file[u"video"_s][0].toObject();
        // The report's codec line has " (ID" and more after the name, which is cut off before
        // comparing.
        EXPECT_EQ(video[u"codec"_s].toString(), line(u"Video codec"_s).section(u" (ID"_s, 0, 0));
        EXPECT_EQ(u"%1 x %2"_s.arg(video[u"width"_s].toInt()).arg(video[u"height"_s].toInt()),
                  line(u"Resolution"_s));
        const QJsonObject audio = file[u"audio"_s][0].toObject();
        EXPECT_EQ(QString::number(audio[u"samplingRate"_s].toInt()),
                  line(u"Sampling rate"_s).remove(u" Hz"_s).remove(u' '));
        // The duration must be within 0.05 s of what MediaDuration measures.
        EXPECT_NEAR(file[u"duration"_s].toDouble(), MediaDuration(name), 0.05);
    }
    // files[2] is the MKV, since the array keeps argument order.
    EXPECT_EQ(files[2][u"audio"_s].toArray().size(), 2); // the MKV's two tracks
}

TEST(Cli, ProgressJsonFollowsTheBatch) {
    TScratchDir dir;
    const QString good = dir.Path(u"good.flv"_s), bad = dir.Path(u"bad.flv"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"clip640.flv"_s), good));
    // A file that begins like FLV and holds nothing more.
    WriteFile(bad, "FLV, but no more than that");
    TTestProcess cli;
    // With --jobs 1, good runs before bad, so the two files' events do not interleave.
    ASSERT_TRUE(
        cli.Start(Cli, {u"convert"_s, u"--progress"_s, u"json"_s, u"--jobs"_s, u"1"_s, good, bad}));
    ASSERT_TRUE(cli.WaitForFinished(60000));
    EXPECT_EQ(cli.ExitCode(), 1); // one file failed
    QStringList events;
    QMap<QString, QJsonObject> finished;
    int lastPercent = -1;
    // Every non-empty line of stdout must be a whole JSON object.
    for (const QByteArray& line : cli.Out().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QString event = o[u"event"_s].toString();
        // Repeated events are collapsed, so events records the order of kinds, such as start,
        // progress, finish and end.
        if (events.isEmpty() || events.last() != event)
            events.append(event);
        if (event == u"progress") {
            // Within one file percent never falls and never exceeds 100.
            EXPECT_GE(o[u"percent"_s].toInt(), lastPercent) << line.toStdString();
            EXPECT_LE(o[u"percent"_s].toInt(), 100);
            lastPercent = o[u"percent"_s].toInt();
        }
        // A new file's start resets the floor, since its percent begins again.
        if (event == u"start")
            lastPercent = -1;
        // Finish events are kept by the input's file name.
        if (event == u"finish")
            finished.insert(QFileInfo(o[u"input"_s].toString()).fileName(), o);
        if (event == u"end") {
            // The end event counts one converted file and one failed.
            EXPECT_EQ(o[u"converted"_s].toInt(), 1);
            EXPECT_EQ(o[u"failed"_s].toInt(), 1);
        }
    }
    EXPECT_EQ(events.first(), u"start");
    EXPECT_TRUE(events.contains(u"progress"_s)) << events.join(u' ').toStdString();
    EXPECT_EQ(events.last(), u"end");
    EXPECT_EQ(finished.value(u"good.flv"_s)[u"status"_s].toString(), u"done");
    EXPECT_TRUE(QFileInfo::exists(finished.value(u"good.flv"_s)[u"output"_s].toString()));
    EXPECT_EQ(finished.value(u"bad.flv"_s)[u"status"_s].toString(), u"failed");
    // The reason is the text form's.
    QFile::remove(finished.value(u"good.flv"_s)[u"output"_s].toString());
    // The text run of the bad file alone; its line must show the same reason as its JSON finish
    // event.
    const TProcessResult text = RunCli({u"convert"_s, bad});
    const QString reason = finished.value(u"bad.flv"_s)[u"reason"_s].toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(text.Out.contains(bad + u": "_s) && text.Out.contains(reason))
        << text.Out.toStdString() << " / " << reason.toStdString();
    // xml is not a progress form, so this is a usage error.
    EXPECT_EQ(RunCli({u"convert"_s, u"--progress"_s, u"xml"_s, good}).ExitCode, 2);
}

// The shell's completion, run by bash's own machinery over the installed script.

namespace {

// What bash offers when the last of `words` is being completed; the first word is the program.
QStringList Completions(const QStringList& words, const QString& workDir = {}) {
    // In bash -c, $0 is "bash" and $1 the completion script, which is sourced and then shifted
    // off. That leaves the program and the words as COMP_WORDS, with COMP_CWORD the last index.
    // For words {"co"}, COMP_WORDS is (program co) and COMP_CWORD is 1.
    const TProcessResult r = RunProgram(
        u"bash"_s,
        QStringList{u"-c"_s,
                    u"source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                    "_zorvane_cli; printf '%s\\n' \"${COMPREPLY[@]}\""_s,
                    u"bash"_s, QStringLiteral(ZORVANE_SOURCE_DIR "/packaging/zorvane-cli.bash"),
                    Cli} +
            words,
        workDir);
    // COMPREPLY is printed one entry per line; empty lines are dropped and the rest sorted, so the
    // script's order does not matter.
    QStringList offered = r.Out.split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

} // namespace

TEST(Completion, CommandsOptionsValuesProfilesAndMediaFiles) {
    // Command names are offered by prefix.
    EXPECT_EQ(Completions({u"co"_s}), (QStringList{u"command"_s, u"convert"_s}));
    EXPECT_EQ(Completions({u"w"_s}), QStringList{u"watch"_s});
    // Options come from the command's own help: every option of it, and only its own.
    EXPECT_EQ(Completions({u"watch"_s, u"--re"_s}), QStringList{u"--recursive"_s});
    // Only the options in convert's own help that start with --qu are offered.
    EXPECT_EQ(Completions({u"convert"_s, u"--qu"_s}),
              (QStringList{u"--quality-target"_s, u"--queue"_s}));
    // convert has no option starting with --re, so nothing is offered.
    EXPECT_TRUE(Completions({u"convert"_s, u"--re"_s}).isEmpty());
    EXPECT_EQ(Completions({u"info"_s, u"--"_s}), (QStringList{u"--help"_s, u"--json"_s}));
    EXPECT_EQ(Completions({u"convert"_s, u"--progress"_s, u""_s}),
              (QStringList{u"json"_s, u"text"_s}));
    EXPECT_EQ(Completions({u"script"_s, u"--format"_s, u"p"_s}), QStringList{u"parallel"_s});
    // parallel is a format of script, not of convert.
    EXPECT_EQ(Completions({u"convert"_s, u"--format"_s, u"p"_s}), QStringList{});
    // Values as the options declare them.
    EXPECT_EQ(Completions({u"convert"_s, u"--loudness"_s, u"-1"_s}),
              (QStringList{u"-14"_s, u"-16"_s}));
    EXPECT_EQ(Completions({u"script"_s, u"--if-exists"_s, u"o"_s}), QStringList{u"overwrite"_s});
    // The values of --split as the option declares them.
    EXPECT_EQ(Completions({u"convert"_s, u"--split"_s, u""_s}),
              (QStringList{u"auto"_s, u"never"_s}));
    // Profile names as --profile takes them, each once.
    EXPECT_EQ(Completions({u"convert"_s, u"--profile"_s, u"H264_F"_s}),
              QStringList{u"H264_Fast.ini"_s});

    TScratchDir dir;
    const QString root = dir.Root();
    ASSERT_TRUE(QDir().mkpath(root + u"/sub"_s));
    // Media files of two types in mixed case, a text file, a .part file whose last extension is
    // not media, and a folder.
    for (const char* name : {"a.flv", "B.MP4", "notes.txt", "c.flv.part", "d.Dvr-Ms"})
        WriteFile(root + u'/' + QString::fromUtf8(name), "x");
    // Media types match regardless of case. Folders are offered with a trailing slash so
    // completion can continue inside them.
    EXPECT_EQ(Completions({u"convert"_s, u""_s}, root),
              (QStringList{u"B.MP4"_s, u"a.flv"_s, u"d.Dvr-Ms"_s, u"sub/"_s}));
    // watch takes a folder, so only sub is offered, and without the slash.
    EXPECT_EQ(Completions({u"watch"_s, u""_s}, root), QStringList{u"sub"_s});
}

TEST(Completion, KnowsEveryTypeTheProgramReads) {
    const QString script = QString::fromUtf8(
        ReadFile(QStringLiteral(ZORVANE_SOURCE_DIR "/packaging/zorvane-cli.bash")));
    // The script holds its media types as one single-quoted, |-separated list assigned to
    // _zorvane_cli_media.
    const QRegularExpression list(u"_zorvane_cli_media='([^']*)'"_s);
    const QRegularExpressionMatch m = list.match(script);
    ASSERT_TRUE(m.hasMatch());
    QStringList types = m.captured(1).split(u'|');
    QStringList program;
    for (const QString& ext : SupportedExtensions())
        program.append(ext.toLower());
    types.sort();
    program.sort();
    // The script's list and the program's extensions, lowercased and sorted, must be equal, so a
    // type added to one and not the other fails here.
    EXPECT_EQ(types, program);
}

} // namespace test_cli
