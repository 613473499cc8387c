// The tracks of a source beside its picture: every sound track with its language and title, the
// subtitle tracks, with the real encoder.

#include "TestSupport.h"
#include "commands/Subtitles.h"
#include "filelist/FileInfoReport.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace test_tracks {

namespace {

const QString Cli = QStringLiteral(ZORVANE_CLI);

// "codec_type,language,title" of each stream of the file, in order.
QStringList Streams(const QString& file) {
    return ProbeEntries(file, u"stream=codec_type:stream_tags=language,title"_s);
}

// A film: a picture, an English and a German sound track with titles, and an English and a
// German subtitle track.
QString Film(const TScratchDir& dir) {
    WriteFile(dir.Path(u"en.srt"_s), "1\n00:00:00,500 --> 00:00:02,500\nHello there\n");
    WriteFile(dir.Path(u"de.srt"_s), "1\n00:00:00,500 --> 00:00:02,500\nGuten Tag\n");
    const QString film = dir.Path(u"film.mkv"_s);
    const QStringList make = {u"-v"_s,
                              u"error"_s,
                              u"-f"_s,
                              u"lavfi"_s,
                              u"-i"_s,
                              u"testsrc=size=160x120:rate=25:duration=3"_s,
                              u"-f"_s,
                              u"lavfi"_s,
                              u"-i"_s,
                              u"sine=frequency=440:duration=3"_s,
                              u"-f"_s,
                              u"lavfi"_s,
                              u"-i"_s,
                              u"sine=frequency=660:duration=3"_s,
                              u"-i"_s,
                              dir.Path(u"en.srt"_s),
                              u"-i"_s,
                              dir.Path(u"de.srt"_s),
                              u"-map"_s,
                              u"0"_s,
                              u"-map"_s,
                              u"1"_s,
                              u"-map"_s,
                              u"2"_s,
                              u"-map"_s,
                              u"3"_s,
                              u"-map"_s,
                              u"4"_s,
                              u"-c:v"_s,
                              u"libx264"_s,
                              u"-preset"_s,
                              u"ultrafast"_s,
                              u"-c:a"_s,
                              u"aac"_s,
                              u"-c:s"_s,
                              u"srt"_s,
                              u"-metadata:s:a:0"_s,
                              u"language=eng"_s,
                              u"-metadata:s:a:0"_s,
                              u"title=Original"_s,
                              u"-metadata:s:a:1"_s,
                              u"language=deu"_s,
                              u"-metadata:s:a:1"_s,
                              u"title=Deutsch"_s,
                              u"-metadata:s:s:0"_s,
                              u"language=eng"_s,
                              u"-metadata:s:s:1"_s,
                              u"language=deu"_s,
                              film};
    RunProgram(SystemFFmpeg(), make);
    return film;
}

// The text of the file's subtitle track `n`, as SubRip.
QString SubtitleText(const QString& file, int n) {
    return RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-i"_s, file, u"-map"_s,
                                       u"0:s:%1"_s.arg(n), u"-f"_s, u"srt"_s, u"-"_s})
        .Out;
}

} // namespace

