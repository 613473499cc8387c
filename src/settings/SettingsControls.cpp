/*
 * Supplies the item texts of the settings window's drop-down lists and works out which controls
 * are enabled or shown for a given set of encoder settings. The item builders depend only on the
 * app strings (and, for presets, the codec), mostly an Auto entry followed by fixed numbers or
 * codec table texts. EncoderControlStates fills the video, audio and advanced state groups from
 * the settings. Within a group later assignments overwrite earlier ones, so the order of the
 * format-specific blocks decides the final states.
 */
#include "settings/SettingsControls.h"

#include "localisation/AppStrings.h"
#include "settings/Options.h"

#include <QLocale>
#include <functional>

namespace {

QStringList Numbers(std::initializer_list<int> values) {
    QStringList items;
    for (const int v : values)
        items.append(QString::number(v));
    return items;
}

// from, from + step, ..., to
QStringList Steps(int from, int to, int step) {
    // Includes `to` only when it lies on the step, and gives nothing when from is above to;
    // Steps(50, 500, 50) gives the ten values 50 to 500.
    QStringList items;
    for (int v = from; v <= to; v += step)
        items.append(QString::number(v));
    return items;
}

// The display texts of a codec table's rows.
QStringList TableItems(int count, const std::function<QString(int)>& text) {
    // Row i's text comes from the callback, for rows 0 to count - 1 in table order.
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(text(i));
    return items;
}

} // namespace

QStringList AviVideoCodecItems(const TAppStrings& strings) {
    return TableItems(VideoCodecCount, [&](int i) { return VideoCodecDisplayText(i, strings); });
}

QStringList AviVideoThreadsItems(const TAppStrings& strings) {
    // Auto is item 0, so an item's index equals its thread count.
    return QStringList{strings.Main.Auto} + Steps(1, 24, 1);
}

QStringList AviVideoBitrateItems(const TAppStrings& strings) {
    // 10 + 10 + 14 + 10 + 10 values from 50 to 20000 kbit/s, 55 items with Auto.
    return QStringList{strings.Main.Auto} + Steps(50, 500, 50) + Steps(600, 1500, 100) +
           Steps(1750, 5000, 250) + Steps(5500, 10000, 500) + Steps(11000, 20000, 1000);
}

QStringList MpgVideoBitrateItems(const TAppStrings& strings) {
    // The MPG list continues past 20000 in steps of 500 up to 27000, 14 more items.
    return AviVideoBitrateItems(strings) + Steps(20500, 27000, 500);
}

QStringList VideoFPSItems(const TAppStrings& strings) {
    return {strings.Main.Auto,    QStringLiteral("5"),  QStringLiteral("8"),
            QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14.985"),
            QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("23.976"),
            QStringLiteral("24"), QStringLiteral("25"), QStringLiteral("29.97"),
            QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("59.94"),
            QStringLiteral("60")};
}

QStringList AviVideoAspectItems(const TAppStrings& strings) {
    return {strings.Main.Auto,       QStringLiteral("1:1"),  QStringLiteral("5:4"),
            QStringLiteral("4:3"),   QStringLiteral("1.43"), QStringLiteral("3:2"),
            QStringLiteral("16:10"), QStringLiteral("16:9"), QStringLiteral("1.85"),
            QStringLiteral("2:1"),   QStringLiteral("12:5")};
}

QStringList ModernContainerItems() {
    QStringList items;
    // The three modern containers in the order MP4, MKV, WEBM given by ModernFormatAt; each label
    // is looked up in FormatOption's values by the format's enum value.
    for (int i = 0; i < 3; ++i)
        items.append(FormatOption.Values[int(ModernFormatAt(i))].Label.toString());
    return items;
}

TOutputFormat ModernFormatAt(int index) {
    // ModernFormatAt and ModernContainerIndex undo each other for 0-2; any other index gives MP4,
    // and any format other than MKV or WEBM gives index 0.
    return index == 1 ? TOutputFormat::MKV : index == 2 ? TOutputFormat::WEBM : TOutputFormat::MP4;
}

