/*
 * Codec tables and the rules derived from them for the encoder settings: the AVI/MPG lists
 * (VideoCodecs, AudioCodecs) and the modern MP4/MKV/WebM lists (ModernVideoCodecs,
 * ModernAudioCodecs). Rows are read by the codec index constants (vcXvid, mvH264, maAac and the
 * like), so row order has to follow those constants. Lookups map an index to its display text,
 * settings name or encoder name, and most fall back to a default row when the index is out of
 * range. The container rules feed FitModernCodecsToContainer and the encoder checks. The Enabled
 * predicates work out which controls apply from the page, the stream flags and the MPG format.
 */
#include "settings/EncoderSettings.h"

#include "localisation/AppStrings.h"
#include "settings/Options.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct TVideoCodec {
    const char16_t* Display; // null: from the catalogue
    const char16_t* IniName;
    // Spellings in NameKey form (upper case, no blanks, dots or dashes); unused slots are null.
    std::array<const char16_t*, 4> Accepted;
    const char16_t* Encoder;
};

// Each IniName, passed through NameKey, is one of its own row's Accepted names, so a written name
// reads back to the same row: "H.264" becomes "H264" and "Motion JPEG" becomes "MOTIONJPEG".
const TVideoCodec VideoCodecs[VideoCodecCount] = {
    {u"Xvid", u"Xvid", {u"XVID"}, u"libxvid"},
    {u"DivX 3 Low-Motion", u"DX3", {u"DIVX3", u"DX3", u"MSMPEG4"}, u"msmpeg4"},
    {u"H.264 / MPEG-4 AVC", u"H.264", {u"H264", u"X264"}, u"libx264"},
    {u"MPEG4 - FFmpeg ISO MPEG-4", u"FFMPEG4", {u"FFMPEG4", u"MPEG4"}, u"mpeg4"},
    {u"MS MPEG-4 version 2", u"MSMPEG4V2", {u"MSMPEG4V2", u"MP42"}, u"msmpeg4v2"},
    {u"WMV version 1 (WMP 7)", u"WMV1", {u"WMV1", u"WMVV1"}, u"wmv1"},
    {u"WMV version 2 (WMP 8)", u"WMV2", {u"WMV2", u"WMVV2", u"WMV"}, u"wmv2"},
    {u"Motion JPEG", u"Motion JPEG", {u"MOTIONJPEG", u"MJPEG", u"JPG", u"JPEG"}, u"mjpeg"},
    {nullptr, u"HuffYUV", {u"HUFFYUV"}, u"huffyuv"},
    {nullptr, u"COPY", {u"COPY"}, u"copy"},
};

struct TAudioCodec {
    const char16_t* Display;
    const char16_t* IniName;
    std::array<const char16_t*, 3> Accepted;
    const char16_t* Encoder; // also the short name
};

// A null Display is filled from the catalogue by AudioCodecDisplayText (Auto, Copy).
const TAudioCodec AudioCodecs[AudioCodecCount] = {
    {nullptr, u"AUTO", {u"AUTO"}, u"auto"},
    {u"MP3 - MPEG-1 Layer 3", u"MP3", {u"MP3"}, u"libmp3lame"},
    {u"MP2 - MPEG-1 Layer 2", u"MP2", {u"MP2"}, u"mp2"},
    {u"AC-3 - ATSC A/52A", u"AC3", {u"AC3"}, u"ac3"},
    {u"AAC - Advanced Audio Coding", u"AAC", {u"AAC"}, u"libfdk_aac"},
    {u"WMA v1 - Windows Media Audio 1", u"WMA1", {u"WMA1", u"WMAV1"}, u"wmav1"},
    {u"WMA v2 - Windows Media Audio 2", u"WMA2", {u"WMA2", u"WMAV2", u"WMA"}, u"wmav2"},
    {u"PCM 16-bit (Little endian)", u"PCM", {u"PCM", u"WAV"}, u"pcm_s16le"},
    {nullptr, u"COPY", {u"COPY"}, u"copy"},
};

