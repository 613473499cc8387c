// The analysis of real files made by the real encoder, checked against what the mediainfo
// command says of the same files.

#include "TestSupport.h"
#include "core/AppParams.h"
#include "filelist/AnalysisCache.h"
#include "filelist/AnalysisScheduler.h"
#include "filelist/FileInfoReport.h"
#include "filelist/MediaInfoDll.h"
#include "filelist/MediaInfoHelper.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace test_media_analysis {

namespace {

// Runs the full analysis of a file with the system encoder and the system MediaInfo and returns
// the filled record. Options default to a default-constructed TProbeOptions.
TVideoFileInfo Analyse(const QString& file, const TProbeOptions& options = {}) {
    TVideoFileInfo info;
    GetVideoFileInfo(file, SystemFFmpeg(), SystemMediaInfo(), info, options);
    return info;
}

// One template of the mediainfo command, such as "Video;%Width%|".
QStringList MediaInfoCli(const QString& file, const QString& inform) {
    // Runs the mediainfo command with one --Inform template.
    const TProcessResult r =
        RunProgram(QStringLiteral("mediainfo"), {QStringLiteral("--Inform=") + inform, file});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // The output is trimmed first so the last field carries no newline. "320|640|" for two video
    // streams splits into three pieces, the last empty; that empty piece is dropped below.
    QStringList values = r.Out.trimmed().split(u'|');
    if (inform.endsWith(u'|')) // one entry per stream, each ended by "|"
        values.removeLast();
    return values;
}

// Whole kilobits by integer division: "127999" gives 127, and a non-number gives 0.
int Kilo(const QString& bitsPerSecond) {
    return bitsPerSecond.toInt() / 1000;
}

// Everything the record and the mediainfo command both state agrees.
void ExpectAgreesWithMediaInfoCommand(const QString& file) {
    SCOPED_TRACE(file.toStdString());
    const TVideoFileInfo info = Analyse(file);
    // The General template names nine fields in a fixed order; fields 3 to 8 are the counts of
    // each stream kind, summed below.
    const QStringList general = MediaInfoCli(
        file, u"General;%Format%|%Format/Info%|%OverallBitRate%|%VideoCount%|%AudioCount%|"
              "%TextCount%|%OtherCount%|%ImageCount%|%MenuCount%"_s);
    // ASSERT stops here if the command printed fewer fields, before the indexed reads below.
    ASSERT_EQ(general.size(), 9) << general.join(u'|').toStdString();
    EXPECT_EQ(info.Format, general[0]);
    EXPECT_EQ(info.FormatInfo, general[1]);
    // The record's overall bit rate is compared in kilobits, truncated as Kilo does.
    EXPECT_EQ(info.OverallBitrate, Kilo(general[2]));
    EXPECT_EQ(info.NumberOfVideoStreams, general[3].toInt());
    EXPECT_EQ(info.NumberOfAudioStreams, general[4].toInt());
    // The data stream count must equal the sum of every kind the command counts, video and audio
    // included: 1 video, 2 audio and 1 text stream make 4.
    int all = 0;
    for (int i = 3; i < 9; ++i)
        all += general[i].toInt();
    EXPECT_EQ(info.NumberOfDataStreams, all);

    const QStringList video = MediaInfoCli(
        file, u"Video;%Format%:%Width%:%Height%:%FrameRate%:%ScanType/String%:%FrameCount%|"_s);
    // Every stream the command counts is compared, and every file has one at least.
    EXPECT_EQ(video.size(), general[3].toInt());
    // The loop stops at the command's count and at MaxVideoStreams, so no index into the record
    // goes past that bound.
    for (qsizetype i = 0; i < video.size() && i < MaxVideoStreams; ++i) {
        const QStringList v = video[i].split(u':');
        const TVideoStreamInfo& s = info.VideoStreams[size_t(i)];
        // Codecs are compared by prefix, since the record's codec text can be longer than the
        // command's format: "MPEG Video - Version 2" starts with "MPEG Video".
        EXPECT_TRUE(s.Codec.startsWith(v[0])) << s.Codec.toStdString();
        EXPECT_EQ(s.Width, v[1].toInt());
        EXPECT_EQ(s.Height, v[2].toInt());
        EXPECT_DOUBLE_EQ(s.FPS, v[3].toDouble());
        EXPECT_EQ(s.ScanType, v[4]);
        // The frame count is compared only when the command states one.
        if (!v[5].isEmpty()) {
            EXPECT_EQ(s.Frames, v[5].toUInt());
        }
    }
    const QStringList audio = MediaInfoCli(
        file, u"Audio;%Format%:%SamplingRate%:%Channel(s)%:%Language/String%:%BitDepth%|"_s);
    EXPECT_EQ(audio.size(), general[4].toInt());
    // Each listed file must have at least one video or audio stream, so the comparison is never
    // empty.
    EXPECT_GT(video.size() + audio.size(), 0);
    for (qsizetype i = 0; i < audio.size() && i < MaxAudioStreams; ++i) {
        const QStringList a = audio[i].split(u':');
        const TAudioStreamInfoX& s = info.AudioStreams[size_t(i)];
        EXPECT_TRUE(s.Codec.startsWith(a[0])) << s.Codec.toStdString();
        EXPECT_EQ(s.SamplingRate, a[1].toInt());
        EXPECT_EQ(s.Channels, a[2].toInt());
        EXPECT_EQ(s.Language, a[3]);
        // The bit depth, like the frame count, is compared only when the command gives one.
        if (!a[4].isEmpty()) {
            EXPECT_EQ(s.BitsPerSample, a[4].toInt());
        }
    }
}

// The locale is set by a member built from GetParam(), so it is in place before each test body
// runs.
class MediaAnalysisTest : public ::testing::TestWithParam<QLocale::Language> {
protected:
    TLocaleScope Locale{QLocale(GetParam())};
};

} // namespace

