/*
 * Checks how encoder settings and a file's analysis become the external encoder's command line.
 * The fixture builds a new TArgumentBuilder from the settings S, the analysis Info, the strings
 * and the environment Env on every call, so a test changes one field and reads Pieces or a single
 * getter again. Warnings go to a collecting sink instead of a dialog. ArgumentString joins the
 * pieces with input, output, preset and pass, and CommandPreviewText does the same with
 * placeholders. Other tests cover the helper calculations, stream mapping, sound-only formats,
 * encoder availability and turned sources; two of them run the installed FFmpeg.
 */
#include "TestSupport.h"
#include "commands/ArgumentBuilder.h"
#include "commands/AudioBitrateReference.h"
#include "commands/Subtitles.h"
#include "execution/ConRun.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderCaps.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_argument_builder {

namespace {

// Takes the place of the warning dialog: each text the builder would show is appended to Texts in
// order, for the tests to inspect.
class TCollectedWarnings : public IWarningSink {
public:
    void ShowWarning(const QString& text) override { Texts.append(text); }
    QStringList Texts;
};

// The worked example's analysis: 640 x 360 at 29.97 fps, 800 kbit/s, 0.116 bits per pixel, and
// one stereo 44100 Hz 128 kbit/s audio track.
TVideoFileInfo ExampleInfo() {
    // Tests call ExampleInfo again to undo their changes to Info.
    TVideoFileInfo info;
    info.NumberOfVideoStreams = 1;
    info.NumberOfAudioStreams = 1;
    TVideoStreamInfo& v = info.VideoStreams[0];
    v.Width = 640;
    v.Height = 360;
    v.FPS = 29.97;
    v.Bitrate = 800;
    v.BitsPerPixel = 0.116;
    v.ScanType = u"Progressive"_s;
    v.StreamIndex = 0;
    TAudioStreamInfoX& a = info.AudioStreams[0];
    a.Channels = 2;
    a.SamplingRate = 44100;
    a.Bitrate = 128;
    // Stream index 1 is what the "-map 0:1" expectations in later tests refer to.
    a.StreamIndex = 1;
    return info;
}

class ArgumentBuilderTest : public ::testing::Test {
protected:
    ArgumentBuilderTest() {
        // Resolution settings 0 and 1 come before these entries. Setting 2 picks the first entry,
        // 4 picks the third, and 99, beyond the list, acts as Auto.
        Env.ResolutionEntries = {u"1280 x 720 - HD720"_s, u"852 x 480 - HD480"_s,
                                 u"50% - half size"_s};
        // With eight processors, H.264 gets "-threads 4" in the tests below.
        Env.ProcessorCount = 8;
        Env.Warnings = &Warnings;
    }
    // A new builder is made for every call, so each read sees the current S, Info and Env.
    TArgumentPieces Pieces() const { return TArgumentBuilder(S, Info, Strings, Env).Pieces(); }
    TArgumentBuilder Builder() const { return TArgumentBuilder(S, Info, Strings, Env); }

    TAppStrings Strings;
    TEncoderSettings S = DefaultEncoderSettings(Strings);
    TVideoFileInfo Info = ExampleInfo();
    TBuilderEnvironment Env;
    TCollectedWarnings Warnings;
};

} // namespace

// Default settings on the example analysis give Xvid and MP3, empty advanced and additional
// pieces, and no warning.
TEST_F(ArgumentBuilderTest, WorkedExample) {
    const TArgumentPieces p = Pieces();
    EXPECT_EQ(p.VCodec, u"-c:v libxvid");
    EXPECT_EQ(p.VParams, u"-b:v 800k -r 29.970");
    EXPECT_EQ(p.ACodec, u"-c:a libmp3lame");
    EXPECT_EQ(p.AParams, u"-b:a 128k -async 1");
    EXPECT_EQ(p.AdvParams, u"");
    EXPECT_EQ(p.AddParams, u"");
    // Three blanks stand before the output because the empty AdvParams and AddParams each still
    // leave their separator.
    EXPECT_EQ(ArgumentString(p, u"C:\\Videos\\clip.flv"_s, u"C:\\Videos\\clip.avi"_s, false, 0),
              u"-y -i \"C:\\Videos\\clip.flv\" -c:v libxvid -b:v 800k -r 29.970 -c:a libmp3lame "
              "-b:a 128k -async 1   \"C:\\Videos\\clip.avi\"");
    EXPECT_TRUE(Warnings.Texts.isEmpty());
}

TEST_F(ArgumentBuilderTest, AssemblyPatterns) {
    // Placeholder pieces make the joining order visible: input, then the four codec pieces, then
    // AdvParams, then the H.264 preset and the pass, then AddParams and the output.
    const TArgumentPieces p{u"VC"_s, u"VP"_s, u"AC"_s, u"AP"_s, u"ADV"_s, u"ADD"_s, {}};
    const QString head = u"-y -i \"in\" VC VP AC AP ADV"_s;
    EXPECT_EQ(ArgumentString(p, u"in"_s, u"out"_s, false, 0), head + u" ADD \"out\""_s);
    EXPECT_EQ(ArgumentString(p, u"in"_s, u"out"_s, true, 0),
              head + u" -preset:v faster ADD \"out\""_s);
    EXPECT_EQ(ArgumentString(p, u"in"_s, u"out"_s, false, 2), head + u" -pass 2 ADD \"out\""_s);
    EXPECT_EQ(ArgumentString(p, u"in"_s, u"out"_s, true, 1),
              head + u" -preset:v faster -pass 1 ADD \"out\""_s);
    // A name that holds a double quote still reaches the encoder whole.
    EXPECT_EQ(ArgumentString(p, u"a\"b"_s, u"o"_s, false, 0),
              u"-y -i \"a\\\"b\" VC VP AC AP ADV ADD \"o\"");
}

