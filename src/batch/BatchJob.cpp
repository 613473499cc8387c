/*
 * Converts job statuses to and from the names the queue file writes, and tells which statuses
 * leave a batch unfinished. Also builds each kind of job step, with only the data its kind
 * carries: the first value for quality rounds, the piece number for pieces.
 */
#include "batch/BatchJob.h"

using namespace Qt::StringLiterals;

QString JobStatusName(TJobStatus status) {
    switch (status) {
    case TJobStatus::Pending:
        return u"pending"_s;
    case TJobStatus::Running:
        return u"running"_s;
    case TJobStatus::Paused:
        return u"paused"_s;
    case TJobStatus::Done:
        return u"done"_s;
    case TJobStatus::Failed:
        return u"failed"_s;
    case TJobStatus::Skipped:
        return u"skipped"_s;
    case TJobStatus::Aborted:
        return u"aborted"_s;
    }
    // Reached only for a value outside the listed cases, which then reads as pending.
    return u"pending"_s;
}

std::optional<TJobStatus> JobStatusFromName(const QString& name) {
    // Compares against every status's own name, so the two functions stay in step; an unknown or
    // differently cased name, such as "Done", gives nothing.
    for (const TJobStatus s :
         {TJobStatus::Pending, TJobStatus::Running, TJobStatus::Paused, TJobStatus::Done,
          TJobStatus::Failed, TJobStatus::Skipped, TJobStatus::Aborted})
        if (JobStatusName(s) == name)
            return s;
    return std::nullopt;
}

bool Unfinished(TJobStatus status) {
    return status == TJobStatus::Pending || status == TJobStatus::Running ||
           status == TJobStatus::Paused;
}

TJobStep TJobStep::Encode(int pass, QString arguments) {
    // Empty braces leave Data holding monostate, so Round() or Piece() on such a step throws.
    return {TStepKind::Encode, pass, std::move(arguments), {}};
}

TJobStep TJobStep::MeasureLoudness(QString arguments) {
    return {TStepKind::MeasureLoudness, 0, std::move(arguments), {}};
}

TJobStep TJobStep::QualityTrial(QString arguments, int firstValue) {
    return {TStepKind::QualityTrial, 0, std::move(arguments), TQualityRound{firstValue}};
}

TJobStep TJobStep::QualityScore(QString arguments, int firstValue) {
    return {TStepKind::QualityScore, 0, std::move(arguments), TQualityRound{firstValue}};
}

TJobStep TJobStep::EncodePiece(int pass, QString arguments, int piece) {
    return {TStepKind::EncodePiece, pass, std::move(arguments), TPiece{piece}};
}

TJobStep TJobStep::JoinPieces(QString arguments) {
    return {TStepKind::JoinPieces, 0, std::move(arguments), {}};
}

TJobStep TJobStep::CheckLoudness(QString arguments) {
    return {TStepKind::CheckLoudness, 0, std::move(arguments), {}};
}

TJobStep TJobStep::SoundAgain(QString arguments) {
    return {TStepKind::SoundAgain, 0, std::move(arguments), {}};
}