// Every test of the suite runs twice: under the C locale, whose decimal mark is '.', and under
// German, whose mark is ','.
INSTANTIATE_TEST_SUITE_P(Locales, MediaAnalysisTest,
                         ::testing::Values(QLocale::C, QLocale::German));

TEST_P(MediaAnalysisTest, AgreesWithTheMediaInfoCommand) {
    // The files cover several containers, an interlaced stream, odd dimensions, audio alone and a
    // file with many streams.
    for (const char* name : {"clip.flv", "clip.mp4", "clip.mkv", "interlaced.ts", "odd.avi",
                             "audio.mp3", "audio.wav", "many.mkv"})
        ExpectAgreesWithMediaInfoCommand(MediaFile(QString::fromUtf8(name)));
}

TEST_P(MediaAnalysisTest, FlashVideo) {
    const QString file = MediaFile(u"clip.flv"_s);
    const TVideoFileInfo info = Analyse(file);
    EXPECT_EQ(info.FileName, file);
    EXPECT_EQ(info.FileSize, QFileInfo(file).size());
    // The duration text keeps hundredths while Seconds holds whole seconds: 00:00:01.02 gives 1.
    EXPECT_EQ(info.DurationStr, u"00:00:01.02");
    EXPECT_EQ(info.Seconds, 1u);
    EXPECT_EQ(info.Format, u"Flash Video");
    const TVideoStreamInfo& v = info.VideoStreams[0];
    EXPECT_TRUE(v.Exists);
    EXPECT_EQ(v.Codec, u"Sorenson Spark");
    EXPECT_EQ(v.PixelFormat, u"yuv420p");
    // Stream indexes follow the container's order, here the audio at 0 and the video at 1.
    EXPECT_EQ(v.StreamIndex, 1);
    EXPECT_DOUBLE_EQ(v.FPS, 25);
    EXPECT_GT(v.Bitrate, 0);
    EXPECT_GT(v.StreamSize, 0);
    const TAudioStreamInfoX& a = info.AudioStreams[0];
    EXPECT_EQ(a.Codec, u"MPEG Audio - Version 1 (MP3)");
    EXPECT_EQ(a.CodecFF, u"mp3");
    EXPECT_EQ(a.Bitrate, 128);
    EXPECT_EQ(a.BitrateMode, u"CBR");
    EXPECT_EQ(a.Channels, 1);
    EXPECT_EQ(a.StreamIndex, 0);
    // The audio duration in milliseconds must equal what the command reports.
    EXPECT_EQ(a.DurationMs, MediaInfoCli(file, u"Audio;%Duration%"_s).first().toInt());
    EXPECT_TRUE(info.MediaInfoFull.contains(u"Sorenson Spark"_s));
}

