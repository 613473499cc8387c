// Videos as phones make them, converted with the real encoder: a rate that drops in dim light,
// HDR pictures (HLG, PQ with its mastering display) and ten bits.

#include "TestSupport.h"
#include "commands/ArgumentBuilder.h"
#include "commands/Preview.h"
#include "filelist/PictureColours.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"

#include <QFileInfo>
#include <QRegularExpression>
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

// 24 seconds as a phone films them: 12 at 30 frames a second, then 12 at 15, with sound and a
// key frame every 30 frames.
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
                                    u"-g"_s,
                                    u"30"_s,
                                    u"-c:a"_s,
                                    u"aac"_s,
                                    clip});
    EXPECT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    return clip;
}

// The SSIM of a video against another as the encoder's filter scores it, both in 8-bit 4:2:0.
double Ssim(const QString& file, const QString& original) {
    const TProcessResult r = RunProgram(
        SystemFFmpeg(), {u"-hide_banner"_s, u"-i"_s, file, u"-i"_s, original, u"-lavfi"_s,
                         u"[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]ssim"_s, u"-f"_s,
                         u"null"_s, u"-"_s});
    const QRegularExpressionMatch all = QRegularExpression(u"All:([0-9.]+)"_s).match(r.Err);
    return all.hasMatch() ? all.captured(1).toDouble() : 0;
}

// "pix_fmt,color_space,color_transfer,color_primaries" of the first picture stream.
QString PictureColours(const QString& file) {
    return ProbeEntries(file, u"stream=pix_fmt,color_primaries,color_transfer,color_space"_s)
        .value(0); // the picture's, before the sound's
}

const QString MasteringDisplay =
    u"G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)"_s;

// An SDR original (a test pattern in BT.709, lossless, without sound) and the same picture as a
// phone would film it in HDR: HEVC in 10 bits, BT.2020, with SDR white at 203 cd/m2; PQ carries a
// mastering display of 1000 cd/m2 and light levels of 1000 and 400. `transfer` as the encoder
// names it ("arib-std-b67", "smpte2084"); "bt709" gives a 10-bit SDR picture.
struct THdrClips {
    QString Original;
    QString Clip(const TScratchDir& dir, const QString& transfer) const {
        const QString clip = dir.Path(transfer + u".mp4"_s);
        const bool sdr = transfer == u"bt709";
        const QString primaries = sdr ? u"bt709"_s : u"bt2020"_s;
        const QString matrix = sdr ? u"bt709"_s : u"bt2020nc"_s;
        QString params = u"log-level=error:colorprim=%1:transfer=%2:colormatrix=%3"_s.arg(
            primaries, transfer, matrix);
        if (transfer == u"smpte2084")
            params += u":hdr10=1:master-display="_s + MasteringDisplay + u":max-cll=1000,400"_s;
        const QString zscale =
            u"zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=%1:p=%2:m=%3:r=tv:npl=203,"
            u"format=yuv420p10le"_s.arg(transfer, primaries, sdr ? u"709"_s : u"2020_ncl"_s);
        const TProcessResult made = RunProgram(
            SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, Original, u"-vf"_s, zscale,
                             u"-c:v"_s, u"libx265"_s, u"-preset"_s, u"ultrafast"_s, u"-crf"_s,
                             u"8"_s, u"-x265-params"_s, params, u"-tag:v"_s, u"hvc1"_s, clip});
        EXPECT_EQ(made.ExitCode, 0) << made.Err.toStdString();
        return clip;
    }
};

THdrClips HdrClips(const TScratchDir& dir) {
    THdrClips clips{dir.Path(u"sdr.mkv"_s)};
    const TProcessResult made = RunProgram(
        SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                         u"testsrc2=size=480x270:rate=25:duration=2"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                         u"-c:v"_s, u"libx264"_s, u"-qp"_s, u"0"_s, clips.Original});
    EXPECT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    return clips;
}

TVideoStreamInfo AnalysedPicture(const QString& file) {
    TVideoFileInfo info;
    GetVideoFileInfo(file, SystemFFmpeg(), SystemMediaInfo(), info);
    return info.VideoStreams[0];
}

TProcessResult Convert(const QStringList& options, const QString& folder, const QString& file) {
    return RunProgram(Cli, QStringList{u"convert"_s} + options +
                               QStringList{u"--output-dir"_s, folder, file});
}

} // namespace

