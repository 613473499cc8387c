/*
 * Checks how encoder settings travel through profile files. SaveProfile writes a TEncoderSettings
 * into an INI file and keeps what the file already held, LoadProfile and LoadProfileText read a
 * profile back onto existing settings, and GetProfiles with SortProfiles lists a folder's profiles
 * for display. ProfilesTest gives each test a scratch folder and a TProfileContext, and its Load
 * helper writes a text there and loads it onto a copy of the given settings. Changed moves every
 * field away from its default and ExpectEqual compares them one by one, so a round trip that drops
 * a key fails. Hand-edited values, colour texts, sort order and the shipped profiles are checked
 * as well.
 */
#include "TestSupport.h"
#include "core/IniFile.h"
#include "localisation/AppStrings.h"
#include "settings/Options.h"
#include "settings/Profiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_profiles {

namespace {

class ProfilesTest : public ::testing::Test {
protected:
    // Writes the text to a file in the scratch folder and loads it onto the copy passed in, so
    // keys missing from the text leave that copy's values as they were.
    TEncoderSettings Load(const QByteArray& text, TEncoderSettings from) {
        LoadProfile(from, Dir.Write(text), Context);
        return from;
    }
    TEncoderSettings Load(const QByteArray& text) { return Load(text, Defaults()); }
    // Uses the context's own default video codec index, so these defaults agree with the context
    // that Load hands to LoadProfile.
    TEncoderSettings Defaults() const {
        return DefaultEncoderSettings(Strings, Context.DefaultVideoCodecIndex);
    }

