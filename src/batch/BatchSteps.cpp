// What each kind of step is to the batch engine: whether its runs go side by side, what its
// progress counts and its line says, and what its end means for the steps after it. The engine
// runs every kind alike (BatchRuns.cpp) and asks this table where they differ.

#include "batch/BatchDriver.h"
#include "batch/JobPreparation.h"
#include "commands/Loudness.h"
#include "commands/SizeEstimate.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

const TBatchEngine::TStepKindInfo& TBatchEngine::KindOf(TStepKind kind) {
    using E = TBatchEngine;
    static const TStepKindInfo kinds[] = {
        {TStepKind::Encode, false, TStepProgress::Frames, nullptr, nullptr},
        {TStepKind::MeasureLoudness, false, TStepProgress::SoundTime, &E::MeasuringText,
         &E::LoudnessMeasured},
        {TStepKind::QualityTrial, false, TStepProgress::Samples, &E::SearchText, nullptr},
        {TStepKind::QualityScore, false, TStepProgress::Samples, &E::SearchText, &E::QualityScored},
        {TStepKind::EncodePiece, true, TStepProgress::PiecesTime, nullptr, &E::PieceKept},
        {TStepKind::JoinPieces, false, TStepProgress::Frames, nullptr, &E::FramesJoined},
        {TStepKind::CheckLoudness, false, TStepProgress::SoundTime, &E::CheckText,
         &E::LoudnessChecked},
        {TStepKind::SoundAgain, false, TStepProgress::SoundTime, &E::CheckText, nullptr},
    };
    for (const TStepKindInfo& info : kinds)
        if (info.Kind == kind)
            return info;
    return kinds[0];
}

QString TBatchEngine::MeasuringText(const TBatchJob&, const TJobStep&) const {
    return Strings.Main.MeasuringLoudness;
}

QString TBatchEngine::CheckText(const TBatchJob&, const TJobStep& step) const {
    return step.Kind == TStepKind::SoundAgain ? Strings.Main.EncodingSoundAgain
                                              : Strings.Main.CheckingLoudness;
}

// "Quality search 2/6 (CRF 27)": the round, and the value it starts with.
QString TBatchEngine::SearchText(const TBatchJob& job, const TJobStep& step) const {
    return FormatCatalogText(Strings.Main.QualitySearchStep,
                             QStringLiteral("%1/%2")
                                 .arg(job.Search ? job.Search->Results().size() + 1 : 1)
                                 .arg(QualityMaxTrials),
                             QString::number(step.Round().FirstValue));
}

// After the loudness is measured the runs are made again with its figures; the measure and
// what is done with it go to the file's lines. The problem when the meter said nothing usable.
QString TBatchEngine::LoudnessMeasured(int index, int step) {
    TBatchJob& job = JobList[index];
    const std::optional<TLoudnessMeasure> measure = ParseLoudnessMeasure(job.OutputLines);
    if (!measure)
        return Strings.Main.LoudnessNotMeasured;
    TBuilderEnvironment environment = JobEnvironment(job);
    environment.Loudness = measure;
    const TComposedJob composed = ComposeJob(job.Job, job.Info, environment, Strings);
    if (!composed.Ok || composed.Steps.size() != job.Job.Steps.size() - 1 - step)
        return Strings.Main.LoudnessNotMeasured;
    job.Job.Steps = job.Job.Steps.mid(0, step + 1) + composed.Steps;
    job.Loudness = measure;
    const QString note = LoudnessReport(job.Job.Settings->Loudness, *measure, Strings);
    job.Notes.append(note);
    // The figures of the whole file are the file's own: its properties show them.
    if (job.Job.Part.IsWhole())
        job.Info.Loudness =
            TLoudnessFound{measure->Integrated, measure->TruePeak,
                           ChosenAudioTrack(*job.Job.Settings, job.Info).StreamIndex};
    Q_EMIT JobLine(job.Job.Id, note);
    return {};
}

namespace {

// How far an output misses: its true peak over -1 dBTP, and its loudness beyond the tolerance.
double Miss(const TLoudnessMeasure& m, double target) {
    return std::max(0.0, m.TruePeak - LoudnessTruePeak) +
           std::max(0.0, std::abs(m.Integrated - target) - LoudnessTolerance);
}

} // namespace

