/*
 * Builds the item lists for the settings window's combo boxes, and the maps that say which named
 * controls are enabled or visible for a given settings set. Numeric lists come from Steps and
 * Numbers, and codec lists come from TableItems over each codec table. Where a list offers the
 * localised Auto entry, it is at index 0, so a list's stored indexes depend on that entry staying
 * first. ModernFormatAt and ModernContainerIndex map between ModernContainerItems positions and
 * TOutputFormat, and must keep the same order as that list. EncoderControlsEnabled and
 * EncoderControlsVisible return control names as keys with a flag for each.
 */
#include "encoding/SettingsControls.h"

#include "localisation/AppStrings.h"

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
    QStringList items;
    // When step does not land on to, the last item is the largest value below it; when from is
    // greater than to, the list is empty. For example, Steps(16, 40, 2) gives 16, 18, up to 40,
    // which is 13 items.
    for (int v = from; v <= to; v += step)
        items.append(QString::number(v));
    return items;
}

// The display texts of a codec table's rows.
QStringList TableItems(int count, const std::function<QString(int)>& text) {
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
    return QStringList{strings.Main.Auto} + Steps(1, 24, 1);
}

QStringList AviVideoBitrateItems(const TAppStrings& strings) {
    // Counted: Auto, then 10 + 10 + 14 + 10 + 10 steps, which gives 55 items, ending at 20000.
    return QStringList{strings.Main.Auto} + Steps(50, 500, 50) + Steps(600, 1500, 100) +
           Steps(1750, 5000, 250) + Steps(5500, 10000, 500) + Steps(11000, 20000, 1000);
}

QStringList MpgVideoBitrateItems(const TAppStrings& strings) {
    // The MPG list adds 14 more values, 20500 to 27000, after the full AVI list, so both lists
    // share the same indexes up to 20000.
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
    return {QStringLiteral("MP4"), QStringLiteral("MKV"), QStringLiteral("WebM")};
}

TOutputFormat ModernFormatAt(int index) {
    // Any index other than 1 or 2 falls back to MP4, including -1 when nothing is selected.
    return index == 1 ? TOutputFormat::MKV : index == 2 ? TOutputFormat::WEBM : TOutputFormat::MP4;
}

int ModernContainerIndex(TOutputFormat format) {
    // Any format other than MKV or WebM maps to index 0, the MP4 entry.
    return format == TOutputFormat::MKV ? 1 : format == TOutputFormat::WEBM ? 2 : 0;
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
    // Auto, then 16 to 40 in steps of 2 (13 values), then 45 and 50, which gives 16 items in all.
    return QStringList{strings.Main.Auto} + Steps(16, 40, 2) +
           QStringList{QStringLiteral("45"), QStringLiteral("50")};
}

QStringList ModernRateControlItems(const TAppStrings& strings) {
    // The bitrate label is reused. A trailing colon is cut and the text trimmed again, so "Bitrate
    // :" becomes "Bitrate (kbit/s)".
    QString bitrate = strings.Main.lblAviVideoBitrate.trimmed();
    if (bitrate.endsWith(u':'))
        bitrate.chop(1);
    return {strings.Main.cbModernRateControl_Quality,
            bitrate.trimmed() + QStringLiteral(" (kbit/s)")};
}

QStringList ModernPresetItems(int videoCodec, const TAppStrings& strings) {
    // Auto comes first, so preset indexes are offset by one from the list ModernPresets returns.
    return QStringList{strings.Main.Auto} + ModernPresets(videoCodec);
}

QStringList MpgVideoItems(const TAppStrings& strings) {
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
    // The automatic track entry is the Auto text, a space, and the first-track text.
    return strings.Main.Auto + u' ' + strings.Main.FirstAudioTrack;
}

QStringList InterlacingItems(const TAppStrings& strings) {
    return {strings.Main.Auto, strings.Main.cbInterlacing_Deinterlace,
            strings.Main.cbInterlacing_KeepOriginal};
}