    TAppStrings Strings;
    // Declared after Strings, which it is given, because members are initialised in declaration
    // order.
    TProfileContext Context{Strings, 5, 17};
    TScratchDir Dir;
};

// Every field, so that a round trip shows anything lost.
TEncoderSettings Changed(const TAppStrings& strings) {
    // Starts from the defaults, so any field not set here still has a known value.
    TEncoderSettings s = DefaultEncoderSettings(strings);
    s.OutputFormat = TOutputFormat::MPG;
    s.Avi = {3, u"1500"_s, u"29.97"_s, u"16:9"_s, true, true, u"6"_s};
    s.Mpg = {1, 1, u"4000"_s, u"25"_s, true, false};
    s.Audio = {6, u"192"_s, u"48000"_s, 2, true, 150};
    TAdvancedSettings& a = s.Advanced;
    a.Resolution = 5;
    a.ResWidth = 1280;
    a.ResHeight = 720;
    a.ForceVideoTag = true;
    a.VideoTag = u"DX50"_s;
    a.CropTop = 8;
    a.CropBottom = 16;
    a.CropLeft = 24;
    a.CropRight = 32;
    // Holds quotes with backslash-escaped quotes inside, to test how they are stored and read
    // back.
    a.AdditionalParams = {u"-metadata title=\"A \\\"B\\\"\""_s};
    a.Interlacing = 2;
    a.ConvertColors = true;
    a.ConvertColorsValue = 1;
    a.Brightness = true;
    a.BrightnessValue = -7;
    a.Saturation = true;
    a.SaturationValue = 25;
    a.FlipHorizontal = a.FlipVertical = a.Negative = a.Rotate = true;
    a.RotateValue = u"90"_s;
    s.Modern = {mvVP9,    false, u"30"_s, u"2500"_s, u"2"_s, u"30"_s,
                u"4:3"_s, true,  true,    maOpus,    true,   u"0.985"_s};
    return s;
}

// Compares field by field. A new setting needs a line here, or the round-trip tests will not
// notice it being lost.
void ExpectEqual(const TEncoderSettings& a, const TEncoderSettings& b) {
    EXPECT_EQ(a.OutputFormat, b.OutputFormat);
    EXPECT_EQ(a.SoundOnly.CopyAudio, b.SoundOnly.CopyAudio);
    EXPECT_EQ(a.Loudness, b.Loudness);
    EXPECT_EQ(a.Modern.TargetQuality, b.Modern.TargetQuality);
    EXPECT_EQ(a.Modern.QualityTarget, b.Modern.QualityTarget);
    EXPECT_EQ(a.AllAudioTracks, b.AllAudioTracks);
    EXPECT_EQ(a.Avi.VideoCodec, b.Avi.VideoCodec);
    EXPECT_EQ(a.Avi.VideoBitrate, b.Avi.VideoBitrate);
    EXPECT_EQ(a.Avi.VideoFPS, b.Avi.VideoFPS);
    EXPECT_EQ(a.Avi.VideoAspect, b.Avi.VideoAspect);
    EXPECT_EQ(a.Avi.Video2Pass, b.Avi.Video2Pass);
    EXPECT_EQ(a.Avi.DoNotCopyVideo, b.Avi.DoNotCopyVideo);
    EXPECT_EQ(a.Avi.EncoderThreads, b.Avi.EncoderThreads);
    EXPECT_EQ(a.Mpg.VideoFormat, b.Mpg.VideoFormat);
    EXPECT_EQ(a.Mpg.MPEGVersion, b.Mpg.MPEGVersion);
    EXPECT_EQ(a.Mpg.VideoBitrate, b.Mpg.VideoBitrate);
    EXPECT_EQ(a.Mpg.VideoFPS, b.Mpg.VideoFPS);
    EXPECT_EQ(a.Mpg.Video2Pass, b.Mpg.Video2Pass);
    EXPECT_EQ(a.Mpg.DoNotCopyVideo, b.Mpg.DoNotCopyVideo);
    EXPECT_EQ(a.Audio.AudioCodec, b.Audio.AudioCodec);
    EXPECT_EQ(a.Audio.AudioBitrate, b.Audio.AudioBitrate);
    EXPECT_EQ(a.Audio.AudioSampling, b.Audio.AudioSampling);
    EXPECT_EQ(a.Audio.AudioChannels, b.Audio.AudioChannels);
    EXPECT_EQ(a.Audio.DoNotCopyAudio, b.Audio.DoNotCopyAudio);
    EXPECT_EQ(a.Audio.Volume, b.Audio.Volume);
    const TAdvancedSettings& x = a.Advanced;
    const TAdvancedSettings& y = b.Advanced;
    EXPECT_EQ(x.Resolution, y.Resolution);
    EXPECT_EQ(x.ResWidth, y.ResWidth);
    EXPECT_EQ(x.ResHeight, y.ResHeight);
    EXPECT_EQ(x.ForceVideoTag, y.ForceVideoTag);
    EXPECT_EQ(x.VideoTag, y.VideoTag);
    EXPECT_EQ(x.CropTop, y.CropTop);
    EXPECT_EQ(x.CropBottom, y.CropBottom);
    EXPECT_EQ(x.CropLeft, y.CropLeft);
    EXPECT_EQ(x.CropRight, y.CropRight);
    EXPECT_EQ(x.AdditionalParams, y.AdditionalParams);
    EXPECT_EQ(x.Interlacing, y.Interlacing);
    EXPECT_EQ(x.ConvertColors, y.ConvertColors);
    EXPECT_EQ(x.ConvertColorsValue, y.ConvertColorsValue);
    EXPECT_EQ(x.Brightness, y.Brightness);
    EXPECT_EQ(x.BrightnessValue, y.BrightnessValue);
    EXPECT_EQ(x.Saturation, y.Saturation);
    EXPECT_EQ(x.SaturationValue, y.SaturationValue);
    EXPECT_EQ(x.FlipHorizontal, y.FlipHorizontal);
    EXPECT_EQ(x.FlipVertical, y.FlipVertical);
    EXPECT_EQ(x.Negative, y.Negative);
    EXPECT_EQ(x.Rotate, y.Rotate);
    EXPECT_EQ(x.RotateValue, y.RotateValue);
    const TModernSettings& m = a.Modern;
    const TModernSettings& n = b.Modern;
    EXPECT_EQ(m.VideoCodec, n.VideoCodec);
    EXPECT_EQ(m.ConstantQuality, n.ConstantQuality);
    EXPECT_EQ(m.Quality, n.Quality);
    EXPECT_EQ(m.VideoBitrate, n.VideoBitrate);
    EXPECT_EQ(m.Preset, n.Preset);
    EXPECT_EQ(m.VideoFPS, n.VideoFPS);
    EXPECT_EQ(m.VideoAspect, n.VideoAspect);
    EXPECT_EQ(m.Video2Pass, n.Video2Pass);
    EXPECT_EQ(m.DoNotCopyVideo, n.DoNotCopyVideo);
    EXPECT_EQ(m.AudioCodec, n.AudioCodec);
}

} // namespace