TEST_F(ArgumentBuilderTest, VideoEdgeCases) {
    // An odd size is written as the next even size with -s, so 641 x 361 becomes 642x362, and no
    // filter is added.
    Info.VideoStreams[0].Width = 641;
    Info.VideoStreams[0].Height = 361;
    EXPECT_EQ(Pieces().VParams, u"-b:v 800k -r 29.970 -s 642x362");
    EXPECT_EQ(Pieces().AdvParams, u"");
    Info = ExampleInfo();

    // H.264 takes half the processors as threads: 8 gives 4 and 1 gives 0. A typed count is used
    // after its blanks are trimmed.
    S.Avi.VideoCodec = vcH264;
    EXPECT_TRUE(Pieces().VParams.startsWith(u"-threads 4 -b:v"_s));
    Env.ProcessorCount = 1;
    EXPECT_TRUE(Pieces().VParams.startsWith(u"-threads 0 -b:v"_s));
    S.Avi.EncoderThreads = u" 3 "_s;
    EXPECT_TRUE(Pieces().VParams.startsWith(u"-threads 3 -b:v"_s));

    S = DefaultEncoderSettings(Strings);
    // Two passes with Xvid put "-q:v 9" in front of the bitrate.
    S.Avi.Video2Pass = true;
    EXPECT_EQ(Pieces().VParams, u"-q:v 9 -b:v 800k -r 29.970");

    S = DefaultEncoderSettings(Strings);
    S.Avi.VideoBitrate = u" 800 "_s;
    EXPECT_EQ(Builder().GetVideoParamsStr(), u" -b:v  800 k -r 29.970");
    // A bitrate that is not a number stops the build. The getter returns no value and one warning
    // is shown, with the catalogue's \n sequence turned into CR LF.
    S.Avi.VideoBitrate = u"abc"_s;
    EXPECT_EQ(Builder().GetVideoParamsStr(), std::nullopt);
    ASSERT_EQ(Warnings.Texts.size(), 1);
    EXPECT_EQ(Warnings.Texts.first(), u"Video bitrate: abc\r\nBitrate must be an integer value!");

    S = DefaultEncoderSettings(Strings);
    // A frame rate that is not a number is refused the same way, with its own message.
    S.Avi.VideoFPS = u"ninety"_s;
    EXPECT_EQ(Builder().GetVideoParamsStr(), std::nullopt);
    EXPECT_EQ(Warnings.Texts.last(), u"Video FPS: ninety\r\nFPS must be a float value!");
    S.Avi.VideoFPS = u"23.976"_s;
    EXPECT_EQ(Pieces().VParams, u"-b:v 800k -r 23.976");

    // Copy: no bitrate, no rate; HuffYUV: no bitrate.
    S = DefaultEncoderSettings(Strings);
    S.Avi.VideoCodec = vcCopy;
    EXPECT_EQ(Pieces().VParams, u"");
    EXPECT_EQ(Pieces().VCodec, u"-c:v copy");
    S.Avi.VideoCodec = vcHuffYUV;
    EXPECT_EQ(Pieces().VParams, u"-r 29.970");
    // DoNotCopyVideo turns the codec piece into -vn and drops the video parameters, whatever codec
    // is chosen.
    S.Avi.DoNotCopyVideo = true;
    EXPECT_EQ(Pieces().VCodec, u"-vn");
    EXPECT_EQ(Pieces().VParams, u"");

    // Missing analysis data leads to the fallbacks, and no rate the encoder would refuse.
    S = DefaultEncoderSettings(Strings);
    // With an empty analysis the video bitrate falls back to 800 kbit/s and the audio to 96
    // kbit/s. No -r is written because no rate is known.
    Info = TVideoFileInfo();
    EXPECT_EQ(Pieces().VParams, u"-b:v 800k");
    EXPECT_EQ(Pieces().AParams, u"-b:a 96k -async 1");
}

TEST_F(ArgumentBuilderTest, ResolutionAndBitrateFromBitsPerPixel) {
    Info.VideoStreams[0].BitsPerPixel = 0.5;              // above the cap of 0.3
    EXPECT_EQ(Pieces().VParams, u"-b:v 2072k -r 29.970"); // 29.97 x 0.3 x 640 x 360 / 1000
    S.Advanced.Resolution = 2;                            // 1280 x 720
    // The same 0.3 cap at 1280 x 720 gives 29.97 x 0.3 x 921600 / 1000, about 8286, and the scale
    // filter joins the advanced piece.
    EXPECT_EQ(Pieces().VParams, u"-b:v 8286k -r 29.970");
    EXPECT_EQ(Pieces().AdvParams, u"-vf scale=1280:720");
    S.Advanced.Resolution = 4; // 50 %
    // Half of 640 x 360 is 320 x 180. The height is rounded to a multiple of 8, which gives 176.
    EXPECT_EQ(Pieces().AdvParams, u"-vf scale=320:176");
    S.Advanced.Resolution = 1;
    // Setting 1 takes the typed size. 855 x 481 is rounded up to the even 856 x 482, not to a
    // multiple of 8.
    S.Advanced.ResWidth = 855;
    S.Advanced.ResHeight = 481;
    EXPECT_EQ(Pieces().AdvParams, u"-vf scale=856:482");
    S.Advanced.Resolution = 99; // beyond the list: as Auto
    EXPECT_EQ(Pieces().AdvParams, u"");

    // A bitrate beyond 16 bits is held at 65535 kbit/s.
    S.Advanced.Resolution = 1;
    S.Advanced.ResWidth = 30000;
    S.Advanced.ResHeight = 30000;
    EXPECT_TRUE(Pieces().VParams.startsWith(u"-b:v 65535k"_s));
}

TEST_F(ArgumentBuilderTest, MpgPages) {
    // MPG format 0 is the PAL DVD target, which fixes the video codec and parameters. Only the
    // audio bitrate, stereo and sync are written.
    S.OutputFormat = TOutputFormat::MPG;
    S.Mpg.VideoFormat = 0;
    // 192 kbit/s at 48000 Hz is kept as the audio bitrate.
    Info.AudioStreams[0].Bitrate = 192;
    Info.AudioStreams[0].SamplingRate = 48000;
    TArgumentPieces p = Pieces();
    EXPECT_EQ(p.VCodec, u"-target pal-dvd");
    EXPECT_EQ(p.VParams, u"");
    EXPECT_EQ(p.ACodec, u"");
    EXPECT_EQ(p.AParams, u"-b:a 192k -ac 2 -async 1");
    S.Mpg.VideoFormat = 1;
    EXPECT_EQ(Pieces().VCodec, u"-target ntsc-dvd");

    // Format 2 is the custom page, where MPEG version setting 1 selects mpeg2video with mp2 sound.
    S.Mpg.VideoFormat = 2;
    S.Mpg.MPEGVersion = 1;
    p = Pieces();
    EXPECT_EQ(p.VCodec, u"-c:v mpeg2video");
    EXPECT_EQ(p.VParams, u"-b:v 800k"); // 29.97 is an MPEG rate: nothing added
    EXPECT_EQ(p.ACodec, u"-c:a mp2");
    S.Audio.DoNotCopyAudio = true;
    EXPECT_EQ(Pieces().ACodec, u"-an");
    EXPECT_EQ(Pieces().AParams, u"");
}

// Each source rate maps to the MPEG rate to write, or to an empty string when MPEG already allows
// it. 15 becomes 30, 12.5 becomes 25, 0 becomes 25, and 29.97003 counts as 29.97.
TEST(ArgumentBuilder, MpegFrameRates) {
    const struct {
        double Source;
        const char* Rate;
    } cases[] = {{15, "30"},  {12.5, "25"},   {14.985, "29.97"}, {10, "30"},
                 {20, "60"},  {5, "25"},      {8, "24"},         {0, "25"},
                 {29.97, ""}, {29.97003, ""}, {25, ""},          {23.976, ""},
                 {59.94, ""}, {27, "29.97"},  {100, "60"},       {7, "23.976"}};
    for (const auto& c : cases)
        EXPECT_EQ(MpegFrameRateFor(c.Source), QString::fromUtf8(c.Rate)) << c.Source;
}

