/*
 * Loads the MediaInfo shared library once into a process-wide table of entry points, opens files
 * through its wide-character C interface and reads general, video and audio fields into a
 * TVideoFileInfo. Every reading goes through TMediaInfoSource. AskMediaInfo reads a live file, and
 * TMediaInfoFile writes each non-empty answer into TMediaInfoAnswers, keyed by stream kind, stream
 * number and parameter. ApplyMediaInfoAnswers later runs the same ReadStreams over
 * TRecordedAnswers, so the result is rebuilt from that record alone. The record also turns into
 * bytes and back with QDataStream, and LoadMediaInfoLibrary must succeed before any entry point is
 * called.
 */
#include "filelist/MediaInfoDll.h"

#include "core/DisplayFormats.h"
#include "core/Numbers.h"
#include "platform/Platform.h"

#include <QDataStream>
#include <QFile>
#include <QMutex>
#include <clocale>
#include <cstring>
#include <dlfcn.h>
#include <langinfo.h>

namespace {

// The library's wide-character C interface.
using TMediaInfoNew = void* (*)();
using TMediaInfoDelete = void (*)(void*);
using TMediaInfoOpen = size_t (*)(void*, const wchar_t*);
using TMediaInfoClose = void (*)(void*);
using TMediaInfoInform = const wchar_t* (*)(void*, size_t);
using TMediaInfoGet = const wchar_t* (*)(void*, int, size_t, const wchar_t*, int, int);
using TMediaInfoOption = const wchar_t* (*)(void*, const wchar_t*, const wchar_t*);

// The loaded library and its entry points, filled once under the mutex in LoadMediaInfoLibrary and
// then shared by every thread. When Complete is false some pointers may still be set, but none may
// be called.
struct TMediaInfoLibrary {
    void* Handle = nullptr;
    bool Complete = false; // every entry point was found
    TMediaInfoNew New = nullptr;
    TMediaInfoDelete Delete = nullptr;
    TMediaInfoOpen Open = nullptr;
    TMediaInfoClose Close = nullptr;
    TMediaInfoInform Inform = nullptr;
    TMediaInfoGet Get = nullptr;
    TMediaInfoOption Option = nullptr;
};

// Lives for the whole process; nothing here ever closes the handle.
TMediaInfoLibrary Library;

// Stream kinds as the library numbers them. ReadStreams asks StreamCount for every kind from 0
// through skLast, so kinds 3 to 5 add to the data stream count although their fields are never
// read.
enum TStreamKind { skGeneral = 0, skVideo = 1, skAudio = 2, skLast = 6 };
constexpr int InfoText = 1;
constexpr int SearchByName = 0;

// Casts the looked-up symbol to the pointer type and reports whether it was found. In the && chain
// of LoadMediaInfoLibrary the first missing symbol stops the lookups, so the pointers after it
// stay null.
template <typename T>
bool Bind(T* target, const char* name) {
    *target = reinterpret_cast<T>(dlsym(Library.Handle, name));
    return *target != nullptr;
}

// The library turns wide file names into bytes with the C library's character conversion,
// which must be UTF-8 for names outside ASCII to reach the file.
void EnsureUtf8CharacterConversion() {
    // Only LC_CTYPE is switched, and only when the current codeset is not already UTF-8; the
    // change holds for the whole process.
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The library gives null for no answer; that becomes an empty string, the same as an empty answer.
QString FromWide(const wchar_t* text) {
    return text == nullptr ? QString() : QString::fromWCharArray(text);
}

// "kind/number/parameter": kind 1, stream 0, "Width" gives "1/0/Width". The live and the recorded
// readings must build the key the same way, or a replay finds nothing.
QString AnswerKey(int kind, int number, const wchar_t* parameter) {
    return QString::number(kind) + u'/' + QString::number(number) + u'/' +
           QString::fromWCharArray(parameter);
}

// What the reading below asks: the library itself, or the answers it gave before.
class TMediaInfoSource {
public:
    virtual ~TMediaInfoSource() = default;
    virtual QString Get(int kind, int number, const wchar_t* parameter) const = 0;

    // Stores the value in `target` when it is a 32-bit integer; returns whether it was.
    template <typename T>
    bool GetInt(int kind, int number, const wchar_t* parameter, T* target) const {
        // On failure the target is left untouched, so the caller's earlier value survives;
        // ReadAudioStream's channel fallback depends on this.
        int value = 0;
        if (!TryStrToInt(Get(kind, number, parameter), &value))
            return false;
        *target = static_cast<T>(value);
        return true;
    }
    // Stores a decimal value, read with either "." or "," as its mark.
    bool GetFloat(int kind, int number, const wchar_t* parameter, double* target) const {
        return MediaInfoDecimal(Get(kind, number, parameter), target);
    }
};

// One open file of the library; every answer is written down in `answers`.
class TMediaInfoFile : public TMediaInfoSource {
public:
    // Open returning 0 means the file could not be opened. The handle is then freed at once and
    // IsOpen is false; a null handle from New gives the same result.
    TMediaInfoFile(const QString& fileName, TMediaInfoAnswers& answers)
        : Handle(Library.New()), Answers(answers) {
        if (Handle != nullptr && Library.Open(Handle, fileName.toStdWString().c_str()) == 0) {
            Library.Close(Handle);
            Library.Delete(Handle);
            Handle = nullptr;
        }
    }
    ~TMediaInfoFile() override {
        if (Handle != nullptr) {
            Library.Close(Handle);
            Library.Delete(Handle);
        }
    }
    TMediaInfoFile(const TMediaInfoFile&) = delete;
    TMediaInfoFile& operator=(const TMediaInfoFile&) = delete;

    bool IsOpen() const { return Handle != nullptr; }
    QString Inform() const { return FromWide(Library.Inform(Handle, 0)); }
    // Only non-empty values are recorded, so an unanswered question replays as the empty default
    // of the map lookup, just as the library answered it.
    QString Get(int kind, int number, const wchar_t* parameter) const override {
        const QString value =
            FromWide(Library.Get(Handle, kind, size_t(number), parameter, InfoText, SearchByName));
        if (!value.isEmpty())
            Answers.Values.insert(AnswerKey(kind, number, parameter), value);
        return value;
    }

private:
    void* Handle;
    TMediaInfoAnswers& Answers;
};

// The answers of an earlier reading; what was not answered is empty, as the library says.
class TRecordedAnswers : public TMediaInfoSource {
public:
    // Keeps a reference: the answers must outlive this source.
    explicit TRecordedAnswers(const TMediaInfoAnswers& answers) : Answers(answers) {}
    QString Get(int kind, int number, const wchar_t* parameter) const override {
        return Answers.Values.value(AnswerKey(kind, number, parameter));
    }

private:
    const TMediaInfoAnswers& Answers;
};

QString FirstNonEmpty(const QString& first, const QString& second) {
    return first.isEmpty() ? second : first;
}

template <typename TStream>
void ReadStreamSize(const TMediaInfoSource& mi, int kind, int i, TStream& s) {
    mi.GetInt(kind, i, L"StreamSize", &s.StreamSize);
    ParseStreamSizeText(mi.Get(kind, i, L"StreamSize/String"), &s.StreamSizeStr,
                        &s.StreamSizeInPercent);
}

// Whether the encoder's average rate and MediaInfo's differ as only a variable rate makes them
// (a field rate twice the frame rate is not one).
bool VariableByTimeStamps(double probed, double told) {
    // Example: probed 23.976 against told 25 gives a ratio of 1.0427, above 1.02 and far from 2,
    // so the rate is variable. 29.97 against 59.94 gives exactly 2, so it is not.
    if (!(probed > 0 && told > 0))
        return false;
    const double ratio = std::max(probed, told) / std::min(probed, told);
    return ratio > 1.02 && std::abs(ratio - 2) > 0.02;
}

bool IsMatroska(const TMediaInfoSource& mi) {
    const QString format = mi.Get(skGeneral, 0, L"Format");
    return format == u"Matroska" || format == u"WebM";
}

// The first of several values ("HLG / HLG", "dvhe.08 / "), trimmed.
QString FirstValue(const QString& text) {
    // "HLG / HLG" gives "HLG"; text without a slash is only trimmed.
    return text.section(u'/', 0, 0).trimmed();
}

void ReadColours(const TMediaInfoSource& mi, int i, TVideoStreamInfo& v) {
    mi.GetInt(skVideo, i, L"BitDepth", &v.BitDepth);
    v.Primaries = mi.Get(skVideo, i, L"colour_primaries").trimmed();
    v.Transfer = mi.Get(skVideo, i, L"transfer_characteristics").trimmed();
    v.Matrix = mi.Get(skVideo, i, L"matrix_coefficients").trimmed();
    v.HdrFormat = mi.Get(skVideo, i, L"HDR_Format").trimmed();
    v.HdrProfile = mi.Get(skVideo, i, L"HDR_Format_Profile").trimmed();
    v.HdrCompatibility = mi.Get(skVideo, i, L"HDR_Format_Compatibility").trimmed();
    v.MasteringPrimaries = mi.Get(skVideo, i, L"MasteringDisplay_ColorPrimaries").trimmed();
    v.MasteringLuminance = mi.Get(skVideo, i, L"MasteringDisplay_Luminance").trimmed();
    // "1000 cd/m2"
    TryStrToInt(FirstValue(mi.Get(skVideo, i, L"MaxCLL")).section(u' ', 0, 0), &v.MaxCLL);
    TryStrToInt(FirstValue(mi.Get(skVideo, i, L"MaxFALL")).section(u' ', 0, 0), &v.MaxFALL);
}

void ReadVideoStream(const TMediaInfoSource& mi, int i, TVideoStreamInfo& v) {
    const QString format = mi.Get(skVideo, i, L"Format");
    const QString version = mi.Get(skVideo, i, L"Format_Version");
    v.CodecID = FirstNonEmpty(mi.Get(skVideo, i, L"CodecID/Hint"), mi.Get(skVideo, i, L"CodecID"));
    v.Codec = version.isEmpty() ? format : format + QStringLiteral(" - ") + version;
    v.Profile = mi.Get(skVideo, i, L"Format_Profile");
    int bitrate = 0;
    if (mi.GetInt(skVideo, i, L"BitRate", &bitrate))
        v.Bitrate = std::max(bitrate / 1000, 0);
    mi.GetInt(skVideo, i, L"Width", &v.Width);
    mi.GetInt(skVideo, i, L"Height", &v.Height);
    mi.GetFloat(skVideo, i, L"DisplayAspectRatio", &v.DAR);
    v.DARStr = WithLocaleDecimalMark(mi.Get(skVideo, i, L"DisplayAspectRatio/String"), false);
    const double probed = v.FPS; // the encoder's average of the time stamps
    mi.GetFloat(skVideo, i, L"FrameRate", &v.FPS);
    mi.GetInt(skVideo, i, L"FrameCount", &v.Frames);
    // The mode is compared without regard to letter case; the maximum rate is read only for VFR.
    v.VariableRate = mi.Get(skVideo, i, L"FrameRate_Mode").trimmed().toUpper() == u"VFR";
    if (v.VariableRate)
        mi.GetFloat(skVideo, i, L"FrameRate_Maximum", &v.MaxFPS);
    else if (IsMatroska(mi) && VariableByTimeStamps(probed, v.FPS)) {
        // Matroska tells no rate mode: MediaInfo reads the rate of the first frames (and counts
        // the frames as that rate gives them over the duration), the encoder averages the time
        // stamps. The average is the rate. (Other containers keep their rate as it was told: a
        // disc's soft telecine differs so too.)
        const double told = v.FPS;
        v.VariableRate = true;
        v.MaxFPS = std::max(probed, told);
        v.FPS = std::min(probed, told);
        // The frame count is scaled to the average rate. For example, 1000 frames at a told 25
        // with an average of 23.976 gives lround(959.04) = 959.
        v.Frames = uint32_t(std::lround(v.Frames * v.FPS / told));
    }
    // Computed bits per pixel. For example, 2000 kbit/s at 1920x1080 and 25 fps gives 2 000 000 /
    // (2 073 600 × 25) ≈ 0.0386.
    if (v.Bitrate > 0 && v.Width > 0 && v.Height > 0 && v.FPS > 0)
        v.BitsPerPixel = v.Bitrate * 1000.0 / (double(v.Width) * v.Height * v.FPS);
    // The library's own figure replaces the computed one when it gives a decimal; otherwise the
    // computed figure stays.
    mi.GetFloat(skVideo, i, L"Bits-(Pixel*Frame)", &v.BitsPerPixel);
    v.ScanType = mi.Get(skVideo, i, L"ScanType/String");
    ReadColours(mi, i, v);
    ReadStreamSize(mi, skVideo, i, v);
    v.EncodedLibrary = FirstNonEmpty(mi.Get(skVideo, i, L"Encoded_Application"),
                                     mi.Get(skVideo, i, L"Encoded_Library/String"));
}

void ReadAudioStream(const TMediaInfoSource& mi, int i, TAudioStreamInfoX& a,
                     TVideoFileInfo& info) {
    const QString format = mi.Get(skAudio, i, L"Format");
    const QString version = mi.Get(skAudio, i, L"Format_Version");
    QString hint = mi.Get(skAudio, i, L"CodecID/Hint");
    int ignored = 0;
    // A hint that is empty or a bare number gives way to CodecID/Info. A hint equal to the format
    // is then dropped, so "MPEG Audio", "Version 1" and "MP3" give "MPEG Audio - Version 1 (MP3)",
    // while "AAC" with hint "AAC" gives "AAC".
    if (hint.isEmpty() || TryStrToInt(hint, &ignored))
        hint = mi.Get(skAudio, i, L"CodecID/Info");
    a.CodecID = mi.Get(skAudio, i, L"CodecID");
    if (hint == format)
        hint.clear();
    a.Codec = format;
    if (!version.isEmpty())
        a.Codec += QStringLiteral(" - ") + version;
    if (!hint.isEmpty())
        a.Codec += QStringLiteral(" (") + hint + u')';

    a.DurationMs = 0;
    int duration = 0;
    if (mi.GetInt(skAudio, i, L"Duration", &duration)) {
        // The file's duration is taken from the first audio stream that has one, and only while
        // the file still has none (0 or less).
        if (info.Duration <= 0) {
            info.Duration = duration;
            info.DurationStr = MsToTimeStr(duration, false);
        }
        a.DurationMs = duration;
    }
    a.Profile = mi.Get(skAudio, i, L"Format_Profile");

    a.BitrateMode = mi.Get(skAudio, i, L"BitRate_Mode");
    a.Bitrate = MediaInfoAudioBitrate(mi.Get(skAudio, i, L"BitRate"), a.BitrateMode, a.Bitrate);

    // Both are asked whatever the first says: the questions depend on the answers only.
    int32_t channels = a.Channels;
    mi.GetInt(skAudio, i, L"Channel(s)_Original", &a.Channels);
    mi.GetInt(skAudio, i, L"Channel(s)", &channels);
    // The original channel count wins; the plain count is used only when the original is 0 or
    // missing. If neither answers, the earlier value stays.
    if (a.Channels == 0)
        a.Channels = channels;
    a.ChannelsStr = mi.Get(skAudio, i, L"Channel(s)/String");
    mi.GetInt(skAudio, i, L"SamplingRate", &a.SamplingRate);
    mi.GetInt(skAudio, i, L"BitDepth", &a.BitsPerSample);
    mi.GetInt(skAudio, i, L"SamplingCount", &a.Frames);
    mi.GetInt(skAudio, i, L"Video_Delay", &a.VideoDelay);
    a.Language = mi.Get(skAudio, i, L"Language/String");
    ReadStreamSize(mi, skAudio, i, a);
    a.EncodedLibrary = FirstNonEmpty(mi.Get(skAudio, i, L"Encoded_Library"),
                                     mi.Get(skAudio, i, L"Encoded_Library/String"));
}

} // namespace

// Loads once. A failed dlopen leaves the handle null, so a later call tries again; after a
// successful load, later calls ignore libraryPath and return the first result.
bool LoadMediaInfoLibrary(const QString& libraryPath) {
    // Analyses on several threads may be the first to ask at the same moment.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    if (Library.Handle == nullptr) {
        // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's symbols
        // out of the global namespace.
        Library.Handle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
        if (Library.Handle == nullptr)
            return false;
        EnsureUtf8CharacterConversion();
        // A library that lacks an entry point is kept loaded but never called.
        Library.Complete =
            Bind(&Library.New, "MediaInfo_New") && Bind(&Library.Delete, "MediaInfo_Delete") &&
            Bind(&Library.Open, "MediaInfo_Open") && Bind(&Library.Close, "MediaInfo_Close") &&
            Bind(&Library.Inform, "MediaInfo_Inform") && Bind(&Library.Get, "MediaInfo_Get") &&
            Bind(&Library.Option, "MediaInfo_Option");
    }
    return Library.Complete;
}

