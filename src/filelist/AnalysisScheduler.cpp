/*
 * Analyses queued files off the caller's thread, taking them from the Pending queue in batches on
 * a shared thread pool. Dispatch starts batches while fewer tasks are running than the ideal
 * thread count. Each task analyses its batch and posts the result through Calls. That posted call
 * lowers Running, emits Analysed, dispatches the next batches and emits Settled. The shared Alive
 * flag lets tasks that finish after the scheduler is destroyed drop their results.
 */
#include "filelist/AnalysisScheduler.h"

#include "core/AppParams.h"
#include "core/CallRelay.h"
#include "filelist/AnalysisCache.h"
#include "filelist/BatchProbe.h"
#include "filelist/MediaInfoDll.h"
#include "filelist/MediaInfoHelper.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

// Each task holds a shared copy of Alive, so the flag outlives the scheduler.
TAnalysisScheduler::TAnalysisScheduler(TAnalysisCache& cache, QThreadPool& pool, QObject* parent)
    : QObject(parent), Cache(cache), Pool(pool), Calls(new TCallRelay(this)),
      Alive(std::make_shared<std::atomic_bool>(true)) {}

// Tasks still running see the cleared flag and return without posting anything.
TAnalysisScheduler::~TAnalysisScheduler() {
    *Alive = false;
}

void TAnalysisScheduler::Enqueue(quint64 id, const QString& path, TFileAnalysis depth) {
    Enqueue({TQueued{id, path, depth}});
}

void TAnalysisScheduler::Enqueue(const QList<TQueued>& files) {
    // New files go to the back of the queue and may start at once.
    Pending.insert(Pending.end(), files.cbegin(), files.cend());
    Dispatch();
}

void TAnalysisScheduler::Dispatch() {
    const int threads = std::max(1, QThread::idealThreadCount());
    // The tools are looked for afresh, as everything that runs the encoder does.
    const QString ffmpeg = Pending.empty() ? QString() : GetFFmpegExe(AppParams);
    const QString mediaInfo = AppParams.MediaInfoDll;
    if (!mediaInfo.isEmpty())
        LoadMediaInfoLibrary(mediaInfo); // once, here, before threads share it
    // Running counts the tasks that have started and whose posted result has not yet come back.
    while (!Pending.empty() && Running < threads) {
        // Batches that keep every thread busy, at most one encoder run's worth.
        const int share = int(Pending.size() + size_t(threads) - 1) / threads;
        const int size = std::clamp(share, 1, ProbeBatchSize);
        QList<TQueued> batch;
        // A batch ends at the first file of a different depth, so each task handles only one
        // depth.
        while (!Pending.empty() && batch.size() < size &&
               (batch.isEmpty() || Pending.front().Depth == batch.first().Depth)) {
            // Files removed before their turn are not analysed at all.
            if (!StillListed || StillListed(Pending.front().Id))
                batch.append(Pending.front());
            Pending.pop_front();
        }
        // If every file taken was no longer listed, the loop simply tries again with what remains
        // in the queue.
        if (batch.isEmpty())
            continue;
        const TFileAnalysis depth = batch.first().Depth;
        QList<quint64> ids;
        for (const TQueued& file : batch)
            ids.append(file.Id);
        // Files with depth none are answered at once and take no part in Running.
        if (depth == TFileAnalysis::faNone) {
            Q_EMIT Skipped(ids);
            continue;
        }
        ++Running;
        Pool.start([calls = Calls, alive = Alive, cache = &Cache, batch, ids, depth, ffmpeg,
                    mediaInfo, this] {
            QList<TVideoFileInfo> infos;
            QStringList names;
            for (const TQueued& file : batch)
                names.append(file.Path);
            // This task is already one of the pool's threads, so AnalyseFiles is given a single
            // thread. A full depth without an encoder falls back to MediaInfo alone.
            if (depth == TFileAnalysis::faFull && !ffmpeg.isEmpty()) {
                // Analyses kept from before serve unchanged files; the rest share encoder runs.
                infos = AnalyseFiles(names, ffmpeg, mediaInfo, 1, cache);
            } else {
                for (const TQueued& file : batch) {
                    TVideoFileInfo& info = infos.emplace_back();
                    info.FileName = file.Path;
                    info.FileSize = GetFileSizeSafe(file.Path);
                    ReadMediaInfo(file.Path, mediaInfo, info);
                }
            }
            if (!*alive)
                return;
            calls->Post([this, alive, ids, infos] {
                // The flag is checked again on the scheduler's thread, because the scheduler may
                // have been destroyed between the post and this call.
                if (!*alive)
                    return;
                --Running;
                Q_EMIT Analysed(ids, infos);
                // Dispatch runs before Settled, so handlers of Settled already see Busy() count
                // the next batches.
                Dispatch();
                Q_EMIT Settled();
            });
        });
    }
}
