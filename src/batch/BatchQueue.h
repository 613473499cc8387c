#pragma once

#include "batch/BatchJob.h"
#include "batch/BatchPlan.h"
#include "settings/Profiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A batch's queue on disk: its jobs with their own settings, outputs, statuses and times, so that
// a batch the program could not finish (a crash, a kill, the machine losing power) can go on
// where it stopped. A JSON file with a format version, rewritten through a temporary file and a
// rename at every change of a job's status: a reader finds the old or the new queue, never half.

inline constexpr int QueueFormatVersion = 1;

struct TBatchQueue {
    QString WorkFolder; // the batch's temporary working folder (pass logs)
    QString OutDir;     // where outputs go; empty: beside their inputs
    bool KeepFileDates = false;
    QList<TJob> Jobs;

    // What the batch's files were planned with (where outputs go, their dates), for the files
    // added when it goes on.
    TBatchOptions Options() const;
    bool HasUnfinished() const;
    QList<TJob> UnfinishedJobs() const;
};

// The queue as the file's bytes.
QByteArray QueueJson(const TBatchQueue& queue, const TAppStrings& strings);
// Writes the queue through a temporary file in the same folder; false with the reason.
bool SaveQueue(const TBatchQueue& queue, const QString& fileName, const TAppStrings& strings,
               QString* error = nullptr);

// A queue read back: the queue, or why it cannot be used (nothing read at all when the file is
// simply not there).
struct TQueueRead {
    std::optional<TBatchQueue> Queue;
    bool Missing = false;
    QString Problem;
};
// Settings are read over the program's defaults, as a profile is.
TQueueRead ParseQueue(const QByteArray& bytes, const TProfileContext& context);
TQueueRead LoadQueue(const QString& fileName, const TProfileContext& context);

// Moves a queue file that cannot be read out of the way ("NAME.damaged", or with a number when
// that exists) and returns its new name; empty when it could not be moved.
QString MoveQueueAside(const QString& fileName);

// The window's queue file beside the settings file.
QString QueueFileBeside(const QString& settingsFile);

// What a batch that ended without finishing left behind, cleared before it is resumed or
// discarded: the partial outputs of the jobs that were running (an output that is the input, or
// that the job did not write, is never touched) and the batch's working folder. Running jobs
// become pending again. The paths removed are returned.
QStringList ClearInterruptedWork(TBatchQueue& queue);

// The question the window asks at its start about the unfinished jobs: how many, and the files
// (the first ten, then how many more).
QString ResumeQuestion(const TBatchQueue& queue, const TAppStrings& strings);
