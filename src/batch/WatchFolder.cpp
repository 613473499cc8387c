/*
 * Scans watched folders for media files that look finished, waits until each one stops changing,
 * and decides what a file needs given the jobs already made for it. LookOverFolders returns a map
 * from path to size and write time, skipping hidden, partial and unsupported files and any
 * left-out folders. TSettleTracker::Look takes each such map along with a steady clock and the
 * wall time, and reports each file once, after it has stayed unchanged for SettleMs.
 * LastJobByInput and WatchChoiceFor then compare a ready file with its newest job.
 */
#include "batch/WatchFolder.h"

#include "filelist/FileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

bool WatchPassesOver(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    // A name starting with a dot is a hidden file; an empty name, as for a path ending in a slash,
    // is passed over as well.
    if (name.isEmpty() || name.startsWith(u'.'))
        return true;
    // Endings that tools give a file still being written; they are compared without case, so
    // "X.PART" is passed over too.
    static const QStringList partial = {QStringLiteral(".part"), QStringLiteral(".crdownload"),
                                        QStringLiteral(".tmp"), QStringLiteral(".partial"),
                                        QStringLiteral(".download")};
    for (const QString& ending : partial)
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    return !IsSupportedFileExt(name);
}

namespace {
// Compares whole path segments: with folder "/a/b", "/a/b/c" is within it but "/a/bc" is not.
bool Within(const QString& path, const QStringList& folders) {
    for (const QString& folder : folders)
        if (path == folder || path.startsWith(folder + u'/'))
            return true;
    return false;
}
} // namespace

QHash<QString, TWatchedFile> LookOverFolders(const QStringList& folders, bool recursive,
                                             const QStringList& leftOut, QStringList* looked) {
    QStringList out;
    // Left-out folders are made absolute and clean so they compare with the scanned paths as plain
    // text.
    for (const QString& folder : leftOut)
        out.append(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    QHash<QString, TWatchedFile> seen;
    for (const QString& folder : folders) {
        const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (Within(root, out))
            continue;
        if (looked != nullptr)
            looked->append(root);
        // Hidden folders are passed over as hidden files are; links are not followed, so a
        // link to a folder above cannot make the look endless.
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        // The iterator lists one level only; subfolders are gathered here and scanned by the
        // recursive call, which gets the already cleaned left-out list.
        QStringList subfolders;
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString path = info.absoluteFilePath();
            if (info.isDir()) {
                if (recursive && !info.fileName().startsWith(u'.') && !Within(path, out))
                    subfolders.append(path);
                continue;
            }
            if (WatchPassesOver(path))
                continue;
            seen.insert(path, {info.size(), info.lastModified().toMSecsSinceEpoch()});
        }
        // Merging the subfolders' map replaces any entry that has the same path.
        if (!subfolders.isEmpty())
            seen.insert(LookOverFolders(subfolders, true, out, looked));
    }
    return seen;
}

QStringList TSettleTracker::Look(const QHash<QString, TWatchedFile>& seen, qint64 clockMs,
                                 qint64 nowMs) {
    QStringList ready;
    // States of files no longer seen are dropped, so a file that comes back starts waiting afresh.
    for (auto it = States.begin(); it != States.end();) {
        if (seen.contains(it.key()))
            ++it;
        else
            it = States.erase(it); // gone (removed, or renamed away)
    }
    // A file counts from its last write as its time tells, never from before it was last seen
    // otherwise (a tool may keep an old time while it writes).
    const auto written = [&](const TWatchedFile& file) {
        // Example: at clock 10000, a file written 4000 ms ago by wall time counts from 6000. A
        // write time in the future counts from now.
        return clockMs - std::max<qint64>(0, nowMs - file.ModifiedMs);
    };
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        auto state = States.find(it.key());
        // A new file counts from its write. A changed one counts from no earlier than the previous
        // look, since it changed after that look, and it waits again.
        if (state == States.end())
            state = States.insert(it.key(), {*it, written(*it), false});
        else if (!(state->File == *it))
            *state = {*it, std::max(LastLookMs.value_or(clockMs), written(*it)), false};
        // Ready is set once, so each file is reported by one look only, until it changes.
        if (!state->Ready && clockMs - state->SinceMs >= SettleMs) {
            state->Ready = true;
            ready.append(it.key());
        }
    }
    LastLookMs = clockMs;
    // Sorted so files come out in path order, whatever order the hash holds them in.
    ready.sort();
    return ready;
}

int TSettleTracker::Waiting() const {
    return int(std::count_if(States.cbegin(), States.cend(),
                             [](const TState& state) { return !state.Ready; }));
}

qint64 TSettleTracker::NextReadyInMs(qint64 clockMs) const {
    // -1 when nothing waits; otherwise the shortest remaining wait, and 0 for a file already due.
    qint64 next = -1;
    for (const TState& state : States)
        if (!state.Ready) {
            const qint64 in = std::max<qint64>(0, state.SinceMs + SettleMs - clockMs);
            next = next < 0 ? in : std::min(next, in);
        }
    return next;
}

TWatchChoice WatchChoiceFor(const TJob* last, const TWatchedFile& now) {
    if (last == nullptr)
        return TWatchChoice::Convert;
    if (Unfinished(last->Status))
        return TWatchChoice::Queued;
    // A job without the input's figures came from elsewhere: the file counts as unchanged.
    const bool changed = (last->InputSize && *last->InputSize != now.Size) ||
                         (last->InputModified.isValid() &&
                          last->InputModified.toMSecsSinceEpoch() != now.ModifiedMs);
    if (changed)
        return TWatchChoice::Convert;
    // An unchanged file whose last job ended with any other status counts as failed.
    return last->Status == TJobStatus::Done || last->Status == TJobStatus::Skipped
               ? TWatchChoice::Done
               : TWatchChoice::Failed;
}

QHash<QString, const TJob*> LastJobByInput(const QList<TJob>& jobs) {
    QHash<QString, const TJob*> last;
    for (const TJob& job : jobs) {
        // operator[] makes a null slot the first time an input is seen, and the job with the
        // highest Id wins. The pointers point into jobs and hold only while that list is
        // unchanged.
        const TJob*& slot = last[job.Input];
        if (slot == nullptr || job.Id > slot->Id)
            slot = &job;
    }
    return last;
}
