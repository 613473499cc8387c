#pragma once

#include "commands/Loudness.h"
#include "filelist/MediaPart.h"
#include "filelist/VideoFileInfo.h"
#include "settings/EncoderSettings.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct TAppStrings;

// Shown when a typed value is rejected: the window opens a message box, the command-line tool
// prints to standard error.
class IWarningSink {
public:
    virtual ~IWarningSink() = default;
    virtual void ShowWarning(const QString& text) = 0;
};

// A piece of the command line, or none where a typed value of the settings was rejected (the
// environment's warnings were told which, and why).
using TArgumentPiece = std::optional<QString>;

// The lowest and highest valid audio bitrate (kbit/s) of an encoder at a sampling rate.
struct TAudioBitrateLimit {
    int SamplingRate;
    const char16_t* Encoder;
    int Lowest;
    int Highest;
};
extern const TAudioBitrateLimit AudioBitrateLimits[36];
inline constexpr int AudioSamplingRates[6] = {16000, 22050, 24000, 32000, 44100, 48000};

// What the builder needs besides the settings and the analysed file.
struct TBuilderEnvironment {
    QStringList ResolutionEntries; // the resolution list from its third item on
    int ProcessorCount = 2;
    int MinAudioBitrate = 96;
    QString AacEncoder = QStringLiteral("libfdk_aac"); // the encoder of the AAC row
    IWarningSink* Warnings = nullptr;
    // Even loudness: a batch measures each file's sound first (a step of its own) and then
    // brings it to the target with these figures; without them the meter's one-pass form.
    bool MeasureLoudness = false;
    std::optional<TLoudnessMeasure> Loudness;
    // Where the input is sought to before it is read (a part's start, less its lead): subtitles
    // drawn into the picture keep the times of the file.
    qint64 SoughtMs = 0;
    // A quality target's value, once searched; without it a line stands with the search's
    // first guess.
    std::optional<int> QualityValue;
    // An output measured off the mark: its sound again with a gain and a limiter, the true peak
    // held here (dBTP) and the loudness aimed this much over the target.
    std::optional<double> PeakCeiling;
    double LoudnessOffset = 0; // LU
};

// The six argument pieces of one file.
struct TArgumentPieces {
    QString VCodec, VParams, ACodec, AParams, AdvParams, AddParams;
    // Further inputs after the file's own ("-sub_charenc CP1252 -i \"film.srt\""), each to be
    // sought as the file is; none in most lines.
    QStringList Inputs;
    // A value of the settings was rejected: the line cannot be made (the rejected pieces empty).
    bool Rejected = false;
    void Trim();
};

class TArgumentBuilder {
public:
    TArgumentBuilder(const TEncoderSettings& settings, const TVideoFileInfo& currentFileInfo,
                     const TAppStrings& strings, const TBuilderEnvironment& environment);

    QString GetVideoCodecStr() const;
    TArgumentPiece GetVideoParamsStr() const;
    QString GetAudioCodecStr() const;
    TArgumentPiece GetAudioParamsStr() const;
    QString GetAdvancedParamsStr() const;
    QString GetAdditionalParamsStr() const;
    QString GetMapParams() const;
    // The subtitle files beside the input that the output keeps, as further inputs.
    QStringList GetExtraInputs() const;
    // All six, trimmed; a rejected piece empty, and the pieces Rejected.
    TArgumentPieces Pieces() const;

    // The picture's own pieces beside its codec and parameters: its filters ("-vf" and the
    // chain) and a forced tag. What a piece of a split file is encoded with.
    QString GetPictureParamsStr() const;
    // The video filters of the command line ("-vf" and its chain), in order.
    QStringList VideoFilterChain() const;
    // The whole change of the picture the command line makes: the filters, then the frame size
    // set besides them (an odd source size made even, the DVD targets' size). What a preview
    // shows; empty when no video is written.
    QStringList PictureChain() const;

private:
    const TVideoStreamInfo& Video() const { return Info.VideoStreams[0]; }
    const TAudioStreamInfoX& AudioTrack(int n) const;
    // The resolution in force: a stored entry beyond the list counts as Auto.
    int Resolution() const;
    QString ResolutionEntry() const;
    bool Reject(const QString& message, const QString& text) const;
    bool AppendVideoBitrate(QString& v, const QString& typed, double cap) const;
    bool AppendTypedFrameRate(QString& v, const QString& typed) const;
    // " -b:a 128k": the typed bit rate, or Auto's from the track's (LAME's limits for MP3).
    bool AppendLossyAudioBitrate(QString& a, bool mp3, const TAudioStreamInfoX& track) const;
    // The picture's and the sound's pieces by output family: AVI, MPG, the MP4 / MKV / WebM page,
    // the sound alone (AVI and MPG share their sound's).
    TArgumentPiece AviVideoParams() const;
    TArgumentPiece MpgVideoParams() const;
    TArgumentPiece ModernVideoParams() const;
    TArgumentPiece ClassicAudioParams() const;
    TArgumentPiece ModernAudioParams() const;
    TArgumentPiece SoundOnlyAudioParams() const;
    // The rate a constant-rate output (AVI, MPG) takes of the source: its own, or the highest of
    // a variable one.
    double ConstantRate() const;
    // The AVI and MPG picture's pieces with an odd size made even.
    QString SizedVideoParams(QString v) const;
    // The filter that draws the chosen subtitles into the picture; empty when there is none.
    QString BurnFilter() const;
    // The subtitle files the output keeps (MKV, MP4, WebM keeping subtitles).
    QList<TSubtitleFileInfo> KeptSubtitleFiles() const;
    // The subtitles the output keeps: the source's tracks its container holds and the files
    // beside the input, mapped, with their codec; whether the source has subtitle tracks at all.
    struct TKeptSubtitles {
        QString Maps;
        QString Codec;
        QString PerStream; // a file's codec of its own
        bool SourceTracks = false;
    };
    TKeptSubtitles KeptSubtitles() const;
    // The streams the output keeps, mapped where the encoder's own choice would not do.
    QString StreamMaps() const;
    // The sound's filter ("-af"): the even loudness, or the volume; none for a copied sound.
    QString AudioFilter() const;
    // The even size an odd source is written at (with "-s"); nothing when it needs none.
    std::optional<QSize> EvenFrameSize() const;
    // HDR and ten bits. Whether the picture is encoded (not copied, not left out); whether the
    // codec keeps HDR (H.265, AV1, VP9); whether an HDR picture is brought into SDR, or kept
    // (colours, light, and its ten bits where it has them).
    bool EncodesPicture() const;
    bool CodecKeepsHdr() const;
    bool ToneMaps() const;
    bool KeepsHdr() const;
    bool KeepsTenBits() const;
    // The filters that bring an HDR picture into SDR (BT.709, 8 bits).
    QString ToneMapFilter() const;
    // The output's colours: BT.709 for a picture brought into SDR, the source's for HDR kept
    // (with its mastering display and light levels for the encoder); empty otherwise.
    QString ColourParams() const;