QString TableText(const char16_t* s) {
    return s == nullptr ? QString() : QString::fromUtf16(s);
}

bool InRange(int index, int count) {
    return index >= 0 && index < count;
}

// Upper-cased, the table's copy text read as COPY, without blanks, dots and dashes.
QString NameKey(const QString& name, const QString& copyText) {
    QString key = name.toUpper();
    // The localised copy label is compared as a whole before blanks are removed, so a translated
    // label read back still finds the COPY row.
    if (key == copyText.toUpper())
        key = QStringLiteral("COPY");
    key.remove(u' ').remove(u'.').remove(u'-');
    return key;
}

template <typename TTable>
int IndexByName(const TTable& table, const QString& key, int def) {
    // The first row that accepts the key wins; when none does, def is returned.
    for (int i = 0; i < int(std::size(table)); ++i)
        for (const char16_t* accepted : table[i].Accepted)
            if (accepted != nullptr && key == QStringView(accepted))
                return i;
    return def;
}

struct TModernVideoCodec {
    const char16_t* Display; // null: from the catalogue
    const char16_t* IniName;
    const char16_t* Encoder;
    // Preset is the default preset text; the copy row has quality 0 and an empty preset.
    int Quality; // constant quality when Auto
    const char16_t* Preset;
};

// The AV1 preset "8" and the VP9 preset "4" are entries of the lists ModernPresets builds for
// them.
const TModernVideoCodec ModernVideoCodecs[ModernVideoCodecCount] = {
    {u"H.264 / AVC", u"H264", u"libx264", 23, u"medium"},
    {u"H.265 / HEVC", u"H265", u"libx265", 28, u"medium"},
    {u"AV1", u"AV1", u"libsvtav1", 32, u"8"},
    {u"VP9", u"VP9", u"libvpx-vp9", 32, u"4"},
    {nullptr, u"COPY", u"copy", 0, u""},
};

struct TModernAudioCodec {
    const char16_t* Display;
    const char16_t* IniName;
    const char16_t* Encoder;
};

// For the AAC row, ModernAudioEncoderName takes the encoder from its argument instead of this
// table.
const TModernAudioCodec ModernAudioCodecs[ModernAudioCodecCount] = {
    {u"AAC", u"AAC", u"aac"},
    {u"Opus", u"OPUS", u"libopus"},
    {u"MP3", u"MP3", u"libmp3lame"},
    {nullptr, u"COPY", u"copy"},
};

} // namespace

QString OutputFormatIniName(TOutputFormat format) {
    return StoredWord(FormatOption, int(format));
}

TOutputFormat OutputFormatFromIniName(const QString& name, TOutputFormat def) {
    // A name that is not stored for the format option gives def.
    const std::optional<int> value = ValueOfStored(FormatOption, name);
    return value ? TOutputFormat(*value) : def;
}

TOutputFormat SoundOnlyFormatAt(int index) {
    // An index outside the list gives MP3.
    return InRange(index, int(std::size(SoundOnlyFormats))) ? SoundOnlyFormats[index]
                                                            : TOutputFormat::MP3;
}

int SoundOnlyFormatIndex(TOutputFormat format) {
    const auto* found = std::find(std::begin(SoundOnlyFormats), std::end(SoundOnlyFormats), format);
    // A format that is not sound-only gives index 0.
    return found == std::end(SoundOnlyFormats) ? 0 : int(found - std::begin(SoundOnlyFormats));
}

QString SoundOnlyEncoderName(TOutputFormat format, const QString& aacEncoder) {
    // M4A uses the AAC encoder the caller chose; MP3 and any other format use LAME.
    switch (format) {
    case TOutputFormat::M4A:
        return aacEncoder;
    case TOutputFormat::OPUS:
        return QStringLiteral("libopus");
    case TOutputFormat::FLAC:
        return QStringLiteral("flac");
    case TOutputFormat::WAV:
        return QStringLiteral("pcm_s16le");
    default:
        return QStringLiteral("libmp3lame");
    }
}

