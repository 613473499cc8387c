// One long file encoded as pieces at once and joined without encoding again, with the real
// encoder: every frame there, each one the source's, the sound as long as the picture.

#include "TestSupport.h"
#include "batch/BatchPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_split {

namespace {

const QString Cli = QStringLiteral(ZORVANE_CLI);

// The number of frames of the file's picture, counted by decoding it.
int FramesOf(const QString& file) {
    return RunProgram(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-count_frames"_s, u"-select_streams"_s,
                                     u"v:0"_s, u"-show_entries"_s, u"stream=nb_read_frames"_s,
                                     u"-of"_s, u"csv=p=0"_s, file})
        .Out.trimmed()
        .toInt();
}

// Each frame's PSNR against a frame of `source` (`shift` later: 1 the next, -1 the one before).
QList<double> FramePsnr(const QString& output, const QString& source, int shift,
                        const TScratchDir& dir) {
    const QString stats = dir.Path(u"psnr.txt"_s);
    // Frame by number: the containers' times need not agree (an AVI's do not).
    const QString out = (shift < 0 ? u"trim=start_frame=1,"_s : QString()) + u"setpts=N/25/TB"_s;
    const QString src = (shift > 0 ? u"trim=start_frame=1,"_s : QString()) + u"setpts=N/25/TB"_s;
    RunProgram(SystemFFmpeg(),
               {u"-i"_s, output, u"-i"_s, source, u"-lavfi"_s,
                u"[0:v]%1[a];[1:v]%2[b];[a][b]psnr=stats_file=%3"_s.arg(out, src, stats), u"-f"_s,
                u"null"_s, u"-"_s});
    QList<double> values;
    static const QRegularExpression value(u"psnr_avg:([0-9.]+|inf)"_s);
    for (const QByteArray& line : ReadFile(stats).split('\n'))
        if (const QRegularExpressionMatch m = value.match(QString::fromLatin1(line)); m.hasMatch())
            values.append(m.captured(1) == u"inf" ? 1000 : m.captured(1).toDouble());
    return values;
}

// The frames of `output` nearer to a neighbour of the source's frame than to that frame: a frame
// lost or doubled at a seam puts every frame after it there.
int FramesOutOfPlace(const QString& output, const QString& source, const TScratchDir& dir) {
    const QList<double> same = FramePsnr(output, source, 0, dir);
    const QList<double> next = FramePsnr(output, source, 1, dir);    // out[n] against src[n+1]
    const QList<double> before = FramePsnr(output, source, -1, dir); // out[n+1] against src[n]
    int wrong = 0;
    for (qsizetype n = 0; n < same.size(); ++n)
        if ((n < next.size() && next.at(n) > same.at(n)) ||
            (n > 0 && n - 1 < before.size() && before.at(n - 1) > same.at(n)))
            ++wrong;
    return same.isEmpty() ? -1 : wrong;
}

// Small frames: what is checked is which frame lands where, which needs no size.
const QString FrameSize = u"160x120"_s;

// An H.264 MP4 with a key frame every two seconds, or a Flash Video file (its times in ms, a key
// frame every twelve frames, as its encoder makes them).
QString Source(const TScratchDir& dir, int seconds, bool flashVideo = false) {
    const QString path = dir.Path(flashVideo ? u"source.flv"_s : u"source.mp4"_s);
    const QStringList codecs =
        flashVideo ? QStringList{u"-c:v"_s, u"flv"_s, u"-c:a"_s, u"libmp3lame"_s}
                   : QStringList{u"-c:v"_s, u"libx264"_s,  u"-preset"_s, u"ultrafast"_s, u"-g"_s,
                                 u"50"_s,   u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s,      u"aac"_s};
    RunProgram(SystemFFmpeg(),
               QStringList{u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                           u"testsrc=size=%1:rate=25:duration=%2,rotate=a=t*3"_s.arg(FrameSize).arg(
                               seconds),
                           u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=%1"_s.arg(seconds)} +
                   codecs + QStringList{path});
    return path;
}

} // namespace

