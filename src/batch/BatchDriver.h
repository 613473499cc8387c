#pragma once

#include "batch/BatchJob.h"
#include "batch/BatchPlan.h"
#include "batch/BatchQueue.h"
#include "batch/OutputCheck.h"
#include "execution/ErrorLog.h"
#include "execution/ProgressMonitor.h"
#include "filelist/VideoFileInfo.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class TAnalysisCache;
struct TAppStrings;
struct TJobPreparation;
class EOSError;
class TEncoderRun;
class QThreadPool;
class TCallRelay;

// Converts a queue of jobs, several files at once when asked. Driven by the event loop: the
// encoders run as child processes whose output and end arrive as events, the analyses run on
// threads of the engine's own, and all of it is reported through signals that name jobs by id.
// When given a queue file, the engine keeps it up to date at every change of a job's status.

// What the engine is given when it is made; it writes no global.
struct TBatchEngineConfig {
    QString FFmpeg;    // the encoder executable
    QString MediaInfo; // the MediaInfo library; empty: none
    QStringList ResolutionEntries;
    int ProcessorCount = 2;
    int SimultaneousConversions = 1;
    TAnalysisCache* Cache = nullptr; // kept analyses: an unchanged file is not described again
    QString OutDir;                  // made when missing; empty: outputs beside their inputs
    bool KeepFileDates = false;
    int AfterConversion = acDoNothing;
    QString QueueFile; // where the queue is kept; empty: nowhere
    // A long file with encoders to spare is encoded as pieces at once.
    bool SplitFiles = true;
    // The working folder of a batch that goes on (its finished pieces kept); empty: a new one.
    QString WorkFolder;
};

struct TBatchResult {
    bool Started = false; // at least the first file was reached
    bool StoppedEarly = false;
    bool Aborted = false;
    bool Terminated = false; // an encoder had to be ended by force
    int Converted = 0;
    int Skipped = 0;
    int Failed = 0;
    // What the window does now: open the error log with this caption (empty: not), and the
    // after-conversion choice to carry out (acDoNothing unless the batch was clean).
    QString ErrorLogCaption;
    int AfterConversion = acDoNothing;
};

// A job's one status in the engine: waiting for its turn, its input analysed, its runs under way,
// its output checked, and how it ended. Its record in the queue (Job.Status) and the text of its
// row follow from it.
enum class TJobState {
    Waiting,
    Preparing,
    Running,
    Checking,
    Done,
    Failed,
    Aborted,
    Skipped,
    Abandoned, // could not be set up, and the batch stops early; the queue counts it failed
    Left,      // stopped by the system's end: the queue keeps it as it was, to go on with
};

// Why a job's run was stopped before it ended.
enum class TStopCause { None, User, System };

// A job as the engine carries it out: the queued job, the runs it owns, and what they show and
// leave.
struct TBatchJob {
    TJob Job;
    int FileNo = 0; // 1-based in the batch
    TJobState State = TJobState::Waiting;

    // Once analysed.
    double Seconds = 0; // the input's duration; 0 when unknown
    uint32_t EstimatedFrames = 0;
    bool TwoPass = false;
    QString WorkDir;
    TOutputExpectation Expected; // what the finished output must hold
    std::optional<TSplitPlan> SplitPlan;
    // What the runs were made of, to make them again with what a step found (kept for such jobs
    // only).
    TVideoFileInfo Info;
    QString AacEncoder;
    // A quality target's search under way.
    std::optional<TQualitySearchPlan> SearchPlan;
    std::shared_ptr<TQualitySearch> Search;

    // Its runs: the step under way (the first of those that run at once), and the encoder runs
    // of it by step: one, or a split file's pieces side by side; the steps of those finished.
    int Step = 0;
    QMap<int, TEncoderRun*> Runs;
    QSet<int> StepsDone;
    int Percent = 0;                   // of the current step
    QHash<int, double> WrittenSeconds; // of the pieces, by step
    TRunDisplay Display;               // the current run as the progress window shows it
    QStringList OutputLines;           // the last run's output, once it has ended
    // The run's last lines as the encoder wrote them (progress lines left out): the filter that
    // shows the output while it runs takes away the very lines that say why a run failed.
    QStringList RecentLines;
    QString LastProgressLine;
    double Done = 0;         // share of the whole job done, 0..1
    QElapsedTimer StepClock; // since the current step started
    qint64 StepPausedMs = 0; // of that, paused