int ModernContainerIndex(TOutputFormat format) {
    return format == TOutputFormat::MKV ? 1 : format == TOutputFormat::WEBM ? 2 : 0;
}

QStringList SoundOnlyFormatItems() {
    QStringList items;
    for (const TOutputFormat format : SoundOnlyFormats)
        items.append(FormatOption.Values[int(format)].Label.toString());
    return items;
}

QString SoundOnlyCodecText(TOutputFormat format) {
    switch (format) {
    case TOutputFormat::M4A:
        return QStringLiteral("AAC");
    case TOutputFormat::OPUS:
        return QStringLiteral("Opus");
    case TOutputFormat::FLAC:
        return QStringLiteral("FLAC");
    case TOutputFormat::WAV:
        return QStringLiteral("PCM 16-bit");
    default:
        // MP3 and every format not named above fall here.
        return QStringLiteral("MP3 (LAME)");
    }
}

QStringList ModernVideoCodecItems(const TAppStrings& strings) {
    return TableItems(ModernVideoCodecCount,
                      [&](int i) { return ModernVideoCodecDisplayText(i, strings); });
}

QStringList ModernAudioCodecItems(const TAppStrings& strings) {
    return TableItems(ModernAudioCodecCount,
                      [&](int i) { return ModernAudioCodecDisplayText(i, strings); });
}

QStringList ModernQualityItems(const TAppStrings& strings) {
    // Auto, the even values 16 to 40, then 45 and 50: 16 items.
    return QStringList{strings.Main.Auto} + Steps(16, 40, 2) +
           QStringList{QStringLiteral("45"), QStringLiteral("50")};
}

QStringList ModernRateControlItems(const TAppStrings& strings) {
    // The bitrate label's caption is reused without its trailing colon; the second trim removes a
    // space that stood before the colon.
    QString bitrate = strings.Main.lblAviVideoBitrate.trimmed();
    if (bitrate.endsWith(u':'))
        bitrate.chop(1);
    return {strings.Main.cbModernRateControl_Quality,
            bitrate.trimmed() + QStringLiteral(" (kbit/s)"),
            strings.Main.cbModernRateControl_Target};
}

QStringList ModernPresetItems(int videoCodec, const TAppStrings& strings) {
    return QStringList{strings.Main.Auto} + ModernPresets(videoCodec);
}

QStringList MpgVideoItems(const TAppStrings& strings) {
    // Custom is item 2, the value the `VideoFormat == 2` tests of the state functions look for.
    return {QStringLiteral("PAL - DVD"), QStringLiteral("NTSC - DVD"), strings.Main.Custom};
}

QStringList MpegVersionItems() {
    return {QStringLiteral("MPEG-1"), QStringLiteral("MPEG-2")};
}

QStringList AudioCodecItems(const TAppStrings& strings) {
    return TableItems(AudioCodecCount, [&](int i) { return AudioCodecDisplayText(i, strings); });
}

QStringList AudioBitrateItems(const TAppStrings& strings) {
    return QStringList{strings.Main.Auto} +
           Numbers({8,   16,  24,  32,  40,  48,  56,  64,  80,  96,  112,
                    128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640});
}

QStringList AudioSamplingItems(const TAppStrings& strings) {
    return QStringList{strings.Main.Auto} + Numbers({16000, 22050, 24000, 32000, 44100, 48000});
}

QStringList AudioChannelsItems(const TAppStrings& strings) {
    return {strings.Main.Auto, QStringLiteral("1 - Mono"), QStringLiteral("2 - Stereo"),
            QStringLiteral("6")};
}

QString AudioTrackAutoItem(const TAppStrings& strings) {
    return strings.Main.Auto + u' ' + strings.Main.FirstAudioTrack;
}

QStringList RotateItems() {
    // 15 to 345 degrees in steps of 15, 23 items; 0 and 360 are not offered.
    return Steps(15, 345, 15);
}

QStringList ConvertColorsItems() {
    return {QStringLiteral("grayscale"), QStringLiteral("sepia")};
}