TEST_F(ProfilesTest, RoundTripKeepsEverySettingAndUnknownKeys) {
    // A file that already holds a comment line, a display name, a sort index and a section the
    // program doesn't write, all with CRLF line ends.
    const QString file = Dir.Write("; shipped with the program\r\n[MAIN]\r\nDisplayName=Mine\r\n"
                                   "SortIndex=3\r\n[Custom]\r\nKeep=me\r\n");
    const TEncoderSettings saved = Changed(Strings);
    // Saving over this file must keep those parts and add the program's own keys.
    ASSERT_TRUE(SaveProfile(saved, file, Strings));
    TEncoderSettings loaded = Defaults();
    LoadProfile(loaded, file, Context);
    ExpectEqual(loaded, saved);

    const TIniFile ini(file);
    // The existing MAIN keys and the unknown section survive the save, next to the name and
    // version keys the save adds.
    EXPECT_EQ(ini.ReadString(u"MAIN"_s, u"DisplayName"_s, {}), u"Mine");
    EXPECT_EQ(ini.ReadString(u"Custom"_s, u"Keep"_s, {}), u"me");
    EXPECT_EQ(ini.ReadString(u"MAIN"_s, u"AppName"_s, {}), u"Zorvane");
    EXPECT_EQ(ini.ReadString(u"MAIN"_s, u"AppVer"_s, {}), u"1.14");
    // Codec indexes are stored as names: AVI codec 3 as FFMPEG4 and audio codec 6 as WMA2.
    EXPECT_EQ(ini.ReadString(u"AVI"_s, u"VideoCodec"_s, {}), u"FFMPEG4");
    EXPECT_EQ(ini.ReadString(u"AUDIO"_s, u"AudioCodec"_s, {}), u"WMA2");
    // Quotes in the extra parameters are written as &quot; entities.
    EXPECT_TRUE(ini.ReadString(u"ADVANCED"_s, u"AdditionalParams"_s, {}).contains(u"&quot;"_s));
    // The leading comment stays where it was, first in the file.
    EXPECT_TRUE(
        ReadFile(file).startsWith("; shipped with the program\r\n[MAIN]\r\nDisplayName=Mine"));

    // Defaults written and read back stay defaults: Auto is stored empty.
    const QString plain = Dir.Path(u"plain.ini"_s);
    ASSERT_TRUE(SaveProfile(Defaults(), plain, Strings));
    // The default bitrate, Auto, is written as an empty value; since the fallback x does not come
    // back, the key exists and is empty.
    EXPECT_EQ(TIniFile(plain).ReadString(u"AVI"_s, u"VideoBitrate"_s, u"x"_s), u"");
    TEncoderSettings back = Changed(Strings);
    // Loading the defaults' file onto Changed must restore every default, so each compared field
    // is written and read even when it is at its default.
    LoadProfile(back, plain, Context);
    ExpectEqual(back, Defaults());
}

// The formats of today: their own section after every other, so that the sections an older
// version reads are the same as ever; profiles without it load the page's defaults.
TEST_F(ProfilesTest, ModernFormatsKeepOlderSectionsAsTheyWere) {
    // For each newer container, the full settings make a round trip. The same settings are then
    // saved as AVI to give the text to compare against.
    for (const TOutputFormat format :
         {TOutputFormat::MP4, TOutputFormat::MKV, TOutputFormat::WEBM}) {
        TEncoderSettings s = Changed(Strings);
        s.OutputFormat = format;
        const QString modern = Dir.Path(u"modern.ini"_s);
        ASSERT_TRUE(SaveProfile(s, modern, Strings));
        TEncoderSettings back = Defaults();
        LoadProfile(back, modern, Context);
        ExpectEqual(back, s);

        s.OutputFormat = TOutputFormat::AVI;
        const QString avi = Dir.Path(u"avi.ini"_s);
        ASSERT_TRUE(SaveProfile(s, avi, Strings));
        const QByteArray a = ReadFile(avi);
        const QByteArray m = ReadFile(modern);
        // MODERN must exist and must not start the file; everything before it is what older
        // readers see.
        const qsizetype at = m.indexOf("[MODERN]");
        ASSERT_GT(at, 0);
        // All that comes before is the AVI profile's text but for the format's name.
        QByteArray before = m.left(at);
        // Only the format's name differs, so it is changed back to AVI before the comparison.
        before.replace("OutputFormat=" + OutputFormatIniName(format).toLatin1(),
                       "OutputFormat=AVI");
        EXPECT_EQ(before, a.left(a.indexOf("[MODERN]")));
        // Removed so that the next format starts from new files; saving keeps what a file already
        // holds, so reused files would carry keys over.
        QFile::remove(modern);
        QFile::remove(avi);
    }
    // A profile of before: the page keeps its defaults; an unknown format is AVI.
    const TEncoderSettings old = Load("[MAIN]\nOutputFormat=MPG\n[AVI]\nVideoCodec=XVID\n");
    EXPECT_EQ(old.OutputFormat, TOutputFormat::MPG);
    EXPECT_EQ(old.Modern.VideoCodec, mvH264);
    EXPECT_TRUE(old.Modern.ConstantQuality);
    EXPECT_EQ(old.Modern.Quality, Strings.Main.Auto);
    // An unknown format name falls back to AVI, and known names match whatever their case.
    EXPECT_EQ(Load("[MAIN]\nOutputFormat=mov\n").OutputFormat, TOutputFormat::AVI);
    EXPECT_EQ(Load("[MAIN]\nOutputFormat=webm\n").OutputFormat, TOutputFormat::WEBM);
    // In MODERN, h.265 is read as H.265, flac, which is not a choice there, becomes AAC, and a
    // non-numeric quality becomes Auto.
    const TEncoderSettings odd = Load("[MODERN]\nVideoCodec=h.265\nAudioCodec=flac\nQuality=x\n");
    EXPECT_EQ(odd.Modern.VideoCodec, mvH265);
    EXPECT_EQ(odd.Modern.AudioCodec, maAac);
    EXPECT_EQ(odd.Modern.Quality, Strings.Main.Auto);
}