// Two sound and two subtitle tracks into MKV, MP4, WebM (and AVI, which holds sound only): each
// track with its language and title (this encoder's MP4 muxer writes no titles), the text kept.
TEST(Tracks, EverySoundAndSubtitleTrackKeepsItsLanguage) {
    TScratchDir dir;
    const QString film = Film(dir);
    for (const char* format : {"mkv", "mp4", "webm", "avi"}) {
        SCOPED_TRACE(format);
        const TProcessResult r = RunProgram(
            Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format), u"--audio-tracks"_s,
                  u"all"_s, u"--output-dir"_s, dir.Path(u"out"_s), film});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const QString file = dir.Path(u"out/film."_s + QString::fromLatin1(format));
        const QStringList streams = Streams(file);
        ASSERT_EQ(streams.filter(u"audio"_s).size(), 2) << streams.join(u' ').toStdString();
        if (std::string_view(format) == "avi") {
            EXPECT_TRUE(streams.filter(u"subtitle"_s).isEmpty());
            continue; // AVI names no languages and holds no subtitles
        }
        const bool titled = std::string_view(format) != "mp4";
        EXPECT_TRUE(streams.contains(titled ? u"audio,eng,Original"_s : u"audio,eng"_s))
            << streams.join(u' ').toStdString();
        EXPECT_TRUE(streams.contains(titled ? u"audio,deu,Deutsch"_s : u"audio,deu"_s))
            << streams.join(u' ').toStdString();
        const QStringList subtitles = streams.filter(u"subtitle"_s);
        ASSERT_EQ(subtitles.size(), 2) << streams.join(u' ').toStdString();
        EXPECT_TRUE(subtitles.first().startsWith(u"subtitle,eng"_s));
        EXPECT_TRUE(subtitles.last().startsWith(u"subtitle,deu"_s));
        EXPECT_TRUE(SubtitleText(file, 0).contains(u"Hello there"_s));
        EXPECT_TRUE(SubtitleText(file, 1).contains(u"Guten Tag"_s));
    }
    // No subtitles asked for: none; the chosen sound track alone, as before.
    const TProcessResult one =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mkv"_s, u"--subtitles"_s, u"none"_s,
                         u"--output-dir"_s, dir.Path(u"one"_s), film});
    ASSERT_EQ(one.ExitCode, 0) << one.Err.toStdString();
    const QStringList streams = Streams(dir.Path(u"one/film.mkv"_s));
    EXPECT_EQ(streams.filter(u"audio"_s).size(), 1);
    EXPECT_TRUE(streams.filter(u"subtitle"_s).isEmpty()) << streams.join(u' ').toStdString();
}

// Subtitle files beside the input join as tracks: a SubRip file in Windows-1252 shows its
// letters right, "name.en.srt" gives its language, awkward names work, and a part moves their
// times with it.
TEST(Tracks, SubtitleFilesBesideTheInputJoin) {
    TScratchDir dir;
    const QString name = u"it's: a, [test]"_s;
    const QString film = dir.Path(name + u".mp4"_s);
    RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                u"testsrc=size=160x120:rate=25:duration=5"_s, u"-f"_s, u"lavfi"_s,
                                u"-i"_s, u"sine=duration=5"_s, u"-c:v"_s, u"libx264"_s,
                                u"-preset"_s, u"ultrafast"_s, u"-c:a"_s, u"aac"_s, film});
    // "Café déjà vu" in Windows-1252: é and à are single bytes that are not UTF-8.
    WriteFile(dir.Path(name + u".srt"_s),
              QByteArray("1\r\n00:00:02,000 --> 00:00:03,000\r\nCaf\xE9 d\xE9j\xE0 vu\r\n"));
    WriteFile(dir.Path(name + u".en.srt"_s), "1\n00:00:02,000 --> 00:00:03,000\nHello\n");
    WriteFile(dir.Path(name + u".old.srt"_s), "1\n00:00:02,000 --> 00:00:03,000\nOld\n");
    for (const char* format : {"mkv", "mp4"}) {
        SCOPED_TRACE(format);
        const TProcessResult r =
            RunProgram(Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format),
                             u"--output-dir"_s, dir.Path(u"out"_s), film});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const QString file = dir.Path(u"out/"_s + name + u'.' + QString::fromLatin1(format));
        const QStringList subtitles = Streams(file).filter(u"subtitle"_s);
        ASSERT_EQ(subtitles.size(), 2) << Streams(file).join(u' ').toStdString();
        // In name order: "….en.srt" before "….srt".
        EXPECT_TRUE(subtitles.first().startsWith(u"subtitle,eng"_s))
            << subtitles.first().toStdString();
        EXPECT_TRUE(SubtitleText(file, 0).contains(u"Hello"_s));
        EXPECT_TRUE(SubtitleText(file, 1).contains(u"Café déjà vu"_s))
            << SubtitleText(file, 1).toStdString();
    }
    const TProcessResult part =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mkv"_s, u"--start"_s, u"1"_s,
                         u"--output-dir"_s, dir.Path(u"part"_s), film});
    ASSERT_EQ(part.ExitCode, 0) << part.Err.toStdString();
    // Within a frame (the source's sound starts 23 ms before its picture).
    const QRegularExpression movedTimes(u"00:00:01,0[0-3]\\d --> 00:00:02,0[0-3]\\d"_s);
    const QString moved = SubtitleText(dir.Path(u"part/"_s + name + u".mkv"_s), 0);
    EXPECT_TRUE(movedTimes.match(moved).hasMatch()) << moved.toStdString();

    // A shell script and a job file for GNU parallel take the files beside as the run does.
    for (const char* kind : {"sh", "parallel"}) {
        SCOPED_TRACE(kind);
        const QString folder = dir.Path(u"script-"_s + QString::fromLatin1(kind));
        const QString script =
            folder + (std::string_view(kind) == "sh" ? u"/run.sh"_s : u"/jobs.txt"_s);
        QDir().mkpath(folder);
        const TProcessResult written = RunProgram(
            Cli, {u"script"_s, u"--format"_s, u"mkv"_s, u"--format"_s, QString::fromLatin1(kind),
                  u"--start"_s, u"1"_s, u"--output"_s, script, u"--output-dir"_s, folder, film});
        ASSERT_EQ(written.ExitCode, 0) << written.Err.toStdString();
        const TProcessResult ran = RunProgram(u"sh"_s, {script});
        ASSERT_EQ(ran.ExitCode, 0) << ran.Err.toStdString();
        const QString file = folder + u'/' + name + u".mkv"_s;
        ASSERT_EQ(Streams(file).filter(u"subtitle"_s).size(), 2)
            << Streams(file).join(u' ').toStdString();
        EXPECT_TRUE(movedTimes.match(SubtitleText(file, 0)).hasMatch())
            << SubtitleText(file, 0).toStdString();
        EXPECT_TRUE(SubtitleText(file, 1).contains(u"Café déjà vu"_s));
    }
}

