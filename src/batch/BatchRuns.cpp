// The runs of one file in the batch engine: its steps' encoder runs (one, or pieces at once), their
// output and progress, the check of what they wrote, and the file's end (its status, outputs left
// or removed, the error log). What each kind of step means is in BatchSteps.cpp.

#include "batch/BatchDriver.h"
#include "commands/SizeEstimate.h"
#include "core/CallRelay.h"
#include "execution/EncoderRun.h"
#include "filelist/BatchProbe.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void DeleteIfEmpty(const QString& path) {
    const QFileInfo out(path);
    if (out.isFile() && out.size() == 0) {
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        QFile::remove(path);
    }
}

bool IsProgressLine(const QString& line) {
    return line.startsWith(QStringLiteral("frame=")) || line.startsWith(QStringLiteral("size="));
}

// The run's last lines, its progress line apart: what its failure is read from.
void RememberLine(TBatchJob& job, const QString& line) {
    if (IsProgressLine(line)) {
        job.LastProgressLine = line;
        return;
    }
    job.RecentLines.append(line);
    if (job.RecentLines.size() > 64)
        job.RecentLines.removeFirst();
}

} // namespace

int TBatchEngine::GroupEnd(const TBatchJob& job, int step) const {
    const TStepKind kind = job.Job.Steps.at(step).Kind;
    int end = step + 1;
    if (KindOf(kind).RunsAtOnce)
        while (end < job.Job.Steps.size() && job.Job.Steps.at(end).Kind == kind)
            ++end;
    return end;
}

bool TBatchEngine::StartStep(int index) {
    TBatchJob& job = JobList[index];
    job.Percent = 0;
    job.RecentLines.clear();
    job.LastProgressLine.clear();
    job.StepClock.start();
    job.StepPausedMs = 0;
    return StartRuns(index);
}

bool TBatchEngine::StartRuns(int index) {
    TBatchJob& job = JobList[index];
    const int end = GroupEnd(job, job.Step);
    for (int s = job.Step; s < end; ++s) {
        // A piece's second pass waits for its first.
        if (job.StepsDone.contains(s) || job.Runs.contains(s) ||
            (job.Job.Steps.at(s).Pass == 2 && s > job.Step && !job.StepsDone.contains(s - 1)))
            continue;
        if (!StartRun(index, s)) {
            for (TEncoderRun* other : std::as_const(job.Runs))
                other->Stop(GracePeriodMs);
            return !job.Runs.isEmpty(); // the job ends once the others have
        }
    }
    return true;
}

bool TBatchEngine::StartRun(int index, int s) {
    TBatchJob& job = JobList[index];
    const TJobStep& step = job.Job.Steps.at(s);
    auto* run = new TEncoderRun(this);
    const int id = job.Job.Id;
    // By id: the list of jobs may grow (and move) while the run goes on.
    connect(run, &TEncoderRun::LineRead, this,
            [this, id, s](const QString& line) { LineRead(int(IndexOf.value(id)), s, line); });
    connect(run, &TEncoderRun::Finished, this,
            [this, id, s](int code) { RunFinished(int(IndexOf.value(id)), s, code); });
    try {
        // Runs at once, and two-pass runs, work in the file's working folder; the others in our
        // own.
        const bool inWorkDir = job.TwoPass || KindOf(step.Kind).RunsAtOnce;
        run->Start(Config.FFmpeg, step.Arguments, inWorkDir ? job.WorkDir : QString());
    } catch (const EOSError& e) {
        // The encoder cannot be started (gone since the batch began, say): this file fails
        // with the system's reason, and the batch goes on.
        delete run;
        NotStarted(job, e, step.Pass);
        return false;
    }
    if (IsPaused)
        run->Pause();
    job.Runs.insert(s, run);
    return true;
}

void TBatchEngine::NotStarted(TBatchJob& job, const EOSError& e, int pass) {
    job.ExitCode = e.Code() != 0 ? e.Code() : 1;
    job.FailedPass = pass;
    job.LogDetails.append(e.Message() + QStringLiteral("\r\n") + Config.FFmpeg);
    job.Job.Reason = e.Message();
}

QString TBatchJob::StatusText(const TAppStrings& strings) const {
    switch (State) {
    case TJobState::Aborted:
    case TJobState::Left:
        return strings.Main.Aborted;
    case TJobState::Failed:
    case TJobState::Abandoned:
        // "Error (1)"; a failed second pass "Error = 1".
        if (ExitCode != 0)
            return strings.Main.Error + (FailedPass == 2 ? QStringLiteral(" = %1").arg(ExitCode)
                                                         : QStringLiteral(" (%1)").arg(ExitCode));
        return strings.Main.Error;
    default:
        return PlannedStatusText(Job, strings);
    }
}

