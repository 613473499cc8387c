/*
 * Tests the encoder settings model: the defaults built from the localized strings, the mapping
 * between codec names, table rows and stored names, and the rules that enable option groups. Those
 * rules depend on output format, codec and the copy flags. TRules gathers the six enablement
 * predicates so that one comparison checks them all. Each scenario starts again from the defaults
 * so that an earlier change cannot leak into it.
 */
#include "localisation/AppStrings.h"
#include "settings/EncoderSettings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_encoder_settings {

namespace {

// Six flags in the order Rules fills them; the defaulted == lets EXPECT_EQ compare a whole set at
// once.
struct TRules {
    bool Audio, Tag, Geometry, Filters, CustomSize, Aspect;
    bool operator==(const TRules&) const = default;
};

TRules Rules(const TEncoderSettings& s) {
    return {AudioControlsEnabled(s),  VideoTagEnabled(s),   GeometryEnabled(s),
            PictureFiltersEnabled(s), CustomSizeEnabled(s), AviAspectEnabled(s)};
}

} // namespace

TEST(EncoderSettings, Defaults) {
    const TAppStrings strings;
    const TEncoderSettings s = DefaultEncoderSettings(strings);
    EXPECT_EQ(s.OutputFormat, TOutputFormat::AVI);
    EXPECT_EQ(s.Avi.VideoCodec, vcXvid);
    // IsAuto compares against the strings' Auto text; surrounding spaces are ignored and an empty
    // value does not count as auto.
    EXPECT_TRUE(IsAuto(s.Avi.VideoBitrate, strings));
    EXPECT_TRUE(IsAuto(s.Audio.AudioSampling, strings));
    EXPECT_EQ(s.Mpg.VideoFormat, 2);
    EXPECT_EQ(s.Advanced.ResWidth, 854);
    EXPECT_EQ(s.Advanced.ResHeight, 480);
    EXPECT_EQ(s.Advanced.VideoTag, u"XVID");
    EXPECT_EQ(s.Advanced.RotateValue, u"180");
    EXPECT_EQ(s.Advanced.SaturationValue, 10);
    EXPECT_EQ(s.Audio.Volume, 100);
    // The second argument overrides the default video codec, while everything else stays at its
    // default.
    EXPECT_EQ(DefaultEncoderSettings(strings, vcH264).Avi.VideoCodec, vcH264);
    EXPECT_TRUE(IsAuto(u"  auto "_s, strings));
    EXPECT_FALSE(IsAuto(u""_s, strings));
    // The volume is a percentage turned into a factor with two decimals: 50 gives 0.50 and 300
    // gives 3.00.
    EXPECT_EQ(VolumeToStr(50), u"0.50");
    EXPECT_EQ(VolumeToStr(300), u"3.00");
    EXPECT_EQ(MpgInfoText(s, strings), u"User settings");
}

TEST(EncoderSettings, CodecNames) {
    const TAppStrings strings;
    const struct {
        const char* Name;
        int Index;
    } video[] = {{"H.264", 2},
                 {"x264", 2},
                 {"Motion JPEG", 7},
                 {"DivX-3", 1},
                 {"Copy original video stream", 9},
                 {"huffyuv", 8},
                 {"Theora", 5},
                 {"wmv", 6}};
    // Several spellings lead to the same row: both "H.264" and "x264" give 2.
    for (const auto& c : video)
        EXPECT_EQ(GetVideoCodecIndexByName(QString::fromUtf8(c.Name), 5, strings), c.Index)
            << c.Name;
    EXPECT_EQ(GetAudioCodecIndexByName(u"wma"_s, 0, strings), 6);
    EXPECT_EQ(GetAudioCodecIndexByName(u"wav"_s, 0, strings), 7);
    EXPECT_EQ(GetAudioCodecIndexByName(u"Copy original audio stream"_s, 0, strings), 8);
    EXPECT_EQ(GetAudioCodecIndexByName(u"vorbis"_s, 0, strings), 0);
    EXPECT_EQ(GetVideoCodecIniName(2, u"XVID"_s), u"H.264");
    // Row 10 lies outside the video table, so the given stored name comes back unchanged; -1 does
    // the same for audio.
    EXPECT_EQ(GetVideoCodecIniName(10, u"XVID"_s), u"XVID");
    EXPECT_EQ(GetAudioCodecIniName(-1, u"MP3"_s), u"MP3");
    EXPECT_EQ(GetSelectedAudioCodecStr(4), u"libfdk_aac");
    // Row 9 of the audio table has no encoder name and gives an empty string.
    EXPECT_EQ(GetSelectedAudioCodecStr(9), u"");
    EXPECT_EQ(VideoCodecDisplayText(9, strings), u"Copy original video stream");
    EXPECT_EQ(AudioCodecDisplayText(0, strings), u"Auto");
    // Every table name maps back to its own row.
    for (int i = 0; i < VideoCodecCount; ++i)
        EXPECT_EQ(GetVideoCodecIndexByName(GetVideoCodecIniName(i, {}), -1, strings), i);
    // Passing -1 means a name that failed to match would show as -1 rather than as a valid row.
    for (int i = 0; i < AudioCodecCount; ++i)
        EXPECT_EQ(GetAudioCodecIndexByName(GetAudioCodecIniName(i, {}), -1, strings), i);
}

TEST(EncoderSettings, EnablementRules) {
    const TAppStrings strings;
    TEncoderSettings s = DefaultEncoderSettings(strings);
    // In the defaults every group is on except the custom size, which only a non-zero Resolution
    // turns on.
    EXPECT_EQ(Rules(s), (TRules{true, true, true, true, false, true}));
    s.Advanced.Resolution = 1;
    EXPECT_TRUE(CustomSizeEnabled(s));

    s.Avi.VideoCodec = vcCopy; // copy keeps the tag and deinterlacing, not geometry or filters
    EXPECT_EQ(Rules(s), (TRules{true, true, false, false, false, false}));

    s = DefaultEncoderSettings(strings);
    s.Audio.DoNotCopyAudio = true; // also takes deinterlacing and the track list
    EXPECT_FALSE(AudioControlsEnabled(s));

    s = DefaultEncoderSettings(strings);
    s.Avi.DoNotCopyVideo = true;
    // When AVI output drops its video, only the audio controls remain enabled.
    EXPECT_EQ(Rules(s), (TRules{true, false, false, false, false, false}));

    s = DefaultEncoderSettings(strings);
    s.OutputFormat = TOutputFormat::MPG;
    // MPG formats 0 and 1 turn off the audio controls, the tag and the geometry.
    for (const int dvd : {0, 1}) {
        s.Mpg.VideoFormat = dvd; // DVD presets: only the picture filters stay
        EXPECT_EQ(Rules(s), (TRules{false, false, false, true, false, true}));
    }
    s.Mpg.VideoFormat = 2;
    // Format 2 gives the same rules as the AVI defaults.
    EXPECT_EQ(Rules(s), (TRules{true, true, true, true, false, true}));
    s.Mpg.DoNotCopyVideo = true;
    // Unlike AVI, MPG keeps the aspect option when video is not copied.
    EXPECT_EQ(Rules(s), (TRules{true, false, false, false, false, true}));
}

} // namespace test_encoder_settings