// How a subtitle file is read: UTF-8 and UTF-16 with its mark as they are, the rest as
// Windows-1252; the properties list the files beside the input.
TEST(Tracks, SubtitleFilesAreReadAsTheyAreWritten) {
    EXPECT_EQ(SubtitleCharset("1\n00:00:01,000 --> 00:00:02,000\nCaf\xC3\xA9\n"), QString());
    EXPECT_EQ(SubtitleCharset("\xFF\xFE"
                              "1\0"),
              QString());
    EXPECT_EQ(SubtitleCharset("\xEF\xBB\xBF"
                              "Caf\xC3\xA9"),
              QString());
    EXPECT_EQ(SubtitleCharset("Caf\xE9"), u"CP1252");
    TScratchDir dir;
    WriteFile(dir.Path(u"film.mp4"_s), "x");
    WriteFile(dir.Path(u"film.de.srt"_s), "Gr\xFC\xDF"
                                          "e");
    WriteFile(dir.Path(u"film.ass"_s), "[Script Info]");
    WriteFile(dir.Path(u"film.txt"_s), "notes");
    WriteFile(dir.Path(u"other.srt"_s), "1");
    const QList<TSubtitleFileInfo> files = SubtitleFilesBeside(dir.Path(u"film.mp4"_s));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].Path, dir.Path(u"film.ass"_s));
    EXPECT_EQ(files[1].Language, u"deu");
    EXPECT_EQ(files[1].Charset, u"CP1252");
    TVideoFileInfo info;
    info.FileName = dir.Path(u"film.mp4"_s);
    info.SubtitleFiles = files;
    const QString report = GetInfoAsText(info, TAppStrings());
    EXPECT_TRUE(
        report.contains(u"SUBTITLE FILES BESIDE IT\r\n  film.ass\r\n  film.de.srt (deu, CP1252)"_s))
        << report.toStdString();
}