bool MediaInfoDecimal(const QString& text, double* value) {
    return TryStrToFloat(WithLocaleDecimalMark(text, false), value);
}

int32_t MediaInfoAudioBitrate(const QString& bitRate, const QString& mode, int32_t current) {
    // A stream may report two rates separated by "/": their mean is taken.
    int bitrate = 0;
    // Two rates such as "128000/96000" give 112000, then 112; the sum is taken in 64 bits so two
    // large rates cannot overflow.
    if (const qsizetype slash = bitRate.indexOf(u'/'); slash >= 0) {
        int first = 0;
        int second = 0;
        if (TryStrToInt(bitRate.left(slash), &first) &&
            TryStrToInt(bitRate.mid(slash + 1), &second))
            bitrate = int((int64_t(first) + second) / 2);
    } else {
        TryStrToInt(bitRate, &bitrate);
    }
    // A rate that is 0, negative or unparsed keeps `current`, and the result is never below 0.
    int32_t result = bitrate > 0 ? bitrate / 1000 : current;
    result = std::max(result, 0);
    if (mode.toUpper() == u"CBR" && result % 2 == 1)
        ++result; // 127 999 bit/s constant is 128 kbit/s
    return result;
}

// "1.2 GiB (45%)" gives sizeText "1.2 GB" and percent 45. Only the first occurrence of each unit
// is replaced; without a parenthesis, or when the number does not parse, percent is left as it
// was.
void ParseStreamSizeText(const QString& text, QString* sizeText, uint8_t* percent) {
    QString t = text;
    for (const auto& [from, to] : {std::pair{u"MiB", u"MB"}, {u"KiB", u"KB"}, {u"GiB", u"GB"}}) {
        const qsizetype at = t.indexOf(QStringView(from), 0, Qt::CaseInsensitive);
        if (at >= 0)
            t.replace(at, 3, QStringView(to).toString());
    }
    const qsizetype open = t.indexOf(u'(');
    if (open < 0) {
        *sizeText = t;
        return;
    }
    *sizeText = t.left(open).trimmed();
    int value = 0;
    if (TryStrToInt(t.mid(open + 1).remove(QStringLiteral("%)")), &value))
        *percent = uint8_t(std::clamp(value, 0, 255));
}

