// The batch engine's course: starting, scheduling files, their analyses and preparation, and the
// batch's end. Its controls and queue are in BatchControl.cpp, the runs of a file in
// BatchRuns.cpp, what each kind of step means in BatchSteps.cpp.

#include "batch/BatchDriver.h"

#include "batch/BatchPreflight.h"
#include "batch/JobPreparation.h"
#include "core/AppParams.h"
#include "core/CallRelay.h"
#include "execution/EncoderRun.h"
#include "filelist/AnalysisCache.h"
#include "filelist/BatchProbe.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderCaps.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <future>

QString PlannedStatusText(const TJob& job, const TAppStrings& strings) {
    switch (job.Choice) {
    case TOutputChoice::Renamed:
        return strings.Main.OK_Renamed;
    case TOutputChoice::Overwritten:
        return strings.Main.OK_Overwritten;
    case TOutputChoice::Skipped:
        return strings.Main.Skipped;
    case TOutputChoice::New:
        break;
    }
    return strings.Main.Done;
}

int TBatchJob::CurrentPass() const {
    return Step < Job.Steps.size() && Job.Steps.at(Step).Pass == 2 ? 2 : 1;
}

TBatchEngine::TBatchEngine(QList<TJob> jobs, TBatchEngineConfig config, const TAppStrings& strings,
                           TErrorLog& errorLog, QObject* parent)
    : QObject(parent), Config(std::move(config)), Strings(strings), ErrorLog(errorLog),
      Pool(std::make_unique<QThreadPool>()), Calls(new TCallRelay(this)) {
    for (TJob& job : jobs) {
        // A queue that goes on keeps what it finished before; those jobs are not run again.
        if (Unfinished(job.Status))
            Enqueue(std::move(job));
        else
            Earlier.append(job);
    }
    Config.SimultaneousConversions = std::max(Config.SimultaneousConversions, 1);
    // A batch that goes on works in its folder of before, whose finished pieces it takes.
    if (!Config.WorkFolder.isEmpty() && QFileInfo(Config.WorkFolder).isDir()) {
        WorkFolder = Config.WorkFolder;
        LogDirCreated = true;
    }
}

// A job to run: one whose output exists is skipped when its turn comes.
void TBatchEngine::Enqueue(TJob job) {
    TBatchJob j;
    job.Status = job.Choice == TOutputChoice::Skipped ? TJobStatus::Skipped : TJobStatus::Pending;
    j.Job = std::move(job);
    j.FileNo = int(JobList.size()) + 1;
    IndexOf.insert(j.Job.Id, JobList.size());
    JobList.append(std::move(j));
}

TBatchEngine::~TBatchEngine() {
    // An analysis still under way posts its answer to this object: it ends first. Runs still
    // going are children of this object and are killed with it.
    Pool->waitForDone();
}

void TBatchEngine::Warn(const QString& text) {
    // Told from the event loop: a window that shows a warning in a dialog of its own must never
    // do so inside one of the engine's calls.
    PendingWarnings.append(text);
    if (PendingWarnings.size() > 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QStringList warnings = std::exchange(PendingWarnings, {});
            for (const QString& text : warnings)
                Q_EMIT Warning(text);
        },
        Qt::QueuedConnection);
}

void TBatchEngine::Start() {
    IsRunning = true;
    Clock.start();
    ErrorLog.ClearErrorLog();
    for (const TJob& job : Earlier) {
        if (job.Status == TJobStatus::Done)
            ++Outcome.Converted;
        else if (job.Status == TJobStatus::Failed)
            ++Outcome.Failed;
        else if (job.Status == TJobStatus::Skipped)
            ++Outcome.Skipped;
    }
    if (!Platform::IsRegularFile(Config.FFmpeg)) {
        Warn(FFmpegNotFoundText(Strings));
        return StopEarly();
    }
    Position.BatchFileCount = int(JobList.size());
    if (JobList.isEmpty() || !MakeOutputFolder())
        return StopEarly();
    Pool->setMaxThreadCount(Config.SimultaneousConversions);
    const TEncoderSettings& first = *JobList.first().Job.Settings;
    Position.NoVideoOutput = first.DoNotCopyVideo() && !first.Audio.DoNotCopyAudio;
    SoundAlone = first.IsSoundOnly();
    Outcome.Started = true;
    SaveQueueNow();
    Q_EMIT BatchStarted();
    Schedule();
}

bool TBatchEngine::MakeOutputFolder() {
    const QString problem = ::MakeOutputFolder(Config.OutDir, Strings);
    if (!problem.isEmpty())
        Warn(problem);
    return problem.isEmpty();
}