// A folder is listed once for all its films, and a listing never hides what changed after it:
// a subtitle written later (in a folder last changed long ago, or a moment ago) is found.
TEST(Tracks, SubtitleWrittenAfterTheFolderWasListedIsFound) {
    TScratchDir dir;
    WriteFile(dir.Path(u"a.mp4"_s), "x");
    WriteFile(dir.Path(u"b.mp4"_s), "x");
    const QByteArray folder = QFile::encodeName(dir.Root());
    const timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.constData(), old, 0), 0);
    EXPECT_TRUE(SubtitleFilesBeside(dir.Path(u"a.mp4"_s)).isEmpty());
    WriteFile(dir.Path(u"b.srt"_s), "1");
    ASSERT_EQ(SubtitleFilesBeside(dir.Path(u"b.mp4"_s)).size(), 1);
    WriteFile(dir.Path(u"a.en.srt"_s), "1");
    const QList<TSubtitleFileInfo> files = SubtitleFilesBeside(dir.Path(u"a.mp4"_s));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].Language, u"eng");
}

// A file name as a filter reads it: every character the two levels take as their own escaped.
TEST(Tracks, FileNamesInAFilterGraph) {
    EXPECT_EQ(FilterGraphPath(u"/a/b.srt"_s), u"/a/b.srt");
    EXPECT_EQ(FilterGraphPath(u"/it's: a, [t];.srt"_s), uR"(/it\\\'s\\: a\, \[t\]\;.srt)");
    EXPECT_EQ(FilterGraphPath(u"C:\\x"_s), uR"(C\\:\\\\x)");
}

// Subtitles drawn into the picture: a SubRip file in Windows-1252 beside an input whose name
// holds a quote, a colon, a comma and brackets, into AVI (the only way there), also for a part:
// the pictures under the subtitle differ from the same pictures without it, the others do not.
TEST(Tracks, SubtitlesBurnedIntoThePicture) {
    TScratchDir dir;
    const QString name = u"it's: a, [t]"_s;
    const QString film = dir.Path(name + u".mp4"_s);
    RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                u"testsrc=size=320x240:rate=25:duration=5"_s, u"-c:v"_s,
                                u"libx264"_s, u"-preset"_s, u"ultrafast"_s, film});
    WriteFile(dir.Path(name + u".srt"_s),
              QByteArray("1\r\n00:00:01,000 --> 00:00:03,000\r\nCaf\xE9 d\xE9j\xE0 vu\r\n"));
    // Picture at `seconds` of a file, against the same of another.
    const auto difference = [&](const QString& a, const QString& b, double seconds) {
        const auto frame = [&](const QString& file, const QString& png) {
            RunProgram(SystemFFmpeg(),
                       {u"-v"_s, u"error"_s, u"-y"_s, u"-ss"_s, QString::number(seconds), u"-i"_s,
                        file, u"-frames:v"_s, u"1"_s, png});
            return png;
        };
        return Psnr(frame(a, dir.Path(u"a.png"_s)), frame(b, dir.Path(u"b.png"_s)));
    };
    for (const bool part : {false, true}) {
        SCOPED_TRACE(part ? "part" : "whole");
        const QString plainDir = dir.Path(part ? u"plain-part"_s : u"plain"_s);
        const QString burnedDir = dir.Path(part ? u"burned-part"_s : u"burned"_s);
        QStringList common{u"convert"_s, u"--format"_s, u"avi"_s};
        if (part)
            common << u"--start"_s << u"1.5"_s;
        RunProgram(Cli, common + QStringList{u"--subtitles"_s, u"none"_s, u"--output-dir"_s,
                                             plainDir, film});
        const TProcessResult r =
            RunProgram(Cli, common + QStringList{u"--subtitles"_s, u"burn"_s, u"--output-dir"_s,
                                                 burnedDir, film});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const QString plain = plainDir + u'/' + name + u".avi"_s;
        const QString burned = burnedDir + u'/' + name + u".avi"_s;
        // At 2 s of the file the subtitle shows; at 4 s it does not.
        const double shift = part ? 1.5 : 0;
        const double under = difference(plain, burned, 2.0 - shift);
        const double clear = difference(plain, burned, 4.0 - shift);
        std::printf("%s: %.1f dB under the subtitle, %.1f dB without\n", part ? "part" : "whole",
                    under, clear);
        EXPECT_LT(under, clear - 5);
    }
}

} // namespace test_tracks