namespace {

void ReadStreams(const TMediaInfoSource& mi, TVideoFileInfo& info) {
    // One slot per kind, 0 through skLast (7 in all); kinds whose count was not answered stay
    // unknown and add nothing.
    int counts[skLast + 1] = {};
    bool known[skLast + 1] = {};
    int total = 0;
    for (int kind = 0; kind <= skLast; ++kind) {
        known[kind] = mi.GetInt(kind, 0, L"StreamCount", &counts[kind]);
        if (known[kind])
            total += counts[kind];
    }
    info.NumberOfDataStreams = uint16_t(total);
    if (known[skVideo])
        info.NumberOfVideoStreams = uint8_t(counts[skVideo]);
    if (known[skAudio])
        info.NumberOfAudioStreams = uint8_t(counts[skAudio]);
    if (info.NumberOfDataStreams > 0)
        --info.NumberOfDataStreams; // the container itself

    // General fields are read only when the general stream is known to exist.
    if (known[skGeneral] && counts[skGeneral] > 0) {
        info.Format = mi.Get(skGeneral, 0, L"Format");
        info.FormatInfo = mi.Get(skGeneral, 0, L"Format/Info");
        int overall = 0;
        if (mi.GetInt(skGeneral, 0, L"OverallBitRate", &overall))
            info.OverallBitrate = overall / 1000;
        info.EncodedApplication = FirstNonEmpty(mi.Get(skGeneral, 0, L"Encoded_Application"),
                                                mi.Get(skGeneral, 0, L"Encoded_Library"));
    }
    // Streams past MaxVideoStreams or MaxAudioStreams are never asked about, so they are not
    // recorded either.
    for (int i = 0; i < counts[skVideo] && i < MaxVideoStreams; ++i)
        ReadVideoStream(mi, i, info.VideoStreams[size_t(i)]);
    for (int i = 0; i < counts[skAudio] && i < MaxAudioStreams; ++i)
        ReadAudioStream(mi, i, info.AudioStreams[size_t(i)], info);
}

} // namespace