bool TBatchEngine::OutputBusy(const TBatchJob& job) const {
    // "Overwrite it" with two files that map to one output: the second waits for the first.
    return BusyOutputs.contains(job.Job.Output);
}

void TBatchEngine::Schedule() {
    if (Finished)
        return;
    const auto mayStart = [this] {
        return !Aborting && !Stopping && !StoppingAfter && !IsPaused &&
               Active < Config.SimultaneousConversions && NextJob < JobList.size();
    };
    while (mayStart()) {
        TBatchJob& job = JobList[NextJob];
        if (job.Job.Choice == TOutputChoice::Skipped) {
            ++NextJob;
            job.State = TJobState::Skipped;
            job.Job.Status = job.QueueStatus(IsPaused);
            ++Outcome.Skipped;
            const int id = job.Job.Id;
            Q_EMIT JobStatus(id, job.StatusText(Strings));
            FlushErrorLog(false);
            Q_EMIT JobFinished(id);
            continue;
        }
        if (OutputBusy(job))
            break;
        StartJob(int(NextJob++));
    }
    if (!Aborting && !Stopping && !StoppingAfter)
        LookAhead();
    if (Active == 0 && (Aborting || Stopping || StoppingAfter || NextJob >= JobList.size()))
        FinishBatch();
}

void TBatchEngine::StartJob(int index) {
    TBatchJob& job = JobList[index];
    job.State = TJobState::Preparing;
    ++Active;
    BusyOutputs.insert(job.Job.Output);
    const int id = job.Job.Id;
    Q_EMIT JobStatus(id, Strings.Main.Converting);
    Q_EMIT JobStarted(id);
    if (!JobList.at(index).AnalysisRequested)
        RequestAnalysis({index});
    if (Ready.contains(index)) {
        // Analysed while an earlier file ran: it goes on from the event loop, so that a long
        // run of such files never deepens the stack.
        QMetaObject::invokeMethod(
            this,
            [this, index] {
                if (const auto prepared = Ready.take(index))
                    Prepared(index, *prepared);
            },
            Qt::QueuedConnection);
    }
}

void TBatchEngine::LookAhead() {
    // The next files are analysed while the encoders work, so that each starts at once when its
    // turn comes: when fewer are ready than run at once, the next ones in one go (one encoder
    // run describes many files for less than it costs to describe each alone).
    int ahead = 0;
    qsizetype first = -1;
    for (qsizetype i = NextJob; i < JobList.size(); ++i) {
        if (JobList.at(i).Job.Status == TJobStatus::Skipped)
            continue;
        if (!JobList.at(i).AnalysisRequested) {
            first = i;
            break;
        }
        ++ahead;
    }
    if (first < 0 || ahead >= Config.SimultaneousConversions)
        return;
    QList<int> group;
    for (qsizetype i = first; i < JobList.size() && group.size() < ProbeBatchSize; ++i)
        if (JobList.at(i).Job.Status != TJobStatus::Skipped && !JobList.at(i).AnalysisRequested)
            group.append(int(i));
    RequestAnalysis(group);
}