TEST_F(ArgumentBuilderTest, FifteenFpsFlashVideoConvertsToMpg) {
    // The first use case: a 15 fps Flash Video file to a custom MPEG-1 file, through the real
    // encoder.
    const QString input = MediaFile(u"clip15.flv"_s);
    // The real analysis programs fill Info from the sample clip, so this test needs them and the
    // clip to be present.
    GetVideoFileInfo(input, SystemFFmpeg(), SystemMediaInfo(), Info);
    S.OutputFormat = TOutputFormat::MPG;
    const TArgumentPieces p = Pieces();
    // A 15 fps source in MPG is written at 30 fps, as MpegFrameRateFor(15) gives.
    EXPECT_TRUE(p.VParams.endsWith(u" -r 30"_s)) << p.VParams.toStdString();
    TScratchDir dir;
    const QString output = dir.Path(u"clip15.mpg"_s);
    // Going through ArgumentString and then SplitCommandLine checks that the quoting survives a
    // real path.
    const QStringList args = SplitCommandLine(ArgumentString(p, input, output, false, 0));
    const TProcessResult r = RunProgram(SystemFFmpeg(), args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_GT(QFileInfo(output).size(), 0);
}

TEST_F(ArgumentBuilderTest, Audio) {
    // Volume is a per-cent setting: 250 is written as volume=2.50, placed before -async 1.
    S.Audio.Volume = 250;
    EXPECT_EQ(Pieces().AParams, u"-b:a 128k -af volume=2.50 -async 1");
    S.Audio.Volume = 100;
    S.Audio.AudioBitrate = u"x1"_s;
    EXPECT_EQ(Builder().GetAudioParamsStr(), std::nullopt);
    EXPECT_EQ(Warnings.Texts.last(), u"Audio bitrate: x1\r\nBitrate must be an integer value!");
    // With the bitrate on Auto, the sampling check runs next, and 44.1 is refused as not an
    // integer.
    S.Audio.AudioBitrate = Strings.Main.Auto;
    S.Audio.AudioSampling = u"44.1"_s;
    EXPECT_EQ(Builder().GetAudioParamsStr(), std::nullopt);
    EXPECT_EQ(Warnings.Texts.last(),
              u"Audio sampling frequency: 44.1\r\nFrequency must be an integer value!");
    // A chosen sampling rate is written with -ar, between the bitrate and the sync option.
    S.Audio.AudioSampling = u"22050"_s;
    EXPECT_EQ(Pieces().AParams, u"-b:a 128k -ar 22050 -async 1");
    // A copied sound cannot pass through a filter: the volume is left out, not refused.
    S.Audio.AudioCodec = acCopy;
    S.Audio.Volume = 150;
    EXPECT_EQ(Pieces().AParams, u"-async 1");
    S.Audio.AudioCodec = acAuto;
    S.Audio.Volume = 100;

    // Six source channels: AC-3, whose table row allows more.
    S = DefaultEncoderSettings(Strings);
    // Six source channels make the automatic codec AC-3 and keep the source's 448 kbit/s.
    Info.AudioStreams[0].Channels = 6;
    Info.AudioStreams[0].Bitrate = 448;
    EXPECT_EQ(Pieces().ACodec, u"-c:a ac3");
    EXPECT_EQ(Pieces().AParams, u"-b:a 448k -async 1");
    // Codec setting 1 is MP3: 448 is held to its table limit of 320 and the channels are folded
    // with -ac 2.
    S.Audio.AudioCodec = 1; // MP3 folds them to stereo
    EXPECT_EQ(Pieces().AParams, u"-b:a 320k -ac 2 -async 1");
    // PCM gets no bitrate option at all.
    S.Audio.AudioCodec = acPcm;
    EXPECT_EQ(Pieces().ACodec, u"-c:a pcm_s16le");
    EXPECT_EQ(Pieces().AParams, u"-async 1");
    S.Audio.AudioCodec = acAac;
    Env.AacEncoder = u"aac"_s;
    EXPECT_EQ(Pieces().ACodec, u"-c:a aac");
    EXPECT_EQ(Pieces().AParams, u"-b:a 256k -async 1"); // the libfdk_aac row's limits
    // Channel setting 3 gives -ac 6, while setting 1 gives -ac 1 in the modern cases, so the
    // setting is a choice index rather than a channel count.
    S.Audio.AudioChannels = 3;
    EXPECT_TRUE(Pieces().AParams.contains(u"-ac 6"_s));
}

// The source's subtitle tracks where the container holds them: all the streams named then, the
// text as the container writes it; a drawn track left out of MP4 with the reason; none kept, the
// encoder is told so; AVI as ever.
TEST_F(ArgumentBuilderTest, SubtitleTracks) {
    // Each StreamsStr entry pairs a flag with the encoder's stream line. The index comes from
    // "#0:3", the language from the parentheses, and the hdmv_pgs_subtitle codec marks a drawn
    // track.
    Info.StreamsStr[2] = {true, u"Stream #0:2(eng): Subtitle: subrip"_s};
    Info.StreamsStr[3] = {true,
                          u"Stream #0:3[0x1201](deu): Subtitle: hdmv_pgs_subtitle, 1920x1080"_s};
    const QList<TSubtitleTrack> tracks = SubtitleTracksOf(Info);
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[1].StreamIndex, 3);
    EXPECT_EQ(tracks[1].Language, u"deu");
    EXPECT_TRUE(tracks[1].Picture);
    EXPECT_FALSE(tracks[0].Picture);

    S.OutputFormat = TOutputFormat::MKV;
    // MKV names every stream, video and audio included, and copies the subtitles as they are.
    EXPECT_EQ(Builder().GetAdvancedParamsStr().trimmed(),
              u"-map 0:0 -map 0:1 -map 0:2 -map 0:3 -c:s copy");
    EXPECT_TRUE(Warnings.Texts.isEmpty());
    S.OutputFormat = TOutputFormat::MP4;
    // MP4 leaves out the drawn track 3, converts the text track to mov_text, and gives one warning
    // with the reason.
    EXPECT_EQ(Builder().GetAdvancedParamsStr().trimmed(),
              u"-map 0:0 -map 0:1 -map 0:2 -c:s mov_text -movflags +faststart");
    ASSERT_EQ(Warnings.Texts.size(), 1);
    EXPECT_EQ(Warnings.Texts.last(), u"The drawn subtitle track (hdmv_pgs_subtitle) cannot go into "
                                     u"MP4: it is left out (MKV keeps it).");
    // With only the drawn track left, MP4 keeps no subtitles and says so with -sn.
    Info.StreamsStr[2] = {};
    EXPECT_EQ(Builder().GetAdvancedParamsStr().trimmed(), u"-sn -movflags +faststart");
    S.OutputFormat = TOutputFormat::MKV;
    S.KeepSubtitles = false;
    EXPECT_EQ(Builder().GetAdvancedParamsStr().trimmed(), u"-sn");
    S.OutputFormat = TOutputFormat::AVI;
    // AVI gets an empty advanced piece, not even -sn.
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), QString());
}

// Every sound track: the picture and all the sound after it; with one track, the line as ever;
// a sound-only format takes the chosen one.
TEST_F(ArgumentBuilderTest, EverySoundTrack) {
    Info.NumberOfAudioStreams = 2;
    Info.AudioStreams[1] = Info.AudioStreams[0];
    Info.AudioStreams[1].StreamIndex = 2;
    S.AllAudioTracks = true;
    // With two tracks and all tracks wanted, the video stream 0 and every audio stream are mapped.
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), u" -map 0:0 -map 0:a");
    S.Avi.DoNotCopyVideo = true;
    // Without video, only the audio map remains.
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), u" -map 0:a");
    S = DefaultEncoderSettings(Strings);
    S.AllAudioTracks = true;
    // A sound-only format maps just the chosen track even with AllAudioTracks set: track 2 is
    // stream index 2.
    S.OutputFormat = TOutputFormat::MP3;
    S.AudioTrackNo = 2;
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), u" -map 0:2");
    Info.NumberOfAudioStreams = 1;
    S = DefaultEncoderSettings(Strings);
    S.AllAudioTracks = true;
    // A single audio track leaves the map out.
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), QString());
}

