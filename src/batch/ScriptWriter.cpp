/*
 * Writes a batch as a script to run later instead of running it. WriteBatchScript checks the
 * ffmpeg path, makes the output folder and analyses each input that is not skipped once. It then
 * prepares every job through PrepareJob as a conversion would. A quality search is run at once, so
 * the script holds a fixed value. Each file's runs go into the script, or, in a parallel script,
 * its pieces go in and a join line is kept. TScriptContext carries the request, environment,
 * strings, script, join list and result through these helpers, and the joins are saved as a second
 * shell script beside the first.
 */
#include "batch/ScriptWriter.h"

#include "batch/BatchDriver.h"
#include "batch/BatchPlan.h"
#include "batch/BatchPreflight.h"
#include "batch/JobPreparation.h"
#include "execution/ConRun.h"
#include "filelist/AnalysisCache.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"
#include "settings/EncoderCaps.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Sets the file's pieces into the script and writes its runs; false (with the reason in
// `warnings`) when a path or a piece cannot stand safely in a script of that kind.
bool WriteFile(TBatchScript& script, const TJob& job, int fileNo, const TComposedJob& composed,
               QStringList& warnings) {
    const TScriptKind kind = script.ScriptKind();
    // Every check comes before the first SetPiece, so a refused file leaves nothing of itself in
    // the script.
    for (const QString& path : {job.Input, job.Output}) {
        if (const auto unsafe = UnsafeScriptPath(kind, path)) {
            warnings.append(*unsafe);
            return false;
        }
    }
    const TArgumentPieces& p = composed.Pieces;
    for (const QString& input : p.Inputs) {
        // An input piece may carry several words; each is tested as a path of its own.
        for (const QString& word : SplitCommandLine(input)) {
            if (const auto unsafe = UnsafeScriptPath(kind, word)) {
                warnings.append(*unsafe);
                return false;
            }
        }
    }
    for (const QString* piece :
         {&p.VCodec, &p.ACodec, &p.AdvParams, &p.AddParams, &p.VParams, &p.AParams}) {
        if (const auto unsafe = UnsafeScriptPiece(kind, *piece)) {
            warnings.append(*unsafe);
            return false;
        }
    }
    script.SetPiece(QStringLiteral("VCodec"), p.VCodec);
    script.SetPiece(QStringLiteral("ACodec"), p.ACodec);
    script.SetPiece(QStringLiteral("AdvParams"), p.AdvParams);
    script.SetPiece(QStringLiteral("AddParams"), p.AddParams);
    script.FileComment(fileNo);
    script.SetPiece(QStringLiteral("VParams"), p.VParams);
    script.SetPiece(QStringLiteral("AParams"), p.AParams);
    script.SetInputs(p.Inputs);
    // One command per step, told only its pass: each line is built from the pieces set above, not
    // from the step's own arguments.
    for (const TJobStep& step : composed.Steps)
        script.Command(job.Input, job.Output, composed.H264, step.Pass, job.Part);
    return true;
}

// A join of a job file's pieces: the list written, the pieces joined, their folder removed.
QString JoinLine(const QString& ffmpeg, const TSplitPlan& plan, const QString& list,
                 const QString& arguments) {
    // The list text is printed into the list file, the pieces joined, and their folder removed
    // only when the join succeeded; a failure anywhere in the chain sets failed=1 and the joins
    // file goes on to its next line.
    return QStringLiteral("printf '%s' ") + ShellQuote(list) + QStringLiteral(" > ") +
           ShellQuote(SplitListFile(plan)) + QStringLiteral(" && ") + ShellQuote(ffmpeg) + u' ' +
           ShellWords(arguments) + QStringLiteral(" && rm -rf ") + ShellQuote(plan.Folder) +
           QStringLiteral(" || failed=1");
}

} // namespace

QString JoinsFileFor(const QString& jobFile) {
    const QFileInfo info(jobFile);
    // "/out/batch.sh" gives "/out/batch.joins.sh"; only the last suffix is dropped, so "run.v2.sh"
    // gives "run.v2.joins.sh".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".joins.sh"));
}