    // How it went: the first failed run's exit code and pass, a check that found it wrong, a
    // stop, an encoder ended by force.
    int ExitCode = 0;
    int FailedPass = 0;
    bool CheckFailed = false;
    TStopCause Stopped = TStopCause::None;
    bool Terminated = false;

    Platform::TFileDates Dates;
    QStringList LogDetails; // error-log entries waiting for their turn in the list's order
    bool Logged = false;
    bool AnalysisRequested = false;
    // What the user is told of the file besides its status (its quality value, its loudness).
    QStringList Notes;
    // The sound's loudness as measured; once the output is measured off the mark, where its
    // sound is aimed again: its true peak held lower, its loudness aimed higher (LU).
    std::optional<TLoudnessMeasure> Loudness;
    std::optional<double> PeakCeiling;
    double LoudnessOffset = 0;
    double LoudnessMiss = 0; // of the output kept: dB over the peak and LU off the target
    // The output's size as a quality target's search predicts it; 0 until one has.
    qint64 PredictedBytes = 0;

    int CurrentPass() const;
    bool Succeeded() const { return State == TJobState::Done; }
    bool Over() const { return State >= TJobState::Done; }
    // The runs went wrong: a run failed or a check found the output wrong.
    bool Failing() const { return ExitCode != 0 || CheckFailed; }
    // The text of the file's row: its planned outcome ("Done", "OK - Renamed", "Skipped") until
    // it ends otherwise: "Error (1)", a failed second pass "Error = 1", "Error", "Aborted".
    QString StatusText(const TAppStrings& strings) const;
    // Its record in the queue, as the engine's state and a pause make it.
    TJobStatus QueueStatus(bool paused) const;
};

class TBatchEngine : public QObject {
    Q_OBJECT

public:
    TBatchEngine(QList<TJob> jobs, TBatchEngineConfig config, const TAppStrings& strings,
                 TErrorLog& errorLog, QObject* parent = nullptr);
    // Waits for analyses still under way; encoders still running are killed.
    ~TBatchEngine() override;

    // Whether the encoder's output is shown: it is then filtered as it comes (the progress
    // window's "Don't show encoder output" clears it).
    bool OutputShown = true;

    // Starts the batch. BatchFinished follows in every case, also for a batch that stops before
    // its first file.
    void Start();
    // The Abort: every running encoder gets "q", and the grace period after which it is ended by
    // force; no further file starts. The user's abort marks the jobs aborted in the queue; the
    // system's end (a signal, the end of the session) leaves them to be resumed. False when no
    // batch runs or an abort is under way.
    // `graceMs`: how long an encoder has after "q" before it is killed (ClosingGraceMs when the
    // program ends). A file still being analysed ends at once, without waiting for its tools.
    bool Abort(TStopCause cause = TStopCause::User, int graceMs = GracePeriodMs);
    // Pause stops the running encoders where they are (they keep their place in the file) and
    // starts no new file; Continue lets them go on. False when there is nothing to change.
    bool Pause();
    bool Continue();
    // No new file starts; the files under way finish. The files left are marked aborted.
    bool StopAfterCurrent();
    // Adds planned jobs to a running batch; false when it is ending.
    bool AddJobs(const QList<TJob>& jobs);

    bool Running() const { return IsRunning; }
    bool Paused() const { return IsPaused; }
    bool AbortRequested() const { return Aborting; }
    bool StopRequested() const { return StoppingAfter; }
    bool NoVideoOutput() const { return Position.NoVideoOutput; }
    // A sound-only batch has its progress by the time written, and shows its bar.
    bool ProgressBarShown() const { return !Position.NoVideoOutput || SoundAlone; }
    int FileCount() const { return Position.BatchFileCount; }
    int RunningCount() const { return Active; }
    int SimultaneousConversions() const { return Config.SimultaneousConversions; }
    const QList<TBatchJob>& Jobs() const { return JobList; }
    // The job with that id; it must be one of the batch's.
    const TBatchJob& Job(int id) const { return JobList.at(IndexOf.value(id)); }
    bool HasJob(int id) const { return IndexOf.contains(id); }
    TBatchOverall Overall() const;
    const TBatchResult& Result() const { return Outcome; }
    // The folder of this batch's two-pass runs (each file has one of its own below it when
    // several run at once).
    QString LogDir() const { return WorkFolder; }
    // The queue as the engine keeps it.
    TBatchQueue Queue() const;