TEST_F(ArgumentBuilderTest, AdvancedFiltersTagAndMap) {
    S.Advanced.ForceVideoTag = true;
    // The forced tag for the default codec is XVID, and the getter's text begins with a blank.
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), u" -vtag XVID");
    Info.VideoStreams[0].ScanType = u" Interlaced "_s;
    // The scan type is matched after trimming, so " Interlaced " adds yadif.
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), u"-vf yadif  -vtag XVID");
    // A copied picture is not deinterlaced: the encoder takes no filter with a copy.
    S.Avi.VideoCodec = vcCopy;
    EXPECT_EQ(Builder().GetAdvancedParamsStr(), u" -vtag XVID");
    S.Avi.VideoCodec = vcXvid;
    S.Advanced.ForceVideoTag = false;
    S.Advanced.CropLeft = 8;
    S.Advanced.CropRight = 8;
    S.Advanced.CropTop = 4;
    S.Advanced.CropBottom = 4;
    S.Advanced.Resolution = 4;
    S.Advanced.Saturation = true;
    S.Advanced.SaturationValue = 15;
    S.Advanced.FlipHorizontal = true;
    S.Advanced.Negative = true;
    // The chain runs deinterlace, crop, scale, hue, flip, negate. The crop is 640-8-8 by 360-4-4
    // at offset 8,4. The 50 % scale is still taken from the uncropped 640 x 360, giving 320 x 176.
    EXPECT_EQ(Pieces().AdvParams,
              u"-vf yadif,crop=624:352:8:4,scale=320:176,hue=s=1.5,hflip,negate");

    S = DefaultEncoderSettings(Strings);
    Info = ExampleInfo();
    S.Advanced.Brightness = true;
    S.Advanced.BrightnessValue = 3;
    S.Advanced.Rotate = true;
    S.Advanced.RotateValue = u"90"_s;
    S.Advanced.ConvertColors = true;
    S.Advanced.ConvertColorsValue = 1;
    S.Avi.VideoAspect = u"16 : 9"_s;
    // Brightness 3 becomes b=0.3, a tenth of the setting. 90 degrees becomes 1.5708 radians. The
    // aspect "16 : 9" loses its blanks and becomes 16/9.
    EXPECT_EQ(Pieces().AdvParams,
              u"-vf hue=b=0.3,colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131,"
              "rotate=1.5708,setdar=16/9");
    S.Advanced.RotateValue = u"ninety"_s;
    S.Avi.VideoAspect = u"1.85"_s;
    S.Advanced.ConvertColorsValue = 0;
    S.Advanced.BrightnessValue = -5;
    S.Advanced.Saturation = true;
    S.Advanced.SaturationValue = 15;
    // An unreadable angle drops the rotate filter, and saturation and brightness share one hue
    // filter. Colour choice 0 gives the other matrix, and a decimal aspect is kept as typed.
    EXPECT_EQ(Pieces().AdvParams,
              u"-vf hue=s=1.5:b=-0.5,colorchannelmixer=.3:.4:.3:0:.3:.4:.3:0:.3:.4:.3,setdar=1.85");

    // Crop values all 0 add nothing; the map follows the chosen track.
    S = DefaultEncoderSettings(Strings);
    Info.NumberOfAudioStreams = 2;
    Info.AudioStreams[1].StreamIndex = 2;
    S.AudioTrackNo = 2;
    // Track numbers start at 1, so track 2 maps stream index 2 besides the video. Track 3 is
    // beyond the two tracks and maps nothing, and leaving out the audio also maps nothing.
    EXPECT_EQ(Pieces().AdvParams, u"-map 0:0 -map 0:2");
    S.AudioTrackNo = 3;
    EXPECT_EQ(Pieces().AdvParams, u"");
    S.AudioTrackNo = 2;
    S.Audio.DoNotCopyAudio = true;
    EXPECT_EQ(Pieces().AdvParams, u"");

    S = DefaultEncoderSettings(Strings);
    S.Advanced.AdditionalParams = {u"-metadata title=x"_s, u"-g 12"_s};
    // Each additional parameter is joined with a leading blank.
    EXPECT_EQ(Builder().GetAdditionalParamsStr(), u" -metadata title=x -g 12");
}

TEST_F(ArgumentBuilderTest, NumbersUseAPointInEveryLocale) {
    // While the scope holds the German locale, numbers must still be written with a decimal point,
    // and a comma typed as the mark must still be accepted.
    const TLocaleScope german{QLocale(QLocale::German)};
    S.Audio.Volume = 50;
    S.Advanced.Brightness = true;
    S.Advanced.BrightnessValue = -15;
    S.Advanced.Rotate = true;
    S.Avi.VideoFPS = u"29,97"_s; // typed with the German mark
    const TArgumentPieces p = Pieces();
    // A typed rate is written with a point, as typed. Auto, below, writes the analysed rate with
    // three decimals.
    EXPECT_EQ(p.VParams, u"-b:v 800k -r 29.97");
    EXPECT_EQ(p.AParams, u"-b:a 128k -af volume=0.50 -async 1");
    // Brightness -15 gives b=-1.5, and the default angle gives 3.1416, a half turn in radians.
    EXPECT_EQ(p.AdvParams, u"-vf hue=b=-1.5,rotate=3.1416");
    S.Avi.VideoFPS = Strings.Main.Auto;
    EXPECT_EQ(Pieces().VParams, u"-b:v 800k -r 29.970");
}

TEST_F(ArgumentBuilderTest, PreviewText) {
    const struct {
        std::function<void(TEncoderSettings&)> Change;
        const char* Expected;
    } cases[] = {
        {[](TEncoderSettings&) {},
         "-y -i <input_file> -c:v libxvid -b:v 800k -r 29.970 -c:a libmp3lame -b:a 128k -async 1 "
         "<output_file>"},
        {[](TEncoderSettings& s) { s.Avi.VideoCodec = vcH264; },
         "-y -i <input_file> -c:v libx264 -threads 4 -b:v 800k -r 29.970 -c:a libmp3lame -b:a "
         "128k -async 1  -preset:v faster <output_file>"},
        {[](TEncoderSettings& s) {
             s.Avi.VideoCodec = vcH264;
             s.Avi.Video2Pass = true;
         },
         "-y -i <input_file> -c:v libx264 -threads 4 -b:v 800k -r 29.970 -c:a libmp3lame -b:a "
         "128k -async 1  -pass 1  -preset:v faster  <output_file>\r\n\r\n-y -i <input_file> -c:v "
         "libx264 -threads 4 -b:v 800k -r 29.970 -c:a libmp3lame -b:a 128k -async 1  -pass 2  "
         "-preset:v faster  <output_file>"},
        {[](TEncoderSettings& s) {
             s.Avi.Video2Pass = true;
             s.Avi.VideoCodec = vcWmv1;
         },
         "-y -i <input_file> -c:v wmv1 -b:v 800k -r 29.970 -c:a libmp3lame -b:a 128k -async 1  "
         "-pass 1  <output_file>\r\n\r\n-y -i <input_file> -c:v wmv1 -b:v 800k -r 29.970 -c:a "
         "libmp3lame -b:a 128k -async 1  -pass 2  <output_file>"},
        {[](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MPG;
             s.Mpg.VideoFormat = 0;
         },
         "-y -i <input_file> -target pal-dvd -b:a 128k -ac 2 -async 1 <output_file>"},
        {[](TEncoderSettings& s) {
             s.Avi.DoNotCopyVideo = true;
             s.Advanced.AdditionalParams = {u"-metadata x=1"_s};
         },
         "-y -i <input_file> -vn  -c:a libmp3lame -b:a 128k -async 1  -metadata x=1 <output_file>"},
    };
    // Each case starts from the defaults, so one change does not carry into the next.
    for (const auto& c : cases) {
        S = DefaultEncoderSettings(Strings);
        c.Change(S);
        // With no file name, the preview shows the input and output placeholders. Two passes give
        // two lines separated by a blank line.
        EXPECT_EQ(CommandPreviewText(S, Pieces(), {}), QString::fromUtf8(c.Expected)) << c.Expected;
    }
    // With a file only the first line gets its path.
    S = DefaultEncoderSettings(Strings);
    S.Avi.Video2Pass = true;
    // Only the first pass line gets the quoted path; the second line keeps the placeholder.
    const QString text = CommandPreviewText(S, Pieces(), u"/v/a b.flv"_s);
    EXPECT_TRUE(text.startsWith(u"-y -i \"/v/a b.flv\" -c:v libxvid"_s));
    EXPECT_TRUE(text.contains(u"\r\n\r\n-y -i <input_file> "_s));
}