TEST_P(MediaAnalysisTest, TracksScanTypeAndShapes) {
    const TVideoFileInfo mkv = Analyse(MediaFile(u"clip.mkv"_s));
    EXPECT_EQ(mkv.NumberOfDataStreams, 4);
    EXPECT_EQ(mkv.AudioStreams[0].Language, u"English");
    EXPECT_EQ(mkv.AudioStreams[1].Language, u"German");
    // The second audio stream has container index 2; the subtitle's description is StreamsStr[3].
    EXPECT_EQ(mkv.AudioStreams[1].StreamIndex, 2);
    EXPECT_TRUE(mkv.StreamsStr[3].Str1.contains(u"Subtitle: subrip"_s));

    const TVideoFileInfo ts = Analyse(MediaFile(u"interlaced.ts"_s));
    EXPECT_EQ(ts.VideoStreams[0].ScanType, u"Interlaced");
    EXPECT_EQ(ts.VideoStreams[0].Codec, u"MPEG Video - Version 2");

    const TVideoFileInfo odd = Analyse(MediaFile(u"odd.avi"_s));
    // Odd dimensions are kept as stored, not rounded to even values.
    EXPECT_EQ(odd.VideoStreams[0].Width, 641);
    EXPECT_EQ(odd.VideoStreams[0].Height, 361);
    // The aspect text uses the user's decimal mark, as MediaInfo's texts are shown.
    EXPECT_EQ(odd.VideoStreams[0].DARStr, u"2"_s + QLocale().decimalPoint() + u"35:1"_s);
    // The numeric DAR is locale-free, 2.35 under both locales, while DARStr above takes the
    // locale's mark.
    EXPECT_DOUBLE_EQ(odd.VideoStreams[0].DAR, 2.35);

    const TVideoFileInfo wav = Analyse(MediaFile(u"audio.wav"_s));
    EXPECT_EQ(wav.NumberOfVideoStreams, 0);
    EXPECT_EQ(wav.AudioStreams[0].Channels, 2);
    EXPECT_EQ(wav.AudioStreams[0].BitsPerSample, 16);
    EXPECT_EQ(wav.AudioStreams[0].SamplingRate, 48000);

    const TVideoFileInfo many = Analyse(MediaFile(u"many.mkv"_s));
    // Twelve video and fifty audio streams; index 47 checks that reading goes far into the audio
    // list.
    EXPECT_EQ(many.NumberOfVideoStreams, 12);
    EXPECT_EQ(many.NumberOfAudioStreams, 50);
    EXPECT_EQ(many.VideoStreams[9].Width, 64);
    EXPECT_EQ(many.AudioStreams[47].SamplingRate, 8000);
}

TEST(MediaInfo, QuickAnalysisOfVideoAloneKeepsNoDuration) {
    TVideoFileInfo info;
    // ReadMediaInfo alone is the quick analysis; for a file with video only, Duration must stay 0
    // and DurationStr empty.
    ReadMediaInfo(MediaFile(u"videoonly.mp4"_s), SystemMediaInfo(), info);
    EXPECT_EQ(info.NumberOfVideoStreams, 1);
    EXPECT_EQ(info.VideoStreams[0].Width, 160);
    EXPECT_EQ(info.Duration, 0);
    EXPECT_TRUE(info.DurationStr.isEmpty());
}

TEST(MediaInfo, ConversionRules) {
    // For CBR the figure is rounded to the nearest kilobit (127999 gives 128); for VBR it is
    // truncated (127). Two figures joined by " / " give their mean, (192 + 128) / 2 = 160. An
    // unreadable part, empty text or a figure beyond int range (3000000000) gives the fallback
    // passed last.
    EXPECT_EQ(MediaInfoAudioBitrate(u"127999"_s, u"CBR"_s, 0), 128);
    EXPECT_EQ(MediaInfoAudioBitrate(u"127999"_s, u"VBR"_s, 0), 127);
    EXPECT_EQ(MediaInfoAudioBitrate(u"192000 / 128000"_s, {}, 0), 160);
    EXPECT_EQ(MediaInfoAudioBitrate(u"192000 / x"_s, {}, 7), 7);
    EXPECT_EQ(MediaInfoAudioBitrate(u""_s, {}, 64), 64);
    EXPECT_EQ(MediaInfoAudioBitrate(u"3000000000"_s, {}, 5), 5);

    QString size;
    uint8_t percent = 0;
    // Binary units are shown under the decimal names, MiB as MB, and the bracketed percent is
    // taken out.
    ParseStreamSizeText(u"10.5 MiB (85%)"_s, &size, &percent);
    EXPECT_EQ(size, u"10.5 MB");
    EXPECT_EQ(percent, 85);
    // With no bracketed percent the earlier value stays untouched, hence still 85.
    ParseStreamSizeText(u"2.79 GiB"_s, &size, &percent);
    EXPECT_EQ(size, u"2.79 GB");
    EXPECT_EQ(percent, 85);

    // Under either locale, both '.' and ',' must be read as the decimal mark, and empty text must
    // report failure.
    for (const QLocale::Language language : {QLocale::C, QLocale::German}) {
        const TLocaleScope scope{QLocale(language)};
        double fps = 0;
        EXPECT_TRUE(MediaInfoDecimal(u"29.970"_s, &fps));
        EXPECT_DOUBLE_EQ(fps, 29.97);
        EXPECT_TRUE(MediaInfoDecimal(u"1,333"_s, &fps));
        EXPECT_DOUBLE_EQ(fps, 1.333);
        EXPECT_FALSE(MediaInfoDecimal(u""_s, &fps));
    }
}

