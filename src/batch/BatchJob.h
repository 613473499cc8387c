#pragma once

#include "filelist/MediaPart.h"
#include "settings/EncoderSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// One file of a batch as the queue keeps it: what it converts, with which settings, into which
// output, and how far it got. The settings are the job's own copy, taken when it was queued:
// what the window shows later does not change them.

enum class TJobStatus { Pending, Running, Paused, Done, Failed, Skipped, Aborted };

// "pending", "running", ... as the queue file writes them; nothing for an unknown name.
QString JobStatusName(TJobStatus status);
std::optional<TJobStatus> JobStatusFromName(const QString& name);
// Pending, running and paused jobs have not finished: a batch that holds them can go on.
bool Unfinished(TJobStatus status);

// What the plan decided for the output name: a new file, a free name beside an existing one, an
// existing file written over, or the file left out because its output exists.
enum class TOutputChoice { New, Renamed, Overwritten, Skipped };

// The kinds of work a job is made of: an encoder run, the loudness measured before it (whose
// figures the runs after it take), and the search of a quality target: its rounds of sample
// encodes (the first makes the samples too) and their scores; and a long file split over the
// cores: its pieces (the sound one of them), encoded at once, and their join; and the true peak
// of an even loudness measured on the lossy output, and the sound lowered where it overshoots.
enum class TStepKind {
    Encode,
    MeasureLoudness,
    QualityTrial,
    QualityScore,
    EncodePiece,
    JoinPieces,
    CheckLoudness,
    SoundAgain
};

// The data of the steps that have any: the quality value a round of sample encodes starts with
// (its trial and its scores), and a split file's piece (-1: its sound).
struct TQualityRound {
    int FirstValue = 0;
};
struct TPiece {
    int Number = 0;
    bool IsSound() const { return Number < 0; }
};

struct TJobStep {
    TStepKind Kind = TStepKind::Encode;
    int Pass = 0;      // 0 for a single pass, else 1 or 2
    QString Arguments; // the encoder's argument string, as it runs
    std::variant<std::monostate, TQualityRound, TPiece> Data;

    static TJobStep Encode(int pass, QString arguments);
    static TJobStep MeasureLoudness(QString arguments);
    static TJobStep QualityTrial(QString arguments, int firstValue);
    static TJobStep QualityScore(QString arguments, int firstValue);
    static TJobStep EncodePiece(int pass, QString arguments, int piece);
    static TJobStep JoinPieces(QString arguments);
    static TJobStep CheckLoudness(QString arguments);
    static TJobStep SoundAgain(QString arguments);
    // Of a quality round's steps, and of a piece's.
    const TQualityRound& Round() const { return std::get<TQualityRound>(Data); }
    const TPiece& Piece() const { return std::get<TPiece>(Data); }
};

struct TJob {
    int Id = 0; // unique in its queue, kept across restarts
    QString Input;
    QString Output;
    std::shared_ptr<const TEncoderSettings> Settings;
    TMediaPart Part; // of the input; the whole file by default
    TOutputChoice Choice = TOutputChoice::New;
    bool OutputExistedBefore = false; // something was at the output's path when it was planned
    TJobStatus Status = TJobStatus::Pending;
    QString Reason; // why it did not finish well, in one line
    QDateTime Queued, Started, Ended;
    QList<TJobStep> Steps; // known once the input has been analysed
    // The quality value a quality target's search found; a resumed job takes it as it is.
    std::optional<int> QualityValue;
    // The input as a watched folder's look found it (its size, its time), so that a file is
    // taken again only once it changes; unset for files the user chose.
    std::optional<qint64> InputSize;
    QDateTime InputModified;
};
