/*
 * Turns encoder settings into a profile's sections and keys and back, either through a file or as
 * text. WriteProfileValues writes MAIN and the format, then the AVI, MPG, AUDIO, ADVANCED and
 * MODERN keys, and last SOUNDONLY and the declared tail options under their own rules.
 * ReadProfileValues starts from the settings as they stand and passes each current value as the
 * default, so a key the profile lacks leaves its setting unchanged. It reads in another order
 * (format, MODERN, SOUNDONLY, tail options, then the older sections) and holds most numbers to a
 * list or range afterwards. TReader carries the ini and the language strings so that Auto captions
 * map to and from empty entries.
 */
#include "settings/Profiles.h"

#include "core/AppParams.h"
#include "core/IniFile.h"
#include "core/Numbers.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"
#include "settings/Options.h"
#include "settings/ProfileKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace {

// These section names are shared by the writer and the reader. Renaming one makes existing files
// look as if the keys were missing, so every setting in that section keeps its current value on
// load.
const QString Avi = QStringLiteral("AVI");
const QString Mpg = QStringLiteral("MPG");
const QString Audio = QStringLiteral("AUDIO");
const QString Advanced = QStringLiteral("ADVANCED");
// MP4, MKV and WebM: a section of its own after the others, which older versions leave alone.
const QString Modern = QStringLiteral("MODERN");
// The sound-only formats: after MODERN, written only by profiles that use them. The declared
// options follow it (loudness, tracks, quality target, ...), each only in profiles that use it.
const QString SoundOnly = QStringLiteral("SOUNDONLY");

// The keys of a profile, by section, spelt once for its reader and its writer.
namespace AviKey {
const QString VideoCodec = QStringLiteral("VideoCodec");
const QString VideoBitrate = QStringLiteral("VideoBitrate");
const QString VideoFPS = QStringLiteral("VideoFPS");
const QString VideoAspect = QStringLiteral("VideoAspect");
const QString Video2Pass = QStringLiteral("Video2Pass");
const QString DoNotCopyVideo = QStringLiteral("DoNotCopyVideo");
const QString EncoderThreads = QStringLiteral("EncoderThreads");
} // namespace AviKey
namespace MpgKey {
const QString VideoFormat = QStringLiteral("VideoFormat");
const QString MPEGVersion = QStringLiteral("MPEGVersion");
const QString VideoBitrate = QStringLiteral("VideoBitrate");
const QString VideoFPS = QStringLiteral("VideoFPS");
const QString Video2Pass = QStringLiteral("Video2Pass");
const QString DoNotCopyVideo = QStringLiteral("DoNotCopyVideo");
} // namespace MpgKey
namespace AudioKey {
const QString AudioCodec = QStringLiteral("AudioCodec");
const QString AudioBitrate = QStringLiteral("AudioBitrate");
const QString AudioSampling = QStringLiteral("AudioSampling");
const QString AudioChannels = QStringLiteral("AudioChannels");
const QString DoNotCopyAudio = QStringLiteral("DoNotCopyAudio");
const QString Volume = QStringLiteral("Volume");
} // namespace AudioKey
namespace AdvancedKey {
const QString Resolution = QStringLiteral("Resolution");
const QString ResWidth = QStringLiteral("ResWidth");
const QString ResHeight = QStringLiteral("ResHeight");
const QString ForceVideoTag = QStringLiteral("ForceVideoTag");
const QString VideoTag = QStringLiteral("VideoTag");
const QString CropTop = QStringLiteral("CropTop");
const QString CropBottom = QStringLiteral("CropBottom");
const QString CropLeft = QStringLiteral("CropLeft");
const QString CropRight = QStringLiteral("CropRight");
const QString AdditionalParams = QStringLiteral("AdditionalParams");
const QString ConvertColors = QStringLiteral("ConvertColors");
const QString ConvertColorsValue = QStringLiteral("ConvertColorsValue");
const QString Brightness = QStringLiteral("Brightness");
const QString BrightnessValue = QStringLiteral("BrightnessValue");
const QString Saturation = QStringLiteral("Saturation");
const QString SaturationValue = QStringLiteral("SaturationValue");
const QString FlipHorizontal = QStringLiteral("FlipHorizontal");
const QString FlipVertical = QStringLiteral("FlipVertical");
const QString Negative = QStringLiteral("Negative");
const QString Rotate = QStringLiteral("Rotate");
const QString RotateValue = QStringLiteral("RotateValue");
} // namespace AdvancedKey
namespace ModernKey {
const QString VideoCodec = QStringLiteral("VideoCodec");
const QString ConstantQuality = QStringLiteral("ConstantQuality");
const QString Quality = QStringLiteral("Quality");
const QString VideoBitrate = QStringLiteral("VideoBitrate");
const QString Preset = QStringLiteral("Preset");
const QString VideoFPS = QStringLiteral("VideoFPS");
const QString VideoAspect = QStringLiteral("VideoAspect");
const QString Video2Pass = QStringLiteral("Video2Pass");
const QString DoNotCopyVideo = QStringLiteral("DoNotCopyVideo");
const QString AudioCodec = QStringLiteral("AudioCodec");
} // namespace ModernKey
namespace SoundOnlyKey {
const QString CopyAudio = QStringLiteral("CopyAudio");
} // namespace SoundOnlyKey