TEST(ArgumentBuilder, Helpers) {
    // Rounding goes to the nearer multiple, and halves go down in the cases shown. 852 is 106.5
    // eights and gives 848, 196 is 24.5 and gives 192. A step of 0 gives 0.
    EXPECT_EQ(RoundToMultiple(852, 8), 848);
    EXPECT_EQ(RoundToMultiple(196, 8), 192);
    EXPECT_EQ(RoundToMultiple(350, 8), 352);
    EXPECT_EQ(RoundToMultiple(180, 8), 176);
    EXPECT_EQ(RoundToMultiple(640, 8), 640);
    EXPECT_EQ(RoundToMultiple(5, 0), 0);

    TVideoFileInfo info;
    info.VideoStreams[0].Width = 640;
    info.VideoStreams[0].Height = 360;
    // Presets are read as W x H with either case of x and rounded to multiples of 8. Per-cent
    // entries scale the analysed size: 33 % of 640 x 360 is about 211 x 119, which rounds to 208 x
    // 120. Unreadable text yields 0 x 0, overwriting the -1 start values.
    const struct {
        const char* Entry;
        int W, H;
    } sizes[] = {{"1280 x 720 - HD720", 1280, 720},
                 {"852 x 480 - HD480", 848, 480},
                 {"50% - half size", 320, 176},
                 {"33%", 208, 120},
                 {"garbage", 0, 0},
                 {"720 X 576", 720, 576}};
    for (const auto& c : sizes) {
        int w = -1;
        int h = -1;
        ParseResolutionText(QString::fromUtf8(c.Entry), info, &w, &h);
        EXPECT_EQ(w, c.W) << c.Entry;
        EXPECT_EQ(h, c.H) << c.Entry;
    }

    // Bits per pixel wins over the given bitrate when set: 640 x 360 x 0.1 x 25 / 1000 = 576. With
    // 0 bits per pixel the given 500 is kept, with no width and no bitrate the 800 fallback
    // applies, and 65535 is the ceiling.
    EXPECT_EQ(CalcVideoBitrate(640, 360, 500, 0.1, 25, 0.3), 576);
    EXPECT_EQ(CalcVideoBitrate(640, 360, 500, 0, 25, 0.3), 500);
    EXPECT_EQ(CalcVideoBitrate(0, 360, 0, 0.1, 25, 0.3), 800);
    EXPECT_EQ(CalcVideoBitrate(30000, 30000, 0, 0.5, 60, 0.5), 65535);

    // The codec name is matched in any case: MP3 at 22050 Hz is limited to 160. An unknown codec
    // at an unknown rate passes the requested 99 through.
    EXPECT_EQ(GetMaxAudioBitrate(u"LIBMP3LAME"_s, 22050, 320), 160);
    EXPECT_EQ(GetMaxAudioBitrate(u"auto"_s, 44100, 320), 320);
    EXPECT_EQ(GetMaxAudioBitrate(u"mp2"_s, 11025, 99), 99);
    // A source of 0 gives the 96 fallback. 100 and 129 rise to the next steps, 112 and 160, and
    // 700 is held at the 320 limit. With a limit of 1000 the result here is 128.
    EXPECT_EQ(SnapAudioBitrate(0, 128, 96, 320), 96);
    EXPECT_EQ(SnapAudioBitrate(100, 128, 96, 320), 112);
    EXPECT_EQ(SnapAudioBitrate(129, 128, 96, 320), 160);
    EXPECT_EQ(SnapAudioBitrate(700, 128, 96, 320), 320);
    EXPECT_EQ(SnapAudioBitrate(700, 128, 96, 1000), 128);
    EXPECT_GE(GetProcessorCount(), 1);
    TEncoderSettings s;
    // The second argument decides whether the extension gets a leading dot.
    EXPECT_EQ(GetExt(s, true), u".avi");
    s.OutputFormat = TOutputFormat::MPG;
    EXPECT_EQ(GetExt(s, false), u"mpg");
}

TEST(ArgumentBuilder, AacEncoderFollowsTheInstalledEncoder) {
    // Whether the installed list holds libfdk_aac decides what AacEncoderFor must pick. The blanks
    // around the name stop a longer encoder name from matching. With no program path, libfdk_aac
    // is assumed.
    const TProcessResult r = RunProgram(SystemFFmpeg(), {u"-hide_banner"_s, u"-encoders"_s});
    const bool fdk = r.Out.contains(u" libfdk_aac "_s);
    EXPECT_EQ(AacEncoderFor(SystemFFmpeg()), fdk ? u"libfdk_aac" : u"aac");
    EXPECT_EQ(AacEncoderFor(QString()), u"libfdk_aac");
}

TEST(AudioBitrateReference, FileLayout) {
    // The text splits into 48 pieces because the 47th line also ends with CR LF.
    const QStringList lines = AudioBitrateReferenceText().split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 48); // 47 lines, each ended by CR LF
    EXPECT_EQ(lines.last(), u"");
    EXPECT_EQ(lines.at(0), u"Sampling rate: 16000");
    EXPECT_EQ(lines.at(1), u" MP3:    8  16  24  32  40  48  56  64  80  96 112 128 160   -   -   -"
                           "   -   -   -   -   -   -");
    EXPECT_EQ(lines.at(4), u" AAC:    8  16  24  32  40  48  56  64  80  96   -   -   -   -   -   -"
                           "   -   -   -   -   -   -");
    EXPECT_EQ(lines.at(7), u"");
    EXPECT_EQ(lines.at(32), u"Sampling rate: 44100");
    EXPECT_EQ(lines.at(33),
              u" MP3:    -   -   -  32  40  48  56  64  80  96 112 128 160 192 224 256"
              " 320   -   -   -   -   -");
    EXPECT_EQ(lines.at(36),
              u" AAC:    8  16  24  32  40  48  56  64  80  96 112 128 160 192 224 256"
              "   -   -   -   -   -   -");
    TScratchDir dir;
    const QString file = dir.Path(u"audio_bitrates.txt"_s);
    ASSERT_TRUE(WriteAudioBitrateReference(file));
    // Writing twice gives the same bytes, so a rewrite replaces the file instead of adding to it.
    // A path in a missing directory makes the write fail.
    const QByteArray first = ReadFile(file);
    ASSERT_TRUE(WriteAudioBitrateReference(file));
    EXPECT_EQ(ReadFile(file), first);
    EXPECT_FALSE(WriteAudioBitrateReference(dir.Path(u"missing/x.txt"_s)));
}