// The output's loudness and true peak as the meter reads the encoded file. Where a lossy
// encoder took the peak over -1 dBTP (dense sound: AAC by up to 3 dB, and not steadily), or the
// meter's limiter left the loudness short of the target (peaky sound), the sound is encoded
// again from the source into a file beside the output (the picture and the rest copied) with a
// gain and a limiter: aimed higher by what it fell short, its peak held lower by the overshoot
// (at most 1 dB a time) and a margin. That file is measured in turn and takes the output's place
// when it misses by less. At most five times; the file's lines say each.
QString TBatchEngine::LoudnessChecked(int index, int step) {
    TBatchJob& job = JobList[index];
    const std::optional<TLoudnessMeasure> measure = ParseLoudnessMeasure(job.OutputLines);
    const bool candidate = step > 0 && job.Job.Steps.at(step - 1).Kind == TStepKind::SoundAgain;
    const QString again = SoundAgainFile(job.Job);
    if (!measure || IsSilent(*measure) || !std::isfinite(measure->TruePeak) || !job.Loudness) {
        QFile::remove(again);
        return {};
    }
    const double target = LoudnessLufs(job.Job.Settings->Loudness);
    if (candidate) {
        if (Miss(*measure, target) < job.LoudnessMiss) {
            QFile::remove(job.Job.Output);
            if (!QFile::rename(again, job.Job.Output))
                return FormatCatalogText(Strings.Main.SoundNotReplaced, job.Job.Output);
            job.LoudnessMiss = Miss(*measure, target);
        }
        QFile::remove(again);
    } else {
        job.LoudnessMiss = Miss(*measure, target);
    }
    if (job.LoudnessMiss <= 0)
        return {};
    const auto tries =
        std::count_if(job.Job.Steps.cbegin(), job.Job.Steps.cend(),
                      [](const TJobStep& s) { return s.Kind == TStepKind::SoundAgain; });
    if (tries >= 5)
        return {};
    const double over = measure->TruePeak - LoudnessTruePeak;
    const double aimed = job.PeakCeiling.value_or(LoudnessPeakCeiling);
    job.PeakCeiling = over > 0 ? aimed - std::min(over, 1.0) - LoudnessPeakMargin : aimed;
    // Short of the target by a limiter's work: aimed higher by as much.
    job.LoudnessOffset = std::clamp(job.LoudnessOffset + target - measure->Integrated, -3.0, 3.0);
    TBuilderEnvironment environment = JobEnvironment(job);
    environment.Loudness = job.Loudness;
    environment.PeakCeiling = job.PeakCeiling;
    environment.LoudnessOffset = job.LoudnessOffset;
    const std::optional<QString> sound =
        SoundAgainArguments(job.Job, job.Info, environment, Strings);
    if (!sound)
        return {};
    job.Job.Steps.insert(step + 1, TJobStep::SoundAgain(*sound));
    job.Job.Steps.insert(step + 2, TJobStep::CheckLoudness(LoudnessCheckArguments(again)));
    const auto number = [](double value) { return QString::number(value, 'f', 1); };
    const QString note =
        FormatCatalogText(Strings.Main.LoudnessCorrected, number(measure->Integrated),
                          number(measure->TruePeak)) +
        u' ' +
        FormatCatalogText(Strings.Main.SoundAimedAgain, number(target + job.LoudnessOffset),
                          number(*job.PeakCeiling));
    job.Notes.append(note);
    Q_EMIT JobLine(job.Job.Id, note);
    return {};
}

// A sample encode scored: the search goes on with the next value, or the runs are made with the
// value found (and a loudness measure first, when asked for). The problem when the score is
// missing.
QString TBatchEngine::QualityScored(int index, int step) {
    TBatchJob& job = JobList[index];
    if (!job.Search || !job.SearchPlan)
        return Strings.Main.QualityNotSearched;
    const TQualitySearchPlan& plan = *job.SearchPlan;
    const int scored = job.Search->Record(job.OutputLines, [&](int value) {
        const QString trial = QualityTrialFile(job.Job, plan, value);
        const qint64 bytes = QFileInfo(trial).size();
        QFile::remove(trial);
        return bytes;
    });
    if (scored == 0)
        return Strings.Main.QualityNotSearched;
    for (const QString& line : job.Search->LatestTexts(scored, Strings))
        Q_EMIT JobLine(job.Job.Id, line);
    const TQualityStep next = job.Search->Next();
    if (!next.Next.isEmpty()) {
        job.Job.Steps = job.Job.Steps.mid(0, step + 1) +
                        QualityRoundSteps(job.Job, job.Info, JobEnvironment(job), Strings, plan,
                                          next.Next, false) +
                        job.Job.Steps.mid(step + 1);
        return {};
    }
    job.Job.QualityValue = next.Value;
    const TComposedJob composed = ComposeJob(job.Job, job.Info, JobEnvironment(job), Strings);
    if (!composed.Ok)
        return Strings.Main.QualityNotSearched;
    job.Job.Steps = job.Job.Steps.mid(0, step + 1) + composed.Steps;
    QFile::remove(QualitySamplesFile(plan));
    const QString note = job.Search->OutcomeText(Strings);
    job.Notes.append(note);
    // The whole output as the samples predict its picture.
    if (const qint64 video = job.Search->PredictedSize(); video > 0) {
        TBuilderEnvironment environment = JobEnvironment(job);
        environment.Warnings = nullptr;
        const double seconds = PartSeconds(job.Job.Part, job.Info.DurationSeconds());
        job.PredictedBytes = EstimateOutputBytesWithVideo(
            *job.Job.Settings, job.Info,
            TArgumentBuilder(*job.Job.Settings, job.Info, Strings, environment).Pieces(), video,
            seconds);
    }
    Q_EMIT JobLine(job.Job.Id, note);
    return {};
}