TEST(MediaAnalysis, AwkwardPathsAreAnalysedLikeAnyOther) {
    const QString original = MediaFile(u"clip.flv"_s);
    const TVideoFileInfo expected = Analyse(original);
    TScratchDir dir;
    // Names with quotes, shell variables and substitution, a leading dash, a colon, non-Latin
    // letters and backslashes. Each copy must give the original's results, which holds only if no
    // tool splits the name or takes it for an option.
    for (const QString& name :
         {u"with \"quotes\" and 'single'.flv"_s, u"$HOME %PATH% `id`.flv"_s, u"-leading.flv"_s,
          u"colon:name.flv"_s, u"\u00e4\u00f6\u00fc \u65e5\u672c.flv"_s, u"back\\slash\\.flv"_s}) {
        const QString path = dir.Path(name);
        ASSERT_TRUE(QFile::copy(original, path)) << name.toStdString();
        const TVideoFileInfo info = Analyse(path);
        EXPECT_EQ(info.FileName, path);
        EXPECT_EQ(info.DurationStr, expected.DurationStr) << name.toStdString();
        EXPECT_EQ(info.VideoStreams[0].Codec, expected.VideoStreams[0].Codec) << name.toStdString();
        EXPECT_EQ(info.Format, expected.Format) << name.toStdString();
        EXPECT_EQ(info.AudioStreams[0].Bitrate, 128) << name.toStdString();
    }
}

TEST(MediaAnalysis, BadInputsGiveWhatCanBeLearned) {
    TScratchDir dir;
    const QByteArray mp4 = ReadFile(MediaFile(u"clip.mp4"_s));
    const QByteArray flv = ReadFile(MediaFile(u"clip.flv"_s));
    const QByteArray random = RandomBytes(64 * 1024, 7);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } files[] = {{"empty.flv", QByteArray()},
                 {"cut1.mp4", mp4.left(mp4.size() / 100)},
                 {"cut50.mp4", mp4.left(mp4.size() / 2)},
                 {"cut50.flv", flv.left(flv.size() / 2)},
                 {"random.flv", random}};
    // Each damaged input must still give a record with its name and exact size, whatever else
    // fails; the empty file's size is 0.
    for (const auto& f : files) {
        const QString path = dir.Path(QString::fromUtf8(f.Name));
        WriteFile(path, f.Bytes);
        const TVideoFileInfo info = Analyse(path);
        EXPECT_EQ(info.FileName, path);
        EXPECT_EQ(info.FileSize, f.Bytes.size()) << f.Name;
    }
    // Half a Flash Video file still tells its picture size.
    EXPECT_EQ(Analyse(dir.Path(u"cut50.flv"_s)).VideoStreams[0].Width, 320);

    // A folder, a FIFO and a missing file are not run through the encoder at all.
    const QString fifo = dir.Path(u"pipe.flv"_s);
    // A named pipe: opening it for reading blocks until a writer opens it, which is why it must
    // never reach the encoder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each of these must leave a record with only its name: size 0, no MediaInfo text, and no
    // first stream.
    for (const QString& path : {dir.Root(), fifo, dir.Path(u"missing.flv"_s)}) {
        const TVideoFileInfo info = Analyse(path);
        EXPECT_EQ(info.FileName, path);
        EXPECT_EQ(info.FileSize, 0);
        EXPECT_TRUE(info.MediaInfoFull.isEmpty());
        EXPECT_FALSE(info.StreamsStr[0].StreamExists);
    }

    // A file the user may not read: its size is known, and the report says why nothing else
    // is. Read by a user whom permissions stop (root reads anything).
    const QString locked = dir.Path(u"open/locked.flv"_s);
    QDir().mkpath(dir.Path(u"open"_s));
    ASSERT_TRUE(QFile::copy(MediaFile(u"clip.flv"_s), locked));
    ::chmod(QFile::encodeName(locked).constData(), 0);
    // The CLI's info command runs without privileges, with XDG_CONFIG_HOME pointing into the
    // scratch folder.
    const TProcessResult r =
        RunWithoutPrivileges(QStringLiteral(ZORVANE_CLI), {u"info"_s, locked}, dir.Path(u"app"_s),
                             dir.Root(), {u"XDG_CONFIG_HOME="_s + dir.Path(u"open"_s)});
    EXPECT_TRUE(r.Out.contains(u"This file cannot be read: Permission denied"_s))
        << r.Out.toStdString() << r.Err.toStdString();
    const qint64 size = QFileInfo(MediaFile(u"clip.flv"_s)).size();
    // Spaces are removed before the search so the size line matches however the report pads it.
    EXPECT_TRUE(QString(r.Out).remove(u' ').contains(u"Filesize:%1bytes"_s.arg(size)))
        << r.Out.toStdString();
}