// Only the success of TryStrToInt counts; the parsed value is thrown away.
bool IsInteger(const QString& text) {
    int ignored = 0;
    return TryStrToInt(text, &ignored);
}

// An integer text as it stands, anything else empty (Auto).
QString IntegerOrEmpty(const QString& text) {
    // The Auto caption is not an integer, so Auto is stored as an empty entry, and IntegerText
    // reads that empty entry back as Auto in whatever language is in use.
    return IsInteger(text) ? text.trimmed() : QString();
}

// A list index outside the list selects nothing, as a list control does.
int ListIndex(int value, int count) {
    // With a count of 4, the values 0 to 3 stand and 4 or -2 become -1.
    return value >= 0 && value < count ? value : -1;
}

// Reading of the text keys: the value a key has before loading is its default.
struct TReader {
    // Both members are references, so a TReader must not outlive the ini or strings it was built
    // from.
    const TIniFile& Ini;
    const TAppStrings& Strings;

    bool Bool(const QString& section, const QString& key, bool current) const {
        return Ini.ReadBool(section, key, current);
    }
    int Int(const QString& section, const QString& key, int current) const {
        return Ini.ReadInteger(section, key, current);
    }
    // Bitrates, sampling rates and thread counts: an integer, or Auto.
    QString IntegerText(const QString& section, const QString& key, const QString& current) const {
        // Any text that is not an integer, an empty entry included, becomes the Auto caption:
        // "1200" stays, while "" or "fast" gives Auto.
        const QString text = Ini.ReadString(section, key, current);
        return IsInteger(text) ? text : Strings.Main.Auto;
    }
    // Frame rates and aspects: empty is Auto, anything else as it stands.
    QString FreeText(const QString& section, const QString& key, const QString& current) const {
        // Unlike IntegerText, a non-empty text is kept as written, so "29.97" or "16:9" pass
        // through unchecked.
        const QString text = Ini.ReadString(section, key, current);
        return text.isEmpty() ? Strings.Main.Auto : text;
    }
};

// The comparison is exact and uses the current language's caption, so only that caption is saved
// as empty.
QString AutoAsEmpty(const QString& text, const TAppStrings& strings) {
    return text == strings.Main.Auto ? QString() : text;
}

// Codecs are stored by name. When the key is missing, the current codec's own name is the default
// that gets looked up, and mvH264 or maAac are passed as the second argument of the lookup.
void LoadModernSettings(const TReader& r, TModernSettings& m) {
    const TIniFile& ini = r.Ini;
    m.VideoCodec = ModernVideoCodecIndexByName(
        ini.ReadString(Modern, ModernKey::VideoCodec, ModernVideoCodecIniName(m.VideoCodec)),
        mvH264);
    m.ConstantQuality = r.Bool(Modern, ModernKey::ConstantQuality, m.ConstantQuality);
    m.Quality = r.IntegerText(Modern, ModernKey::Quality, m.Quality);
    m.VideoBitrate = r.IntegerText(Modern, ModernKey::VideoBitrate, m.VideoBitrate);
    m.Preset = r.FreeText(Modern, ModernKey::Preset, m.Preset);
    m.VideoFPS = r.FreeText(Modern, ModernKey::VideoFPS, m.VideoFPS);
    m.VideoAspect = r.FreeText(Modern, ModernKey::VideoAspect, m.VideoAspect);
    m.Video2Pass = r.Bool(Modern, ModernKey::Video2Pass, m.Video2Pass);
    m.DoNotCopyVideo = r.Bool(Modern, ModernKey::DoNotCopyVideo, m.DoNotCopyVideo);
    m.AudioCodec = ModernAudioCodecIndexByName(
        ini.ReadString(Modern, ModernKey::AudioCodec, ModernAudioCodecIniName(m.AudioCodec)),
        maAac);
}

} // namespace