    // The encoder's stop, in steps: "q", then this long, then the kill of its process group.
    static constexpr int GracePeriodMs = 2500;
    // When the program ends: every child must be gone within two seconds.
    static constexpr int ClosingGraceMs = 1000;

Q_SIGNALS:
    // The batch has its files and goes on; the progress window shows now.
    void BatchStarted();
    // A message for the user: a rejected value, a folder that cannot be made. Sent from the
    // event loop, never from inside a call of the engine's.
    void Warning(const QString& text);
    void JobStarted(int id);
    // A line of the encoder's output; the job's display is up to date.
    void JobLine(int id, const QString& line);
    // The job's percentage or status line changed.
    void JobProgress(int id);
    // The text for the file's status cell.
    void JobStatus(int id, const QString& status);
    // The job is over: converted, failed, aborted or skipped.
    void JobFinished(int id);
    // Paused, continued, or asked to stop after the files under way.
    void ControlChanged();
    void BatchFinished(const TBatchResult& result);

private:
    // What a file's analysis hands back.
    struct TPrepared {
        TVideoFileInfo Info;
        QString AacEncoder;
        std::optional<qint64> KeyFrameMs; // a cut without encoding starts there
        // The source's key frames, for a file that may be split.
        std::optional<TKeyFrames> KeyFrames;
    };
    void Enqueue(TJob job);
    void Warn(const QString& text);
    bool MakeOutputFolder();
    void Schedule();
    bool OutputBusy(const TBatchJob& job) const;
    void StartJob(int index);
    void LookAhead();
    void RequestAnalysis(const QList<int>& indexes);
    void Prepared(int index, const TPrepared& prepared);
    // The runs of the step under way: one, or all the steps of a kind that runs at once. False
    // when none could be started (the job's failure recorded).
    bool StartStep(int index);
    // The runs of the step under way not started yet (a piece's second pass once its first has
    // ended); false when one could not be started.
    bool StartRuns(int index);
    bool StartRun(int index, int step);
    // The encoder could not be started for the job: its reason and status.
    void NotStarted(TBatchJob& job, const EOSError& e, int pass);
    void LineRead(int index, int step, const QString& line);
    void RunFinished(int index, int step, int exitCode);
    // Every run of the step under way has ended well: the `next` step, or the output's checks
    // and the job's end after the last.
    void StepsEnded(int index, int next);
    // The job's figures of progress and its output's check, from its preparation.
    void MeasureBy(TBatchJob& job, const TJobPreparation& preparation, const TVideoFileInfo& info);
    // Splits the job's file when it pays: its runs become the pieces and their join.
    void SplitWhenItPays(int index, TJobPreparation& preparation, const TPrepared& prepared);
    bool OutputSeenWhole(const TBatchJob& job) const;