bool SoundOnlyTakesAsItIs(TOutputFormat format, const QString& codecFF) {
    // Whether a stream named this way fits the format unchanged: " AAC " becomes "aac" and fits
    // M4A.
    const QString codec = codecFF.trimmed().toLower();
    switch (format) {
    case TOutputFormat::MP3:
        return codec == u"mp3";
    case TOutputFormat::M4A:
        return codec == u"aac";
    case TOutputFormat::OPUS:
        return codec == u"opus";
    case TOutputFormat::FLAC:
        return codec == u"flac";
    case TOutputFormat::WAV: // what a RIFF WAVE file holds as plain samples
        return codec == u"pcm_u8" || codec == u"pcm_s16le" || codec == u"pcm_s24le" ||
               codec == u"pcm_s32le" || codec == u"pcm_f32le" || codec == u"pcm_f64le";
    default:
        return false;
    }
}

bool SoundOnlyHasBitrate(TOutputFormat format) {
    // FLAC and WAV take no bitrate.
    return format == TOutputFormat::MP3 || format == TOutputFormat::M4A ||
           format == TOutputFormat::OPUS;
}

QString ModernVideoCodecDisplayText(int index, const TAppStrings& strings) {
    // Copy comes from the catalogue, since its row has no Display; an out-of-range index gives
    // empty text.
    if (index == mvCopy)
        return strings.Main.cbAviVideoCodec_Copy;
    return InRange(index, ModernVideoCodecCount) ? TableText(ModernVideoCodecs[index].Display)
                                                 : QString();
}

QString ModernAudioCodecDisplayText(int index, const TAppStrings& strings) {
    if (index == maCopy)
        return strings.Main.cbAudioCodec_Copy;
    return InRange(index, ModernAudioCodecCount) ? TableText(ModernAudioCodecs[index].Display)
                                                 : QString();
}

QString ModernVideoEncoderName(int index) {
    // An out-of-range index falls back to the H.264 row, so 7 gives "libx264".
    return TableText(
        ModernVideoCodecs[InRange(index, ModernVideoCodecCount) ? index : mvH264].Encoder);
}

QString ModernAudioEncoderName(int index, const QString& aacEncoder) {
    // Both the AAC row and an out-of-range index use the AAC encoder passed in.
    if (!InRange(index, ModernAudioCodecCount) || index == maAac)
        return aacEncoder;
    return TableText(ModernAudioCodecs[index].Encoder);
}

QString ModernVideoCodecIniName(int index) {
    return TableText(
        ModernVideoCodecs[InRange(index, ModernVideoCodecCount) ? index : mvH264].IniName);
}

QString ModernAudioCodecIniName(int index) {
    return TableText(
        ModernAudioCodecs[InRange(index, ModernAudioCodecCount) ? index : maAac].IniName);
}

int ModernVideoCodecIndexByName(const QString& name, int def) {
    // Dots and blanks are dropped, so "h.265" matches "H265". The audio key below is only trimmed
    // and upper-cased.
    const QString key = name.trimmed().toUpper().remove(u'.').remove(u' ');
    for (int i = 0; i < ModernVideoCodecCount; ++i)
        if (key == QStringView(ModernVideoCodecs[i].IniName))
            return i;
    return def;
}

int ModernAudioCodecIndexByName(const QString& name, int def) {
    const QString key = name.trimmed().toUpper();
    for (int i = 0; i < ModernAudioCodecCount; ++i)
        if (key == QStringView(ModernAudioCodecs[i].IniName))
            return i;
    return def;
}

bool ContainerTakesVideo(TOutputFormat format, int videoCodec) {
    // MKV takes every valid row including copy. WebM takes VP9 and AV1 only, without copy. Formats
    // not listed take none.
    switch (format) {
    case TOutputFormat::MP4:
        return videoCodec == mvH264 || videoCodec == mvH265 || videoCodec == mvAV1 ||
               videoCodec == mvCopy;
    case TOutputFormat::MKV:
        return InRange(videoCodec, ModernVideoCodecCount);
    case TOutputFormat::WEBM:
        return videoCodec == mvVP9 || videoCodec == mvAV1;
    default:
        return false;
    }
}