    const TEncoderSettings& S;
    const TVideoFileInfo& Info;
    const TAppStrings& Strings;
    const TBuilderEnvironment& Env;
};

// The sound track the settings take from a file: the chosen one when the file has it, else the
// first.
const TAudioStreamInfoX& ChosenAudioTrack(const TEncoderSettings& settings,
                                          const TVideoFileInfo& info);

// Why a sound-only output cannot be made of a file (it has no sound; its sound does not go into
// the format as it is though copying is asked for); empty when it can, and for other formats.
QString SoundOnlyProblem(const TEncoderSettings& settings, const TVideoFileInfo& info,
                         const TAppStrings& strings);

// Why a file's picture cannot be converted right: Dolby Vision with no picture beneath that
// another player shows; empty when it can (and when the picture is copied).
QString PictureProblem(const TEncoderSettings& settings, const TVideoFileInfo& info,
                       const TAppStrings& strings);

// How long before a part's start the encoder decodes and drops, so that its first picture is
// the one at the start: for an input without an index of its key frames (MPEG transport and
// program streams, raw video), whose seek can land between key frames; nothing for a copy,
// which starts at a key frame anyway, and for inputs that seek to their key frames.
qint64 PartLeadMs(const TEncoderSettings& settings, const TVideoFileInfo& info,
                  const TMediaPart& part);

// What a cut or change of container without encoding again loses of the file: the turn of a
// phone's picture, which Matroska and WebM cannot carry. Empty when it loses nothing.
QString CopyRotationWarning(const TEncoderSettings& settings, const TVideoFileInfo& info,
                            const TAppStrings& strings);

// The stored name of the format in lower case ("avi", "mp4", "opus", ...), with a leading dot
// when asked.
QString GetExt(const TEncoderSettings& settings, bool withDot);

// The argument strings of one file. `h264` is the one-pass form with " -preset:v faster ";
// `pass` 1 or 2 gives the two-pass forms, 0 one pass.
bool H264Mode(const TEncoderSettings& settings);
// Whether the picture is copied as it is (the MP4 / MKV / WebM page, or the AVI page's "Copy"): a
// cut then starts at a key frame, the sound with it.
bool CopiesPicture(const TEncoderSettings& settings);
// What stands between AdvParams and AddParams in a run: " ", " -preset:v faster ", and for
// two passes "-pass N " after either.
QString RunOptionsBetweenPieces(bool h264, int pass);
// Whether a batch runs the files in two passes.
bool TwoPassInForce(const TEncoderSettings& settings);
// With a part of the input, its seek goes before the input and its length after it; the whole
// file gives the line as it always was.
QString ArgumentString(const TArgumentPieces& pieces, const QString& input, const QString& output,
                       bool h264, int pass, const TMediaPart& part = {});

// The further inputs (subtitle files) with the part's seek before each, so that their times
// follow the file's; empty when there are none.
QString FurtherInputArguments(const TArgumentPieces& pieces, const TMediaPart& part);

// The command preview text, with "<output_file>" left in place and the input path (quoted) or
// "<input_file>" when there is none.
QString CommandPreviewText(const TEncoderSettings& settings, const TArgumentPieces& pieces,
                           const QString& inputPath, const TMediaPart& part = {});

// Helpers.
int GetProcessorCount();
int RoundToMultiple(int value, int step);
// The first video stream's picture as players show it: a picture turned by a quarter (phones
// held upright) has its width and height swapped. The encoder turns it so before the filters.
QSize UprightSize(const TVideoFileInfo& info);
void ParseResolutionText(const QString& entry, const TVideoFileInfo& info, int* width, int* height);
// Bitrates are 16-bit quantities: a result above 65535 is held at 65535.
uint16_t CalcVideoBitrate(int width, int height, int fallback, double bitsPerPixel, double fps,
                          double cap);
uint16_t GetAutoVideoBitrate(const TVideoFileInfo& info, double cap);
int GetMaxAudioBitrate(const QString& encoder, int samplingRate, int def);
int SnapAudioBitrate(int source, int def, int minimum, int maximum);
// For an MPEG-1/2 output whose frame rate is Auto: the allowed rate to ask for, or empty when
// the source rate is allowed as it is.
QString MpegFrameRateFor(double sourceFps);