TQualityFound SearchQualityNow(const QString& ffmpeg, const TJob& job, const TVideoFileInfo& info,
                               const TBuilderEnvironment& environment, const TAppStrings& strings,
                               const std::function<bool()>& stopped) {
    // The folder, with every sample and trial in it, is removed when the function returns.
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zorvane-quality-XXXXXX"));
    // A first plan without key frames tells whether the file gives samples at all before its key
    // frames are read up to the part's end.
    std::optional<TQualitySearchPlan> plan =
        folder.isValid() ? QualitySearchPlanFor(job, info, strings, folder.path()) : std::nullopt;
    if (!plan)
        return {};
    // Its samples start at the source's key frames.
    plan = QualitySearchPlanFor(job, info, strings, folder.path(),
                                TimesOf(KeyFramesOf(ffmpeg, job.Input, job.Part.EndMs)));
    TQualitySearch search(plan->Target, plan->Scale, plan->Samples.Seconds(), plan->PartSeconds);
    // False when stopped, when ffmpeg exits nonzero, or when it cannot be started.
    const auto run = [&](const TJobStep& step, QStringList* lines) {
        if (stopped && stopped())
            return false;
        try {
            return RunConsoleProcess(ffmpeg, step.Arguments, lines, folder.path()) == 0;
        } catch (const EOSError&) {
            return false;
        }
    };
    const TQualityFound failed{std::nullopt, strings.Main.QualityNotSearched};
    bool first = true;
    // A round is run until Next offers no more values; only its first two steps run, the second
    // with its lines kept for Record, and `first` marks the opening round.
    for (TQualityStep next = search.Next(); !next.Next.isEmpty(); next = search.Next()) {
        const QList<TJobStep> steps =
            QualityRoundSteps(job, info, environment, strings, *plan, next.Next, first);
        first = false;
        QStringList lines;
        if (!run(steps.at(0), nullptr) || !run(steps.at(1), &lines) ||
            search.Record(lines, [&](int value) {
                return QFileInfo(QualityTrialFile(job, *plan, value)).size();
            }) == 0)
            return stopped && stopped() ? TQualityFound{} : failed;
    }
    // With the rounds over, Next holds the value found.
    return {search.Next().Value, search.OutcomeText(strings)};
}

// Fields not named here keep TScriptRequest's own initial values.
TScriptRequest ScriptRequestFor(const TBatchEngineConfig& config, const QString& fileName,
                                TScriptKind kind) {
    TScriptRequest request;
    request.FileName = fileName;
    request.Kind = kind;
    request.FFmpeg = config.FFmpeg;
    request.MediaInfo = config.MediaInfo;
    request.OutDir = config.OutDir;
    request.ResolutionEntries = config.ResolutionEntries;
    request.ProcessorCount = config.ProcessorCount;
    request.Cache = config.Cache;
    return request;
}

namespace {

// What the script writer has for every file.
struct TScriptContext {
    const TScriptRequest& Request;
    const TBuilderEnvironment& Environment;
    const TAppStrings& Strings;
    TBatchScript& Script;
    QStringList& Joins; // the joins of the files in pieces
    TScriptResult& Result;
};

// A quality target is searched now: the script encodes with the value found.
void SearchNow(TJobPreparation& prepared, const TVideoFileInfo& info, const TScriptContext& c) {
    TJob& job = prepared.Job;
    const TQualityFound found =
        SearchQualityNow(c.Request.FFmpeg, job, info, c.Environment, c.Strings);
    // No value found leaves the job without one; the text goes to the notes when a value was
    // found, to the warnings otherwise, and nowhere when empty (a stop).
    job.QualityValue = found.Value;
    if (!found.Text.isEmpty())
        (found.Value ? c.Result.Notes : c.Result.Warnings)
            .append(job.Input + QStringLiteral(": ") + found.Text);
    prepared.Composed = ComposeJob(job, info, c.Environment, c.Strings);
    // Cleared so SplitPiecesFor, which refuses a file that searches first, may still split it.
    prepared.SearchFirst = false;
}

// A long file in pieces, each a line of the job file, and its join for afterwards; false when
// it is not split.
bool WriteInPieces(const TJobPreparation& prepared, const TVideoFileInfo& info,
                   const TScriptContext& c) {
    const TJob& job = prepared.Job;
    // Only a parallel script splits; the request's SplitPieces is the number of encoders offered,
    // and key frames count as known since they are read next.
    const int pieces = c.Script.ScriptKind() == TScriptKind::Parallel
                           ? SplitPiecesFor(prepared, info, c.Request.SplitPieces, true)
                           : 0;
    // The pieces' folder is named after the output, so the output path must be usable in a
    // parallel script.
    if (pieces < 2 || UnsafeScriptPath(TScriptKind::Parallel, job.Output))
        return false;
    const std::optional<TKeyFrames> keys = KeyFramesOf(c.Request.FFmpeg, job.Input);
    TJobPreparation split = prepared;
    // Pieces are written under their final names from the start, not under names of their own
    // until whole.
    if (!keys || !PrepareSplit(split, info, pieces, *keys, job.Output + QStringLiteral(".pieces"),
                               c.Environment, c.Strings, false))
        return false;
    const TSplitPlan& plan = *split.Split;
    // The sound piece is keyed 1 << 20, so QMap's ascending keys put it after the picture pieces.
    QMap<int, QStringList> runs; // by piece, the sound last
    for (const TJobStep& step : split.Composed.Steps) {
        if (step.Kind == TStepKind::EncodePiece)
            runs[step.Piece().IsSound() ? 1 << 20 : step.Piece().Number].append(step.Arguments);
        else if (step.Kind == TStepKind::JoinPieces)
            c.Joins << JoinLine(c.Request.FFmpeg, plan, SplitListText(job, plan), step.Arguments);
    }
    for (const QStringList& lines : std::as_const(runs))
        c.Script.RunsInFolder(lines, plan.Folder);
    return true;
}

// One file's lines, prepared as a conversion prepares it. False when the script cannot go on
// (a rejected value, a path unsafe in it); a file that cannot be converted is told and skipped.
bool WriteJob(const TJob& queued, int fileNo, const TVideoFileInfo& info, const TScriptContext& c) {
    // A copy cut starts at the key frame at or before its start, as a conversion's does.
    const std::optional<qint64> key =
        NeedsKeyFrameBefore(queued)
            ? KeyFrameAtOrBefore(c.Request.FFmpeg, queued.Input, queued.Part.StartMs)
            : std::nullopt;
    TJobPreparation prepared = PrepareJob(queued, info, key, c.Environment, c.Strings);
    const TJob& job = prepared.Job;
    // A file that cannot be converted is counted as skipped and the script goes on; only a
    // rejected value or an unsafe path stops it.
    if (!prepared.Problem.isEmpty()) {
        c.Result.Warnings.append(job.Input + QStringLiteral(": ") + prepared.Problem);
        ++c.Result.Skipped;
        return true;
    }
    for (const QString& warning : std::as_const(prepared.Warnings))
        c.Result.Warnings.append(job.Input + QStringLiteral(": ") + warning);
    if (prepared.SearchFirst)
        SearchNow(prepared, info, c);
    c.Result.Warnings.append(prepared.Composed.Warnings);
    if (!prepared.Composed.Ok)
        return false;
    // When the file is not split, its runs are written whole; a refusal from WriteFile ends the
    // script unsaved.
    if (!WriteInPieces(prepared, info, c) &&
        !WriteFile(c.Script, job, fileNo, prepared.Composed, c.Result.Warnings))
        return false;
    ++c.Result.Written;
    return true;
}

// Run once every line of the job file has: a failed join is said, the others go on.
bool WriteJoins(const QString& jobFile, const QStringList& joins, QStringList& warnings) {
    QSaveFile file(JoinsFileFor(jobFile));
    // Every join runs even after one fails; the exit status is 1 when any failed.
    const QByteArray bytes = (QStringLiteral("#!/bin/sh\nfailed=0\n") + joins.join(u'\n') +
                              QStringLiteral("\nexit $failed\n"))
                                 .toUtf8();
    // QSaveFile replaces the file only on commit, so a failed write leaves any earlier joins file
    // as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    warnings.append(file.fileName() + QStringLiteral(": ") + file.errorString());
    return false;
}

} // namespace

