/*
 * Checks the preview frames that RenderPreviewFrame gets from the encoder: the PNG, the frame size
 * and the pixel aspect, all parsed from one output stream. It also checks the failure kind
 * reported for each bad input. The picture chain from TArgumentBuilder, applied to a preview, must
 * give the same frame that a batch conversion with the same settings writes. Subtitles drawn into
 * the picture must show in the preview only while they are on screen.
 */
#include "TestSupport.h"
#include "batch/BatchDriver.h"
#include "commands/ArgumentBuilder.h"
#include "commands/Preview.h"
#include "core/AppParams.h"
#include "filelist/AnalysisCache.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_preview {

namespace {

// Encoder messages around a PNG, as one stream (the frame of a real run).
TEST(Preview, TheFrameAndItsSizeFromTheEncodersStream) {
    // A real PNG taken at 0.5 s with an empty filter chain; it is then wrapped in made-up text.
    const TPreviewFrame real =
        RenderPreviewFrame(SystemFFmpeg(), MediaFile(u"clip.flv"_s), 0.5, {});
    ASSERT_EQ(real.Failure, TPreviewFrame::TFailure::None) << real.Error.toStdString();
    // The showinfo line is where the size (s:480x360) and the pixel aspect (sar:4/3) are read
    // from; these differ from the clip's real size, so the numbers can only come from this text.
    const QByteArray before = "Input #0, flv\n[Parsed_showinfo_1 @ 0x1] n:   0 pts:  0 "
                              "fmt:yuv420p sar:4/3 s:480x360 i:P iskey:1\n";
    const QByteArray after = "video:53kB audio:0kB\n";
    // The parser has to find the PNG between the text before it and the text after it, and return
    // it byte for byte.
    const TPreviewFrame frame = ParsePreviewOutput(before + real.Png + after);
    EXPECT_EQ(frame.Png, real.Png);
    EXPECT_EQ(frame.Size, QSize(480, 360));
    EXPECT_DOUBLE_EQ(frame.Sar, 4.0 / 3);
    // The display width is the width times the aspect: 480 × 4/3 = 640, with the height unchanged
    // at 360.
    EXPECT_EQ(frame.DisplaySize(), QSize(640, 360));
    // A frame cut short is no frame; the last message says why.
    const TPreviewFrame cut = ParsePreviewOutput(before + real.Png.left(100) + "\nBad thing\n");
    EXPECT_EQ(cut.Failure, TPreviewFrame::TFailure::NoFrame);
}

TEST(Preview, BadInputsGetWords) {
    TScratchDir dir;
    const QString clip = MediaFile(u"clip.flv"_s);
    const TPreviewFrame frame = RenderPreviewFrame(SystemFFmpeg(), clip, 0.5, {});
    // The clip's own frame is 320x240 with square pixels.
    EXPECT_EQ(frame.Size, QSize(320, 240));
    EXPECT_EQ(frame.Sar, 1);
    // Past the end: the last frames.
    const TPreviewFrame late = RenderPreviewFrame(SystemFFmpeg(), clip, 100, {});
    EXPECT_EQ(late.Failure, TPreviewFrame::TFailure::None) << late.Error.toStdString();
    EXPECT_FALSE(late.Png.isEmpty());

    const QString garbage = dir.Path(u"garbage.flv"_s);
    // 4096 random bytes that are not a valid FLV; the encoder's "Invalid data" message must reach
    // the frame's Error.
    WriteFile(garbage, RandomBytes(4096, 7));
    const TPreviewFrame bad = RenderPreviewFrame(SystemFFmpeg(), garbage, 0, {});
    EXPECT_EQ(bad.Failure, TPreviewFrame::TFailure::NoFrame);
    EXPECT_TRUE(bad.Error.contains(u"Invalid data"_s)) << bad.Error.toStdString();

    // A file with sound only has no picture, so there is no frame.
    const TPreviewFrame sound =
        RenderPreviewFrame(SystemFFmpeg(), MediaFile(u"audio.mp3"_s), 0, {});
    EXPECT_EQ(sound.Failure, TPreviewFrame::TFailure::NoFrame);

    // The encoder path points at a file that does not exist.
    EXPECT_EQ(RenderPreviewFrame(dir.Path(u"no-ffmpeg"_s), clip, 0, {}).Failure,
              TPreviewFrame::TFailure::NoEncoder);
    // The stop callback answers true at once, so rendering ends as stopped.
    EXPECT_EQ(RenderPreviewFrame(SystemFFmpeg(), clip, 0, {}, [] { return true; }).Failure,
              TPreviewFrame::TFailure::Stopped);
}

// The preview's filtered frame is the frame the conversion writes: the same chain, the same
// size and aspect, and the same picture but for the codec's loss.
TEST(Preview, TheFilteredFrameIsTheConvertedOne) {
    TScratchDir dir;
    TAppParams params;
    // Sets up the parameters under a scratch folder; GetFFmpegExe fills params.ffmpeg, which the
    // preview and the batch both use.
    InitAppParams(params, dir.Path(u"app"_s));
    GetFFmpegExe(params);
    const TAppStrings strings;
    const QString input = dir.Path(u"detail.flv"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"detail.flv"_s), input));
    TAnalysisCache cache;
    TVideoFileInfo info;
    GetVideoFileInfoCached(cache, input, params.ffmpeg, QString(), info);

    // Each case changes the default settings in one area (crop, rotation, size and aspect,
    // colour); the preview and the conversion must agree for each one.
    const struct {
        const char* Name;
        std::function<void(TEncoderSettings&)> Change;
    } cases[] = {
        {"default", [](TEncoderSettings&) {}},
        {"crop",
         [](TEncoderSettings& s) {
             s.Advanced.CropTop = 20;
             s.Advanced.CropLeft = 40;
             s.Advanced.CropRight = 16;
         }},
        {"rotation",
         [](TEncoderSettings& s) {
             s.Advanced.Rotate = true;
             s.Advanced.RotateValue = u"30"_s;
         }},
        {"resolution and aspect",
         [](TEncoderSettings& s) {
             s.Advanced.Resolution = 1;
             s.Advanced.ResWidth = 480;
             s.Advanced.ResHeight = 360;
             s.Avi.VideoAspect = u"16:9"_s;
         }},
        {"brightness and saturation",
         [](TEncoderSettings& s) {
             s.Advanced.Brightness = true;
             s.Advanced.BrightnessValue = 20;
             s.Advanced.Saturation = true;
             s.Advanced.SaturationValue = 25;
         }},
    };
    for (const auto& c : cases) {
        TEncoderSettings settings = DefaultEncoderSettings(strings);
        settings.Avi.VideoBitrate = u"2500"_s; // the codec's loss small beside the picture's
        c.Change(settings);
        // The preview gets the same filter chain that the conversion builds from these settings.
        const QStringList chain =
            TArgumentBuilder(settings, info, strings, TBuilderEnvironment{}).PictureChain();
        // 2 s into a 25 frames/s clip whose video starts at 25 ms: frame 50.
        const TPreviewFrame preview = RenderPreviewFrame(params.ffmpeg, input, 2.0, chain);
        ASSERT_EQ(preview.Failure, TPreviewFrame::TFailure::None) << c.Name;
        const QString previewPng = dir.Path(u"preview.png"_s);
        WriteFile(previewPng, preview.Png);

        TErrorLog log;
        TBatchOptions options;
        // Overwrite is set because every case writes the same detail.avi.
        options.OutputExists = oeOverwrite;
        TBatchEngineConfig config;
        config.FFmpeg = params.ffmpeg;
        config.MediaInfo = params.MediaInfoDll;
        TBatchEngine engine(PlanBatch({{input, true}}, settings, options, strings).Jobs, config,
                            strings, log);
        ASSERT_EQ(RunBatchToEnd(engine).Converted, 1) << c.Name;
        // The default settings write an AVI beside the input.
        const QString output = dir.Path(u"detail.avi"_s);
        const TPreviewFrame converted = RenderPreviewFrame(params.ffmpeg, output, 2.0, {});
        ASSERT_EQ(converted.Failure, TPreviewFrame::TFailure::None) << c.Name;
        // The size and aspect that the converted file reports must match the preview's; this
        // catches a crop, a resize or an aspect change that only one of them applied.
        EXPECT_EQ(preview.Size, converted.Size) << c.Name;
        EXPECT_NEAR(preview.Sar, converted.Sar, 0.01) << c.Name;
        // The same frame by its number: Xvid's delayed frames shift the times an AVI reports.
        const QString convertedPng = dir.Path(u"converted.png"_s);
        // Frame 50 is picked by its index rather than by time, to match the preview's frame 50.
        RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, output, u"-vf"_s,
                                    u"select=eq(n\\,50)"_s, u"-frames:v"_s, u"1"_s, convertedPng});
        // 35 dB is the lowest PSNR allowed between the two frames; the bitrate of 2500 keeps the
        // codec's loss small.
        EXPECT_GE(Psnr(previewPng, convertedPng), 35) << c.Name;
    }
}

} // namespace