// The sound-only formats and the loudness: sections after MODERN, only in profiles that use
// them; every other profile is written as before.
TEST_F(ProfilesTest, SoundOnlyFormatsAddASectionOnlyWhereUsed) {
    // Each sound-only format in turn, with copying on only for M4A, so both states of CopyAudio
    // are written and read.
    for (const TOutputFormat format : SoundOnlyFormats) {
        TEncoderSettings s = Changed(Strings);
        s.OutputFormat = format;
        s.SoundOnly.CopyAudio = format == TOutputFormat::M4A;
        const QString sound = Dir.Path(u"sound.ini"_s);
        ASSERT_TRUE(SaveProfile(s, sound, Strings));
        TEncoderSettings back = Defaults();
        LoadProfile(back, sound, Context);
        ExpectEqual(back, s);
        const QByteArray text = ReadFile(sound);
        // SOUNDONLY comes after MODERN, which keeps the earlier sections where they stood.
        EXPECT_GT(text.indexOf("[SOUNDONLY]"), text.indexOf("[MODERN]"));
        EXPECT_TRUE(text.contains("OutputFormat=" + OutputFormatIniName(format).toLatin1()));
        QFile::remove(sound);
    }
    TEncoderSettings avi = Changed(Strings);
    avi.OutputFormat = TOutputFormat::AVI;
    const QString file = Dir.Path(u"avi.ini"_s);
    ASSERT_TRUE(SaveProfile(avi, file, Strings));
    // A video profile writes no SOUNDONLY section at all.
    EXPECT_FALSE(ReadFile(file).contains("SOUNDONLY"));

    // The loudness and every track likewise; a profile that had them keeps its keys, saying
    // what they say now.
    avi.AllAudioTracks = true;
    ASSERT_TRUE(SaveProfile(avi, file, Strings));
    // All tracks adds a TRACKS section holding the word ALL.
    EXPECT_TRUE(ReadFile(file).contains("[TRACKS]\r\nAudioTracks=ALL"));
    avi.AllAudioTracks = false;
    avi.Loudness = TLoudnessTarget::Podcast;
    ASSERT_TRUE(SaveProfile(avi, file, Strings));
    // The Podcast target is written as -16 in its own section.
    EXPECT_TRUE(ReadFile(file).contains("[LOUDNESS]\r\nTarget=-16"));
    TEncoderSettings back = Defaults();
    LoadProfile(back, file, Context);
    EXPECT_EQ(back.Loudness, TLoudnessTarget::Podcast);
    avi.Loudness = TLoudnessTarget::Off;
    // Saving Off into the same file rewrites the LOUDNESS section it already had, so loading over
    // Music gives Off rather than leaving Music in place.
    ASSERT_TRUE(SaveProfile(avi, file, Strings));
    back = Defaults();
    back.Loudness = TLoudnessTarget::Music;
    LoadProfile(back, file, Context);
    EXPECT_EQ(back.Loudness, TLoudnessTarget::Off);
    EXPECT_FALSE(back.AllAudioTracks);
}