TEST(MediaAnalysis, StalledOrFloodingEncoderDoesNotBlock) {
    const QString file = MediaFile(u"clip.flv"_s);
    const QString encoder = QStringLiteral(ZORVANE_TEST_CHILD);
    TVideoFileInfo info;
    // The test child follows the script in this variable: here it prints one line, then sleeps far
    // longer than the test should take. The call must return anyway with the MediaInfo part
    // filled.
    qputenv("ZORVANE_TEST_CHILD_SCRIPT", "out=Input\\r\\n sleep=600000");
    GetVideoFileInfo(file, encoder, SystemMediaInfo(), info, {300});
    EXPECT_EQ(info.FileName, file);
    EXPECT_EQ(info.Format, u"Flash Video"); // MediaInfo still speaks

    // Megabytes without a line end, then a real description line.
    qputenv("ZORVANE_TEST_CHILD_SCRIPT", "repeat=400000:garbage,Duration:,Stream\\x20# "
                                         "out=\\r\\n\\x20\\x20Duration:\\x2000:00:03.00,\\x20start:"
                                         "\\x200.0,\\x20bitrate:\\x2050\\x20kb/s\\r\\n");
    // Default options this time; the description line must be parsed after 400000 repeats of text
    // without a line end, giving 3 seconds.
    GetVideoFileInfo(file, encoder, SystemMediaInfo(), info);
    // Unset so the script reaches no later run of the test child in this process.
    qunsetenv("ZORVANE_TEST_CHILD_SCRIPT");
    EXPECT_EQ(info.DurationStr, u"00:00:03.00");
    EXPECT_EQ(info.Seconds, 3u);
}

namespace {

// Reads with MediaInfo in helper processes while it lives.
class TMediaInfoHelperScope {
public:
    // The helper is switched on with the CLI program for the scope's lifetime, and off again with
    // an empty path when the scope ends.
    TMediaInfoHelperScope() { UseMediaInfoHelper(QStringLiteral(ZORVANE_CLI)); }
    ~TMediaInfoHelperScope() { UseMediaInfoHelper({}); }
};

// Counts this process's children whose /proc command line contains mediainfo-helper.
int HelpersRunning() {
    int helpers = 0;
    for (const pid_t child : ChildrenOf(::getpid())) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child));
        // A child that exits between listing and opening fails the open and is not counted.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("mediainfo-helper"))
            ++helpers;
    }
    return helpers;
}

} // namespace