// Where the cuts go: equal pieces, moved to a key frame of the source near them.
TEST(Split, PiecesAndTheirCuts) {
    EXPECT_EQ(SplitPieceCount(19.9, 4), 0); // shorter than two pieces
    EXPECT_EQ(SplitPieceCount(25, 4), 2);
    EXPECT_EQ(SplitPieceCount(60, 4), 4);
    EXPECT_EQ(SplitPieceCount(60, 1), 0);
    EXPECT_EQ(SplitFrames(1500, 25, 2, {}, 0), (QList<qint64>{0, 750}));
    // A key frame 1.2 s after the middle is taken; one 10 s away is not.
    EXPECT_EQ(SplitFrames(1500, 25, 2, {0, 31200, 40000}, 0), (QList<qint64>{0, 780}));
    EXPECT_EQ(SplitFrames(1500, 25, 2, {0, 40000}, 0), (QList<qint64>{0, 750}));
    // Key frames are times in the file; a part starts later.
    EXPECT_EQ(SplitFrames(1500, 25, 2, {41000}, 10000), (QList<qint64>{0, 775}));
    EXPECT_EQ(SplitFrames(3000, 25, 4, {}, 0), (QList<qint64>{0, 750, 1500, 2250}));
}

// Into MKV with H.264 and into AVI in two passes, and Flash Video (whose key frames fall half a
// frame after where a seek half a frame early would land) into AVI: the source's frames, one for
// one, across the seams; sound and picture end together; nothing of the pieces left.
TEST(Split, ALongFileInPiecesKeepsEveryFrame) {
    TScratchDir dir;
    const QString temp = dir.Path(u"tmp"_s);
    QDir().mkpath(temp);
    const QString twoPass = dir.Path(u"twopass.ini"_s);
    WriteFile(twoPass, "[AVI]\nVideo2Pass=1\n");
    const struct {
        const char* Name;
        bool FlashVideo;
        QStringList Options;
        const char* Output;
    } cases[] = {
        {"mkv", false, {u"--format"_s, u"mkv"_s}, "source.mkv"},
        {"avi, two passes", false, {u"--profile"_s, twoPass}, "source.avi"},
        {"avi from flash video", true, {}, "source.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString source = Source(dir, 24, c.FlashVideo);
        const auto folder = [&](const char* split) {
            return dir.Path(u"%1-%2/"_s.arg(QLatin1String(split)).arg(&c - cases));
        };
        // The same file by one encoder, and in pieces: the pieces' folder is seen while they
        // are encoded, so the file really was split.
        for (const char* split : {"never", "auto"}) {
            TTestProcess cli;
            ASSERT_TRUE(
                cli.Start(Cli,
                          QStringList{u"convert"_s, u"--split"_s, QString::fromLatin1(split),
                                      u"--jobs"_s, u"2"_s, u"--output-dir"_s, folder(split)} +
                              c.Options + QStringList{source},
                          {{}, {}, {u"TMPDIR="_s + temp}}));
            bool piecesSeen = false;
            for (int i = 0; i < 6000 && !cli.WaitForFinished(20); ++i)
                for (const QString& work : QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    piecesSeen =
                        piecesSeen ||
                        !QDir(temp + u'/' + work).entryList({u"pieces-*"_s}, QDir::Dirs).isEmpty();
            ASSERT_EQ(cli.ExitCode(), 0) << cli.Out().toStdString() << cli.Err().toStdString();
            EXPECT_EQ(piecesSeen, std::strcmp(split, "auto") == 0) << split;
        }
        const QString output = folder("auto") + QString::fromLatin1(c.Output);
        EXPECT_EQ(FramesOf(output), 600);
        // Frame for frame the picture of the file encoded whole: none lost or doubled.
        EXPECT_EQ(FramesOutOfPlace(output, folder("never") + QString::fromLatin1(c.Output), dir),
                  0);
        EXPECT_NEAR(MediaDuration(output), 24.0, 0.1);
        EXPECT_NEAR(DecodedSeconds(output, u"0:a:0"_s), 24.0, 0.1); // the sound ends with it
        EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

// The job file for GNU parallel: each piece and the sound a line of their own (what several
// machines share out), the joins a script for afterwards; the output as the program's own.
TEST(Split, AJobFileInPiecesForGnuParallel) {
    TScratchDir dir;
    const QString source = Source(dir, 24);
    const QString jobs = dir.Path(u"jobs.txt"_s);
    const TProcessResult written = RunProgram(
        Cli, {u"script"_s, u"--format"_s, u"mkv"_s, u"--format"_s, u"parallel"_s, u"--split"_s,
              u"2"_s, u"--output"_s, jobs, u"--output-dir"_s, dir.Path(u"out"_s), source});
    ASSERT_EQ(written.ExitCode, 0) << written.Err.toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadFile(jobs)).split(u'\n', Qt::SkipEmptyParts).size(), 3);
    EXPECT_FALSE(QFileInfo::exists(dir.Path(u"out/source.mkv"_s))); // nothing run yet
    const TProcessResult ran = RunProgram(
        u"sh"_s, {u"-c"_s, u"parallel -j 2 < jobs.txt && sh jobs.joins.sh"_s}, dir.Root());
    ASSERT_EQ(ran.ExitCode, 0) << ran.Err.right(2000).toStdString();
    const QString output = dir.Path(u"out/source.mkv"_s);
    EXPECT_EQ(FramesOf(output), 600);
    EXPECT_NEAR(DecodedSeconds(output, u"0:a:0"_s), 24.0, 0.1);
    EXPECT_FALSE(QFileInfo::exists(output + u".pieces"_s)); // the join took the pieces away
    // Only a job file takes pieces.
    EXPECT_EQ(RunProgram(Cli, {u"script"_s, u"--split"_s, u"2"_s, u"--output"_s,
                               dir.Path(u"run.sh"_s), source})
                  .ExitCode,
              2);
}

// Killed while its pieces were encoded and resumed: a piece finished before is taken as it is
// (here one made beforehand, all red, under the name the cut gives it), the rest is encoded; a
// kept piece short of frames fails the file with the reason, rather than pass a film with a jump.
TEST(Split, AResumedSplitJobKeepsItsFinishedPieces) {
    for (const int redFrames : {300, 250}) {
        SCOPED_TRACE(redFrames);
        TScratchDir dir;
        const QString source = Source(dir, 24);
        const QString temp = dir.Path(u"tmp"_s);
        QDir().mkpath(temp);
        const QString queue = dir.Path(u"queue.json"_s);
        TTestProcess cli;
        TTestProcess::TOptions options;
        options.Environment = {u"TMPDIR="_s + temp};
        ASSERT_TRUE(cli.Start(Cli,
                              {u"convert"_s, u"--split"_s, u"auto"_s, u"--jobs"_s, u"2"_s,
                               u"--format"_s, u"mkv"_s, u"--queue"_s, queue, u"--output-dir"_s,
                               dir.Path(u"out"_s), source},
                              options));
        ASSERT_TRUE(
            cli.WaitForOutput([](const QByteArray& out) { return out.contains("%"); }, 60000))
            << cli.Out().toStdString();
        cli.Kill();
        cli.WaitForFinished(10000);
        const QString work = QString::fromUtf8(ReadFile(queue))
                                 .section(u"\"workFolder\": \""_s, 1)
                                 .section(u'"', 0, 0);
        const QString pieces = work + u"/pieces-1"_s;
        ASSERT_TRUE(QFileInfo(pieces).isDir()) << ReadFile(queue).toStdString();
        RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                    u"color=c=red:size=%1:rate=25"_s.arg(FrameSize), u"-frames:v"_s,
                                    QString::number(redFrames), u"-c:v"_s, u"libx264"_s,
                                    u"-pix_fmt"_s, u"yuv420p"_s, pieces + u"/piece-0-300.mkv"_s});

        const TProcessResult resumed =
            RunProgram(Cli, {u"resume"_s, queue}, {}, options.Environment);
        const QString output = dir.Path(u"out/source.mkv"_s);
        if (redFrames != 300) {
            EXPECT_EQ(resumed.ExitCode, 1);
            EXPECT_TRUE(resumed.Out.contains(
                u"The joined pieces hold 550 frames where the file has 600."_s))
                << resumed.Out.toStdString();
            EXPECT_EQ(FramesOf(output), 550); // kept for the user to judge, as other checks do
            continue;
        }
        ASSERT_EQ(resumed.ExitCode, 0) << resumed.Out.toStdString() << resumed.Err.toStdString();
        EXPECT_EQ(FramesOf(output), 600);
        // Against a red picture: the kept piece is red, the one encoded again is not.
        const QString red = dir.Path(u"red.mkv"_s);
        RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                    u"color=c=red:size=%1:rate=25"_s.arg(FrameSize), u"-frames:v"_s,
                                    u"600"_s, u"-c:v"_s, u"ffv1"_s, red});
        const QList<double> psnr = FramePsnr(output, red, 0, dir);
        ASSERT_EQ(psnr.size(), 600);
        EXPECT_GT(psnr.at(10), 30);
        EXPECT_LT(psnr.at(400), 20);
        EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

} // namespace test_split
