// Videos as phones make them, converted with the real encoder: a rate that drops in dim light.

#include "TestSupport.h"
#include "filelist/ProbeParser.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_phone_video {

namespace {

const QString Cli = QStringLiteral(ZORVANE_CLI);

// The times of the picture's frames in seconds, as decoding finds them.
QList<double> FrameTimes(const QString& file) {
    const QStringList lines =
        RunProgram(u"ffprobe"_s,
                   {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                    u"frame=pts_time"_s, u"-of"_s, u"csv=p=0"_s, file})
            .Out.split(u'\n', Qt::SkipEmptyParts);
    QList<double> times;
    // A frame with side data has a second, empty field.
    for (const QString& line : lines)
        if (const QString time = line.section(u',', 0, 0).trimmed(); !time.isEmpty())
            times.append(time.toDouble());
    return times;
}

// 24 seconds as a phone films them: 12 at 30 frames a second, then 12 at 15, with sound.
QString VariableRateClip(const TScratchDir& dir) {
    const QString clip = dir.Path(u"phone.mp4"_s);
    const TProcessResult made =
        RunProgram(SystemFFmpeg(), {u"-v"_s,
                                    u"error"_s,
                                    u"-y"_s,
                                    u"-f"_s,
                                    u"lavfi"_s,
                                    u"-i"_s,
                                    u"testsrc2=size=320x180:rate=30:duration=24"_s,
                                    u"-f"_s,
                                    u"lavfi"_s,
                                    u"-i"_s,
                                    u"sine=duration=24"_s,
                                    u"-vf"_s,
                                    u"select='lt(t\\,12)+mod(n+1\\,2)'"_s,
                                    u"-fps_mode"_s,
                                    u"passthrough"_s,
                                    u"-c:v"_s,
                                    u"libx264"_s,
                                    u"-preset"_s,
                                    u"ultrafast"_s,
                                    u"-c:a"_s,
                                    u"aac"_s,
                                    clip});
    EXPECT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    return clip;
}

} // namespace

// The analysis tells the variable rate and the frames there are; MP4, MKV and WebM keep every
// frame at its own time (no average rate forced, so nothing dropped or doubled), AVI gets a
// constant rate with its sound in step; the default split (four encoders free) leaves such a file
// whole rather than cut it at frames of the average rate.
TEST(PhoneVideo, AVariableRateKeepsItsFramesAndTimes) {
    TScratchDir dir;
    const QString clip = VariableRateClip(dir);
    TVideoFileInfo info;
    GetVideoFileInfo(clip, SystemFFmpeg(), SystemMediaInfo(), info);
    const TVideoStreamInfo& video = info.VideoStreams[0];
    EXPECT_TRUE(video.VariableRate);
    EXPECT_EQ(video.Frames, 540u);
    EXPECT_NEAR(video.MaxFPS, 30, 0.01);

    const QList<double> source = FrameTimes(clip);
    ASSERT_EQ(source.size(), 540);
    for (const char* format : {"mp4", "mkv", "webm"}) {
        SCOPED_TRACE(format);
        const QString folder = dir.Path(QString::fromLatin1(format));
        const TProcessResult r =
            RunProgram(Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format), u"--jobs"_s,
                             u"4"_s, u"--output-dir"_s, folder, clip});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const QList<double> times = FrameTimes(folder + u"/phone."_s + QString::fromLatin1(format));
        ASSERT_EQ(times.size(), source.size());
        for (qsizetype i = 0; i < times.size(); i += 37)
            EXPECT_NEAR(times.at(i) - times.first(), source.at(i) - source.first(), 0.002) << i;
    }
    // AVI: one rate, the picture and the sound as long as the source's, to a frame.
    const TProcessResult r = RunProgram(Cli, {u"convert"_s, u"--format"_s, u"avi"_s, u"--jobs"_s,
                                              u"4"_s, u"--output-dir"_s, dir.Path(u"avi"_s), clip});
    ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
    const QString avi = dir.Path(u"avi/phone.avi"_s);
    EXPECT_NEAR(DecodedSeconds(avi, u"0:v:0"_s), DecodedSeconds(clip, u"0:v:0"_s), 1.0 / 15);
    EXPECT_NEAR(DecodedSeconds(avi, u"0:a:0"_s), DecodedSeconds(clip, u"0:a:0"_s), 1.0 / 15);
}

} // namespace test_phone_video