    // What the engine does with each kind of step (BatchSteps.cpp).
    enum class TStepProgress { Frames, SoundTime, Samples, PiecesTime };
    struct TStepKindInfo {
        TStepKind Kind;
        // Steps of the kind that follow each other run at once (a split file's pieces).
        bool RunsAtOnce = false;
        // What its progress counts: the file's frames (its time without them), the sound read
        // through the meter, sample encodes (not the file's), the time the pieces wrote.
        TStepProgress Progress = TStepProgress::Frames;
        // What the progress line says it does; null: the pass, as for the file's own runs.
        QString (TBatchEngine::*Shows)(const TBatchJob& job, const TJobStep& step) const = nullptr;
        // What its end means: reads what the run left and changes the steps after it; the
        // problem the file fails with, empty to go on. Null: nothing to read.
        QString (TBatchEngine::*Ended)(int index, int step) = nullptr;
    };
    static const TStepKindInfo& KindOf(TStepKind kind);
    QString MeasuringText(const TBatchJob& job, const TJobStep& step) const;
    QString SearchText(const TBatchJob& job, const TJobStep& step) const;
    QString LoudnessMeasured(int index, int step);
    QString QualityScored(int index, int step);
    QString FramesJoined(int index, int step);
    QString PieceKept(int index, int step);
    QString CheckText(const TBatchJob& job, const TJobStep& step) const;
    QString LoudnessChecked(int index, int step);
    // The end of the steps that run at once from `step` on.
    int GroupEnd(const TBatchJob& job, int step) const;
    // Where a run stands for the progress line: the file, its pass, what the step does.
    TBatchPosition RunPosition(const TBatchJob& job, int step) const;
    // The job's progress from what a run shows.
    void TakeProgress(TBatchJob& job, int step, const TBatchPosition& position,
                      TRunDisplay& display);

    // The environment the job's runs are made in, with what its steps found so far.
    TBuilderEnvironment JobEnvironment(const TBatchJob& job) const;
    // The job's own working folder (two passes, a quality search); empty when it cannot be made.
    QString MakeJobWorkDir(const TBatchJob& job);
    void CheckOutput(int index);
    void OutputChecked(int index, const TVideoFileInfo* output); // null: not described
    void RecordFailure(int index, int exitCode, int pass, const QStringList& lines);
    // A check found the file wrong: it fails with this reason, and the details go to the log.
    void FailCheck(TBatchJob& job, const QString& reason, const QString& details);
    void FinishJob(int index);
    void RemoveUnfinishedOutput(const TBatchJob& job);
    void Abandon(int index, const QString& reason);
    void Leave(int index); // the file is no longer under way
    void FlushErrorLog(bool all);
    bool EndPause();
    void SaveQueueNow();
    void CloseQueue();
    void Announce();
    void StopEarly();
    void FinishBatch();

    TBatchEngineConfig Config;
    const TAppStrings& Strings;
    TErrorLog& ErrorLog;
    std::unique_ptr<QThreadPool> Pool;
    TCallRelay* Calls; // the pool's results, handed to the engine's thread
    QList<TBatchJob> JobList;
    QList<TJob> Earlier;           // jobs of the queue finished before this run, kept in it
    QHash<int, qsizetype> IndexOf; // id -> place in JobList
    QHash<int, std::shared_ptr<TPrepared>> Ready; // analyses of files whose turn has not come
    QHash<int, std::shared_ptr<TPrepared>> Held;  // files ready to start when the pause ends
    QSet<QString> BusyOutputs;                    // the outputs of the files under way
    QStringList PendingWarnings;
    TBatchPosition Position;
    bool SoundAlone = false; // the batch takes the sound alone
    TBatchResult Outcome;
    QElapsedTimer Clock;
    QElapsedTimer PauseClock; // since the pause began
    qint64 PausedMs = 0;      // the batch's time spent paused, before the current pause
    QString WorkFolder;
    QString QueueError; // the last failure to write the queue, told once
    qsizetype NextJob = 0;
    qsizetype NextLog = 0;
    int Active = 0;
    bool IsRunning = false;
    bool IsPaused = false;
    bool Aborting = false;
    TStopCause AbortCause = TStopCause::None;
    bool StoppingAfter = false;
    bool Stopping = false; // a file could not be set up: the batch ends as after an early stop
    bool LogDirCreated = false;
    bool Finished = false;
};

// Runs a whole batch in a local event loop and returns its result: for the command-line tool and
// the tests, never for the window.
TBatchResult RunBatchToEnd(TBatchEngine& engine);

// The outputs' size for the progress window: each job's prediction where its quality search made
// one, else its size planned before the batch (`planned`, by job id).
qint64 EstimatedBatchBytes(const QList<TBatchJob>& jobs, const QHash<int, qint64>& planned);

// The status text a planned job shows before and after a clean run: "Done", "OK - Renamed",
// "OK - Overwritten", "Skipped".
QString PlannedStatusText(const TJob& job, const TAppStrings& strings);