TJobStatus TBatchJob::QueueStatus(bool paused) const {
    switch (State) {
    case TJobState::Waiting:
    case TJobState::Preparing:
        return Job.Choice == TOutputChoice::Skipped ? TJobStatus::Skipped : TJobStatus::Pending;
    case TJobState::Running:
    case TJobState::Checking:
        return paused ? TJobStatus::Paused : TJobStatus::Running;
    case TJobState::Done:
        return TJobStatus::Done;
    case TJobState::Failed:
    case TJobState::Abandoned:
        return TJobStatus::Failed;
    case TJobState::Aborted:
        return TJobStatus::Aborted;
    case TJobState::Skipped:
        return TJobStatus::Skipped;
    case TJobState::Left:
        // As it was: its runs had started, or it waited for its analysis.
        return Job.Started.isValid() ? TJobStatus::Running : TJobStatus::Pending;
    }
    return TJobStatus::Pending;
}

void TBatchEngine::TakeProgress(TBatchJob& job, int step, const TBatchPosition& position,
                                TRunDisplay& display) {
    const TStepProgress counts = KindOf(job.Job.Steps.at(step).Kind).Progress;
    const double steps = double(std::max<qsizetype>(job.Job.Steps.size(), 1));
    if (counts == TStepProgress::PiecesTime) {
        // The pieces' pictures written so far, against the file's (each pass counts).
        if (!job.Job.Steps.at(step).Piece().IsSound())
            job.WrittenSeconds.insert(step, display.Values.Seconds);
        double written = 0;
        for (const double seconds : std::as_const(job.WrittenSeconds))
            written += seconds;
        const double total = job.Seconds * (job.TwoPass ? 2 : 1);
        if (total > 0) {
            job.Percent = int(std::clamp(written / total, 0.0, 1.0) * 100);
            display.Percent = job.Percent;
        }
        job.Display = display;
        const int pieces = GroupEnd(job, job.Step) - job.Step;
        job.Done = (job.Step + job.Percent / 100.0 * pieces) / steps;
        return;
    }
    // The encoder's speed counts the time it was held: after a pause it is the position over the
    // time it really ran.
    const double ranSeconds = (job.StepClock.elapsed() - job.StepPausedMs) / 1000.0;
    if (job.StepPausedMs > 0 && display.Values.Seconds > 0 && ranSeconds > 0) {
        display.Values.Speed = QString::number(display.Values.Seconds / ranSeconds, 'f', 2) + u'x';
        display.Values.SpeedText = SpeedHtml(display.Values.Speed);
        display.StatusHtml = StatusLineHtml(display.Values, position, job.EstimatedFrames, Strings);
    }
    job.Display = display;
    if (counts == TStepProgress::Samples)
        display.Percent = 0; // the samples' frames are not the file's
    if (display.Percent > 0)
        job.Percent = display.Percent;
    double share = job.Percent / 100.0;
    // Without a frame count (the sound alone, say) the share is the time written.
    if (display.Percent == 0 && job.Seconds > 0 && display.Values.Seconds > 0) {
        share = std::min(display.Values.Seconds / job.Seconds, 1.0);
        if (job.EstimatedFrames == 0 || counts == TStepProgress::SoundTime)
            job.Percent = int(share * 100);
    }
    job.Done = (job.Step + share) / steps;
}

TBatchPosition TBatchEngine::RunPosition(const TBatchJob& job, int step) const {
    const TJobStep& s = job.Job.Steps.at(step);
    TBatchPosition position = Position;
    position.BatchFileNo = job.FileNo;
    position.CurrentPass = std::max(s.Pass, 1);
    position.TwoPassMode = job.TwoPass;
    if (const auto shows = KindOf(s.Kind).Shows)
        position.StepText = (this->*shows)(job, s);
    return position;
}

void TBatchEngine::LineRead(int index, int step, const QString& line) {
    TBatchJob& job = JobList[index];
    TEncoderRun* run = job.Runs.value(step);
    if (!run)
        return;
    RememberLine(job, line);
    const TBatchPosition position = RunPosition(job, step);
    TRunDisplay display =
        MonitorRunLines(run->Lines(), OutputShown, position, job.EstimatedFrames, Strings);
    if (!display.Stopped)
        TakeProgress(job, step, position, display);
    const int id = job.Job.Id;
    Q_EMIT JobLine(id, line);
    if (!display.Stopped)
        Q_EMIT JobProgress(id);
}