// The analysis tells the variable rate and the frames there are; MP4, MKV and WebM keep every
// frame at its own time (no average rate forced, so nothing dropped or doubled), cut by time at
// a key frame where four encoders are free and joined frame for frame; AVI and MPG get a constant
// rate with their sound in step, whole.
TEST(PhoneVideo, AVariableRateKeepsItsFramesAndTimes) {
    TScratchDir dir;
    const QString clip = VariableRateClip(dir);
    TVideoFileInfo info;
    GetVideoFileInfo(clip, SystemFFmpeg(), SystemMediaInfo(), info);
    const TVideoStreamInfo& video = info.VideoStreams[0];
    EXPECT_TRUE(video.VariableRate);
    EXPECT_EQ(video.Frames, 540u);
    EXPECT_NEAR(video.MaxFPS, 30, 0.01);

    // The same in Matroska, which tells no rate mode (MediaInfo reads a rate of 30.07 and 721
    // frames): the encoder's average of the time stamps tells it.
    const QString mkv = dir.Path(u"phone.mkv"_s);
    ASSERT_EQ(
        RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-i"_s, clip, u"-c"_s, u"copy"_s, mkv})
            .ExitCode,
        0);
    TVideoFileInfo copied;
    GetVideoFileInfo(mkv, SystemFFmpeg(), SystemMediaInfo(), copied);
    EXPECT_TRUE(copied.VideoStreams[0].VariableRate);
    EXPECT_NEAR(copied.VideoStreams[0].Frames, 540, 1);
    const TProcessResult fromMkv =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mp4"_s, u"--output-dir"_s,
                         dir.Path(u"from-mkv"_s), mkv});
    ASSERT_EQ(fromMkv.ExitCode, 0) << fromMkv.Out.toStdString() << fromMkv.Err.toStdString();
    EXPECT_EQ(FrameTimes(dir.Path(u"from-mkv/phone.mp4"_s)).size(), 540);

    // Cut in two by time, at the key frame of 12 s (a few ms early), the first piece ending as
    // early before it: as a job file for GNU parallel shows the pieces' lines.
    const QString jobs = dir.Path(u"jobs.txt"_s);
    ASSERT_EQ(RunProgram(Cli, {u"script"_s, u"--format"_s, u"mp4"_s, u"--format"_s, u"parallel"_s,
                               u"--split"_s, u"2"_s, u"--output-dir"_s, dir.Path(u"jobs"_s),
                               u"--output"_s, jobs, clip})
                  .ExitCode,
              0);
    const QString lines = QString::fromUtf8(ReadFile(jobs));
    EXPECT_TRUE(lines.contains(u"phone.mp4 -t 11.997000 "_s)) << lines.toStdString();
    EXPECT_TRUE(lines.contains(u"-ss 11.997000 -i "_s)) << lines.toStdString();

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
    // AVI and MPG: one rate, the highest (every frame filmed kept, one filmed slower shown
    // twice), the picture and the sound as long as the source's.
    for (const char* format : {"avi", "mpg"}) {
        SCOPED_TRACE(format);
        const QString folder = dir.Path(QString::fromLatin1(format));
        const TProcessResult r =
            RunProgram(Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format), u"--jobs"_s,
                             u"4"_s, u"--output-dir"_s, folder, clip});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const QString output = folder + u"/phone."_s + QString::fromLatin1(format);
        // AVI stores a frame shown twice as an empty chunk, which its header counts.
        const qsizetype frames =
            QString::fromLatin1(format) == u"avi"
                ? ProbeEntries(output, u"stream=nb_frames"_s).value(0).trimmed().toInt()
                : FrameTimes(output).size();
        EXPECT_NEAR(frames, 720, 2);
        EXPECT_NEAR(DecodedSeconds(output, u"0:v:0"_s), DecodedSeconds(clip, u"0:v:0"_s), 2.0 / 30);
        EXPECT_NEAR(DecodedSeconds(output, u"0:a:0"_s), DecodedSeconds(clip, u"0:a:0"_s), 2.0 / 30);
    }
    // A part (6 s at 30 fps and 6 at 15) and a quality target's samples take the frames as
    // they are.
    const TProcessResult part =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mp4"_s, u"--start"_s, u"6"_s, u"--end"_s,
                         u"18"_s, u"--output-dir"_s, dir.Path(u"part"_s), clip});
    ASSERT_EQ(part.ExitCode, 0) << part.Out.toStdString() << part.Err.toStdString();
    EXPECT_EQ(FrameTimes(dir.Path(u"part/phone.mp4"_s)).size(), 270);
    const TProcessResult searched =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mp4"_s, u"--quality-target"_s, u"good"_s,
                         u"--output-dir"_s, dir.Path(u"search"_s), clip});
    ASSERT_EQ(searched.ExitCode, 0) << searched.Out.toStdString() << searched.Err.toStdString();
    EXPECT_TRUE(searched.Out.contains(u"Quality target"_s)) << searched.Out.toStdString();
    EXPECT_EQ(FrameTimes(dir.Path(u"search/phone.mp4"_s)).size(), 540);
}