TEST_F(ProfilesTest, HandEditedValues) {
    // Stored names, their case and spelling variants, and plain indexes all map to a codec index;
    // unknown names and out-of-range numbers give 5.
    const struct {
        const char* Codec;
        int Index;
    } video[] = {{"x264", 2},   {"H.264", 2}, {"2", 2}, {"DivX-3", 1},
                 {"Theora", 5}, {"42", 5},    {"-1", 5}};
    for (const auto& c : video)
        EXPECT_EQ(Load("[AVI]\nVideoCodec=" + QByteArray(c.Codec)).Avi.VideoCodec, c.Index)
            << c.Codec;
    // wav maps to audio codec index 7, and opus gives 0.
    EXPECT_EQ(Load("[AUDIO]\nAudioCodec=wav").Audio.AudioCodec, 7);
    EXPECT_EQ(Load("[AUDIO]\nAudioCodec=opus").Audio.AudioCodec, 0);

    // Each value here is out of range, empty or unreadable; the expectations below show what each
    // one becomes.
    const TEncoderSettings s =
        Load("[MAIN]\nOutputFormat=mpg\n"
             "[AVI]\nVideoBitrate=abc\nVideoFPS=29.97\nVideoAspect=\n"
             "EncoderThreads=many\n"
             "[AUDIO]\nVolume=500\nAudioChannels=9\nAudioBitrate= 160 \n"
             "[MPG]\nVideoFormat=7\n"
             "[ADVANCED]\nInterlacing=7\nSaturationValue=0\nBrightnessValue=21\n"
             "ConvertColorsValue=3\nResWidth=1\nCropTop=9999\nResolution=40\n"
             "RotateValue=ninety\nAdditionalParams=-a &quot;x&quot;\n");
    EXPECT_EQ(s.OutputFormat, TOutputFormat::MPG);
    // Unreadable or empty text fields become Auto, as IsAuto checks, instead of keeping the bad
    // text.
    EXPECT_TRUE(IsAuto(s.Avi.VideoBitrate, Strings));
    EXPECT_EQ(s.Avi.VideoFPS, u"29.97");
    EXPECT_TRUE(IsAuto(s.Avi.VideoAspect, Strings));
    EXPECT_TRUE(IsAuto(s.Avi.EncoderThreads, Strings));
    // Numbers past a limit are clamped: volume 500 becomes 300, crop 9999 becomes 5000 and width 1
    // rises to 2. Out-of-range list indexes give -1 for channels, MPEG format and resolution, or 0
    // for interlacing, brightness and colour conversion, while a saturation of 0 gives 10.
    EXPECT_EQ(s.Audio.Volume, 300);
    EXPECT_EQ(s.Audio.AudioChannels, -1);
    // Spaces around a value are trimmed.
    EXPECT_EQ(s.Audio.AudioBitrate, u"160");
    EXPECT_EQ(s.Mpg.VideoFormat, -1);
    EXPECT_EQ(s.Advanced.Interlacing, 0);
    EXPECT_EQ(s.Advanced.SaturationValue, 10);
    EXPECT_EQ(s.Advanced.BrightnessValue, 0);
    EXPECT_EQ(s.Advanced.ConvertColorsValue, 0);
    EXPECT_EQ(s.Advanced.ResWidth, 2);
    EXPECT_EQ(s.Advanced.CropTop, 5000);
    EXPECT_EQ(s.Advanced.Resolution, -1);
    EXPECT_EQ(s.Advanced.RotateValue, u"180"); // not an integer: the current value stays
    // &quot; entities are turned back into quotes.
    EXPECT_EQ(s.Advanced.AdditionalParams, QStringList{u"-a \"x\""_s});

    // Missing keys keep what was there, but for the two codecs, whose defaults are Xvid and
    // Auto; a missing file changes nothing.
    TEncoderSettings expected = Changed(Strings);
    expected.Avi.VideoCodec = vcXvid;
    expected.Audio.AudioCodec = acAuto;
    ExpectEqual(Load("[MAIN]\nAppName=Zorvane\n", Changed(Strings)), expected);
    TEncoderSettings untouched = Changed(Strings);
    LoadProfile(untouched, Dir.Path(u"missing.ini"_s), Context);
    ExpectEqual(untouched, Changed(Strings));
    // Two lines of parameters read back as one.
    TEncoderSettings two = Defaults();
    two.Advanced.AdditionalParams = {u"-g 12"_s, u"-bf 2"_s};
    const QString file = Dir.Path(u"two.ini"_s);
    ASSERT_TRUE(SaveProfile(two, file, Strings));
    TEncoderSettings read = Defaults();
    LoadProfile(read, file, Context);
    // The two saved parameter lines come back as a single item, joined by one space.
    EXPECT_EQ(read.Advanced.AdditionalParams, QStringList{u"-g 12 -bf 2"_s});
}