// WebM takes only Opus, so copying audio does not fit it.
bool ContainerTakesAudio(TOutputFormat format, int audioCodec) {
    switch (format) {
    case TOutputFormat::MP4:
        return audioCodec == maAac || audioCodec == maMp3 || audioCodec == maCopy;
    case TOutputFormat::MKV:
        return InRange(audioCodec, ModernAudioCodecCount);
    case TOutputFormat::WEBM:
        return audioCodec == maOpus;
    default:
        return false;
    }
}

int ModernDefaultQuality(int videoCodec) {
    // Out-of-range gives 0.
    return InRange(videoCodec, ModernVideoCodecCount) ? ModernVideoCodecs[videoCodec].Quality : 0;
}

QStringList ModernPresets(int videoCodec) {
    switch (videoCodec) {
    // Listed from the fastest preset to the slowest, as for AV1 and VP9 below.
    case mvH264:
    case mvH265:
        return {
            QStringLiteral("ultrafast"), QStringLiteral("superfast"), QStringLiteral("veryfast"),
            QStringLiteral("faster"),    QStringLiteral("fast"),      QStringLiteral("medium"),
            QStringLiteral("slow"),      QStringLiteral("slower"),    QStringLiteral("veryslow")};
    case mvAV1: { // SVT-AV1's presets, 12 the fastest
        QStringList presets;
        for (int i = 12; i >= 0; --i)
            presets.append(QString::number(i));
        return presets;
    }
    case mvVP9: { // libvpx's "-cpu-used" of the good-quality deadline, 5 the fastest
        QStringList presets;
        for (int i = 5; i >= 0; --i)
            presets.append(QString::number(i));
        return presets;
    }
    default:
        return {};
    }
}

QString ModernDefaultPreset(int videoCodec) {
    return InRange(videoCodec, ModernVideoCodecCount)
               ? TableText(ModernVideoCodecs[videoCodec].Preset)
               : QString();
}

void FitModernCodecsToContainer(TEncoderSettings& s) {
    // Only the modern page's codecs are adjusted.
    if (!s.IsModern())
        return;
    const bool webm = s.OutputFormat == TOutputFormat::WEBM;
    // An unfit codec becomes VP9 and Opus for WebM, or H.264 and AAC otherwise: MP4 with VP9 turns
    // to H.264, and WebM with copied video turns to VP9.
    if (!ContainerTakesVideo(s.OutputFormat, s.Modern.VideoCodec))
        s.Modern.VideoCodec = webm ? mvVP9 : mvH264;
    if (!ContainerTakesAudio(s.OutputFormat, s.Modern.AudioCodec))
        s.Modern.AudioCodec = webm ? maOpus : maAac;
}

bool CopiesEveryStream(const TEncoderSettings& s) {
    // Both must be copy; the drop flags are not looked at.
    return s.Modern.VideoCodec == mvCopy && s.Modern.AudioCodec == maCopy;
}

void SetCopyEveryStream(TEncoderSettings& s, bool copy) {
    TModernSettings& m = s.Modern;
    // Copying clears dropped video and two-pass, since ModernTwoPassPossible allows two-pass only
    // for an encoded H.264 or VP9 stream.
    if (copy) {
        m.VideoCodec = mvCopy;
        m.AudioCodec = maCopy;
        m.DoNotCopyVideo = false;
        m.Video2Pass = false;
        return;
    }
    // Turning copy off always sets the container's default codecs, whatever was chosen before.
    const bool webm = s.OutputFormat == TOutputFormat::WEBM;
    m.VideoCodec = webm ? mvVP9 : mvH264;
    m.AudioCodec = webm ? maOpus : maAac;
}

bool UsesAacRow(const TEncoderSettings& s) {
    // Sound-only uses the AAC row only for M4A when it encodes.
    if (s.IsSoundOnly())
        return s.OutputFormat == TOutputFormat::M4A && !s.SoundOnly.CopyAudio;
    return s.IsModern() ? s.Modern.AudioCodec == maAac : s.Audio.AudioCodec == acAac;
}

