#pragma once

#include "settings/LoudnessTarget.h"
#include "settings/Ranges.h"

#include <QString>
#include <QStringList>

struct TAppStrings;

// Every choice that shapes an encoder run. Field names are the keys of the profile files; text
// fields hold what their lists show, Auto as the catalogue's Auto text.

enum class TOutputFormat { AVI, MPG, MP4, MKV, WEBM, MP3, M4A, OPUS, FLAC, WAV };

// "AVI", "MPG", "MP4", "MKV", "WEBM", "MP3", "M4A", "OPUS", "FLAC", "WAV": the stored names; a
// name not among them gives `def`.
QString OutputFormatIniName(TOutputFormat format);
TOutputFormat OutputFormatFromIniName(const QString& name, TOutputFormat def);

struct TAviVideoSettings {
    int VideoCodec = 0; // row of the video codec table
    QString VideoBitrate;
    QString VideoFPS;
    QString VideoAspect;
    bool Video2Pass = false;
    bool DoNotCopyVideo = false;
    QString EncoderThreads;
};

struct TMpgVideoSettings {
    int VideoFormat = 2; // 0 PAL DVD, 1 NTSC DVD, 2 Custom
    int MPEGVersion = 0; // 0 MPEG-1, 1 MPEG-2
    QString VideoBitrate;
    QString VideoFPS;
    bool Video2Pass = false;
    bool DoNotCopyVideo = false;
};

// The page of today's containers (MP4, Matroska, WebM): one set of choices for the three.
struct TModernSettings {
    int VideoCodec = 0; // row of the modern video codec table
    bool ConstantQuality = true;
    QString Quality;      // constant quality (CRF); Auto: the codec's own default
    QString VideoBitrate; // used without constant quality; Auto by bits per pixel
    QString Preset;       // the codec's speed preset; Auto: its balanced default
    QString VideoFPS;
    QString VideoAspect;
    bool Video2Pass = false;
    bool DoNotCopyVideo = false;
    int AudioCodec = 0; // row of the modern audio codec table
    // The quality value searched for each file so that its picture keeps this SSIM score
    // against the source: a level's stored name ("HIGH") or a score ("0.985"). In force when
    // TargetQuality is set (with ConstantQuality, which files that know no target read).
    bool TargetQuality = false;
    QString QualityTarget = QStringLiteral("HIGH");
};

// The sound-only formats (MP3, M4A, Opus, FLAC, WAV): the audio panel's settings apply.
struct TSoundOnlySettings {
    bool CopyAudio = false; // keep the source's sound as it is where the format holds it
};

struct TAudioSettings {
    int AudioCodec = 0; // row of the audio codec table
    QString AudioBitrate;
    QString AudioSampling;
    int AudioChannels = 0; // 0 Auto, 1 mono, 2 stereo, 3 six channels
    bool DoNotCopyAudio = false;
    int Volume = VolumeRange.Default; // percent
};

struct TAdvancedSettings {
    int Resolution = 0; // 0 Auto, 1 Custom, 2.. an entry of the resolution list
    int ResWidth = FrameWidthRange.Default;
    int ResHeight = FrameHeightRange.Default;
    bool ForceVideoTag = false;
    QString VideoTag = QStringLiteral("XVID");
    int CropTop = 0;
    int CropBottom = 0;
    int CropLeft = 0;
    int CropRight = 0;
    QStringList AdditionalParams;
    int Interlacing = 0; // 0 Auto, 1 deinterlace, 2 keep
    bool ConvertColors = false;
    int ConvertColorsValue = 0; // 0 grayscale, 1 sepia
    bool Brightness = false;
    int BrightnessValue = BrightnessRange.Default; // tenths
    bool Saturation = false;
    int SaturationValue = SaturationRange.Default; // tenths
    bool FlipHorizontal = false;
    bool FlipVertical = false;
    bool Negative = false;
    bool Rotate = false;
    QString RotateValue = QStringLiteral("180");
};

enum class THdrHandling { Auto = 0, Keep = 1 };