void TBatchEngine::RequestAnalysis(const QList<int>& indexes) {
    QStringList inputs;
    QList<qint64> cuts; // where a cut without encoding is to start; 0: none
    bool aac = false;
    for (const int index : indexes) {
        JobList[index].AnalysisRequested = true;
        const TJob& job = JobList.at(index).Job;
        inputs.append(job.Input);
        aac = aac || UsesAacRow(*job.Settings);
        cuts.append(NeedsKeyFrameBefore(job) ? job.Part.StartMs : 0);
    }
    // The encoder's description and MediaInfo run on a thread of the engine's own.
    // A file may be split only with fewer files after it than encoders at once: only then are
    // its key frames read, or when its quality is searched (its samples start at key frames).
    QList<TJob> jobs;
    QList<bool> splits;
    for (const int index : indexes) {
        jobs.append(JobList.at(index).Job);
        qsizetype after = 0;
        for (qsizetype i = index + 1; i < JobList.size(); ++i)
            if (JobList.at(i).Job.Status != TJobStatus::Skipped)
                ++after;
        splits.append(Config.SplitFiles && after < Config.SimultaneousConversions - 1);
    }
    Pool->start([this, indexes, inputs, cuts, aac, jobs, splits, ffmpeg = Config.FFmpeg,
                 mediaInfo = Config.MediaInfo, cache = Config.Cache] {
        // The key frames are read beside the analysis where they may be wanted: a search's, and
        // a split's where the settings allow one (the analysis then says whether the file can be
        // split; a scan not wanted after all ends on its own, before this task does).
        std::vector<std::future<std::optional<TKeyFrames>>> scans(size_t(indexes.size()));
        for (qsizetype k = 0; k < indexes.size(); ++k) {
            const TJob& job = jobs.at(k);
            const std::optional<qint64> until =
                SearchesQuality(*job.Settings) && !job.QualityValue && !splits.at(k)
                    ? job.Part.EndMs
                    : std::nullopt;
            if ((splits.at(k) && SplitSettingsAllow(*job.Settings)) ||
                (SearchesQuality(*job.Settings) && !job.QualityValue))
                scans[size_t(k)] =
                    std::async(std::launch::async, [ffmpeg, until, cache, &inputs, k] {
                        return until ? KeyFramesOf(ffmpeg, inputs.at(k), until)
                                     : KeyFramesKept(cache, ffmpeg, inputs.at(k));
                    });
        }
        const QList<TVideoFileInfo> infos = AnalyseFiles(inputs, ffmpeg, mediaInfo, 1, cache);
        // Asking the encoder for its encoders costs a run of it: only when the AAC row is used.
        const QString aacEncoder = aac ? AacEncoderFor(ffmpeg) : QStringLiteral("libfdk_aac");
        for (qsizetype k = 0; k < indexes.size(); ++k) {
            const int index = indexes.at(k);
            auto prepared =
                std::make_shared<TPrepared>(TPrepared{infos.value(k), aacEncoder, {}, {}});
            if (cuts.at(k) > 0)
                prepared->KeyFrameMs = KeyFrameAtOrBefore(ffmpeg, inputs.at(k), cuts.at(k));
            // A file that may be split is cut where its own encoder put key frames.
            // A search's samples start at key frames: those up to the part's end.
            const TJob& job = jobs.at(k);
            if ((splits.at(k) && SplitPossible(*job.Settings, prepared->Info, job.Part)) ||
                (SearchesQuality(*job.Settings) && !job.QualityValue))
                prepared->KeyFrames = scans[size_t(k)].get();
            Calls->Post([this, index, prepared] {
                if (Finished)
                    return;
                if (JobList.at(index).State == TJobState::Preparing)
                    Prepared(index, *prepared);
                else
                    Ready.insert(index, prepared);
            });
        }
    });
}

TBuilderEnvironment TBatchEngine::JobEnvironment(const TBatchJob& job) const {
    TBuilderEnvironment environment =
        MakeBuilderEnvironment(Config.ResolutionEntries, Config.ProcessorCount, job.AacEncoder);
    environment.MeasureLoudness = true;
    environment.QualityValue = job.Job.QualityValue;
    return environment;
}

