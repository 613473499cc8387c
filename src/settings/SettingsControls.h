#pragma once

#include "settings/EncoderSettings.h"

#include <QString>
#include <QStringList>

struct TAppStrings;

// What the encoder settings controls offer and when they are in force.

// The items of the settings lists, in order.
QStringList AviVideoCodecItems(const TAppStrings& strings);
QStringList AviVideoThreadsItems(const TAppStrings& strings);
QStringList AviVideoBitrateItems(const TAppStrings& strings);
QStringList MpgVideoBitrateItems(const TAppStrings& strings);
QStringList VideoFPSItems(const TAppStrings& strings);
QStringList AviVideoAspectItems(const TAppStrings& strings);
QStringList MpgVideoItems(const TAppStrings& strings);
QStringList MpegVersionItems();
// The MP4 / MKV / WebM page: containers (MP4, MKV, WebM in the order of ModernFormatAt), codecs
// by table row, constant qualities and the codec's presets, Auto first.
QStringList ModernContainerItems();
// The sound-only page: its formats in the order of SoundOnlyFormatAt, and what each writes.
QStringList SoundOnlyFormatItems();
QString SoundOnlyCodecText(TOutputFormat format);
TOutputFormat ModernFormatAt(int index);
int ModernContainerIndex(TOutputFormat format);
QStringList ModernVideoCodecItems(const TAppStrings& strings);
QStringList ModernAudioCodecItems(const TAppStrings& strings);
QStringList ModernQualityItems(const TAppStrings& strings);
// Constant quality, then a bit rate: what the value beside the list is.
QStringList ModernRateControlItems(const TAppStrings& strings);
QStringList ModernPresetItems(int videoCodec, const TAppStrings& strings);
QStringList AudioCodecItems(const TAppStrings& strings);
QStringList AudioBitrateItems(const TAppStrings& strings);
QStringList AudioSamplingItems(const TAppStrings& strings);
QStringList AudioChannelsItems(const TAppStrings& strings);
QString AudioTrackAutoItem(const TAppStrings& strings);
QStringList RotateItems();
QStringList ConvertColorsItems();
QStringList OutputExistsItems(const TAppStrings& strings);
QStringList AfterConversionItems(const TAppStrings& strings);

// Which controls of each settings panel are in force for the settings (enabled, by the
// control's name) and which are shown at all.
struct TVideoControlStates {
    bool cbAviVideoCodec = true, cbAviVideoThreads = true, chAviVideo2Pass = true,
         cbAviVideoBitrate = true, cbAviVideoFPS = true, cbAviVideoAspect = true, cbMpgVideo = true,
         lblMpgInfo = true, chMpgVideo2Pass = true, cbMpgVideoBitrate = true, cbMpgVideoFPS = true,
         cbMpegVersion = true, cbModernVideoCodec = true, cbModernRateControl = true,
         cbModernQuality = true, cbModernVideoBitrate = true, cbModernPreset = true,
         cbModernVideoFPS = true, cbModernVideoAspect = true, chModernVideo2Pass = true,
         chModernCopy = true, cbModernQualityTarget = true;
    bool AviVideoThreadsShown = true; // the H.264 threads list and its label
    bool ModernQualityShown = true;   // constant quality, or else
    bool ModernVideoBitrateShown = true;
    bool ModernQualityTargetShown = false; // the quality target, or else
};
struct TAudioControlStates {
    bool cbAudioCodec = true, tbAudioVolume = true, lblAudioVolume = true,
         lblAudioVolumeInfo = true, cbAudioBitrate = true, cbAudioSampling = true,
         cbAudioChannels = true, chAudioDontCopy = true, cbModernAudioCodec = true;
    bool AudioCodecShown = true;       // the AVI and MPG codecs, or else
    bool ModernAudioCodecShown = true; // those of MP4, MKV and WebM, or else
    bool SoundOnlyCodecShown = false;  // the codec the sound-only format writes
    bool cbLoudness = true;
};
struct TAdvancedControlStates {
    bool cbAudioTrackNo = true, cbInterlacing = true, chVideoFourcc = true, cbVideoTag = true,
         cbResolution = true, edCropTop = true, edCropBottom = true, edCropLeft = true,
         edCropRight = true, edResWidth = true, edResHeight = true, chConvertColors = true,
         chBrightness = true, chSaturation = true, chFlipHorizontal = true, chFlipVertical = true,
         chNegative = true, chRotate = true, cbConvertColors = true, tbBrightness = true,
         lblBrightnessValue = true, tbSaturation = true, lblSaturationValue = true, cbRotate = true,
         chAllAudioTracks = true, chKeepSubtitles = true, chBurnSubtitles = true;
};
struct TEncoderControlStates {
    TVideoControlStates Video;
    TAudioControlStates Audio;
    TAdvancedControlStates Advanced;
};
TEncoderControlStates EncoderControlStates(const TEncoderSettings& s);

// Brightness and saturation in tenths, as their labels show them: at most two decimals, trailing
// zeros dropped, the locale's decimal mark (-15 gives "-1.5", 10 gives "1").
QString TenthsText(int tenths);
