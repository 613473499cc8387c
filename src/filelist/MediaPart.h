#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

struct TAppStrings;

// The part of a file a job converts: from its start to its end (the file's end when none is
// set). The whole file by default.
struct TMediaPart {
    qint64 StartMs = 0;
    std::optional<qint64> EndMs;
    // Decoded before the start and dropped, for an input whose seek can land past the key frame
    // it needs (no index of its key frames: transport and program streams); set for the input
    // when its command line is made, not kept with the part.
    qint64 LeadMs = 0;
    bool IsWhole() const { return StartMs == 0 && !EndMs; }
    bool operator==(const TMediaPart& other) const {
        return StartMs == other.StartMs && EndMs == other.EndMs;
    }
};

// A time as users type it: seconds ("12", "2.5") or hours, minutes and seconds ("1:02:03.250",
// "02:03.5"); nothing for anything else, a negative time among it.
std::optional<qint64> ParseTimeMs(const QString& text);
// "00:00:02.500".
QString TimeText(qint64 ms);

// "00:00:01.500 - 00:00:04.000" for the list: an open end is the file's (when known); nothing
// for the whole file.
QString PartText(const TMediaPart& part, qint64 fileMs);
// The preview's words for it: "Part: 00:00:01.500 to 00:00:04.000"; nothing for the whole file.
QString PartCaption(const TMediaPart& part, qint64 fileMs, const TAppStrings& strings);
// The part after marking its start or its end at `ms` in a file of `fileMs` (0: unknown): a
// mark that would put the end at or before the start moves the other mark out of the way (the
// end to the file's, the start to the file's); an end at the file's end is an open end.
TMediaPart MarkPartStart(TMediaPart part, qint64 ms);
TMediaPart MarkPartEnd(TMediaPart part, qint64 ms, qint64 fileMs);

// Why the part cannot be cut from a file of that duration (0: unknown), in the user's words;
// empty when it can. The end must lie after the start and within the file.
QString PartProblem(const TMediaPart& part, double fileSeconds, const TAppStrings& strings);
// The part's length in seconds in a file of that duration (0: unknown, then the part's own).
double PartSeconds(const TMediaPart& part, double fileSeconds);

// The encoder's options for the part: the seek before the input (the picture and the sound are
// decoded from the key frame before the start and the first frame at or after the start comes
// first, both streams alike) and the length after it; with a lead, the seek goes that much
// earlier and the rest of the way after the input. Empty for the whole file.
QString PartSeekArguments(const TMediaPart& part);
// Where the encoder seeks to before the input: the start less its lead (0: no seek).
qint64 PartSeekMs(const TMediaPart& part);
QString PartLengthArguments(const TMediaPart& part);

// The time of the last key frame of the first video stream at or before `ms` (a cut without
// encoding can start only there), as the container marks its packets (read, not decoded);
// nothing when it marks none.
std::optional<qint64> KeyFrameAtOrBefore(const QString& ffmpegExe, const QString& input, qint64 ms);
// The key frames of a file's first video stream: their times (ms) as its packets are marked, in
// order, and how many packets the stream holds (each a frame, in most files).
struct TKeyFrames {
    QList<qint64> TimesMs;
    qint64 Packets = 0;
};
// Their times alone (nothing when they are not known).
inline std::optional<QList<qint64>> TimesOf(const std::optional<TKeyFrames>& keys) {
    return keys ? std::optional(keys->TimesMs) : std::nullopt;
}
// The key frames up to `untilMs` when given; nothing when the encoder cannot read the file.
std::optional<TKeyFrames> KeyFramesOf(const QString& ffmpegExe, const QString& input,
                                      std::optional<qint64> untilMs = std::nullopt);