// Every value of every declared option goes into a profile and comes back, by its stored word;
// one at its default leaves no trace in a profile that only adds the option's section.
TEST_F(ProfilesTest, EveryDeclaredValueComesBack) {
    // The format and interlacing options, plus every option that ProfileTailOptions declares.
    std::vector<const TListOption*> options{&FormatOption, &InterlacingOption};
    for (const TListOption* option : ProfileTailOptions())
        options.push_back(option);
    for (const TListOption* option : options) {
        const QString name = option->Key.toString();
        for (int value = 0; value < int(option->Values.size()); ++value) {
            TEncoderSettings s = Defaults();
            option->Set(s, value);
            const QString text = ProfileText(s, Strings);
            // The line to look for holds either the value's index as a number or its stored word,
            // depending on how the option is stored.
            const QString line =
                name + u'=' +
                (option->StoredAs == TStoredAs::Index ? QString::number(value)
                                                      : option->Values[value].Stored.toString());
            // An option marked Always is written at every value; any other is written only when it
            // is not at its default.
            const bool written = option->Written == TWritten::Always || value != option->Default;
            // Wrapped in newlines so that only a whole line matches, not a key or value that
            // merely starts or ends another one.
            EXPECT_EQ(text.contains(u'\n' + line + u'\n'), written) << line.toStdString();
            TEncoderSettings back = Defaults();
            LoadProfileText(back, text, Context);
            // Loading onto fresh defaults must bring the same value back.
            EXPECT_EQ(option->Get(back), value) << line.toStdString();
        }
    }
    // A text of the option's own comes back as it was written.
    TEncoderSettings s = Defaults();
    s.Modern.TargetQuality = true;
    // Free text values: a quality target and a path with a space and slashes, neither of which
    // comes from a fixed list of words.
    s.Modern.QualityTarget = u"0.985"_s;
    s.BurnSubtitles = true;
    s.BurnSubtitle = u"/films/a b.srt"_s;
    TEncoderSettings back = Defaults();
    LoadProfileText(back, ProfileText(s, Strings), Context);
    EXPECT_EQ(back.Modern.QualityTarget, u"0.985");
    EXPECT_TRUE(back.BurnSubtitles);
    EXPECT_EQ(back.BurnSubtitle, u"/films/a b.srt");
}

TEST_F(ProfilesTest, ProfileList) {
    const QString folder = Dir.Path(u"profiles"_s);
    // Every profile gets the name and version header, followed by the given MAIN lines.
    const auto profile = [&](const char* name, const QByteArray& main) {
        WriteFile(folder + u'/' + QString::fromUtf8(name),
                  "[MAIN]\r\nAppName=Zorvane\r\nAppVer=1.14\r\n" + main);
    };
    profile("b.ini", "SortIndex=2\r\n");
    profile("a.ini", "SortIndex=1\r\n");
    profile("c.ini", "");
    // The \n and \t here are written into the file as two characters each.
    profile("two lines.ini", "DisplayName=First\\nSecond\\tTab\r\nSortIndex=1.5\r\n");
    // Colour tags in the name, a short hex background and a decimal font colour.
    profile("coloured.ini", "DisplayName=Red one [clb=#FF0000][clf=#FFF]\r\nSortIndex=5\r\n"
                            "BgColor=#F00\r\nFontColor=10, 20, 30\r\n");
    // The last-used file, which the listing must leave out.
    profile("__Last.ini", "");
    // One file has the same header with another version number and the other is a .txt file with
    // the matching header; neither is listed.
    WriteFile(folder + u"/other.ini"_s, "[MAIN]\r\nAppName=Zorvane\r\nAppVer=1.13\r\n");
    WriteFile(folder + u"/notes.txt"_s, "[MAIN]\r\nAppName=Zorvane\r\nAppVer=1.14\r\n");

    const QList<TProfileInfo> list = GetProfiles(folder, folder + u"/__Last.ini"_s);
    QStringList names;
    for (const TProfileInfo& p : list)
        names.append(p.DisplayName);
    // Sorted by SortIndex: c has none and counts as -1, then come a at 1, the two-line name at
    // 1.5, b at 2 and the coloured one at 5. A file without DisplayName shows its base name, and
    // the colour tags are removed from the shown name.
    EXPECT_EQ(names,
              QStringList({u"c"_s, u"a"_s, u"First\\nSecond\\tTab"_s, u"b"_s, u"Red one "_s}));
    // ProfileItemText turns the \n escape into CRLF and \t into a tab, while DisplayName keeps the
    // escapes as written.
    EXPECT_EQ(ProfileItemText(list[2]), u"First\r\nSecond\tTab");
    EXPECT_EQ(list[2].SortIndex, 1.5);
    EXPECT_EQ(list[0].SortIndex, -1);
    EXPECT_EQ(list[4].ShortFileName, u"coloured.ini");
    EXPECT_EQ(list[4].BgColor, (TRgb{255, 0, 0}));
    EXPECT_EQ(list[4].FontColor, (TRgb{10, 20, 30}));
    // A profile with no colour keys keeps TRgb's default colour.
    EXPECT_EQ(list[0].BgColor, TRgb{});
}

