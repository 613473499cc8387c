// The batch engine's controls while it runs (pause, continue, stop after the files under way,
// more files, abort) and the queue it keeps on disk.

#include "batch/BatchDriver.h"
#include "execution/EncoderRun.h"

bool TBatchEngine::Pause() {
    if (!IsRunning || Finished || Aborting || IsPaused)
        return false;
    IsPaused = true;
    PauseClock.start();
    for (TBatchJob& job : JobList) {
        for (TEncoderRun* run : std::as_const(job.Runs))
            run->Pause();
        job.Job.Status = job.QueueStatus(true);
    }
    SaveQueueNow();
    Q_EMIT ControlChanged();
    return true;
}

// The pause is over: its time is counted as paused, the encoders go on, and the files analysed
// meanwhile go on from the event loop. False when there was no pause.
bool TBatchEngine::EndPause() {
    if (!IsPaused)
        return false;
    IsPaused = false;
    const qint64 paused = PauseClock.elapsed();
    PausedMs += paused;
    for (TBatchJob& job : JobList) {
        for (TEncoderRun* run : std::as_const(job.Runs))
            run->Resume();
        if (!job.Runs.isEmpty())
            job.StepPausedMs += paused;
        job.Job.Status = job.QueueStatus(false);
    }
    for (auto it = Held.cbegin(); it != Held.cend(); ++it)
        QMetaObject::invokeMethod(
            this, [this, index = it.key(), prepared = it.value()] { Prepared(index, *prepared); },
            Qt::QueuedConnection);
    Held.clear();
    return true;
}

bool TBatchEngine::Continue() {
    if (!EndPause())
        return false;
    SaveQueueNow();
    Q_EMIT ControlChanged();
    Schedule();
    return true;
}

bool TBatchEngine::StopAfterCurrent() {
    if (!IsRunning || Finished || Aborting || StoppingAfter)
        return false;
    StoppingAfter = true;
    Q_EMIT ControlChanged();
    QMetaObject::invokeMethod(this, &TBatchEngine::Schedule, Qt::QueuedConnection);
    return true;
}

bool TBatchEngine::AddJobs(const QList<TJob>& jobs) {
    if (!IsRunning || Finished || Aborting || StoppingAfter || Stopping)
        return false;
    for (const TJob& job : jobs) {
        if (!IndexOf.contains(job.Id)) {
            Enqueue(job);
            ++Position.BatchFileCount;
        }
    }
    SaveQueueNow();
    QMetaObject::invokeMethod(this, &TBatchEngine::Schedule, Qt::QueuedConnection);
    return true;
}

bool TBatchEngine::Abort(TStopCause cause, int graceMs) {
    if (!IsRunning || Aborting || Finished)
        return false;
    Aborting = true;
    AbortCause = cause == TStopCause::None ? TStopCause::User : cause;
    EndPause();
    for (int index = 0; index < JobList.size(); ++index) {
        TBatchJob& job = JobList[index];
        if (job.State != TJobState::Preparing && job.State != TJobState::Running)
            continue;
        job.Stopped = AbortCause;
        for (TEncoderRun* run : std::as_const(job.Runs))
            run->Stop(graceMs);
        // A file whose analysis is under way does not wait for it (its tools may take long, or
        // hang): it ends now, and the analysis, when it comes, finds it over.
        if (job.State == TJobState::Preparing && job.Runs.isEmpty())
            QMetaObject::invokeMethod(
                this,
                [this, index] {
                    if (JobList.at(index).State == TJobState::Preparing &&
                        JobList.at(index).Runs.isEmpty())
                        FinishJob(index);
                },
                Qt::QueuedConnection);
    }
    Q_EMIT ControlChanged();
    // With nothing under way (between two files) the batch ends now.
    if (Active == 0)
        QMetaObject::invokeMethod(this, &TBatchEngine::Schedule, Qt::QueuedConnection);
    return true;
}

TBatchQueue TBatchEngine::Queue() const {
    TBatchQueue queue;
    queue.WorkFolder = WorkFolder;
    queue.OutDir = Config.OutDir;
    queue.KeepFileDates = Config.KeepFileDates;
    queue.Jobs = Earlier;
    for (const TBatchJob& job : JobList)
        queue.Jobs.append(job.Job);
    std::sort(queue.Jobs.begin(), queue.Jobs.end(),
              [](const TJob& a, const TJob& b) { return a.Id < b.Id; });
    return queue;
}

void TBatchEngine::SaveQueueNow() {
    if (Config.QueueFile.isEmpty())
        return;
    QString error;
    if (SaveQueue(Queue(), Config.QueueFile, Strings, &error)) {
        QueueError.clear();
        return;
    }
    // Told once, not at every change: the batch itself goes on.
    if (QueueError.isEmpty())
        Warn(Config.QueueFile + QStringLiteral(": ") + error);
    QueueError = error;
}

// The jobs the batch never reached: a batch the user ended, or one that stopped, offers nothing
// to resume; one the system ended is resumed like one that crashed.
void TBatchEngine::CloseQueue() {
    if (AbortCause != TStopCause::System)
        for (TBatchJob& job : JobList)
            if (job.State == TJobState::Waiting && job.Job.Status == TJobStatus::Pending) {
                job.State = TJobState::Aborted;
                job.Job.Status = job.QueueStatus(false);
            }
    SaveQueueNow();
}