TEST(MediaInfoHelper, ReadsExactlyAsTheLibraryInThisProcess) {
    const TAppStrings strings;
    QStringList inHelper;
    QStringList here;
    const QStringList files{MediaFile(u"clip.flv"_s), MediaFile(u"clip.mkv"_s),
                            MediaFile(u"interlaced.ts"_s), MediaFile(u"audio.mp3"_s)};
    for (const QString& file : files) {
        TVideoFileInfo info;
        info.Duration = 1234; // kept or not, the same in both
        ReadMediaInfo(file, SystemMediaInfo(), info);
        // The full MediaInfo text plus the formatted report is compared, so both runs must agree
        // on every field shown.
        here.append(info.MediaInfoFull + GetInfoAsText(info, strings));
    }
    {
        const TMediaInfoHelperScope helper;
        for (const QString& file : files) {
            TVideoFileInfo info;
            info.Duration = 1234;
            ReadMediaInfo(file, SystemMediaInfo(), info);
            inHelper.append(info.MediaInfoFull + GetInfoAsText(info, strings));
        }
        EXPECT_EQ(HelpersRunning(), 1) << "one helper serves every file of a thread";
    }
    // The helper's results must equal the in-process ones, file by file and in order.
    EXPECT_EQ(inHelper, here);
    EXPECT_TRUE(here.first().contains(u"Sorenson"_s)) << here.first().toStdString();
    // Answers survive the trip between processes, and damaged bytes are refused.
    const TMediaInfoAnswers answers = AskMediaInfo(files.first(), SystemMediaInfo());
    const QByteArray bytes = SerializeMediaInfoAnswers(answers);
    ASSERT_TRUE(DeserializeMediaInfoAnswers(bytes));
    EXPECT_EQ(DeserializeMediaInfoAnswers(bytes)->Values, answers.Values);
    EXPECT_FALSE(DeserializeMediaInfoAnswers(bytes.left(bytes.size() / 2)));
}

TEST(MediaInfoHelper, ACrashOrHangCostsOnlyThatFile) {
    TScratchDir dir;
    const QString crash = dir.Path(u"crash.flv"_s);
    const QString hang = dir.Path(u"hang.flv"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"clip.flv"_s), crash));
    ASSERT_TRUE(QFile::copy(MediaFile(u"clip.flv"_s), hang));
    const QString misbehaving = QStringLiteral(ZORVANE_MISBEHAVING_MEDIAINFO);
    const TMediaInfoHelperScope helper;

    // The misbehaving program crashes on crash.flv inside the helper; the failure and its signal
    // come back in the answers.
    TMediaInfoAnswers answers = AskMediaInfoHelper(crash, misbehaving);
    // SIGSEGV, or SIGABRT where a sanitizer reports the crash first.
    EXPECT_EQ(answers.Failure, TMediaInfoFailure::Crashed);
    EXPECT_TRUE(answers.FailureValue == SIGSEGV || answers.FailureValue == SIGABRT)
        << answers.FailureValue;
    // The report tells it in the user's language.
    TVideoFileInfo info;
    ApplyMediaInfoAnswers(answers, info);
    TAppStrings strings;
    strings.LoadFromFile(QStringLiteral(ZORVANE_SOURCE_DIR "/lang/German.ini"));
    // Set to SIGSEGV by hand so the expected German text can name signal 11 even when a sanitizer
    // reported SIGABRT.
    info.MediaInfoFailureValue = SIGSEGV;
    EXPECT_TRUE(GetInfoAsText(info, strings)
                    .contains(u"MediaInfo ist beim Lesen dieser Datei abgestürzt (Signal 11)."))
        << GetInfoAsText(info, strings).toStdString();

    // The next file gets a new helper.
    TVideoFileInfo good;
    // The scope is still active, so this read goes through a helper too, and a new one must answer
    // after the crash.
    ReadMediaInfo(MediaFile(u"clip.flv"_s), SystemMediaInfo(), good);
    EXPECT_EQ(good.VideoStreams[0].Width, 320);

    QElapsedTimer timer;
    timer.start();
    // A limit of 1000 on the hanging file: the call must return well within 10 s, and the text
    // states the limit in whole seconds, so 1000 gives 1.
    answers = AskMediaInfoHelper(hang, misbehaving, 1000);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(answers.Failure, TMediaInfoFailure::TimedOut);
    info.MediaInfoFailure = answers.Failure;
    info.MediaInfoFailureValue = answers.FailureValue;
    EXPECT_EQ(MediaInfoFailureText(info, TAppStrings().FileInfo),
              u"MediaInfo did not finish reading this file within 1 seconds and was stopped.");
    EXPECT_EQ(HelpersRunning(), 0) << "the hanging helper is gone";
    // A new helper must open a good file after the hang.
    EXPECT_TRUE(AskMediaInfoHelper(MediaFile(u"clip.flv"_s), SystemMediaInfo()).Opened);
}