TEST(Profiles, QuicksortOrderWithEqualIndexes) {
    // The sort is the list's own and not stable; its order is what users see.
    QList<TProfileInfo> list;
    // The -1 comes first, then the four zeros in the order 3, 6, 0, 1 rather than their input
    // order, then 2 and 5. A stable sort would give 0 1 3 6 for the zeros, so a change of
    // algorithm shows here.
    const double indexes[] = {0, 0, 1, 0, -1, 1, 0};
    for (int i = 0; i < 7; ++i)
        list.append({QString::number(i), QString::number(i), indexes[i], {}, {}, {}, {}});
    SortProfiles(list);
    QStringList order;
    for (const TProfileInfo& p : list)
        order.append(p.ShortFileName);
    EXPECT_EQ(order.join(u' '), u"4 3 6 0 1 2 5");
    QList<TProfileInfo> empty;
    // An empty list must come through without failing.
    SortProfiles(empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Profiles, ColourTexts) {
    const struct {
        const char* Text;
        std::optional<TRgb> Rgb;
    } cases[] = {{"#FF8000", TRgb{255, 128, 0}}, {"#f80", TRgb{255, 136, 0}},
                 {"$0000FF", TRgb{255, 0, 0}},   {"0x00FF00", TRgb{0, 255, 0}},
                 {"ff0000", TRgb{0, 0, 255}},    {"255, 128, 0", TRgb{255, 128, 0}},
                 {"(1 2 3)", TRgb{1, 2, 3}},     {"16711680", TRgb{128, 22, 113}},
                 {"#12345", std::nullopt},       {"white", std::nullopt},
                 {"1, 2", std::nullopt},         {"", std::nullopt}};
    // #RRGGBB reads in order, and #RGB doubles each digit, so f80 gives 255, 136, 0. The $ form
    // and the bare hex form read their bytes the other way round, so $0000FF is red and ff0000 is
    // blue. Decimal triples accept commas, spaces or parentheses, while five hex digits, names,
    // two numbers and empty text give no colour.
    for (const auto& c : cases)
        EXPECT_EQ(ParseColorText(QString::fromUtf8(c.Text)), c.Rgb) << c.Text;
}

TEST(Profiles, ShippedProfilesAreListed) {
    const QList<TProfileInfo> list =
        GetProfiles(QStringLiteral(ZORVANE_SOURCE_DIR "/profiles"), QString());
    // At least four shipped profiles, listed in non-decreasing SortIndex.
    EXPECT_GE(list.size(), 4);
    for (int i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1].SortIndex, list[i].SortIndex);
    const TAppStrings strings;
    // What each shipped profile sets, read back from it.
    const QHash<QString, std::function<void(const TEncoderSettings&)>> expected{
        {u"Audio_Only.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::AVI);
             EXPECT_TRUE(s.Avi.DoNotCopyVideo);
             EXPECT_FALSE(s.Audio.DoNotCopyAudio);
         }},
        {u"DVD_PAL.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::MPG);
             EXPECT_EQ(s.Mpg.VideoFormat, 0);
             EXPECT_EQ(s.Mpg.MPEGVersion, 1);
         }},
        {u"H264_Fast.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::AVI);
             EXPECT_EQ(s.Avi.VideoCodec, int(vcH264));
             EXPECT_EQ(s.Audio.AudioBitrate, u"128");
             EXPECT_EQ(s.Audio.AudioChannels, 2);
         }},
        {u"MKV_Archive_H265_Opus.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::MKV);
             EXPECT_EQ(s.Modern.VideoCodec, int(mvH265));
             EXPECT_EQ(s.Modern.Quality, u"22");
             EXPECT_EQ(s.Modern.Preset, u"slow");
             EXPECT_EQ(s.Modern.AudioCodec, int(maOpus));
             EXPECT_EQ(s.Audio.AudioBitrate, u"160");
         }},
        {u"MP4_Phones_TVs.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::MP4);
             EXPECT_EQ(s.Modern.VideoCodec, int(mvH264));
             EXPECT_EQ(s.Modern.AudioCodec, int(maAac));
             EXPECT_TRUE(s.Modern.ConstantQuality);
         }},
        {u"MP4_Small_H265.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::MP4);
             EXPECT_EQ(s.Modern.VideoCodec, int(mvH265));
             EXPECT_EQ(s.Audio.AudioBitrate, u"96");
         }},
        {u"MPEG1_Small.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::MPG);
             EXPECT_EQ(s.Mpg.MPEGVersion, 0);
             EXPECT_EQ(s.Mpg.VideoBitrate, u"1150");
             EXPECT_EQ(s.Audio.AudioBitrate, u"224");
             EXPECT_EQ(s.Audio.AudioSampling, u"44100");
             EXPECT_EQ(s.Advanced.Resolution, 1);
             EXPECT_EQ(s.Advanced.ResWidth, 352);
             EXPECT_EQ(s.Advanced.ResHeight, 288);
         }},
        {u"Sound_MP3.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::MP3);
             EXPECT_EQ(s.Audio.AudioBitrate, u"192");
             EXPECT_FALSE(s.SoundOnly.CopyAudio);
         }},
        {u"Sound_M4A_AAC.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::M4A);
             EXPECT_EQ(s.Audio.AudioBitrate, u"160");
         }},
        {u"Sound_Opus.ini"_s,
         [](const TEncoderSettings& s) { EXPECT_EQ(s.OutputFormat, TOutputFormat::OPUS); }},
        {u"Sound_FLAC.ini"_s,
         [](const TEncoderSettings& s) { EXPECT_EQ(s.OutputFormat, TOutputFormat::FLAC); }},
        {u"Sound_WAV.ini"_s,
         [](const TEncoderSettings& s) { EXPECT_EQ(s.OutputFormat, TOutputFormat::WAV); }},
        {u"WebM_VP9_Opus.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::WEBM);
             EXPECT_EQ(s.Modern.VideoCodec, int(mvVP9));
             EXPECT_EQ(s.Modern.AudioCodec, int(maOpus));
         }},
        {u"Xvid_Good_Quality.ini"_s,
         [](const TEncoderSettings& s) {
             EXPECT_EQ(s.OutputFormat, TOutputFormat::AVI);
             EXPECT_EQ(s.Avi.VideoCodec, int(vcXvid));
             EXPECT_TRUE(s.Avi.Video2Pass);
         }},
    };
    EXPECT_EQ(list.size(), expected.size()); // a new shipped profile gets its line above
    for (const TProfileInfo& p : list) {
        // Loaded onto fresh defaults, so only what the file sets differs from them.
        TEncoderSettings s = DefaultEncoderSettings(strings);
        LoadProfile(s, QStringLiteral(ZORVANE_SOURCE_DIR "/profiles/") + p.ShortFileName,
                    {strings, 0, 17});
        EXPECT_FALSE(p.DisplayName.isEmpty());
        // ASSERT stops the test at a shipped file that has no expectations, before value() would
        // hand back an empty std::function whose call throws.
        ASSERT_TRUE(expected.contains(p.ShortFileName)) << p.ShortFileName.toStdString();
        // Names the file in every failure raised inside its lambda.
        SCOPED_TRACE(p.ShortFileName.toStdString());
        expected.value(p.ShortFileName)(s);
    }
}