QStringList RotateItems() {
    // 15 to 345 degrees in steps of 15 gives 23 items; 0 and 360 are not offered.
    return Steps(15, 345, 15);
}

QStringList ConvertColorsItems() {
    return {QStringLiteral("grayscale"), QStringLiteral("sepia")};
}

QStringList OutputExistsItems(const TAppStrings& strings) {
    return {strings.Main.cbOutputExists_Rename, strings.Main.cbOutputExists_Overwrite,
            strings.Main.cbOutputExists_Skip};
}

QStringList AfterConversionItems(const TAppStrings& strings) {
    return {strings.Main.cbAfterConversion_DoNothing,
            strings.Main.cbAfterConversion_CloseApplication,
            strings.Main.cbAfterConversion_CloseWindows};
}

QHash<QString, bool> EncoderControlsEnabled(const TEncoderSettings& s) {
    QHash<QString, bool> on;
    // VideoFormat 2 is the third entry of MpgVideoItems, the Custom one after the PAL and NTSC DVD
    // presets.
    const bool mpgCustom = s.Mpg.VideoFormat == 2;
    const int audioCodec = s.Audio.AudioCodec;

    const bool audio = AudioControlsEnabled(s);
    for (const char16_t* name : {u"cbAudioCodec", u"tbAudioVolume", u"lblAudioVolume",
                                 u"lblAudioVolumeInfo", u"cbAudioTrackNo", u"cbInterlacing"})
        on[QString::fromUtf16(name)] = audio;
    // PCM has no bitrate to pick. Copying keeps the source's bitrate, sampling and channels, so
    // those boxes stay off for acCopy.
    on[QStringLiteral("cbAudioBitrate")] = audio && audioCodec != acPcm && audioCodec != acCopy;
    on[QStringLiteral("cbAudioSampling")] = audio && audioCodec != acCopy;
    on[QStringLiteral("cbAudioChannels")] = audio && audioCodec != acCopy;
    // The three values written just above are overwritten here, because modern settings decide
    // copying through their own audio codec.
    if (s.IsModern()) {
        // Their audio codec list is another (cbModernAudioCodec).
        const bool encoded = audio && s.Modern.AudioCodec != maCopy;
        for (const char16_t* name : {u"cbAudioBitrate", u"cbAudioSampling", u"cbAudioChannels"})
            on[QString::fromUtf16(name)] = encoded;
    }
    // The box is disabled only for MPG with a DVD preset; for every other format, and for MPG
    // Custom, it stays enabled.
    on[QStringLiteral("chAudioDontCopy")] = !(s.IsMpg() && !mpgCustom);

    const bool tag = VideoTagEnabled(s);
    on[QStringLiteral("chVideoFourcc")] = tag;
    // The tag box needs both the tag group enabled and the force-tag option set.
    on[QStringLiteral("cbVideoTag")] = tag && s.Advanced.ForceVideoTag;

    const bool geometry = GeometryEnabled(s);
    for (const char16_t* name :
         {u"cbResolution", u"edCropTop", u"edCropBottom", u"edCropLeft", u"edCropRight"})
        on[QString::fromUtf16(name)] = geometry;
    // Width and height follow CustomSizeEnabled instead of the geometry flag, so they can differ
    // from the crop and resolution boxes.
    on[QStringLiteral("edResWidth")] = CustomSizeEnabled(s);
    on[QStringLiteral("edResHeight")] = CustomSizeEnabled(s);

    const bool filters = PictureFiltersEnabled(s);
    for (const char16_t* name :
         {u"chConvertColors", u"chBrightness", u"chSaturation", u"chFlipHorizontal",
          u"chFlipVertical", u"chNegative", u"chRotate"})
        on[QString::fromUtf16(name)] = filters;
    const TAdvancedSettings& a = s.Advanced;
    // Each filter's value control needs the filter group enabled and its own checkbox set. For
    // example, brightness on with filters off leaves the slider disabled.
    on[QStringLiteral("cbConvertColors")] = filters && a.ConvertColors;
    on[QStringLiteral("tbBrightness")] = filters && a.Brightness;
    on[QStringLiteral("lblBrightnessValue")] = filters && a.Brightness;
    on[QStringLiteral("tbSaturation")] = filters && a.Saturation;
    on[QStringLiteral("lblSaturationValue")] = filters && a.Saturation;
    on[QStringLiteral("cbRotate")] = filters && a.Rotate;

    const bool aviVideo = !s.Avi.DoNotCopyVideo;
    const int videoCodec = s.Avi.VideoCodec;
    for (const char16_t* name : {u"cbAviVideoCodec", u"cbAviVideoThreads", u"chAviVideo2Pass"})
        on[QString::fromUtf16(name)] = aviVideo;
    // HuffYUV takes no bitrate, and copying takes neither bitrate, frame rate nor aspect.
    on[QStringLiteral("cbAviVideoBitrate")] =
        aviVideo && videoCodec != vcHuffYUV && videoCodec != vcCopy;
    on[QStringLiteral("cbAviVideoFPS")] = aviVideo && videoCodec != vcCopy;
    on[QStringLiteral("cbAviVideoAspect")] = aviVideo && videoCodec != vcCopy;

    const bool mpgVideo = !s.Mpg.DoNotCopyVideo;
    for (const char16_t* name : {u"cbMpgVideo", u"lblMpgInfo", u"chMpgVideo2Pass"})
        on[QString::fromUtf16(name)] = mpgVideo;
    // The MPG bitrate, frame rate and version are only chosen by hand with Custom; the DVD presets
    // fix them.
    for (const char16_t* name : {u"cbMpgVideoBitrate", u"cbMpgVideoFPS", u"cbMpegVersion"})
        on[QString::fromUtf16(name)] = mpgVideo && mpgCustom;

    const TModernSettings& m = s.Modern;
    const bool modernVideo = !m.DoNotCopyVideo;
    // Rate control, quality, bitrate, preset, frame rate and aspect apply only when video is
    // re-encoded, not when it is copied.
    const bool encodes = modernVideo && m.VideoCodec != mvCopy;
    on[QStringLiteral("cbModernVideoCodec")] = modernVideo;
    for (const char16_t* name :
         {u"cbModernRateControl", u"cbModernQuality", u"cbModernVideoBitrate", u"cbModernPreset",
          u"cbModernVideoFPS", u"cbModernVideoAspect"})
        on[QString::fromUtf16(name)] = encodes;
    on[QStringLiteral("chModernVideo2Pass")] = ModernTwoPassPossible(m);
    // The modern audio codec follows only the don't-copy flag, not AudioControlsEnabled as the
    // other audio boxes do.
    on[QStringLiteral("cbModernAudioCodec")] = !s.Audio.DoNotCopyAudio;
    return on;
}

QHash<QString, bool> EncoderControlsVisible(const TEncoderSettings& s) {
    // The threads box and its label are shown only for H.264.
    const bool h264 = s.Avi.VideoCodec == vcH264;
    // Quality and bitrate replace each other under ConstantQuality, and the two audio codec boxes
    // replace each other under IsModern; no other control is in this map.
    return {{QStringLiteral("cbAviVideoThreads"), h264},
            {QStringLiteral("lblAviVideoThreads"), h264},
            {QStringLiteral("cbModernQuality"), s.Modern.ConstantQuality},
            {QStringLiteral("cbModernVideoBitrate"), !s.Modern.ConstantQuality},
            {QStringLiteral("cbAudioCodec"), !s.IsModern()},
            {QStringLiteral("cbModernAudioCodec"), s.IsModern()}};
}

QString TenthsText(int tenths) {
    // Tenths are shown as a decimal in the current locale's format with the shortest digits, so 15
    // gives "1.5" ("1,5" in a comma locale) and 20 gives "2".
    return QLocale().toString(tenths / 10.0, 'f', QLocale::FloatingPointShortest);
}