bool ModernTwoPassPossible(const TModernSettings& m) {
    // Two-pass needs a kept video stream, a bitrate rather than constant quality, and H.264 or
    // VP9.
    return !m.DoNotCopyVideo && !m.ConstantQuality &&
           (m.VideoCodec == mvH264 || m.VideoCodec == mvVP9);
}

TEncoderSettings DefaultEncoderSettings(const TAppStrings& strings, int defaultVideoCodecIndex) {
    // Every text field starts as the localised Auto word, which IsAuto later recognises.
    TEncoderSettings s;
    const QString& autoText = strings.Main.Auto;
    s.Avi.VideoCodec = defaultVideoCodecIndex;
    s.Avi.VideoBitrate = s.Avi.VideoFPS = s.Avi.VideoAspect = s.Avi.EncoderThreads = autoText;
    s.Mpg.VideoBitrate = s.Mpg.VideoFPS = autoText;
    s.Modern.Quality = s.Modern.VideoBitrate = s.Modern.Preset = autoText;
    s.Modern.VideoFPS = s.Modern.VideoAspect = autoText;
    s.Audio.AudioBitrate = s.Audio.AudioSampling = autoText;
    return s;
}

bool IsAuto(const QString& text, const TAppStrings& strings) {
    // Case does not matter, and blanks around the text are ignored.
    return text.trimmed().toUpper() == strings.Main.Auto.toUpper();
}

QString VideoCodecDisplayText(int index, const TAppStrings& strings) {
    // HuffYUV and Copy come from the catalogue, since their rows have no Display.
    if (index == vcHuffYUV)
        return strings.Main.cbAviVideoCodec_HuffYUV;
    if (index == vcCopy)
        return strings.Main.cbAviVideoCodec_Copy;
    return InRange(index, VideoCodecCount) ? TableText(VideoCodecs[index].Display) : QString();
}

QString AudioCodecDisplayText(int index, const TAppStrings& strings) {
    if (index == acAuto)
        return strings.Main.Auto;
    if (index == acCopy)
        return strings.Main.cbAudioCodec_Copy;
    return InRange(index, AudioCodecCount) ? TableText(AudioCodecs[index].Display) : QString();
}

QString VideoCodecEncoderName(int index) {
    // Out-of-range falls back to the Xvid row's encoder.
    return TableText(VideoCodecs[InRange(index, VideoCodecCount) ? index : vcXvid].Encoder);
}

QString AudioCodecEncoderName(int index) {
    // Out-of-range gives LAME here, while GetSelectedAudioCodecStr gives empty text.
    return InRange(index, AudioCodecCount) ? TableText(AudioCodecs[index].Encoder)
                                           : QStringLiteral("libmp3lame");
}

QString GetSelectedAudioCodecStr(int index) {
    return InRange(index, AudioCodecCount) ? TableText(AudioCodecs[index].Encoder) : QString();
}

QString GetVideoCodecIniName(int index, const QString& def) {
    return InRange(index, VideoCodecCount) ? TableText(VideoCodecs[index].IniName) : def;
}

QString GetAudioCodecIniName(int index, const QString& def) {
    return InRange(index, AudioCodecCount) ? TableText(AudioCodecs[index].IniName) : def;
}

int GetVideoCodecIndexByName(const QString& name, int def, const TAppStrings& strings) {
    return IndexByName(VideoCodecs, NameKey(name, strings.Main.cbAviVideoCodec_Copy), def);
}

int GetAudioCodecIndexByName(const QString& name, int def, const TAppStrings& strings) {
    return IndexByName(AudioCodecs, NameKey(name, strings.Main.cbAudioCodec_Copy), def);
}

namespace {

bool MpgCustom(const TEncoderSettings& s) {
    // Formats 0 and 1 are the fixed presets MpgInfoText describes; 2 is the user's own settings.
    return s.Mpg.VideoFormat == 2;
}

// The modern page encodes video (not dropped, not copied).
bool ModernEncodesVideo(const TEncoderSettings& s) {
    return !s.Modern.DoNotCopyVideo && s.Modern.VideoCodec != mvCopy;
}

} // namespace