TMediaInfoAnswers AskMediaInfo(const QString& fileName, const QString& libraryPath) {
    TMediaInfoAnswers answers;
    // Opened stays false when the library file is missing, the file's size reads as 0, the library
    // is incomplete or the file does not open.
    if (!Platform::IsRegularFile(libraryPath) || GetFileSizeSafe(fileName) == 0 ||
        !LoadMediaInfoLibrary(libraryPath))
        return answers;
    const TMediaInfoFile mi(fileName, answers);
    if (!mi.IsOpen())
        return answers;
    answers.Opened = true;
    Library.Option(nullptr, L"Complete", L"0");
    answers.Inform = mi.Inform();
    // The result is thrown away: ReadStreams runs only so that its questions are asked and
    // recorded. Because the questions depend on the answers alone, ApplyMediaInfoAnswers later
    // asks exactly the same ones.
    TVideoFileInfo scratch; // the answers are what counts here
    ReadStreams(mi, scratch);
    return answers;
}

void ApplyMediaInfoAnswers(const TMediaInfoAnswers& answers, TVideoFileInfo& info) {
    // A recorded failure is copied over and nothing else is read; a record that never opened
    // leaves info as it was.
    if (answers.Failure != TMediaInfoFailure::None) {
        info.MediaInfoFailure = answers.Failure;
        info.MediaInfoFailureValue = answers.FailureValue;
        return;
    }
    if (!answers.Opened)
        return;
    info.MediaInfoFull = answers.Inform;
    ReadStreams(TRecordedAnswers(answers), info);
}