namespace {

// Every key of the first five sections is written unconditionally; only SOUNDONLY and the tail
// options decide for themselves whether they appear.
void WriteProfileValues(TIniFile& ini, const TEncoderSettings& s, const TAppStrings& strings) {
    // These are the two values AP_AddProfile compares; a profile without them, or with another
    // product or version, is never listed.
    ini.WriteString(ProfileKey::Main, ProfileKey::AppName, QString::fromUtf16(ProductName));
    ini.WriteString(ProfileKey::Main, ProfileKey::AppVer, QString::fromUtf16(ProductVersion));
    WriteOption(ini, FormatOption, s);

    // The AVI codec is saved by name, and ReadProfileValues accepts either a name or a plain index
    // for it.
    ini.WriteString(Avi, AviKey::VideoCodec,
                    GetVideoCodecIniName(s.Avi.VideoCodec, QStringLiteral("XVID")));
    ini.WriteString(Avi, AviKey::VideoBitrate, IntegerOrEmpty(s.Avi.VideoBitrate));
    ini.WriteString(Avi, AviKey::VideoFPS, AutoAsEmpty(s.Avi.VideoFPS, strings));
    // The aspect is trimmed before the comparison with Auto, so a caption with spaces around it is
    // still saved as empty.
    ini.WriteString(Avi, AviKey::VideoAspect, AutoAsEmpty(s.Avi.VideoAspect.trimmed(), strings));
    ini.WriteBool(Avi, AviKey::Video2Pass, s.Avi.Video2Pass);
    ini.WriteBool(Avi, AviKey::DoNotCopyVideo, s.Avi.DoNotCopyVideo);
    ini.WriteString(Avi, AviKey::EncoderThreads, IntegerOrEmpty(s.Avi.EncoderThreads));

    // The MPG format and version are saved as list indexes; the reader holds them to 3 and 2
    // entries.
    ini.WriteInteger(Mpg, MpgKey::VideoFormat, s.Mpg.VideoFormat);
    ini.WriteInteger(Mpg, MpgKey::MPEGVersion, s.Mpg.MPEGVersion);
    ini.WriteString(Mpg, MpgKey::VideoBitrate, IntegerOrEmpty(s.Mpg.VideoBitrate));
    ini.WriteString(Mpg, MpgKey::VideoFPS, AutoAsEmpty(s.Mpg.VideoFPS, strings));
    ini.WriteBool(Mpg, MpgKey::Video2Pass, s.Mpg.Video2Pass);
    ini.WriteBool(Mpg, MpgKey::DoNotCopyVideo, s.Mpg.DoNotCopyVideo);

    ini.WriteString(Audio, AudioKey::AudioCodec,
                    GetAudioCodecIniName(s.Audio.AudioCodec, QStringLiteral("MP3")));
    ini.WriteString(Audio, AudioKey::AudioBitrate, IntegerOrEmpty(s.Audio.AudioBitrate));
    ini.WriteString(Audio, AudioKey::AudioSampling, IntegerOrEmpty(s.Audio.AudioSampling));
    ini.WriteInteger(Audio, AudioKey::AudioChannels, s.Audio.AudioChannels);
    ini.WriteBool(Audio, AudioKey::DoNotCopyAudio, s.Audio.DoNotCopyAudio);
    ini.WriteInteger(Audio, AudioKey::Volume, s.Audio.Volume);

    const TAdvancedSettings& a = s.Advanced;
    ini.WriteInteger(Advanced, AdvancedKey::Resolution, a.Resolution);
    ini.WriteInteger(Advanced, AdvancedKey::ResWidth, a.ResWidth);
    ini.WriteInteger(Advanced, AdvancedKey::ResHeight, a.ResHeight);
    ini.WriteBool(Advanced, AdvancedKey::ForceVideoTag, a.ForceVideoTag);
    ini.WriteString(Advanced, AdvancedKey::VideoTag, a.VideoTag);
    ini.WriteInteger(Advanced, AdvancedKey::CropTop, a.CropTop);
    ini.WriteInteger(Advanced, AdvancedKey::CropBottom, a.CropBottom);
    ini.WriteInteger(Advanced, AdvancedKey::CropLeft, a.CropLeft);
    ini.WriteInteger(Advanced, AdvancedKey::CropRight, a.CropRight);
    // The lines are joined with single spaces and double quotes become &quot; so the value stays
    // on one line. For example {"-a \"x\"", "-b"} becomes -a &quot;x&quot; -b, and the reader
    // restores it as one single entry.
    QString params;
    for (const QString& line : a.AdditionalParams)
        params += u' ' + line;
    ini.WriteString(Advanced, AdvancedKey::AdditionalParams,
                    params.trimmed().replace(u'"', QStringLiteral("&quot;")));
    WriteOption(ini, InterlacingOption, s);
    ini.WriteBool(Advanced, AdvancedKey::ConvertColors, a.ConvertColors);
    ini.WriteInteger(Advanced, AdvancedKey::ConvertColorsValue, a.ConvertColorsValue);
    ini.WriteBool(Advanced, AdvancedKey::Brightness, a.Brightness);
    ini.WriteInteger(Advanced, AdvancedKey::BrightnessValue, a.BrightnessValue);
    ini.WriteBool(Advanced, AdvancedKey::Saturation, a.Saturation);
    ini.WriteInteger(Advanced, AdvancedKey::SaturationValue, a.SaturationValue);
    ini.WriteBool(Advanced, AdvancedKey::FlipHorizontal, a.FlipHorizontal);
    ini.WriteBool(Advanced, AdvancedKey::FlipVertical, a.FlipVertical);
    ini.WriteBool(Advanced, AdvancedKey::Negative, a.Negative);
    ini.WriteBool(Advanced, AdvancedKey::Rotate, a.Rotate);
    // A rotation that is not an integer, such as an empty text, is saved as 180.
    int rotate = 180;
    if (!TryStrToInt(a.RotateValue.trimmed(), &rotate))
        rotate = 180;
    ini.WriteInteger(Advanced, AdvancedKey::RotateValue, rotate);

    const TModernSettings& m = s.Modern;
    ini.WriteString(Modern, ModernKey::VideoCodec, ModernVideoCodecIniName(m.VideoCodec));
    ini.WriteBool(Modern, ModernKey::ConstantQuality, m.ConstantQuality);
    ini.WriteString(Modern, ModernKey::Quality, IntegerOrEmpty(m.Quality));
    ini.WriteString(Modern, ModernKey::VideoBitrate, IntegerOrEmpty(m.VideoBitrate));
    ini.WriteString(Modern, ModernKey::Preset, AutoAsEmpty(m.Preset.trimmed(), strings));
    ini.WriteString(Modern, ModernKey::VideoFPS, AutoAsEmpty(m.VideoFPS, strings));
    ini.WriteString(Modern, ModernKey::VideoAspect, AutoAsEmpty(m.VideoAspect.trimmed(), strings));
    ini.WriteBool(Modern, ModernKey::Video2Pass, m.Video2Pass);
    ini.WriteBool(Modern, ModernKey::DoNotCopyVideo, m.DoNotCopyVideo);
    ini.WriteString(Modern, ModernKey::AudioCodec, ModernAudioCodecIniName(m.AudioCodec));

    // Profiles that never take the sound alone nor use an option declared after it stay as they
    // always were; one that did keeps its keys, with what they say now.
    if (s.IsSoundOnly() || s.SoundOnly.CopyAudio ||
        ini.ValueExists(SoundOnly, SoundOnlyKey::CopyAudio))
        ini.WriteBool(SoundOnly, SoundOnlyKey::CopyAudio, s.SoundOnly.CopyAudio);
    // Each tail option applies its own Written rule, so an option used WhenUsed adds nothing to a
    // profile that never used it.
    for (const TListOption* option : ProfileTailOptions())
        WriteOption(ini, *option, s);
}

// The format is read first, then MODERN, SOUNDONLY and the tail options, and only after those the
// older sections. Apart from the two codecs, which fall back to fixed values, each read uses the
// setting as it stands before loading as its default.
void ReadProfileValues(TEncoderSettings& s, const TIniFile& ini, const TProfileContext& context) {
    const TReader r{ini, context.Strings};
    const TAppStrings& strings = context.Strings;

    ReadOption(ini, FormatOption, s, strings);
    LoadModernSettings(r, s.Modern);
    s.SoundOnly.CopyAudio = r.Bool(SoundOnly, SoundOnlyKey::CopyAudio, s.SoundOnly.CopyAudio);
    for (const TListOption* option : ProfileTailOptions())
        ReadOption(ini, *option, s, strings);

    // A missing key reads as the name "XVID". A number is taken as an index and a name is looked
    // up; an index outside 0 to VideoCodecCount-1 gives the context's default codec.
    const QString videoCodec = ini.ReadString(Avi, AviKey::VideoCodec, QStringLiteral("XVID"));
    int codec = 0;
    if (!TryStrToInt(videoCodec, &codec))
        codec = GetVideoCodecIndexByName(videoCodec, context.DefaultVideoCodecIndex, strings);
    s.Avi.VideoCodec =
        codec >= 0 && codec < VideoCodecCount ? codec : context.DefaultVideoCodecIndex;
    s.Avi.VideoBitrate = r.IntegerText(Avi, AviKey::VideoBitrate, s.Avi.VideoBitrate);
    s.Avi.VideoFPS = r.FreeText(Avi, AviKey::VideoFPS, s.Avi.VideoFPS);
    s.Avi.VideoAspect = r.FreeText(Avi, AviKey::VideoAspect, s.Avi.VideoAspect);
    s.Avi.Video2Pass = r.Bool(Avi, AviKey::Video2Pass, s.Avi.Video2Pass);
    s.Avi.DoNotCopyVideo = r.Bool(Avi, AviKey::DoNotCopyVideo, s.Avi.DoNotCopyVideo);
    s.Avi.EncoderThreads = r.IntegerText(Avi, AviKey::EncoderThreads, s.Avi.EncoderThreads);

    // A missing key reads as "AUTO", and a number or name outside the codec list gives acAuto.
    const QString audioCodec = ini.ReadString(Audio, AudioKey::AudioCodec, QStringLiteral("AUTO"));
    if (!TryStrToInt(audioCodec, &codec))
        codec = GetAudioCodecIndexByName(audioCodec, acAuto, strings);
    s.Audio.AudioCodec = codec >= 0 && codec < AudioCodecCount ? codec : acAuto;
    s.Audio.AudioBitrate = r.IntegerText(Audio, AudioKey::AudioBitrate, s.Audio.AudioBitrate);
    s.Audio.AudioSampling = r.IntegerText(Audio, AudioKey::AudioSampling, s.Audio.AudioSampling);
    // The channel choice is an index among 4 entries; anything else selects nothing (-1).
    s.Audio.AudioChannels =
        ListIndex(r.Int(Audio, AudioKey::AudioChannels, s.Audio.AudioChannels), 4);
    s.Audio.DoNotCopyAudio = r.Bool(Audio, AudioKey::DoNotCopyAudio, s.Audio.DoNotCopyAudio);
    // Held to the volume bar's range (a file may say 0).
    s.Audio.Volume = VolumeRange.Fit(r.Int(Audio, AudioKey::Volume, s.Audio.Volume));

    // Three video formats and two MPEG versions; any other number selects nothing.
    s.Mpg.VideoFormat = ListIndex(r.Int(Mpg, MpgKey::VideoFormat, s.Mpg.VideoFormat), 3);
    s.Mpg.MPEGVersion = ListIndex(r.Int(Mpg, MpgKey::MPEGVersion, s.Mpg.MPEGVersion), 2);
    s.Mpg.VideoBitrate = r.IntegerText(Mpg, MpgKey::VideoBitrate, s.Mpg.VideoBitrate);
    s.Mpg.VideoFPS = r.FreeText(Mpg, MpgKey::VideoFPS, s.Mpg.VideoFPS);
    s.Mpg.Video2Pass = r.Bool(Mpg, MpgKey::Video2Pass, s.Mpg.Video2Pass);
    s.Mpg.DoNotCopyVideo = r.Bool(Mpg, MpgKey::DoNotCopyVideo, s.Mpg.DoNotCopyVideo);

    TAdvancedSettings& a = s.Advanced;
    // The number of resolutions comes from the context, so the index is held to that list's
    // length.
    a.Resolution = ListIndex(r.Int(Advanced, AdvancedKey::Resolution, a.Resolution),
                             context.ResolutionItemCount);
    // Width and height are held to their frame ranges, in the same way as the volume above.
    a.ResWidth = FrameWidthRange.Fit(r.Int(Advanced, AdvancedKey::ResWidth, a.ResWidth));
    a.ResHeight = FrameHeightRange.Fit(r.Int(Advanced, AdvancedKey::ResHeight, a.ResHeight));
    a.ForceVideoTag = r.Bool(Advanced, AdvancedKey::ForceVideoTag, a.ForceVideoTag);
    a.VideoTag = ini.ReadString(Advanced, AdvancedKey::VideoTag, a.VideoTag);
    // Each crop side is read with its current value as default and held to CropRange in turn.
    for (const auto& [key, field] : {std::pair{&AdvancedKey::CropTop, &a.CropTop},
                                     {&AdvancedKey::CropBottom, &a.CropBottom},
                                     {&AdvancedKey::CropLeft, &a.CropLeft},
                                     {&AdvancedKey::CropRight, &a.CropRight}})
        *field = CropRange.Fit(r.Int(Advanced, *key, *field));
    // The list is replaced only when the key exists. An empty value clears it, and anything else
    // becomes one entry with its quotes restored.
    if (ini.ValueExists(Advanced, AdvancedKey::AdditionalParams)) {
        QString params = ini.ReadString(Advanced, AdvancedKey::AdditionalParams, QString());
        params.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        a.AdditionalParams = params.isEmpty() ? QStringList() : QStringList{params};
    }
    // Interlacing follows its declared rules for missing and unlisted values instead of TReader's.
    ReadOption(ini, InterlacingOption, s, strings);
    a.Saturation = r.Bool(Advanced, AdvancedKey::Saturation, a.Saturation);
    // Saturation and brightness are read first and only then held to their ranges.
    const int saturation = r.Int(Advanced, AdvancedKey::SaturationValue, a.SaturationValue);
    a.SaturationValue = SaturationRange.Fit(saturation);
    a.Brightness = r.Bool(Advanced, AdvancedKey::Brightness, a.Brightness);
    const int brightness = r.Int(Advanced, AdvancedKey::BrightnessValue, a.BrightnessValue);
    a.BrightnessValue = BrightnessRange.Fit(brightness);
    // The current rotation is the default when it is an integer, else 180. The value read is
    // turned back into text, so " 90" comes back as "90".
    int rotate = 180;
    if (!TryStrToInt(a.RotateValue.trimmed(), &rotate))
        rotate = 180;
    a.RotateValue = QString::number(r.Int(Advanced, AdvancedKey::RotateValue, rotate));
    a.ConvertColors = r.Bool(Advanced, AdvancedKey::ConvertColors, a.ConvertColors);
    const int colors = r.Int(Advanced, AdvancedKey::ConvertColorsValue, a.ConvertColorsValue);
    // Only 0 and 1 are kept; any other number gives 0.
    a.ConvertColorsValue = colors >= 0 && colors <= 1 ? colors : 0;
    a.FlipHorizontal = r.Bool(Advanced, AdvancedKey::FlipHorizontal, a.FlipHorizontal);
    a.FlipVertical = r.Bool(Advanced, AdvancedKey::FlipVertical, a.FlipVertical);
    a.Negative = r.Bool(Advanced, AdvancedKey::Negative, a.Negative);
    a.Rotate = r.Bool(Advanced, AdvancedKey::Rotate, a.Rotate);
}

} // namespace