TScriptResult WriteBatchScript(const QList<TJob>& jobs, const TScriptRequest& request,
                               const TAppStrings& strings) {
    TScriptResult result;
    // The ffmpeg path must exist and be usable in this kind of script before anything else is
    // done.
    if (!Platform::IsRegularFile(request.FFmpeg)) {
        result.Warnings.append(FFmpegNotFoundText(strings));
        return result;
    }
    if (const auto unsafe = UnsafeScriptPath(request.Kind, request.FFmpeg)) {
        result.Warnings.append(*unsafe);
        return result;
    }
    // No jobs: nothing is written and Saved keeps its initial value.
    if (jobs.isEmpty())
        return result;
    if (const QString problem = MakeOutputFolder(request.OutDir, strings); !problem.isEmpty()) {
        result.Warnings.append(problem);
        return result;
    }
    // Inputs are gathered in job order without the skipped ones, so `analysed` below walks the
    // analyses in step with the jobs.
    QStringList inputs;
    bool aac = false;
    for (const TJob& job : jobs) {
        if (job.Choice == TOutputChoice::Skipped)
            continue;
        inputs.append(job.Input);
        // The AAC encoder is looked up only when some job uses it.
        aac = aac || UsesAacRow(*job.Settings);
    }
    const QList<TVideoFileInfo> infos =
        AnalyseFiles(inputs, request.FFmpeg, request.MediaInfo, std::max(request.ProcessorCount, 1),
                     request.Cache);
    const TBuilderEnvironment environment =
        MakeBuilderEnvironment(request.ResolutionEntries, request.ProcessorCount,
                               aac ? AacEncoderFor(request.FFmpeg) : QString());

    TBatchScript script(request.Kind);
    script.Begin(request.FFmpeg);
    QStringList joins;
    const TScriptContext context{request, environment, strings, script, joins, result};
    qsizetype analysed = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (jobs.at(i).Choice == TOutputChoice::Skipped) {
            ++result.Skipped;
            continue;
        }
        // An analysis missing at that index reads as an empty info; a false return leaves the
        // script unsaved.
        if (!WriteJob(jobs.at(i), int(i) + 1, infos.value(analysed++), context))
            return result;
    }
    script.End();
    QString error;
    result.Saved = script.Save(request.FileName, &error);
    if (!result.Saved)
        result.Warnings.append(request.FileName + QStringLiteral(": ") + error);
    // The joins are written only once the script itself is saved, and their failure marks the
    // whole as not saved.
    if (result.Saved && !joins.isEmpty())
        result.Saved = WriteJoins(request.FileName, joins, result.Warnings);
    return result;
}