// The preview's picture is the command line's: the "-vf" chain itself, then the frame size the
// command line sets besides it.
TEST_F(ArgumentBuilderTest, ThePictureChainIsTheCommandLines) {
    S.Advanced.CropLeft = 8;
    S.Advanced.CropRight = 8;
    S.Advanced.Rotate = true;
    S.Advanced.RotateValue = u"90"_s;
    const QStringList chain = Builder().VideoFilterChain();
    // The advanced piece is exactly "-vf " and the chain joined with commas. With an even source
    // size, the preview chain is the same list.
    EXPECT_EQ(Pieces().AdvParams, u"-vf "_s + chain.join(u','));
    EXPECT_EQ(Builder().PictureChain(), chain);

    // An odd width makes the command line write 642x360 with -s, and the preview chain ends with
    // the matching scale.
    Info.VideoStreams[0].Width = 641; // written at an even size with "-s"
    EXPECT_TRUE(Pieces().VParams.contains(u" -s 642x360"_s)) << Pieces().VParams.toStdString();
    EXPECT_EQ(Builder().PictureChain().last(), u"scale=642:360");

    S.OutputFormat = TOutputFormat::MPG;
    // The PAL DVD target fixes the frame at 720 x 576, so the preview chain ends with that size.
    // With no video there is no chain at all.
    S.Mpg.VideoFormat = 0; // -target pal-dvd
    EXPECT_EQ(Builder().PictureChain().last(), u"scale=720:576");
    S.Mpg.DoNotCopyVideo = true;
    EXPECT_TRUE(Builder().PictureChain().isEmpty());
}

// MP4, MKV and WebM: the command line of each choice, against the worked example's file.
TEST_F(ArgumentBuilderTest, ModernFormats) {
    // Setting the AAC encoder here keeps the expected "-c:a aac" independent of the installed
    // program.
    Env.AacEncoder = u"aac"_s;
    // The cases show each codec's defaults: x264 quality 23, x265 quality 28 with hvc1 only in
    // MP4, VP9 quality 32 with -b:v 0, and SVT-AV1 preset 8. A preset the codec lacks falls back
    // to medium, and an Auto bitrate takes the analysed 800k.
    const struct {
        const char* Name;
        std::function<void(TEncoderSettings&)> Set;
        const char16_t* VCodec;
        const char16_t* VParams;
        const char16_t* ACodec;
        const char16_t* AParams;
        const char16_t* AdvParams;
    } cases[] = {
        {"MP4 defaults", [](TEncoderSettings& s) { s.OutputFormat = TOutputFormat::MP4; },
         u"-c:v libx264", u"-crf 23 -preset medium -r 29.970 -pix_fmt yuv420p", u"-c:a aac",
         u"-b:a 128k", u"-movflags +faststart"},
        {"MP4 H.265 tagged for Apple's players",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MP4;
             s.Modern.VideoCodec = mvH265;
             s.Modern.Quality = u"26"_s;
             s.Modern.Preset = u"slow"_s;
         },
         u"-c:v libx265", u"-crf 26 -preset slow -r 29.970 -pix_fmt yuv420p -tag:v hvc1",
         u"-c:a aac", u"-b:a 128k", u"-movflags +faststart"},
        {"MKV H.265 is not tagged",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MKV;
             s.Modern.VideoCodec = mvH265;
             s.Modern.AudioCodec = maOpus;
         },
         u"-c:v libx265", u"-crf 28 -preset medium -r 29.970 -pix_fmt yuv420p", u"-c:a libopus",
         u"-b:a 128k", u""},
        {"WebM VP9 at constant quality",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::WEBM;
             s.Modern.VideoCodec = mvVP9;
             s.Modern.AudioCodec = maOpus;
         },
         u"-c:v libvpx-vp9",
         u"-crf 32 -b:v 0 -deadline good -cpu-used 4 -row-mt 1 -r 29.970 -pix_fmt yuv420p",
         u"-c:a libopus", u"-b:a 128k", u""},
        {"AV1 with a bit rate, a rate and an aspect",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MKV;
             s.Modern.VideoCodec = mvAV1;
             // Without constant quality, AV1 writes the typed 1200k and the typed rate 25 as
             // given, one channel, and volume 150 as 1.50. The modern aspect becomes a setdar
             // filter.
             s.Modern.ConstantQuality = false;
             s.Modern.VideoBitrate = u"1200"_s;
             s.Modern.VideoFPS = u"25"_s;
             s.Modern.VideoAspect = u"16:9"_s;
             s.Audio.AudioBitrate = u"160"_s;
             s.Audio.AudioChannels = 1;
             s.Audio.Volume = 150;
         },
         u"-c:v libsvtav1", u"-b:v 1200k -preset 8 -r 25 -pix_fmt yuv420p", u"-c:a aac",
         u"-b:a 160k -ac 1 -af volume=1.50", u"-vf setdar=16/9"},
        {"Bit rate Auto, a preset of another codec, MP3",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MP4;
             s.Modern.ConstantQuality = false;
             s.Modern.Preset = u"3"_s;
             s.Modern.AudioCodec = maMp3;
         },
         u"-c:v libx264", u"-b:v 800k -preset medium -r 29.970 -pix_fmt yuv420p",
         u"-c:a libmp3lame", u"-b:a 128k", u"-movflags +faststart"},
        {"Copies and nothing",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MKV;
             s.Modern.VideoCodec = mvCopy;
             s.Modern.AudioCodec = maCopy;
             s.Audio.Volume = 50;              // no filter on a copied stream
             s.Advanced.FlipHorizontal = true; // nor on copied video
             s.Modern.VideoAspect = u"4:3"_s;
         },
         u"-c:v copy", u"", u"-c:a copy", u"", u""},
        {"No video, no audio",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MP4;
             s.Modern.DoNotCopyVideo = true;
             s.Audio.DoNotCopyAudio = true;
         },
         u"-vn", u"", u"-an", u"", u"-movflags +faststart"},
        {"The picture filters and the size as for AVI",
         [](TEncoderSettings& s) {
             s.OutputFormat = TOutputFormat::MP4;
             s.Advanced.Resolution = 1;
             s.Advanced.ResWidth = 480;
             s.Advanced.ResHeight = 270;
             // Cutting 10 from the top leaves 640 x 350 at offset 0,10 before the typed 480 x 270
             // scale. AudioTrackNo 1 writes the map for stream 1.
             s.Advanced.CropTop = 10;
             s.Advanced.Negative = true;
             s.AudioTrackNo = 1;
         },
         u"-c:v libx264", u"-crf 23 -preset medium -r 29.970 -pix_fmt yuv420p", u"-c:a aac",
         u"-b:a 128k",
         u"-vf crop=640:350:0:10,scale=480:270,negate  -map 0:0 -map 0:1 -movflags +faststart"},
    };
    // Each case starts from the defaults, and SCOPED_TRACE names the case in any failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        S = DefaultEncoderSettings(Strings);
        c.Set(S);
        const TArgumentPieces p = Pieces();
        EXPECT_EQ(p.VCodec, QString::fromUtf16(c.VCodec));
        EXPECT_EQ(p.VParams, QString::fromUtf16(c.VParams));
        EXPECT_EQ(p.ACodec, QString::fromUtf16(c.ACodec));
        EXPECT_EQ(p.AParams, QString::fromUtf16(c.AParams));
        EXPECT_EQ(p.AdvParams, QString::fromUtf16(c.AdvParams));
        EXPECT_FALSE(H264Mode(S)); // the AVI page's "-preset:v faster" never joins in
    }
    EXPECT_TRUE(Warnings.Texts.isEmpty()) << Warnings.Texts.join(u'\n').toStdString();

    // Output names and two passes.
    S = DefaultEncoderSettings(Strings);
    // Each output format has its own extension.
    for (const auto& [format, ext] : {std::pair{TOutputFormat::MP4, u".mp4"},
                                      {TOutputFormat::MKV, u".mkv"},
                                      {TOutputFormat::WEBM, u".webm"},
                                      {TOutputFormat::AVI, u".avi"},
                                      {TOutputFormat::MPG, u".mpg"}}) {
        S.OutputFormat = format;
        EXPECT_EQ(GetExt(S, true), QString::fromUtf16(ext));
    }
    S.OutputFormat = TOutputFormat::MP4;
    S.Modern.Video2Pass = true;
    EXPECT_FALSE(TwoPassInForce(S)); // constant quality is one pass
    S.Modern.ConstantQuality = false;
    EXPECT_TRUE(TwoPassInForce(S));
    S.Modern.VideoCodec = mvH265;
    EXPECT_FALSE(TwoPassInForce(S)); // x265 does not take the encoder's "-pass"

    // A quality outside the codec's range is rejected with the reason.
    S = DefaultEncoderSettings(Strings);
    S.OutputFormat = TOutputFormat::MP4;
    // 60 is beyond x264's quality range, so the pieces are marked Rejected, with one warning
    // naming the value.
    S.Modern.Quality = u"60"_s;
    EXPECT_TRUE(Pieces().Rejected);
    ASSERT_EQ(Warnings.Texts.size(), 1);
    EXPECT_TRUE(Warnings.Texts.at(0).startsWith(u"Constant quality: 60"_s));
    S.Modern.VideoCodec = mvAV1;
    EXPECT_FALSE(Pieces().Rejected); // AV1 goes to 63
}