QStringList OutputExistsItems(const TAppStrings& strings) {
    return OptionCaptions(IfExistsOption, strings);
}

QStringList AfterConversionItems(const TAppStrings& strings) {
    return {strings.Main.cbAfterConversion_DoNothing,
            strings.Main.cbAfterConversion_CloseApplication,
            strings.Main.cbAfterConversion_CloseWindows};
}

namespace {

// The blocks run from general to specific: codec-based states first, then the modern and
// sound-only blocks overwrite them, and the loudness test runs last so it can switch the volume
// off after any of them.
void SetAudioStates(const TEncoderSettings& s, TAudioControlStates& au) {
    const int audioCodec = s.Audio.AudioCodec;
    const bool audio = AudioControlsEnabled(s);
    au.cbAudioCodec = audio;
    // PCM takes no bitrate, and a copied sound takes neither bitrate, sampling nor channels.
    au.cbAudioBitrate = audio && audioCodec != acPcm && audioCodec != acCopy;
    au.cbAudioSampling = au.cbAudioChannels = audio && audioCodec != acCopy;
    // The volume is a filter, which a copied sound does not pass through.
    au.tbAudioVolume = au.lblAudioVolume = au.lblAudioVolumeInfo = audio && audioCodec != acCopy;
    if (s.IsModern()) {
        // Their audio codec list is another (cbModernAudioCodec).
        const bool encoded = audio && s.Modern.AudioCodec != maCopy;
        au.cbAudioBitrate = au.cbAudioSampling = au.cbAudioChannels = encoded;
        au.tbAudioVolume = au.lblAudioVolume = au.lblAudioVolumeInfo = encoded;
    }
    // The don't-copy box is disabled only for MPG with a DVD format (items 0 and 1), where there
    // is sound to copy.
    au.chAudioDontCopy = !(s.IsMpg() && s.Mpg.VideoFormat != 2);
    // The sound-only block does not depend on `audio`: there the sound is the whole output.
    if (s.IsSoundOnly()) {
        // The sound is the output: it is encoded with the panel's settings, or copied as it is.
        const bool encoded = !s.SoundOnly.CopyAudio;
        au.cbAudioBitrate = encoded && SoundOnlyHasBitrate(s.OutputFormat);
        au.cbAudioSampling = au.cbAudioChannels = encoded;
        au.tbAudioVolume = au.lblAudioVolume = au.lblAudioVolumeInfo = encoded;
        au.chAudioDontCopy = false;
    }
    au.cbModernAudioCodec = !s.Audio.DoNotCopyAudio;
    // Even loudness for an encoded sound; it takes the place of the volume's fixed factor.
    au.cbLoudness = LoudnessOption.Enabled(s);
    if (au.cbLoudness && s.Loudness != TLoudnessTarget::Off)
        au.tbAudioVolume = au.lblAudioVolume = au.lblAudioVolumeInfo = false;
    // The AVI/MPG codec list is shown only when neither the modern nor the sound-only list is.
    au.AudioCodecShown = !s.IsModern() && !s.IsSoundOnly();
    au.ModernAudioCodecShown = s.IsModern();
    au.SoundOnlyCodecShown = s.IsSoundOnly();
}

void SetAdvancedStates(const TEncoderSettings& s, TAdvancedControlStates& ad) {
    const bool audio = AudioControlsEnabled(s);
    // With every track kept there is no single track to choose.
    ad.cbAudioTrackNo = audio && !KeepsAllAudioTracks(s);
    ad.cbInterlacing = InterlacingOption.Enabled(s);
    // Every sound track, or the one chosen; the sound-only formats hold one.
    ad.chAllAudioTracks = audio && !s.IsSoundOnly();
    // AVI and MPG hold no subtitle tracks; subtitles drawn into the picture are not kept too.
    ad.chKeepSubtitles = s.IsModern() && !s.BurnSubtitles;
    ad.chBurnSubtitles = PictureFiltersEnabled(s);

    const bool tag = VideoTagEnabled(s);
    ad.chVideoFourcc = tag;
    // The tag list is usable only while its checkbox is both enabled and checked.
    ad.cbVideoTag = tag && s.Advanced.ForceVideoTag;

    const bool geometry = GeometryEnabled(s);
    ad.cbResolution = ad.edCropTop = ad.edCropBottom = ad.edCropLeft = ad.edCropRight = geometry;
    // The custom size fields follow CustomSizeEnabled, not the geometry flag of the other fields.
    ad.edResWidth = ad.edResHeight = CustomSizeEnabled(s);

    const bool filters = PictureFiltersEnabled(s);
    ad.chConvertColors = ad.chBrightness = ad.chSaturation = ad.chFlipHorizontal =
        ad.chFlipVertical = ad.chNegative = ad.chRotate = filters;
    const TAdvancedSettings& a = s.Advanced;
    ad.cbConvertColors = filters && a.ConvertColors;
    ad.tbBrightness = ad.lblBrightnessValue = filters && a.Brightness;
    ad.tbSaturation = ad.lblSaturationValue = filters && a.Saturation;
    ad.cbRotate = filters && a.Rotate;
}

void SetVideoStates(const TEncoderSettings& s, TVideoControlStates& v) {
    const bool aviVideo = !s.Avi.DoNotCopyVideo;
    const int videoCodec = s.Avi.VideoCodec;
    v.cbAviVideoCodec = v.cbAviVideoThreads = v.chAviVideo2Pass = aviVideo;
    // HuffYUV takes no bitrate; copied video takes neither bitrate, rate nor aspect.
    v.cbAviVideoBitrate = aviVideo && videoCodec != vcHuffYUV && videoCodec != vcCopy;
    v.cbAviVideoFPS = v.cbAviVideoAspect = aviVideo && videoCodec != vcCopy;

    const bool mpgVideo = !s.Mpg.DoNotCopyVideo;
    const bool mpgCustom = s.Mpg.VideoFormat == 2;
    v.cbMpgVideo = v.lblMpgInfo = v.chMpgVideo2Pass = mpgVideo;
    // Bitrate, frame rate and MPEG version apply only to the Custom format.
    v.cbMpgVideoBitrate = v.cbMpgVideoFPS = v.cbMpegVersion = mpgVideo && mpgCustom;

    const TModernSettings& m = s.Modern;
    const bool modernVideo = !m.DoNotCopyVideo;
    const bool encodes = modernVideo && m.VideoCodec != mvCopy;
    v.cbModernVideoCodec = modernVideo;
    v.cbModernRateControl = v.cbModernQuality = v.cbModernVideoBitrate = v.cbModernPreset =
        v.cbModernVideoFPS = v.cbModernVideoAspect = v.cbModernQualityTarget = encodes;
    v.chModernVideo2Pass = ModernTwoPassPossible(m);
    // Outside the modern formats the box stays enabled, whether or not a container takes copied
    // video.
    v.chModernCopy = ContainerTakesVideo(s.OutputFormat, mvCopy) || !s.IsModern();

    v.AviVideoThreadsShown = s.Avi.VideoCodec == vcH264;
    // Exactly one of quality, bitrate and quality target is shown: constant quality with a target
    // shows the target, without one the quality, and bitrate mode the bitrate.
    const bool target = m.ConstantQuality && m.TargetQuality;
    v.ModernQualityShown = m.ConstantQuality && !target;
    v.ModernVideoBitrateShown = !m.ConstantQuality;
    v.ModernQualityTargetShown = target;
}

} // namespace

// The three groups are filled independently; each function writes only its own group.
TEncoderControlStates EncoderControlStates(const TEncoderSettings& s) {
    TEncoderControlStates states;
    SetVideoStates(s, states.Video);
    SetAudioStates(s, states.Audio);
    SetAdvancedStates(s, states.Advanced);
    return states;
}

QString TenthsText(int tenths) {
    // The shortest form drops a zero fraction and uses the locale's separator: 15 gives "1.5" in
    // an English locale, and -20 gives "-2".
    return QLocale().toString(tenths / 10.0, 'f', QLocale::FloatingPointShortest);
}