// The entry keeps what the filter shows; where that says nothing of the failure, the encoder's
// own lines that do, which the filter had taken away.
void TBatchEngine::RecordFailure(int index, int exitCode, int pass, const QStringList& lines) {
    TBatchJob& job = JobList[index];
    job.ExitCode = exitCode;
    job.FailedPass = pass;
    job.OutputLines = lines;
    const QStringList why = FailureLines(job.RecentLines, job.Job.Input, job.Job.Output);
    FilterEncoderOutput(job.OutputLines);
    if (std::none_of(job.OutputLines.cbegin(), job.OutputLines.cend(), ExplainsFailure))
        for (const QString& line : why)
            if (!job.OutputLines.contains(line))
                job.OutputLines.append(line);
    job.Job.Reason = FailureReason(why, job.Job.Input, job.Job.Output);
    job.LogDetails.append(QStringLiteral("ExitCode: %1\r\n").arg(exitCode) +
                          job.OutputLines.join(QStringLiteral("\r\n")));
}

void TBatchEngine::FailCheck(TBatchJob& job, const QString& reason, const QString& details) {
    job.CheckFailed = true;
    if (!reason.isEmpty())
        job.Job.Reason = reason;
    job.LogDetails.append(details);
}

void TBatchEngine::RunFinished(int index, int step, int exitCode) {
    TBatchJob& job = JobList[index];
    TEncoderRun* run = job.Runs.take(step);
    if (!run)
        return;
    job.Terminated = job.Terminated || run->Terminated();
    const QStringList lines = run->Lines();
    run->deleteLater();
    const bool stopped = job.Stopped != TStopCause::None;
    const TJobStep& done = job.Job.Steps.at(step);
    if (exitCode != 0 && !job.Failing()) {
        // The file fails with the run's reason; runs beside it are stopped.
        RecordFailure(index, exitCode, done.Pass, lines);
        for (TEncoderRun* other : std::as_const(job.Runs))
            other->Stop(GracePeriodMs);
    } else if (exitCode == 0 && !stopped) {
        job.StepsDone.insert(step);
        const bool failing = job.Failing();
        if (!failing)
            job.OutputLines = lines;
        if (const auto ended = KindOf(done.Kind).Ended)
            if (const QString why = (this->*ended)(index, step); !why.isEmpty() && !failing)
                FailCheck(job, why, why + QStringLiteral("\r\n") + lines.join(u"\r\n"_s));
    }
    if (job.Failing() || stopped || Aborting) {
        if (job.Runs.isEmpty())
            FinishJob(index);
        return;
    }
    const int end = GroupEnd(job, job.Step);
    for (int s = job.Step; s < end; ++s)
        if (!job.StepsDone.contains(s)) {
            // Pieces still to run, or under way.
            if (!StartRuns(index) && job.Runs.isEmpty())
                FinishJob(index);
            return;
        }
    StepsEnded(index, end);
}

void TBatchEngine::StepsEnded(int index, int next) {
    TBatchJob& job = JobList[index];
    // The last step stays the job's, as its pass shows.
    if (next < job.Job.Steps.size()) {
        job.Step = next;
        if (!StartStep(index))
            FinishJob(index);
        return;
    }
    if (!QFileInfo::exists(job.Job.Output)) {
        // The encoder wrote into a file that is gone (its folder was removed meanwhile): no
        // output is no success.
        FailCheck(job, QString(),
                  QStringLiteral("ExitCode: 0\r\nThe encoder ended, but its output file is gone."));
    } else if (job.Expected.Checked() && !OutputSeenWhole(job)) {
        CheckOutput(index);
        return;
    }
    FinishJob(index);
}

// The encoder's own last lines say which streams it wrote and how long the output is: when they
// show everything the input promised, the output need not be described again.
bool TBatchEngine::OutputSeenWhole(const TBatchJob& job) const {
    const std::optional<TVideoFileInfo> seen =
        OutputSeenInLines(job.RecentLines, job.LastProgressLine);
    return seen && OutputDifferences(job.Expected, *seen, Strings).isEmpty();
}