QByteArray SerializeMediaInfoAnswers(const TMediaInfoAnswers& answers) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The field order and the pinned stream version must match DeserializeMediaInfoAnswers
    // exactly.
    out.setVersion(QDataStream::Qt_6_0);
    out << answers.Opened << answers.Inform << answers.Values << qint32(answers.Failure)
        << qint32(answers.FailureValue);
    return bytes;
}

std::optional<TMediaInfoAnswers> DeserializeMediaInfoAnswers(const QByteArray& bytes) {
    TMediaInfoAnswers answers;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 failure = 0;
    in >> answers.Opened >> answers.Inform >> answers.Values >> failure >> answers.FailureValue;
    // Rejects a read error, trailing bytes, or a failure value outside 0 through NoHelper.
    if (in.status() != QDataStream::Ok || !in.atEnd() || failure < 0 ||
        failure > qint32(TMediaInfoFailure::NoHelper))
        return std::nullopt;
    answers.Failure = TMediaInfoFailure(failure);
    return answers;
}

QString MediaInfoVersion(const QString& libraryPath) {
    // Empty when the library file is missing or lacks an entry point.
    if (!Platform::IsRegularFile(libraryPath) || !LoadMediaInfoLibrary(libraryPath))
        return {};
    // Asked through a handle of its own: the library keeps the answer with the handle and frees
    // it with the handle, where an answer to no handle would be kept for ever.
    void* handle = Library.New();
    if (handle == nullptr)
        return {};
    const QString version = FromWide(Library.Option(handle, L"Info_Version", L""));
    Library.Delete(handle);
    return version;
}