// The join's last line counts the frames it wrote: the file's, to one frame.
QString TBatchEngine::FramesJoined(int index, int) {
    const TBatchJob& job = JobList.at(index);
    static const QRegularExpression frames(QStringLiteral("frame=\\s*(\\d+)"));
    const QRegularExpressionMatch m = frames.match(job.LastProgressLine);
    // Frames counted are met exactly; reckoned from the length, to one either way.
    if (!job.SplitPlan || !m.hasMatch() ||
        std::abs(m.captured(1).toLongLong() - job.SplitPlan->Frames) <=
            (job.SplitPlan->FramesExact ? 0 : 1))
        return {};
    return FormatCatalogText(Strings.Main.SplitFramesDiffer, m.captured(1),
                             QString::number(job.SplitPlan->Frames));
}

// A piece whole (its last pass) takes its own name, which a batch that goes on finds.
QString TBatchEngine::PieceKept(int index, int step) {
    const TBatchJob& job = JobList.at(index);
    const TJobStep& done = job.Job.Steps.at(step);
    if (job.SplitPlan && done.Pass != 1) {
        const int piece = done.Piece().Number;
        const QString whole = SplitPieceFile(job.Job, *job.SplitPlan, piece, false);
        QFile::remove(whole);
        QFile::rename(SplitPieceFile(job.Job, *job.SplitPlan, piece, true), whole);
    }
    return {};
}

void TBatchEngine::SplitWhenItPays(int index, TJobPreparation& preparation,
                                   const TPrepared& prepared) {
    TBatchJob& job = JobList[index];
    if (!Config.SplitFiles)
        return;
    // The encoders this file may have: those the files after it do not need.
    int waiting = 0;
    for (qsizetype i = NextJob; i < JobList.size(); ++i)
        if (JobList.at(i).Job.Status != TJobStatus::Skipped && !JobList.at(i).Over())
            ++waiting;
    const int pieces = SplitPiecesFor(preparation, prepared.Info,
                                      Config.SimultaneousConversions - (Active - 1) - waiting,
                                      prepared.KeyFrames.has_value());
    // The pieces in a folder named by the job, which a batch that goes on finds again.
    if (pieces < 2 || MakeJobWorkDir(job).isEmpty())
        return;
    const QString folder = WorkFolder + QStringLiteral("/pieces-%1").arg(job.Job.Id);
    TJobPreparation split = preparation;
    if (!PrepareSplit(split, prepared.Info, pieces, *prepared.KeyFrames, folder,
                      JobEnvironment(job), Strings) ||
        !QDir().mkpath(folder))
        return;
    const TSplitPlan plan = *split.Split;
    QFile list(SplitListFile(plan));
    const QByteArray text = SplitListText(job.Job, plan).toUtf8();
    if (!list.open(QIODevice::WriteOnly) || list.write(text) != text.size())
        return;
    list.close();
    preparation = std::move(split);
    job.WorkDir = plan.Folder;
    job.SplitPlan = plan;
    // Pieces a run before finished are there whole: not encoded again.
    const QList<TJobStep>& steps = preparation.Composed.Steps;
    for (int s = 0; s < steps.size(); ++s)
        if (steps.at(s).Kind == TStepKind::EncodePiece &&
            QFileInfo(SplitPieceFile(job.Job, plan, steps.at(s).Piece().Number, false)).isFile())
            job.StepsDone.insert(s);
}