// HLG and PQ pictures: the analysis names them; every 8-bit output (AVI, the default H.264)
// is tone mapped into BT.709 and tagged so, close to the SDR picture they were made of (the
// numbers as they are score far lower); H.265 keeps them in 10 bits with their transfer,
// primaries, mastering display and light levels; "keep" leaves the picture as it is.
TEST(PhoneVideo, AnHdrPictureIsBroughtIntoSdrOrKept) {
    TScratchDir dir;
    const THdrClips clips = HdrClips(dir);
    const QString h265 = QStringLiteral(ZORVANE_SOURCE_DIR) + u"/profiles/MP4_Small_H265.ini"_s;
    for (const QString& transfer : {u"arib-std-b67"_s, u"smpte2084"_s}) {
        SCOPED_TRACE(transfer.toStdString());
        const bool pq = transfer == u"smpte2084";
        const QString clip = clips.Clip(dir, transfer);
        const TVideoStreamInfo source = AnalysedPicture(clip);
        EXPECT_EQ(source.BitDepth, 10);
        EXPECT_EQ(HdrTransferOf(source), pq ? THdrTransfer::Pq : THdrTransfer::Hlg);
        EXPECT_EQ(HdrFormatName(source), pq ? u"HDR10"_s : u"HLG"_s);
        if (pq) {
            EXPECT_EQ(source.MaxCLL, 1000);
            EXPECT_EQ(source.MaxFALL, 400);
            const std::optional<TMasteringDisplay> m = MasteringDisplayOf(source);
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(X265MasteringDisplay(*m), MasteringDisplay);
        }

        // The preview shows the picture as the output will have it: closer to the SDR original
        // than the numbers as they are.
        const auto previewPsnr = [&](THdrHandling hdr) {
            TEncoderSettings settings;
            settings.OutputFormat = TOutputFormat::MP4;
            settings.Hdr = hdr;
            TVideoFileInfo info;
            GetVideoFileInfo(clip, SystemFFmpeg(), SystemMediaInfo(), info);
            const TAppStrings strings;
            const TBuilderEnvironment environment;
            QStringList args = PreviewArguments(
                clip, 1.0, TArgumentBuilder(settings, info, strings, environment).PictureChain());
            const QString png = dir.Path(u"preview.png"_s);
            args.last() = png;
            const TProcessResult r = RunProgram(SystemFFmpeg(), QStringList{u"-y"_s} + args);
            EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
            const QString original = dir.Path(u"original.png"_s);
            RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-y"_s, u"-ss"_s, u"1.000"_s, u"-i"_s,
                                        clips.Original, u"-frames:v"_s, u"1"_s, original});
            return Psnr(png, original);
        };
        EXPECT_GT(previewPsnr(THdrHandling::Auto), previewPsnr(THdrHandling::Keep) + 3);

        // The numbers as they are: what a player without HDR shows, washed out.
        const TProcessResult kept =
            Convert({u"--format"_s, u"mp4"_s, u"--hdr"_s, u"keep"_s}, dir.Path(u"kept"_s), clip);
        ASSERT_EQ(kept.ExitCode, 0) << kept.Err.toStdString();
        const QString keptFile = dir.Path(u"kept/"_s) + transfer + u".mp4"_s;
        const double washedOut = Ssim(keptFile, clips.Original);
        EXPECT_EQ(PictureColours(keptFile), u"yuv420p10le,bt2020nc,"_s + transfer + u",bt2020"_s);
        // Tone mapped: far closer to the SDR picture (bench/hdr.sh measures the goal on 720p).
        for (const char* format : {"avi", "mp4"}) {
            SCOPED_TRACE(format);
            const QString folder = dir.Path(transfer + QString::fromLatin1(format));
            const TProcessResult r =
                Convert({u"--format"_s, QString::fromLatin1(format)}, folder, clip);
            ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
            const QString output = folder + u'/' + transfer + u'.' + QString::fromLatin1(format);
            const double ssim = Ssim(output, clips.Original);
            EXPECT_GE(ssim, 0.90);
            EXPECT_GE(ssim, washedOut + 0.04) << washedOut;
            if (QString::fromLatin1(format) == u"mp4") {
                EXPECT_EQ(PictureColours(output), u"yuv420p,bt709,bt709,bt709"_s);
            }
        }

        const TProcessResult r = Convert({u"--profile"_s, h265}, dir.Path(u"h265"_s), clip);
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const TVideoStreamInfo out = AnalysedPicture(dir.Path(u"h265/"_s) + transfer + u".mp4"_s);
        EXPECT_EQ(out.BitDepth, 10);
        EXPECT_TRUE(out.Profile.startsWith(u"Main 10"_s)) << out.Profile.toStdString();
        EXPECT_EQ(out.CodecID, u"hvc1"_s);
        EXPECT_EQ(out.Transfer, source.Transfer);
        EXPECT_EQ(out.Primaries, source.Primaries);
        EXPECT_EQ(out.MasteringPrimaries, source.MasteringPrimaries);
        EXPECT_EQ(out.MasteringLuminance, source.MasteringLuminance);
        EXPECT_EQ(out.MaxCLL, source.MaxCLL);
        EXPECT_EQ(out.MaxFALL, source.MaxFALL);
    }
}

