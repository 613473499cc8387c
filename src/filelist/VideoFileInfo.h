#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

inline constexpr int MaxStreamLines = 64;
inline constexpr int MaxVideoStreams = 10;
inline constexpr int MaxAudioStreams = 48;

// One "Stream #" line of the encoder's description of a file.
// A subtitle file beside a media file, with its base name ("film.srt", "film.en.srt").
struct TSubtitleFileInfo {
    QString Path;
    QString Language; // ISO 639-2 ("eng") from the name; empty when it names none
    QString Charset;  // what the encoder is told to read it as ("CP1252"); empty for Unicode
    bool operator==(const TSubtitleFileInfo&) const = default;
};

// A sound's loudness (EBU R128) as a conversion's meter found it.
struct TLoudnessFound {
    double Integrated = 0; // LUFS
    double TruePeak = 0;   // dBTP
    int AudioStream = 0;   // which of the file's sound streams, from 0
    bool operator==(const TLoudnessFound&) const = default;
};

struct TSTreamInfoStr {
    bool StreamExists = false;
    QString Str1;

    bool operator==(const TSTreamInfoStr&) const = default;
};

struct TVideoStreamInfo {
    bool Exists = false; // the encoder described this stream
    QString Codec;
    QString CodecID;
    QString Profile;
    QString PixelFormat;
    double DAR = 0;
    QString DARStr;
    QString ScanType;
    uint16_t Width = 0;
    uint16_t Height = 0;
    int32_t Bitrate = 0; // kbit/s
    double FPS = 0;      // the average rate
    // A rate that changes through the file (a phone lowers it in dim light): FPS is then its
    // average, MaxFPS the highest, and Frames the frames the file really holds.
    bool VariableRate = false;
    double MaxFPS = 0;
    double BitsPerPixel = 0;
    uint32_t Frames = 0;
    int64_t StreamSize = 0;
    QString StreamSizeStr;
    uint8_t StreamSizeInPercent = 0;
    QString EncodedLibrary;
    uint8_t StreamIndex = 0;
    // The picture's colours as MediaInfo names them: "BT.2020", "PQ" or "HLG", "BT.2020
    // non-constant"; empty where the file does not say.
    uint8_t BitDepth = 0;
    QString Primaries;
    QString Transfer;
    QString Matrix;
    // HDR: the format ("SMPTE ST 2086", "SMPTE ST 2094 App 4", "Dolby Vision"), its profile
    // ("dvhe.08") and what it is compatible with ("HDR10", "Blu-ray / HDR10"); the mastering
    // display ("Display P3", or its coordinates) and its light ("min: 0.0001 cd/m2, max: 1000
    // cd/m2"); the brightest pixel and frame in cd/m2.
    QString HdrFormat;
    QString HdrProfile;
    QString HdrCompatibility;
    QString MasteringPrimaries;
    QString MasteringLuminance;
    int MaxCLL = 0;
    int MaxFALL = 0;

    bool operator==(const TVideoStreamInfo&) const = default;
};

struct TAudioStreamInfoX {
    bool Exists = false;
    QString Codec;
    QString CodecID;
    QString CodecFF; // the encoder's short codec name
    QString Profile;
    int32_t SamplingRate = 0;
    uint8_t Channels = 0;
    QString ChannelsStr;
    uint8_t BitsPerSample = 0;
    uint32_t Frames = 0; // samples
    int32_t Bitrate = 0; // kbit/s
    QString BitrateMode;
    QString Language;
    int32_t VideoDelay = 0; // ms
    int64_t StreamSize = 0;
    QString StreamSizeStr;
    uint8_t StreamSizeInPercent = 0;
    QString EncodedLibrary;
    uint8_t StreamIndex = 0;
    int32_t DurationMs = 0;

    bool operator==(const TAudioStreamInfoX&) const = default;
};

// Why MediaInfo could not report on a file read in a helper process.
enum class TMediaInfoFailure : int32_t {
    None,
    Crashed,   // the value is the signal
    Ended,     // the value is the exit code
    TimedOut,  // the value is the time limit in seconds
    BadAnswer, // the helper's answer could not be read
    NoHelper,  // no helper could be started or take the file; the value is the system's error
};

// What an analysis learned of the file as a whole.
struct TVideoFileGeneral {
    QString FileName;
    int64_t FileSize = 0;
    uint32_t Seconds = 0; // playing time minus start time, rounded
    double Duration = 0;  // ms
    QString DurationStr;
    uint32_t Start = 0; // s, rounded
    QString Format;
    QString FormatInfo;
    int32_t OverallBitrate = 0;       // kbit/s
    uint8_t NumberOfAudioStreams = 0; // may exceed the streams described
    uint8_t NumberOfVideoStreams = 0;
    uint16_t NumberOfDataStreams = 0; // streams of every kind, the container not counted
    QString EncodedApplication;
    // When the source was recorded, as its container says (the encoder's "creation_time",
    // ISO 8601); empty when it says nothing.
    QString CreationTime;
    // Subtitle files beside it, found when it is analysed.
    QList<TSubtitleFileInfo> SubtitleFiles;
    // Measured by a conversion that evened the loudness; no analysis measures it.
    std::optional<TLoudnessFound> Loudness;
    // How far players turn the first video stream's picture (degrees, counter-clockwise; a
    // phone held upright records 90 or -90); 0 when nothing says.
    int Rotation = 0;
    QString MediaInfoFull;
    TMediaInfoFailure MediaInfoFailure = TMediaInfoFailure::None;
    int32_t MediaInfoFailureValue = 0;
    bool ReadByEncoder = false;   // the encoder was asked to describe the file
    bool ReadByMediaInfo = false; // MediaInfo was asked to read it
    QString EncoderError;         // the encoder's reason when it described no stream

    bool operator==(const TVideoFileGeneral&) const = default;
    // The playing time in seconds: the exact duration where known, else the rounded one.
    double DurationSeconds() const { return Duration > 0 ? Duration / 1000 : double(Seconds); }
};

// Everything learned about one media file: the whole, and room for every stream it may describe.
struct TVideoFileInfo : TVideoFileGeneral {
    std::array<TSTreamInfoStr, MaxStreamLines> StreamsStr;
    std::array<TVideoStreamInfo, MaxVideoStreams> VideoStreams;
    std::array<TAudioStreamInfoX, MaxAudioStreams> AudioStreams;

    bool operator==(const TVideoFileInfo&) const = default;
    // Whether the encoder's description holds any stream line.
    bool DescribesStreams() const {
        for (const TSTreamInfoStr& stream : StreamsStr)
            if (stream.StreamExists)
                return true;
        return false;
    }
};

void ClearVideoFileInfo(TVideoFileInfo& info);

// 0 when there is no file of that name (a folder is none), -1 when its size cannot be learned,
// otherwise its size. The file is never opened, so a FIFO can not block.
int64_t GetFileSizeSafe(const QString& fileName);
// The subtitle files beside a media file: its base name with ".srt", ".ass", ".ssa" or ".vtt",
// or with a language between ("film.en.srt", "film.deu.srt"), in name order.
QList<TSubtitleFileInfo> SubtitleFilesBeside(const QString& fileName);
// How the encoder is to read a subtitle file that begins so: empty for UTF-8 and for UTF-16 with
// its byte-order mark, which it reads itself; "CP1252" for the rest (Windows' Western letters).
QString SubtitleCharset(const QByteArray& text);
QString SubtitleCharsetOfFile(const QString& path);