struct TEncoderSettings {
    TOutputFormat OutputFormat = TOutputFormat::AVI;
    TAviVideoSettings Avi;
    TMpgVideoSettings Mpg;
    TModernSettings Modern;
    TSoundOnlySettings SoundOnly;
    TAudioSettings Audio;
    TAdvancedSettings Advanced;
    int AudioTrackNo = 0; // 0 automatic (first track); not kept in profiles
    TLoudnessTarget Loudness = TLoudnessTarget::Off;
    bool AllAudioTracks = false; // every sound track of the source, else the chosen one
    bool KeepSubtitles = true;   // the source's subtitle tracks, where the container holds them
    // Subtitles drawn into the picture (the one way for AVI and MPG): from BurnSubtitle, a
    // track number of the source ("2"), a file, or empty for a file beside the input, else the
    // source's first text track.
    bool BurnSubtitles = false;
    QString BurnSubtitle;
    // An HDR or 10-bit picture: Auto brings it into SDR and 8 bits where the output plays only
    // those (every output but H.265, AV1 and VP9 of HDR), Keep leaves its colours and bits as
    // they are.
    THdrHandling Hdr = THdrHandling::Auto;

    bool IsMpg() const { return OutputFormat == TOutputFormat::MPG; }
    bool IsAvi() const { return OutputFormat == TOutputFormat::AVI; }
    // MP4, MKV or WebM: the modern page is in force.
    bool IsModern() const {
        return OutputFormat == TOutputFormat::MP4 || OutputFormat == TOutputFormat::MKV ||
               OutputFormat == TOutputFormat::WEBM;
    }
    // MP3, M4A, Opus, FLAC or WAV: the sound alone.
    bool IsSoundOnly() const { return !IsMpg() && !IsAvi() && !IsModern(); }
    // "Do not copy video stream" of the page in force; a sound-only output has no picture.
    bool DoNotCopyVideo() const {
        return IsSoundOnly() ? true
               : IsMpg()     ? Mpg.DoNotCopyVideo
               : IsModern()  ? Modern.DoNotCopyVideo
                             : Avi.DoNotCopyVideo;
    }
};

// Row numbers of the codec tables the rules refer to.
enum TVideoCodecRow { vcXvid = 0, vcH264 = 2, vcWmv1 = 5, vcHuffYUV = 8, vcCopy = 9 };
enum TAudioCodecRow { acAuto = 0, acAac = 4, acPcm = 7, acCopy = 8 };
inline constexpr int VideoCodecCount = 10;
inline constexpr int AudioCodecCount = 9;

// The modern page's codec tables.
enum TModernVideoCodecRow { mvH264 = 0, mvH265 = 1, mvAV1 = 2, mvVP9 = 3, mvCopy = 4 };
enum TModernAudioCodecRow { maAac = 0, maOpus = 1, maMp3 = 2, maCopy = 3 };
inline constexpr int ModernVideoCodecCount = 5;
inline constexpr int ModernAudioCodecCount = 4;
QString ModernVideoCodecDisplayText(int index, const TAppStrings& strings);
QString ModernAudioCodecDisplayText(int index, const TAppStrings& strings);
// The encoder of a row ("libx264", "copy"); the AAC row's encoder is the program's AAC encoder.
QString ModernVideoEncoderName(int index);
QString ModernAudioEncoderName(int index, const QString& aacEncoder = QStringLiteral("aac"));
// The stored names ("H264", "OPUS", "COPY") and back; an unknown name gives `def`.
QString ModernVideoCodecIniName(int index);
QString ModernAudioCodecIniName(int index);
int ModernVideoCodecIndexByName(const QString& name, int def);
int ModernAudioCodecIndexByName(const QString& name, int def);
// Whether the container holds the codec: MP4 H.264, H.265, AV1 with AAC, MP3; Matroska all;
// WebM VP9, AV1 with Opus. Copied streams go into MP4 and Matroska.
bool ContainerTakesVideo(TOutputFormat format, int videoCodec);
bool ContainerTakesAudio(TOutputFormat format, int audioCodec);
// The codec's constant quality when Auto (23 H.264, 28 H.265, 32 VP9 and AV1), its presets in
// the codec's own names, slowest last for x264/x265, and the balanced default among them.
int ModernDefaultQuality(int videoCodec);
QStringList ModernPresets(int videoCodec);
QString ModernDefaultPreset(int videoCodec);
// Two passes: with a bit rate, for the encoders that take the encoder's "-pass" (H.264, VP9).
bool ModernTwoPassPossible(const TModernSettings& m);
// Codecs of the modern page that the chosen container cannot hold become its first that it can
// (MP4 and Matroska H.264 and AAC, WebM VP9 and Opus); other formats stay as they are.
void FitModernCodecsToContainer(TEncoderSettings& s);
// "Copy (no re-encoding)" on the modern page: the picture and the sound both copied as they are.
// Turning it off gives the container's own codecs (H.264 and AAC; WebM, which holds no copy,
// VP9 and Opus).
bool CopiesEveryStream(const TEncoderSettings& s);
void SetCopyEveryStream(TEncoderSettings& s, bool copy);
// Whether the audio is written by the AAC row of the page in force (whose encoder depends on
// the encoder program).
bool UsesAacRow(const TEncoderSettings& s);