// The sound alone: no picture, the format's own encoder with the audio panel's settings, or the
// sound as it is where the format holds it.
TEST_F(ArgumentBuilderTest, SoundOnlyFormats) {
    Env.AacEncoder = u"aac"_s;
    // The analysed creation time is passed on with "-metadata creation_time" in every sound-only
    // case below.
    Info.CreationTime = u"2021-06-01T10:00:00.000000Z"_s;
    const QString date = u"-metadata creation_time=2021-06-01T10:00:00.000000Z"_s;
    const struct {
        const char* Name;
        std::function<void(TEncoderSettings&, TVideoFileInfo&)> Set;
        const char16_t* ACodec;
        const char16_t* AParams;
        bool Faststart;
    } cases[] = {
        {"MP3 by the source's rate",
         [](TEncoderSettings& s, TVideoFileInfo&) { s.OutputFormat = TOutputFormat::MP3; },
         u"-c:a libmp3lame", u"-b:a 128k", false},
        {"MP3 of six channels is stereo",
         [](TEncoderSettings& s, TVideoFileInfo& info) {
             s.OutputFormat = TOutputFormat::MP3;
             s.Audio.AudioBitrate = u"192"_s;
             info.AudioStreams[0].Channels = 6;
         },
         u"-c:a libmp3lame", u"-b:a 192k -ac 2", false},
        {"M4A with the volume",
         [](TEncoderSettings& s, TVideoFileInfo&) {
             s.OutputFormat = TOutputFormat::M4A;
             s.Audio.Volume = 150;
         },
         u"-c:a aac", u"-b:a 128k -af volume=1.50", true},
        {"Opus at a rate it lacks takes the next above",
         [](TEncoderSettings& s, TVideoFileInfo&) {
             s.OutputFormat = TOutputFormat::OPUS;
             // Opus lacks 44100 Hz, so the next higher rate, 48000, is written. 22050 likewise
             // becomes 24000.
             s.Audio.AudioSampling = u"44100"_s;
             s.Audio.AudioChannels = 1;
         },
         u"-c:a libopus", u"-b:a 128k -ar 48000 -ac 1", false},
        {"Opus at 22050 Hz",
         [](TEncoderSettings& s, TVideoFileInfo&) {
             s.OutputFormat = TOutputFormat::OPUS;
             s.Audio.AudioSampling = u"22050"_s;
         },
         u"-c:a libopus", u"-b:a 128k -ar 24000", false},
        {"FLAC has no bit rate",
         [](TEncoderSettings& s, TVideoFileInfo&) {
             // FLAC is lossless, so the chosen 320 is not written.
             s.OutputFormat = TOutputFormat::FLAC;
             s.Audio.AudioBitrate = u"320"_s;
         },
         u"-c:a flac", u"", false},
        {"WAV at a chosen rate",
         [](TEncoderSettings& s, TVideoFileInfo&) {
             s.OutputFormat = TOutputFormat::WAV;
             s.Audio.AudioSampling = u"48000"_s;
         },
         u"-c:a pcm_s16le", u"-ar 48000", false},
        {"A copy has no settings and no filter",
         [](TEncoderSettings& s, TVideoFileInfo&) {
             s.OutputFormat = TOutputFormat::M4A;
             // CopyAudio keeps the stream as it is, so the bitrate and the volume are both
             // dropped.
             s.SoundOnly.CopyAudio = true;
             s.Audio.Volume = 50;
             s.Audio.AudioBitrate = u"96"_s;
         },
         u"-c:a copy", u"", true},
        {"Not copying the audio means nothing here",
         [](TEncoderSettings& s, TVideoFileInfo&) {
             s.OutputFormat = TOutputFormat::FLAC;
             // DoNotCopyAudio has no effect on a format that holds nothing but sound.
             s.Audio.DoNotCopyAudio = true;
         },
         u"-c:a flac", u"", false},
    };
    // Each case starts from the defaults and the example analysis with a picture filter switched
    // on. The picture piece must be -vn, the filter must not appear, and the extension must be the
    // format's ini name in lower case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        S = DefaultEncoderSettings(Strings);
        Info = ExampleInfo();
        Info.CreationTime = u"2021-06-01T10:00:00.000000Z"_s;
        S.Advanced.Negative = true; // picture filters never reach a sound-only line
        c.Set(S, Info);
        const TArgumentPieces p = Pieces();
        EXPECT_EQ(p.VCodec, u"-vn"_s);
        EXPECT_EQ(p.VParams, QString());
        EXPECT_EQ(p.ACodec, QString::fromUtf16(c.ACodec));
        EXPECT_EQ(p.AParams, QString::fromUtf16(c.AParams));
        // M4A puts +faststart in front of the metadata.
        EXPECT_EQ(p.AdvParams, c.Faststart ? u"-movflags +faststart "_s + date : date);
        EXPECT_EQ(GetExt(S, false), OutputFormatIniName(S.OutputFormat).toLower());
    }
    EXPECT_TRUE(Warnings.Texts.isEmpty()) << Warnings.Texts.join(u'\n').toStdString();

    // A part of an Opus file keeps no chapters: its muxer would put them at the source's times.
    S = DefaultEncoderSettings(Strings);
    S.OutputFormat = TOutputFormat::OPUS;
    const TArgumentPieces p = Pieces();
    const TMediaPart part{1500, 4000};
    // Part bounds are in milliseconds, so 1500 to 4000 gives -t 2.5. Only an Opus part gets
    // -map_chapters -1; a whole file and an MP3 part do not.
    EXPECT_TRUE(ArgumentString(p, u"in.mp4"_s, u"out.opus"_s, false, 0, part)
                    .contains(u"-t 2.5 -map_chapters -1 -vn"_s));
    EXPECT_TRUE(CommandPreviewText(S, p, {}, part).contains(u"-map_chapters -1"_s));
    EXPECT_FALSE(ArgumentString(p, u"in.mp4"_s, u"out.opus"_s, false, 0).contains(u"chapters"_s));
    EXPECT_FALSE(
        ArgumentString(p, u"in.mp4"_s, u"out.mp3"_s, false, 0, part).contains(u"chapters"_s));
}