bool AudioControlsEnabled(const TEncoderSettings& s) {
    if (s.IsSoundOnly())
        return true; // the sound is what it makes
    // A fixed MPG format takes its sound settings from the preset, so its audio controls stay off.
    return !s.Audio.DoNotCopyAudio && !(s.IsMpg() && !MpgCustom(s));
}

bool KeepsAllAudioTracks(const TEncoderSettings& s) {
    // All tracks are kept only while the audio controls apply.
    return s.AllAudioTracks && !s.IsSoundOnly() && AudioControlsEnabled(s);
}

bool SoundIsEncoded(const TEncoderSettings& s) {
    if (s.IsSoundOnly())
        return !s.SoundOnly.CopyAudio;
    if (!AudioControlsEnabled(s))
        return false;
    // Each page decides by its own codec list.
    return s.IsModern() ? s.Modern.AudioCodec != maCopy : s.Audio.AudioCodec != acCopy;
}

bool VideoTagEnabled(const TEncoderSettings& s) {
    if (s.IsSoundOnly())
        return false; // no picture
    if (s.IsModern())
        return false; // the containers name their codecs themselves
    // MPG only in its custom format with video kept; AVI whenever video is kept, copy included.
    return s.IsMpg() ? MpgCustom(s) && !s.Mpg.DoNotCopyVideo : !s.Avi.DoNotCopyVideo;
}

bool GeometryEnabled(const TEncoderSettings& s) {
    if (s.IsSoundOnly())
        return false; // no picture
    if (s.IsModern())
        return ModernEncodesVideo(s);
    // AVI geometry needs video that is kept and not copied.
    return s.IsMpg() ? MpgCustom(s) && !s.Mpg.DoNotCopyVideo
                     : s.Avi.VideoCodec != vcCopy && !s.Avi.DoNotCopyVideo;
}

bool PictureFiltersEnabled(const TEncoderSettings& s) {
    if (s.IsSoundOnly())
        return false; // no picture
    if (s.IsModern())
        return ModernEncodesVideo(s);
    // MPG filters apply to any kept video, fixed formats too; AVI follows its geometry rule.
    return s.IsMpg() ? !s.Mpg.DoNotCopyVideo : GeometryEnabled(s);
}

bool CustomSizeEnabled(const TEncoderSettings& s) {
    // Only when Resolution is 1 and geometry applies.
    return GeometryEnabled(s) && s.Advanced.Resolution == 1;
}

bool AviAspectEnabled(const TEncoderSettings& s) {
    return !s.Avi.DoNotCopyVideo && s.Avi.VideoCodec != vcCopy;
}

QString TypedAspect(const TEncoderSettings& s) {
    if (s.IsSoundOnly())
        return {};
    if (s.IsModern())
        return ModernEncodesVideo(s) ? s.Modern.VideoAspect : QString();
    // AVI only takes a typed aspect for rows before HuffYUV, and only while video is encoded; MPG
    // never does.
    if (!s.IsMpg() && s.Avi.VideoCodec < vcHuffYUV && AviAspectEnabled(s))
        return s.Avi.VideoAspect;
    return {};
}

QString VolumeToStr(int volume) {
    // A percentage as a factor with two decimals: 150 gives "1.50".
    return QString::number(volume * 0.01, 'f', 2);
}

QString MpgInfoText(const TEncoderSettings& s, const TAppStrings& strings) {
    // Formats 0 and 1 are described by their fixed values; any other format by the user-settings
    // text.
    switch (s.Mpg.VideoFormat) {
    case 0:
        return QStringLiteral("MPEG-2 / 720 x 576 / 25 fps / AC3");
    case 1:
        return QStringLiteral("MPEG-2 / 720 x 480 / 29.970 fps / AC3");
    default:
        return strings.Main.MpgUserSettings;
    }
}