// The sound-only formats in the order of their list, and each one's place in it (0 outside).
inline constexpr TOutputFormat SoundOnlyFormats[] = {TOutputFormat::MP3, TOutputFormat::M4A,
                                                     TOutputFormat::OPUS, TOutputFormat::FLAC,
                                                     TOutputFormat::WAV};
TOutputFormat SoundOnlyFormatAt(int index);
int SoundOnlyFormatIndex(TOutputFormat format);
// The encoder that writes a sound-only format ("libmp3lame", the AAC encoder, "libopus", "flac",
// "pcm_s16le").
QString SoundOnlyEncoderName(TOutputFormat format,
                             const QString& aacEncoder = QStringLiteral("aac"));
// Whether a sound of the encoder's codec name `codecFF` ("aac", "mp3", "opus", "flac",
// "pcm_s16le") goes into the sound-only format without encoding again.
bool SoundOnlyTakesAsItIs(TOutputFormat format, const QString& codecFF);
// Whether the sound-only format is lossy, so that a bit rate applies.
bool SoundOnlyHasBitrate(TOutputFormat format);

// The defaults; the default video codec is the program option (row 0 Xvid or 2 H.264).
TEncoderSettings DefaultEncoderSettings(const TAppStrings& strings, int defaultVideoCodecIndex = 0);

// A text is Auto when, trimmed and upper-cased, it equals the upper-cased catalogue Auto.
bool IsAuto(const QString& text, const TAppStrings& strings);

// The codec tables.
QString VideoCodecDisplayText(int index, const TAppStrings& strings);
QString AudioCodecDisplayText(int index, const TAppStrings& strings);
QString VideoCodecEncoderName(int index); // "libxvid" outside the table
QString AudioCodecEncoderName(int index); // "libmp3lame" outside the table
// "auto", "libmp3lame", ... by row; empty outside the table.
QString GetSelectedAudioCodecStr(int index);
QString GetVideoCodecIniName(int index, const QString& def);
QString GetAudioCodecIniName(int index, const QString& def);
int GetVideoCodecIndexByName(const QString& name, int def, const TAppStrings& strings);
int GetAudioCodecIndexByName(const QString& name, int def, const TAppStrings& strings);

// Which settings are in force.
bool AudioControlsEnabled(const TEncoderSettings& s);
// Whether every sound track goes into the output: asked for, and a format that holds several
// (the sound-only formats hold one).
bool KeepsAllAudioTracks(const TEncoderSettings& s);
// Whether the sound is encoded (so that filters, the volume and the loudness apply): written,
// and not copied as it is.
bool SoundIsEncoded(const TEncoderSettings& s);
bool VideoTagEnabled(const TEncoderSettings& s);
bool GeometryEnabled(const TEncoderSettings& s);
bool PictureFiltersEnabled(const TEncoderSettings& s);
bool CustomSizeEnabled(const TEncoderSettings& s);
bool AviAspectEnabled(const TEncoderSettings& s);
// The aspect typed on the page in force (AVI or modern); empty when it sets none.
QString TypedAspect(const TEncoderSettings& s);

// 50 -> "0.50": the volume factor, always with "." as the decimal mark.
QString VolumeToStr(int volume);
// The description beside the MPG preset list.
QString MpgInfoText(const TEncoderSettings& s, const TAppStrings& strings);