// WriteProfileValues checks for existing keys through ValueExists on this same object before
// writing, and Save reports its result and any error text through the return value and error.
bool SaveProfile(const TEncoderSettings& s, const QString& presetFile, const TAppStrings& strings,
                 QString* error) {
    TIniFile ini(presetFile);
    WriteProfileValues(ini, s, strings);
    return ini.Save(error);
}

// When presetFile is not a regular file, the settings are left exactly as they were.
void LoadProfile(TEncoderSettings& s, const QString& presetFile, const TProfileContext& context) {
    if (!Platform::IsRegularFile(presetFile))
        return;
    ReadProfileValues(s, TIniFile(presetFile), context);
}

// The ini starts empty, so no existing key keeps SOUNDONLY or a WhenUsed option in the text. They
// appear only when the settings use them, with lines joined by "\n".
QString ProfileText(const TEncoderSettings& settings, const TAppStrings& strings) {
    TIniFile ini;
    WriteProfileValues(ini, settings, strings);
    return ini.ToText(QStringLiteral("\n"));
}

// The same reader as LoadProfile, run on parsed text, so keys missing from the text also keep
// their current settings.
void LoadProfileText(TEncoderSettings& settings, const QString& text,
                     const TProfileContext& context) {
    ReadProfileValues(settings, TIniFile::FromText(text), context);
}