TEST(Profiles, UserProfilesComeBeforeAndHideShippedOnes) {
    TScratchDir dir;
    const QString user = dir.Path(u"user"_s);
    const QString shipped = dir.Path(u"shipped"_s);
    // Writes a profile with the header, a display name and a sort index.
    const auto profile = [](const QString& path, const char* name, const char* index) {
        WriteFile(path, "[MAIN]\r\nAppName=Zorvane\r\nAppVer=1.14\r\nDisplayName=" +
                            QByteArray(name) + "\r\nSortIndex=" + index + "\r\n");
    };
    profile(shipped + u"/DVD.ini"_s, "Shipped DVD", "1");
    profile(shipped + u"/Small.ini"_s, "Small", "2");
    profile(user + u"/DVD.ini"_s, "My DVD", "1");
    profile(user + u"/Mine.ini"_s, "Mine", "3");
    // The last-used file in the user folder, which is passed below and left out of the list.
    profile(user + u"/__Last.ini"_s, "Last", "0");

    // The user folder goes first, and the shipped folder is the third argument.
    const QList<TProfileInfo> list = GetProfiles(user, user + u"/__Last.ini"_s, shipped);
    QStringList shown;
    for (const TProfileInfo& p : list)
        shown.append(p.DisplayName + u'=' + p.FileName);
    // The user's DVD.ini replaces the shipped file of the same name, and the merged list sorts by
    // index across both folders: My DVD at 1, Small at 2, Mine at 3.
    EXPECT_EQ(shown, QStringList({u"My DVD="_s + user + u"/DVD.ini"_s,
                                  u"Small="_s + shipped + u"/Small.ini"_s,
                                  u"Mine="_s + user + u"/Mine.ini"_s}));
    // The same folder twice is listed once; a missing user folder still shows the shipped ones.
    EXPECT_EQ(GetProfiles(shipped, {}, shipped + u"/"_s).size(), 2);
    EXPECT_EQ(GetProfiles(dir.Path(u"none"_s), {}, shipped).size(), 2);
}

} // namespace test_profiles