TEST(MediaInfoHelper, AFileNoHelperTakesIsNotReadInThisProcess) {
    TScratchDir dir;
    // A helper that cannot start, and one that ends before it reads anything.
    for (const QString& program : {dir.Path(u"missing"_s), u"/bin/true"_s}) {
        // The helper program either does not exist or exits at once.
        UseMediaInfoHelper(program);
        const TMediaInfoAnswers answers =
            AskMediaInfoHelper(MediaFile(u"clip.flv"_s), SystemMediaInfo());
        UseMediaInfoHelper({});
        EXPECT_FALSE(answers.Opened) << program.toStdString();
        EXPECT_TRUE(answers.Failure == TMediaInfoFailure::NoHelper ||
                    answers.Failure == TMediaInfoFailure::Ended)
            << program.toStdString();
        if (program.endsWith(u"missing"_s)) {
            // A program that cannot be started is NoHelper, and its text gives system error 2,
            // ENOENT for the missing path.
            EXPECT_EQ(answers.Failure, TMediaInfoFailure::NoHelper);
            TVideoFileInfo info;
            ApplyMediaInfoAnswers(answers, info);
            EXPECT_EQ(MediaInfoFailureText(info, TAppStrings().FileInfo),
                      u"MediaInfo's helper could not be started or could not take this file "
                      "(system error 2); the file was not read by MediaInfo.");
        }
    }
}

// A file nothing can read says why, in the encoder's words where it gave any; the encoder's runs
// over many files at once tell each file's reason as a run of its own does.
TEST(MediaAnalysis, UnreadableFilesSayWhy) {
    TScratchDir dir;
    const QString good = MediaFile(u"clip.flv"_s);
    const QString random = dir.Path(u"random.flv"_s);
    const QString empty = dir.Path(u"empty.flv"_s);
    const QString text = dir.Path(u"letter.flv"_s);
    WriteFile(random, RandomBytes(4096, 3));
    WriteFile(empty, {});
    WriteFile(text, "This is a letter, not a video.\n");
    TAppStrings strings;
    const QStringList files = {random, good, empty, text};
    // The four files are analysed in one batch; each batch result must give the same reason as the
    // same file analysed alone.
    const QList<TVideoFileInfo> batch = AnalyseFiles(files, SystemFFmpeg(), SystemMediaInfo(), 1);
    ASSERT_EQ(batch.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files.at(i).toStdString());
        const TVideoFileInfo alone = Analyse(files.at(i));
        // Both tools must have read each file alone, the empty and random ones too, so each reason
        // comes from their output.
        EXPECT_TRUE(alone.ReadByEncoder && alone.ReadByMediaInfo);
        EXPECT_EQ(UnreadableReason(batch.at(i), strings), UnreadableReason(alone, strings));
        if (files.at(i) == good)
            EXPECT_TRUE(UnreadableReason(alone, strings).isEmpty());
        else
            EXPECT_EQ(UnreadableReason(alone, strings),
                      u"Invalid data found when processing input");
    }

    // Read by MediaInfo alone (the quick analysis), a crash of its helper is the reason.
    TVideoFileInfo quick;
    quick.FileName = random;
    ReadMediaInfo(random, SystemMediaInfo(), quick);
    // A quick read of random bytes finds no stream, and the reason is the NoStreamFound text.
    EXPECT_EQ(UnreadableReason(quick, strings), strings.Main.NoStreamFound);
    // Setting a helper crash by hand shows it takes precedence over the no-stream reason.
    quick.MediaInfoFailure = TMediaInfoFailure::Crashed;
    quick.MediaInfoFailureValue = 11;
    EXPECT_EQ(UnreadableReason(quick, strings),
              u"MediaInfo crashed while reading this file (signal 11).");
    // Nothing read the file (no tools, analysis off): nothing is claimed of it.
    TVideoFileInfo none;
    none.FileName = random;
    // A record that no tool read gives an empty reason, not a claim that the file is unreadable.
    EXPECT_TRUE(UnreadableReason(none, strings).isEmpty());

    // The report says it too.
    const QString report = GetInfoAsText(Analyse(random), strings);
    EXPECT_TRUE(report.contains(
        u"\r\nThis file cannot be read: Invalid data found when processing input\r\n"_s))
        << report.toStdString();
}