// A 10-bit SDR picture gives the 8-bit H.264 that plays everywhere, and 10 bits when asked.
TEST(PhoneVideo, TenBitsOfSdrBecomeEightUnlessKept) {
    TScratchDir dir;
    const QString clip = HdrClips(dir).Clip(dir, u"bt709"_s);
    ASSERT_EQ(AnalysedPicture(clip).BitDepth, 10);
    ASSERT_EQ(Convert({u"--format"_s, u"mp4"_s}, dir.Path(u"a"_s), clip).ExitCode, 0);
    EXPECT_TRUE(PictureColours(dir.Path(u"a/bt709.mp4"_s)).startsWith(u"yuv420p,"_s));
    ASSERT_EQ(
        Convert({u"--format"_s, u"mp4"_s, u"--hdr"_s, u"keep"_s}, dir.Path(u"k"_s), clip).ExitCode,
        0);
    EXPECT_TRUE(PictureColours(dir.Path(u"k/bt709.mp4"_s)).startsWith(u"yuv420p10le,"_s));
}

// What MediaInfo names of HDR formats a phone, a disc or a stream carries; Dolby Vision without
// a picture beneath (profile 5) is the file's reason, since no other player shows it right.
TEST(PhoneVideo, HdrFormatsAreNamedAndDolbyVisionAloneIsRefused) {
    struct TCase {
        const char16_t *Transfer, *Format, *Profile, *Compatibility;
        int MaxCLL;
        const char16_t* Name;
    };
    const TCase cases[] = {
        {u"PQ", u"SMPTE ST 2086", u"", u"HDR10", 1000, u"HDR10"},
        {u"PQ", u"SMPTE ST 2094 App 4", u"", u"HDR10+ Profile A / HDR10", 0, u"HDR10+"},
        {u"HLG", u"", u"", u"", 0, u"HLG"},
        {u"PQ", u"Dolby Vision / SMPTE ST 2086", u"dvhe.08 / ", u"HDR10 / HDR10", 1000,
         u"Dolby Vision 8 (HDR10)"},
        {u"HLG", u"Dolby Vision", u"dvhe.08", u"HLG", 0, u"Dolby Vision 8 (HLG)"},
        {u"", u"Dolby Vision", u"dvhe.05", u"", 0, u"Dolby Vision 5"},
        {u"BT.709", u"", u"", u"", 0, u""},
    };
    const TAppStrings strings;
    TVideoFileInfo info;
    info.NumberOfVideoStreams = 1;
    TEncoderSettings settings;
    settings.OutputFormat = TOutputFormat::MP4;
    for (const TCase& c : cases) {
        TVideoStreamInfo& v = info.VideoStreams[0];
        v.Transfer = QString::fromUtf16(c.Transfer);
        v.HdrFormat = QString::fromUtf16(c.Format);
        v.HdrProfile = QString::fromUtf16(c.Profile);
        v.HdrCompatibility = QString::fromUtf16(c.Compatibility);
        v.MaxCLL = c.MaxCLL;
        EXPECT_EQ(HdrFormatName(v), QString::fromUtf16(c.Name));
        const QString problem = PictureProblem(settings, info, strings);
        EXPECT_EQ(problem.isEmpty(), DolbyVisionProfile(v) != 5) << HdrFormatName(v).toStdString();
    }
    // A mastering display MediaInfo gives as coordinates.
    TVideoStreamInfo v;
    v.MasteringPrimaries = u"R: x=0.680000 y=0.320000, G: x=0.265000 y=0.690000, B: x=0.150000 "
                           u"y=0.060000, White point: x=0.312700 y=0.329000"_s;
    v.MasteringLuminance = u"min: 0.0050 cd/m2, max: 4000 cd/m2"_s;
    const std::optional<TMasteringDisplay> m = MasteringDisplayOf(v);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(X265MasteringDisplay(*m),
              u"G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(40000000,50)"_s);
    EXPECT_EQ(HdrPeakNits(v), 4000);
    v.MasteringLuminance.clear();
    EXPECT_FALSE(MasteringDisplayOf(v).has_value());
}

} // namespace test_phone_video