// An encoder that ends well may still have written less than the input holds (a damaged or
// truncated input): the output is described as an input would be, off the engine's thread, and
// compared with what the input promised.
void TBatchEngine::CheckOutput(int index) {
    TBatchJob& job = JobList[index];
    job.State = TJobState::Checking;
    const int id = job.Job.Id;
    Pool->start([this, id, ffmpeg = Config.FFmpeg, output = job.Job.Output] {
        const QStringList lines = ProbeFiles(ffmpeg, {output}).value(0);
        // No word from the encoder at all (gone meanwhile, say): nothing could be checked.
        std::optional<TVideoFileInfo> info;
        if (!lines.isEmpty()) {
            info.emplace();
            info->FileName = output;
            ParseProbeOutput(lines, *info);
        }
        Calls->Post([this, id, info = std::move(info)] {
            OutputChecked(int(IndexOf.value(id)), info ? &*info : nullptr);
        });
    });
}

void TBatchEngine::OutputChecked(int index, const TVideoFileInfo* output) {
    if (Finished)
        return;
    TBatchJob& job = JobList[index];
    const QStringList differences =
        output ? OutputDifferences(job.Expected, *output, Strings) : QStringList();
    // Counted as failed; the output stays for the user to judge.
    if (!differences.isEmpty())
        FailCheck(job, differences.first(),
                  QStringLiteral("ExitCode: 0\r\n") + differences.join(QStringLiteral("\r\n")));
    FinishJob(index);
}

void TBatchEngine::Abandon(int index, const QString& reason) {
    // The file could not be set up or started: it stays "Converting", and the batch ends as
    // after an early stop once the files under way have ended.
    TBatchJob& job = JobList[index];
    job.State = TJobState::Abandoned;
    job.Logged = true;
    job.Job.Status = job.QueueStatus(IsPaused);
    job.Job.Reason = reason;
    job.Job.Ended = QDateTime::currentDateTimeUtc();
    Stopping = true;
    Leave(index);
    SaveQueueNow();
    Q_EMIT JobFinished(job.Job.Id);
    Schedule();
}

void TBatchEngine::Leave(int index) {
    TBatchJob& job = JobList[index];
    --Active;
    BusyOutputs.remove(job.Job.Output);
}

// What an unfinished run left at the output goes: an encoder ended by force did not close its
// file; one that failed may leave a header without frames (the file this run created goes, never
// a file that was there before); one the system stopped is run again from its start. The input
// is never touched.
void TBatchEngine::RemoveUnfinishedOutput(const TBatchJob& job) {
    const QString& output = job.Job.Output;
    if (output == job.Job.Input || Platform::SameFile(output, job.Job.Input))
        return;
    const bool systemEnd = job.State == TJobState::Left && job.Job.Started.isValid();
    if (job.Terminated || systemEnd || (job.ExitCode != 0 && !job.Job.OutputExistedBefore))
        QFile::remove(output);
    DeleteIfEmpty(output);
}

void TBatchEngine::FinishJob(int index) {
    TBatchJob& job = JobList[index];
    const bool stopped = job.Stopped != TStopCause::None;
    if (!stopped)
        job.Percent = 100;
    // Stopped by the system's end, the job stays as it was for the next start.
    job.State = job.Stopped == TStopCause::User     ? TJobState::Aborted
                : job.Stopped == TStopCause::System ? TJobState::Left
                : job.Failing()                     ? TJobState::Failed
                                                    : TJobState::Done;
    RemoveUnfinishedOutput(job);
    QFile::remove(SoundAgainFile(job.Job)); // a lowering stopped half way
    job.Job.Status = job.QueueStatus(false);
    job.Job.Ended = QDateTime::currentDateTimeUtc();
    job.Done = 1;
    if (job.Succeeded())
        ++Outcome.Converted;
    else if (job.Failing())
        ++Outcome.Failed;
    if (job.Terminated)
        Outcome.Terminated = true;
    if (Config.KeepFileDates && job.Dates.Read && QFileInfo::exists(job.Job.Output))
        Platform::SetFileDates(job.Job.Output, job.Dates);
    Leave(index);
    SaveQueueNow();
    const int id = job.Job.Id;
    Q_EMIT JobStatus(id, job.StatusText(Strings));
    FlushErrorLog(false);
    Q_EMIT JobFinished(id);
    Schedule();
}

void TBatchEngine::FlushErrorLog(bool all) {
    // One entry per failed file, in the list's order, whatever order the files end in.
    for (; NextLog < JobList.size(); ++NextLog) {
        TBatchJob& job = JobList[NextLog];
        if (!job.Over() && !all)
            return;
        if (job.Logged)
            continue;
        job.Logged = true;
        for (const QString& details : job.LogDetails) {
            ++ErrorLog.ErrorCount;
            ErrorLog.AddErrorLogEntry(details, job.Job.Input, job.Job.Output, ErrorLog.ErrorCount);
        }
    }
}