// Subtitles drawn in show in the preview at the moment's own time: under the subtitle the frame
// differs from the plain one, elsewhere it does not.
TEST(Preview, SubtitlesDrawnInShowAtTheirTime) {
    TScratchDir dir;
    const QString film = dir.Path(u"film.mp4"_s);
    // A 5-second test pattern at 25 frames a second, with no sound.
    RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                u"testsrc=size=320x240:rate=25:duration=5"_s, u"-c:v"_s,
                                u"libx264"_s, u"-preset"_s, u"ultrafast"_s, film});
    // The SRT has the film's base name, and the analysis finds it as the film's subtitle file
    // (checked below). Its one subtitle runs from 3 s to 4 s.
    WriteFile(dir.Path(u"film.srt"_s), "1\n00:00:03,000 --> 00:00:04,000\nHello there\n");
    const TAppStrings strings;
    TVideoFileInfo info;
    GetVideoFileInfo(film, SystemFFmpeg(), QString(), info);
    ASSERT_EQ(info.SubtitleFiles.size(), 1);
    TEncoderSettings settings = DefaultEncoderSettings(strings);
    settings.BurnSubtitles = true;
    // The chain must contain a subtitles filter, or the comparison below would prove nothing.
    const QStringList chain = TArgumentBuilder(settings, info, strings, {}).PictureChain();
    ASSERT_TRUE(chain.join(u',').contains(u"subtitles="_s)) << chain.join(u',').toStdString();
    // 3.5 s falls inside the subtitle and 1.5 s before it.
    for (const double moment : {3.5, 1.5}) {
        const TPreviewFrame plain = RenderPreviewFrame(SystemFFmpeg(), film, moment, {});
        const TPreviewFrame drawn = RenderPreviewFrame(SystemFFmpeg(), film, moment, chain);
        ASSERT_EQ(drawn.Failure, TPreviewFrame::TFailure::None) << drawn.Error.toStdString();
        // At 1.5 s the drawn frame must equal the plain one byte for byte; at 3.5 s it must
        // differ.
        EXPECT_EQ(plain.Png == drawn.Png, moment < 3) << moment;
    }
}

} // namespace test_preview