// The list's analyses off the caller's thread: every file queued comes back once, with its own
// analysis, in batches of one depth; files no longer listed at their turn are passed over.
TEST(AnalysisScheduler, FilesComeBackOnceAnalysedAtTheirDepth) {
    // AppParams is global; it is saved here and restored at the end so other tests see it
    // unchanged.
    const TAppParams saved = AppParams;
    TScratchDir dir;
    // Parameters are rooted in the scratch folder, and the encoder and MediaInfo are looked up
    // before the scheduler runs.
    InitAppParams(AppParams, dir.Root());
    GetFFmpegExe(AppParams);
    GetMediaInfoDll(AppParams);
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        const QString file = dir.Path(QStringLiteral("clip%1.flv").arg(i));
        // Even indexes get a video clip and odd ones an audio file, so both kinds are analysed at
        // each depth.
        QFile::copy(MediaFile(i % 2 ? u"audio.mp3"_s : u"clip.flv"_s), file);
        files.append(file);
    }
    QThreadPool pool;
    TAnalysisCache cache;
    QList<quint64> skipped;
    QHash<quint64, TVideoFileInfo> analysed;
    QList<QList<quint64>> batches;
    {
        TAnalysisScheduler scheduler(cache, pool);
        const QSet<quint64> removed{3, 7};
        // Ids 3 and 7 count as no longer listed at their turn, so they must be neither analysed
        // nor reported as skipped.
        scheduler.StillListed = [&](quint64 id) { return !removed.contains(id); };
        QObject::connect(&scheduler, &TAnalysisScheduler::Skipped,
                         [&](const QList<quint64>& ids) { skipped += ids; });
        QObject::connect(&scheduler, &TAnalysisScheduler::Analysed,
                         [&](const QList<quint64>& ids, const QList<TVideoFileInfo>& infos) {
                             // An ASSERT inside a lambda returns only from the lambda, not from
                             // the test.
                             ASSERT_EQ(ids.size(), infos.size());
                             batches.append(ids);
                             for (qsizetype i = 0; i < ids.size(); ++i) {
                                 // Each id may arrive only once.
                                 EXPECT_FALSE(analysed.contains(ids.at(i)));
                                 analysed.insert(ids.at(i), infos.at(i));
                             }
                         });
        // Ids 0-5 in full, 6-9 quickly (MediaInfo alone), 10-11 not at all.
        for (quint64 id = 0; id < 12; ++id)
            scheduler.Enqueue(id, files.at(qsizetype(id)),
                              id < 6    ? TFileAnalysis::faFull
                              : id < 10 ? TFileAnalysis::faQuick
                                        : TFileAnalysis::faNone);
        EXPECT_TRUE(scheduler.Busy());
        QEventLoop loop;
        // Settled can fire while work remains, so the loop quits only once Busy is false.
        QObject::connect(&scheduler, &TAnalysisScheduler::Settled, &loop, [&] {
            if (!scheduler.Busy())
                loop.quit();
        });
        // A 60 s timer ends the loop if the scheduler never settles, so the test fails instead of
        // hanging.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(scheduler.Busy());
        // Waiting on the pool before the scheduler leaves its scope means no task outlives it.
        pool.waitForDone();
    }
    // Skipped carries exactly the faNone ids, in order.
    EXPECT_EQ(skipped, (QList<quint64>{10, 11}));
    // Twelve files, less two faNone and two removed, leave 8.
    EXPECT_EQ(analysed.size(), 8);
    for (quint64 id = 0; id < 10; ++id) {
        SCOPED_TRACE(id);
        if (id == 3 || id == 7) {
            EXPECT_FALSE(analysed.contains(id));
            continue;
        }
        const TVideoFileInfo& info = analysed.value(id);
        EXPECT_EQ(info.FileName, files.at(qsizetype(id)));
        // Only full analyses run the encoder; quick ones read with MediaInfo alone.
        EXPECT_EQ(info.ReadByEncoder, id < 6);
        EXPECT_TRUE(info.ReadByMediaInfo);
        EXPECT_GT(info.FileSize, 0);
    }
    // Ids below 6 are full and the rest quick, so a batch whose first and last ids fall on the
    // same side of 6 holds one depth.
    for (const QList<quint64>& batch : batches) // no batch mixes depths
        EXPECT_EQ(batch.front() < 6, batch.back() < 6);
    // Puts back the parameters saved at the start.
    AppParams = saved;
}

} // namespace test_media_analysis
