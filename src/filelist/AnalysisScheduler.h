#pragma once

#include "core/Types.h"
#include "filelist/VideoFileInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class QThreadPool;
class TAnalysisCache;
class TCallRelay;

// The analyses of the files a list holds, made off the caller's thread: files are taken in the
// order they were queued, in batches that keep every thread of the pool busy (at most one encoder
// run's worth each, files of one depth together); files no longer listed when their turn comes
// are passed over. Results come back on the thread the scheduler lives on.
class TAnalysisScheduler : public QObject {
    Q_OBJECT

public:
    // The pool must wait for its tasks before the cache or the scheduler go.
    TAnalysisScheduler(TAnalysisCache& cache, QThreadPool& pool, QObject* parent = nullptr);
    ~TAnalysisScheduler() override;

    // Whether a queued file is still to be analysed when its turn comes (by default, always).
    std::function<bool(quint64 id)> StillListed;

    struct TQueued {
        quint64 Id;
        QString Path;
        TFileAnalysis Depth;
    };
    // Queues a file; `depth` none answers at once, without analysis.
    void Enqueue(quint64 id, const QString& path, TFileAnalysis depth);
    // Queues files at once (ten thousand of a folder start as cheaply as one).
    void Enqueue(const QList<TQueued>& files);
    // Analyses queued or under way.
    bool Busy() const { return Running > 0 || !Pending.empty(); }
    // Forgets the files not yet started.
    void Clear() { Pending.clear(); }

Q_SIGNALS:
    // Files queued without analysis.
    void Skipped(const QList<quint64>& ids);
    // Files analysed: their analyses, in the same order.
    void Analysed(const QList<quint64>& ids, const QList<TVideoFileInfo>& infos);
    // A batch has ended; Busy() may have changed.
    void Settled();

private:
    void Dispatch();

    TAnalysisCache& Cache;
    QThreadPool& Pool;
    TCallRelay* Calls;
    std::deque<TQueued> Pending;
    int Running = 0;
    std::shared_ptr<std::atomic_bool> Alive;
};
