#pragma once

// What a watched folder holds and which of its files are ready to convert: a file is taken once
// neither its size nor its time has changed for a while, so a file still being copied or
// downloaded is never taken; once converted (or failed) it is taken again only when it changes.

#include "batch/BatchJob.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Names a watcher passes over: hidden names (".name", as many copy tools write before a rename),
// partial downloads (.part, .crdownload, .tmp, .partial, .download) and files of no type the
// program reads.
bool WatchPassesOver(const QString& fileName);

// A file as one look at the folder found it.
struct TWatchedFile {
    qint64 Size = 0;
    qint64 ModifiedMs = 0; // since the epoch
    bool operator==(const TWatchedFile&) const = default;
};

// Every file in the folders worth a watcher's look, by absolute path: subfolders when asked,
// never what lies in or under a folder left out (the outputs' folder) nor in a hidden folder.
// `looked`, when given, gets every folder looked over (to be watched for events).
QHash<QString, TWatchedFile> LookOverFolders(const QStringList& folders, bool recursive,
                                             const QStringList& leftOut,
                                             QStringList* looked = nullptr);

// Follows the files from look to look. A file is ready once it has stayed the same for the settle
// time since its last write: as its time tells, but for a file that changed between two looks
// never earlier than the first of them (a tool may keep an old time while it writes). A file
// whose time is that far in the past when it is first seen (there before the watcher started, or
// renamed into the folder whole) is ready at once. Each file is ready once until it changes.
class TSettleTracker {
public:
    explicit TSettleTracker(qint64 settleMs) : SettleMs(settleMs) {}
    // The files seen now; clockMs a steady clock, nowMs the wall clock (for the files' times).
    QStringList Look(const QHash<QString, TWatchedFile>& seen, qint64 clockMs, qint64 nowMs);
    // Files seen that are not ready yet.
    int Waiting() const;
    // How long after `clockMs` the first file waiting may be ready, if it stays as it is; -1 when
    // none waits.
    qint64 NextReadyInMs(qint64 clockMs) const;

private:
    struct TState {
        TWatchedFile File;
        qint64 SinceMs = 0; // on the steady clock
        bool Ready = false;
    };
    qint64 SettleMs;
    QHash<QString, TState> States;
    std::optional<qint64> LastLookMs;
};

// What a watcher does with a ready file, given the newest job its queue holds for that input
// (nullptr: none).
enum class TWatchChoice {
    Convert, // new, or changed since it was taken
    Done,    // converted (or passed over) and unchanged
    Failed,  // failed or aborted and unchanged: not tried again until it changes
    Queued   // already in the queue, not finished
};
TWatchChoice WatchChoiceFor(const TJob* last, const TWatchedFile& now);
// The newest job of the queue for each input.
QHash<QString, const TJob*> LastJobByInput(const QList<TJob>& jobs);