QString TBatchEngine::MakeJobWorkDir(const TBatchJob& job) {
    // The batch's folder is made for its first file that needs one. One file at a time works in
    // it; several at once each in a folder of its own, so that no two share a pass log.
    if (WorkFolder.isEmpty()) {
        WorkFolder = MakeTempWorkDir();
        LogDirCreated = !WorkFolder.isEmpty();
    }
    const QString folder = Config.SimultaneousConversions > 1
                               ? WorkFolder + QStringLiteral("/%1").arg(job.FileNo)
                               : WorkFolder;
    if (WorkFolder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

// The progress, the time left and the output check go by the part's length; a sound-only output
// counts no frames (its progress goes by the time written).
void TBatchEngine::MeasureBy(TBatchJob& job, const TJobPreparation& preparation,
                             const TVideoFileInfo& info) {
    job.Expected = ExpectedOutput(*job.Job.Settings, info);
    job.Seconds = preparation.Seconds;
    job.EstimatedFrames = job.Job.Settings->IsSoundOnly() ? 0 : info.VideoStreams[0].Frames;
    if (!job.Job.Part.IsWhole()) {
        if (const double fileSeconds = info.DurationSeconds(); fileSeconds > 0)
            job.EstimatedFrames =
                uint32_t(std::lround(job.EstimatedFrames * job.Seconds / fileSeconds));
        if (job.Expected.Seconds > 0)
            job.Expected.Seconds = job.Seconds;
    }
}

void TBatchEngine::Prepared(int index, const TPrepared& prepared) {
    TBatchJob& job = JobList[index];
    if (Aborting) {
        job.Stopped = AbortCause;
        FinishJob(index);
        return;
    }
    if (IsPaused) {
        // Its encoder starts when the batch goes on.
        Held.insert(index, std::make_shared<TPrepared>(prepared));
        return;
    }
    const TVideoFileInfo& info = prepared.Info;
    job.AacEncoder = prepared.AacEncoder;
    TJobPreparation preparation =
        PrepareJob(job.Job, info, prepared.KeyFrameMs, JobEnvironment(job), Strings);
    if (!preparation.Problem.isEmpty()) {
        FailCheck(job, preparation.Problem, preparation.Problem);
        return FinishJob(index);
    }
    for (const QString& warning : preparation.Warnings)
        Warn(job.Job.Input + QStringLiteral(": ") + warning);
    job.Job.Part = preparation.Job.Part;
    MeasureBy(job, preparation, info);
    // Made again for every file, should it have gone meanwhile.
    if (!MakeOutputFolder())
        return Abandon(index, QString());
    const TComposedJob& composed = preparation.Composed;
    for (const QString& warning : composed.Warnings)
        Warn(warning);
    if (!composed.Ok)
        return Abandon(index, composed.Warnings.value(0));
    job.TwoPass = composed.TwoPass;
    if (job.TwoPass)
        job.WorkDir = MakeJobWorkDir(job);
    // A long file with encoders to spare: pieces at once. A quality target: its search's steps
    // come first (a resumed job has its value).
    SplitWhenItPays(index, preparation, prepared);
    if (preparation.SearchFirst) {
        if (job.WorkDir.isEmpty())
            job.WorkDir = MakeJobWorkDir(job);
        job.Search = PrepareSearch(preparation, info, job.WorkDir, TimesOf(prepared.KeyFrames),
                                   JobEnvironment(job), Strings);
        job.SearchPlan = preparation.Search;
    }
    job.Job.Steps = preparation.Composed.Steps;
    // Kept only where the runs are made again with what a step before them found.
    if (job.Job.Steps.constFirst().Kind != TStepKind::Encode)
        job.Info = info;
    if (Config.KeepFileDates)
        job.Dates = Platform::GetFileDates(job.Job.Input);
    job.State = TJobState::Running;
    job.Job.Status = job.QueueStatus(IsPaused);
    job.Job.Started = QDateTime::currentDateTimeUtc();
    // Written before the encoder touches the output: a kill from now on leaves a partial output
    // that the queue knows of.
    SaveQueueNow();
    if (!StartStep(index))
        FinishJob(index);
}

TBatchOverall TBatchEngine::Overall() const {
    QList<TJobShare> shares;
    for (const TBatchJob& job : JobList)
        if (job.Job.Status != TJobStatus::Skipped)
            shares.append({job.Seconds, job.Done});
    // Time spent paused is no time spent converting.
    qint64 elapsed = Clock.isValid() ? Clock.elapsed() - PausedMs : 0;
    if (IsPaused)
        elapsed -= PauseClock.elapsed();
    return BatchOverall(shares, std::max<qint64>(elapsed, 0));
}

qint64 EstimatedBatchBytes(const QList<TBatchJob>& jobs, const QHash<int, qint64>& planned) {
    qint64 total = 0;
    for (const TBatchJob& job : jobs)
        if (job.Job.Status != TJobStatus::Skipped)
            total += job.PredictedBytes > 0 ? job.PredictedBytes : planned.value(job.Job.Id);
    return total;
}

void TBatchEngine::StopEarly() {
    Outcome.StoppedEarly = true;
    Finished = true;
    IsRunning = false;
    CloseQueue();
    if (LogDirCreated)
        ClearLogs(WorkFolder);
    Announce();
}

void TBatchEngine::Announce() {
    // From the event loop, after every warning of the batch.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT BatchFinished(Outcome); }, Qt::QueuedConnection);
}

void TBatchEngine::FinishBatch() {
    if (Finished)
        return;
    FlushErrorLog(true);
    if (Stopping)
        return StopEarly();
    Finished = true;
    CloseQueue();
    Outcome.Aborted = Aborting;
    IsRunning = false;
    // Every working folder a two-pass run created goes, whatever the last file's mode was.
    if (LogDirCreated)
        ClearLogs(WorkFolder);
    if (ErrorLog.ErrorCount > 0 && !Outcome.Terminated)
        Outcome.ErrorLogCaption =
            Strings.Main.Errors + QStringLiteral(" (%1)").arg(ErrorLog.ErrorCount);
    if (Position.BatchFileCount > 0 && !Outcome.Aborted && !StoppingAfter &&
        ErrorLog.ErrorCount == 0)
        Outcome.AfterConversion = Config.AfterConversion;
    Announce();
}

TBatchResult RunBatchToEnd(TBatchEngine& engine) {
    QEventLoop loop;
    bool over = false;
    QObject::connect(&engine, &TBatchEngine::BatchFinished, &loop, [&] {
        over = true;
        loop.quit();
    });
    engine.Start();
    if (!over)
        loop.exec();
    return engine.Result();
}