// What a sound-only format cannot be made of is a reason, not a failed encode.
TEST_F(ArgumentBuilderTest, WhatTheSoundAloneCannotBeMadeOf) {
    // With no audio track, the refusal is NoSoundToTake. Encoding accepts any source codec. A copy
    // is refused when the source codec does not suit the format, and the reason names that codec.
    // A video format is not refused here.
    const struct {
        TOutputFormat Format;
        bool Copy;
        int Tracks;
        const char* Codec;
        bool Refused;
    } cases[] = {
        {TOutputFormat::MP3, false, 0, "", true},
        {TOutputFormat::MP3, false, 1, "aac", false},
        {TOutputFormat::M4A, true, 1, "aac", false},
        {TOutputFormat::MP3, true, 1, "aac", true},
        {TOutputFormat::OPUS, true, 1, "opus", false},
        {TOutputFormat::OPUS, true, 1, "vorbis", true},
        {TOutputFormat::FLAC, true, 1, "flac", false},
        {TOutputFormat::WAV, true, 1, "pcm_s16le", false},
        {TOutputFormat::WAV, true, 1, "pcm_s16be", true},
        {TOutputFormat::MP4, false, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Codec) + " into " + OutputFormatIniName(c.Format).toStdString());
        S = DefaultEncoderSettings(Strings);
        S.OutputFormat = c.Format;
        S.SoundOnly.CopyAudio = c.Copy;
        Info = ExampleInfo();
        Info.NumberOfAudioStreams = c.Tracks;
        // CodecFF is the source codec name that a copy is checked against.
        Info.AudioStreams[0].CodecFF = QString::fromLatin1(c.Codec);
        const QString problem = SoundOnlyProblem(S, Info, Strings);
        EXPECT_EQ(!problem.isEmpty(), c.Refused) << problem.toStdString();
        if (c.Tracks == 0 && c.Refused) {
            EXPECT_EQ(problem, Strings.Main.NoSoundToTake);
        } else if (c.Refused) {
            EXPECT_TRUE(problem.contains(QString::fromLatin1(c.Codec))) << problem.toStdString();
        }
    }
}

// What the encoder lacks, read from a recorded encoder list with some rows taken out.
TEST(ArgumentBuilder, MissingEncodersAreToldBeforeABatch) {
    // The recorded list must yield the common encoders, skip the legend line and lack libfdk_aac,
    // so AacEncoderFor picks aac.
    const TAppStrings strings;
    const QStringList recorded =
        QString::fromUtf8(
            ReadFile(QStringLiteral(ZORVANE_SOURCE_DIR "/tests/fixtures/ffmpeg_encoders.txt")))
            .split(u'\n');
    const TEncoderList full = ParseEncoderList(recorded);
    ASSERT_TRUE(full.Known);
    for (const char* name : {"libx264", "libx265", "libsvtav1", "libvpx-vp9", "aac", "libopus",
                             "libmp3lame", "libxvid"})
        EXPECT_TRUE(full.Names.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(full.Names.contains(u"="_s)); // the legend is no encoder
    EXPECT_FALSE(full.Names.contains(u"libfdk_aac"_s));
    EXPECT_EQ(AacEncoderFor(full), u"aac");

    QStringList lacking;
    // Dropping every line that mentions libx265 or libopus gives a list lacking just those two
    // encoders.
    for (const QString& line : recorded)
        if (!line.contains(u" libx265 "_s) && !line.contains(u" libopus "_s))
            lacking.append(line);
    const TEncoderList partial = ParseEncoderList(lacking);
    TEncoderSettings s = DefaultEncoderSettings(strings);
    s.OutputFormat = TOutputFormat::MP4;
    // The default MP4 choices need neither of the dropped encoders.
    EXPECT_TRUE(ModernSettingsProblem(s, partial, strings).isEmpty());
    s.Modern.VideoCodec = mvH265;
    EXPECT_TRUE(ModernSettingsProblem(s, partial, strings)
                    .startsWith(u"The settings need the libx265 encoder, which the installed "
                                "FFmpeg lacks."_s));
    // ModernVideoCodecUnavailable gives the shorter message for a single codec choice.
    EXPECT_EQ(ModernVideoCodecUnavailable(TOutputFormat::MP4, mvH265, partial, strings),
              u"The installed FFmpeg has no libx265 encoder.");
    s.Modern.DoNotCopyVideo = true; // no video, no encoder needed
    EXPECT_TRUE(ModernSettingsProblem(s, partial, strings).isEmpty());
    s.OutputFormat = TOutputFormat::WEBM;
    s.Modern.AudioCodec = maOpus;
    EXPECT_TRUE(ModernSettingsProblem(s, partial, strings).contains(u"libopus"_s));
    // The container's own limits, whatever the encoder has.
    s.Modern.AudioCodec = maAac;
    EXPECT_EQ(ModernSettingsProblem(s, full, strings), u"This container cannot hold AAC.");
    // FitModernCodecsToContainer replaces AAC, which WebM cannot hold, with Opus.
    FitModernCodecsToContainer(s);
    EXPECT_EQ(s.Modern.AudioCodec, maOpus);
    EXPECT_TRUE(ModernSettingsProblem(s, full, strings).isEmpty());
    // AVI and MPG need nothing of this; an encoder that could not be asked lacks nothing.
    s.OutputFormat = TOutputFormat::AVI;
    EXPECT_TRUE(ModernSettingsProblem(s, partial, strings).isEmpty());
    // A default TEncoderList reports every encoder as present.
    EXPECT_TRUE(TEncoderList{}.Has(u"libx265"_s));
}

// A phone's upright video is stored turned: the encoder turns it back before the filters, so the
// crop, a size in per cent and an odd size go by the picture as players show it.
TEST_F(ArgumentBuilderTest, ATurnedPictureIsCutAndSizedUpright) {
    // A -90 turn makes the stored 640 x 360 an upright 360 x 640, so cutting 40 from the top gives
    // crop=360:600:0:40.
    Info.Rotation = -90;
    S.Advanced.CropTop = 40;
    EXPECT_TRUE(Builder().VideoFilterChain().contains(u"crop=360:600:0:40"_s))
        << Builder().VideoFilterChain().join(u',').toStdString();
    S.Advanced.CropTop = 0;
    // Half of the upright 360 x 640 is 180 x 320, and the width is rounded to 176.
    S.Advanced.Resolution = 4; // "50% - half size"
    EXPECT_TRUE(Builder().VideoFilterChain().contains(u"scale=176:320"_s))
        << Builder().VideoFilterChain().join(u',').toStdString();
    S.Advanced.Resolution = 0;
    // The odd stored width 641 becomes the upright height and is written as the even 642.
    Info.VideoStreams[0].Width = 641;
    EXPECT_EQ(Builder().PictureChain().constLast(), u"scale=360:642");

    // A copy keeps the turn in MP4 only, and says so for the others.
    S = DefaultEncoderSettings(Strings);
    S.OutputFormat = TOutputFormat::MKV;
    S.Modern.VideoCodec = mvCopy;
    // A copy into MKV keeps no turn, so the warning names the angle and the container. MP4 gets no
    // warning, and neither does a source with no rotation.
    EXPECT_TRUE(CopyRotationWarning(S, Info, Strings).contains(u"-90 degrees; MKV"_s))
        << CopyRotationWarning(S, Info, Strings).toStdString();
    S.OutputFormat = TOutputFormat::MP4;
    EXPECT_EQ(CopyRotationWarning(S, Info, Strings), QString());
    S.OutputFormat = TOutputFormat::MKV;
    Info.Rotation = 0;
    EXPECT_EQ(CopyRotationWarning(S, Info, Strings), QString());
}

} // namespace test_argument_builder
