#include "batch/JobPreparation.h"

#include "commands/ArgumentBuilder.h"
#include "filelist/MediaPart.h"
#include "localisation/AppStrings.h"

bool NeedsKeyFrameBefore(const TJob& job) {
    return CopiesPicture(*job.Settings) && job.Part.StartMs > 0;
}

TJobPreparation PrepareJob(const TJob& job, const TVideoFileInfo& info,
                           const std::optional<qint64>& keyFrameMs,
                           const TBuilderEnvironment& environment, const TAppStrings& strings) {
    TJobPreparation prepared;
    prepared.Job = job;
    const TEncoderSettings& settings = *job.Settings;
    TMediaPart& part = prepared.Job.Part;
    const double fileSeconds = info.DurationSeconds();
    // A sound-only output of a file without sound, a copy its sound does not fit, a picture that
    // cannot be shown right, or a part the file does not hold is the file's reason before any
    // encoder runs.
    prepared.Problem = SoundOnlyProblem(settings, info, strings);
    if (prepared.Problem.isEmpty())
        prepared.Problem = PictureProblem(settings, info, strings);
    if (prepared.Problem.isEmpty() && !part.IsWhole())
        prepared.Problem = PartProblem(part, fileSeconds, strings);
    if (!prepared.Problem.isEmpty())
        return prepared;
    if (const QString lost = CopyRotationWarning(settings, info, strings); !lost.isEmpty())
        prepared.Warnings.append(lost);
    // A cut without encoding starts at the key frame at or before the start, and says so:
    // nothing before it is kept out of sight in the output.
    if (NeedsKeyFrameBefore(job) && keyFrameMs && *keyFrameMs < part.StartMs) {
        prepared.Warnings.append(FormatCatalogText(strings.Main.CopyStartsAtKeyFrame,
                                                   TimeText(*keyFrameMs), TimeText(part.StartMs)));
        part.StartMs = *keyFrameMs;
    }
    part.LeadMs = PartLeadMs(settings, info, part);
    prepared.Seconds = part.IsWhole() ? fileSeconds : PartSeconds(part, fileSeconds);
    prepared.SearchFirst = SearchesQuality(settings) && !job.QualityValue;
    prepared.Composed = ComposeJob(prepared.Job, info, environment, strings);
    return prepared;
}

int SplitPiecesFor(const TJobPreparation& prepared, const TVideoFileInfo& info, int encoders,
                   bool keyFramesKnown) {
    const QList<TJobStep>& steps = prepared.Composed.Steps;
    // A file whose runs start with a measure or a search is not split: its runs change after it.
    if (!keyFramesKnown || !prepared.Composed.Ok || prepared.SearchFirst || steps.isEmpty() ||
        steps.size() > 2 || steps.constFirst().Kind != TStepKind::Encode ||
        !SplitPossible(*prepared.Job.Settings, info, prepared.Job.Part))
        return 0;
    const int pieces = SplitPieceCount(prepared.Seconds, encoders);
    return pieces >= 2 ? pieces : 0;
}

bool PrepareSplit(TJobPreparation& prepared, const TVideoFileInfo& info, int pieces,
                  const TKeyFrames& keyFrames, const QString& folder,
                  const TBuilderEnvironment& environment, const TAppStrings& strings,
                  bool unfinished) {
    TSplitPlan plan = SplitPlanFor(prepared.Job, info, pieces, keyFrames, folder, strings);
    plan.Unfinished = unfinished;
    if (plan.FirstFrames.size() < 2)
        return false;
    TComposedJob composed = ComposeSplitJob(prepared.Job, info, environment, strings, plan);
    if (!composed.Ok)
        return false;
    prepared.Composed = std::move(composed);
    prepared.Split = plan;
    return true;
}

std::shared_ptr<TQualitySearch> PrepareSearch(TJobPreparation& prepared, const TVideoFileInfo& info,
                                              const QString& folder,
                                              const std::optional<QList<qint64>>& keyFramesMs,
                                              const TBuilderEnvironment& environment,
                                              const TAppStrings& strings) {
    prepared.Search = QualitySearchPlanFor(prepared.Job, info, strings, folder, keyFramesMs);
    if (!prepared.Search)
        return nullptr;
    const TQualitySearchPlan& plan = *prepared.Search;
    auto search = std::make_shared<TQualitySearch>(plan.Target, plan.Scale, plan.Samples.Seconds(),
                                                   plan.PartSeconds);
    prepared.Composed.Steps = QualityRoundSteps(prepared.Job, info, environment, strings, plan,
                                                search->Next().Next, true) +
                              prepared.Composed.Steps;
    return search;
}

QString PreparedCommandText(const TJobPreparation& prepared, const TVideoFileInfo& info,
                            TBuilderEnvironment environment, const TAppStrings& strings) {
    const TJob& job = prepared.Job;
    environment.SoughtMs = PartSeekMs(job.Part);
    if (!environment.QualityValue)
        environment.QualityValue = job.QualityValue;
    // A rejected piece is left out.
    const TArgumentPieces pieces =
        TArgumentBuilder(*job.Settings, info, strings, environment).Pieces();
    return CommandPreviewText(*job.Settings, pieces, job.Input, job.Part);
}
