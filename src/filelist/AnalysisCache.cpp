/*
 * Keeps each file's full analysis under its path together with the file's stamp, and a second map
 * holds key frames the same way. Both maps are guarded by one mutex. Pack shrinks an analysis into
 * an entry: the general part, only the stream slots that differ from a default one (with their
 * indexes), and MediaInfo's report compressed. Unpack rebuilds the analysis from that entry. A
 * lookup misses whenever the file's current stamp differs from the kept one. AnalyseFiles and
 * ReadFilesQuickly answer from the cache first, spread the remaining files over threads and write
 * each result back to its file's place.
 */
#include "filelist/AnalysisCache.h"

#include "filelist/BatchProbe.h"
#include "filelist/MediaInfoDll.h"
#include "filelist/MediaInfoHelper.h"
#include "filelist/ProbeParser.h"

#include <QMutexLocker>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs `work` on this thread and `threads` - 1 more at once, until every one has returned.
template <typename F>
void OnThreads(int threads, const F& work) {
    // std::thread takes its own copy of `work`, but the lambdas passed here capture by reference,
    // so every copy shares the same counter and results. With `threads` of 1 or less no thread is
    // made and the calling thread does all the work.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

// The elements of `all` that hold anything, with their places.
template <typename T, size_t N>
QList<QPair<quint8, T>> Described(const std::array<T, N>& all) {
    // The place is stored as a quint8, so an array of more than 256 slots could not be indexed
    // without wrapping.
    static_assert(N <= 256);
    QList<QPair<quint8, T>> kept;
    // A slot is kept when it differs from a default-constructed element, compared with ==. For
    // example, with slots 0 and 2 of four filled, `kept` is {(0, a), (2, c)}.
    for (size_t i = 0; i < N; ++i)
        if (!(all[i] == T{}))
            kept.append({quint8(i), all[i]});
    return kept;
}

template <typename T, size_t N>
void PutBack(const QList<QPair<quint8, T>>& kept, std::array<T, N>& all) {
    // Each kept element returns to the slot it came from. Slots that are not listed keep whatever
    // `all` already held, which is the default value in Unpack's fresh record.
    for (const auto& [place, element] : kept)
        all[place] = element;
}

} // namespace

TAnalysisCache::TEntry TAnalysisCache::Pack(const Platform::TFileStamp& stamp,
                                            const TVideoFileInfo& info) {
    // Converting `info` to the entry's TVideoFileGeneral keeps only its general part. The empty
    // braces leave the compressed report empty until the step below fills it.
    TEntry entry{stamp,
                 info,
                 {},
                 Described(info.StreamsStr),
                 Described(info.VideoStreams),
                 Described(info.AudioStreams)};
    // The report is stored only once, as a qCompress'd UTF-8 copy, and General's own copy is
    // cleared. An empty report leaves both fields empty.
    if (!info.MediaInfoFull.isEmpty()) {
        entry.MediaInfoFull = qCompress(info.MediaInfoFull.toUtf8());
        entry.General.MediaInfoFull.clear();
    }
    return entry;
}

TVideoFileInfo TAnalysisCache::Unpack(const TEntry& entry) {
    TVideoFileInfo info;
    // The general part is copied into a fresh record. The stream arrays start out default and are
    // then refilled from the kept slots.
    static_cast<TVideoFileGeneral&>(info) = entry.General;
    if (!entry.MediaInfoFull.isEmpty())
        info.MediaInfoFull = QString::fromUtf8(qUncompress(entry.MediaInfoFull));
    PutBack(entry.StreamLines, info.StreamsStr);
    PutBack(entry.VideoStreams, info.VideoStreams);
    PutBack(entry.AudioStreams, info.AudioStreams);
    return info;
}

std::optional<TVideoFileInfo> TAnalysisCache::Find(const QString& path) const {
    // The stamp is read before the lock is taken. A file that can no longer be stamped (for
    // example a deleted one) always misses.
    const std::optional<Platform::TFileStamp> stamp = Platform::FileStamp(path);
    if (!stamp)
        return std::nullopt;
    std::optional<TEntry> entry;
    {
        QMutexLocker lock(&Mutex);
        const auto it = Entries.constFind(path);
        // A stale entry is not removed here: it simply misses, and a later Store for the same path
        // replaces it.
        if (it == Entries.cend() || !(it->Stamp == *stamp))
            return std::nullopt;
        entry = *it; // shares its lists; unpacked outside the lock
    }
    // Decompressing the report and rebuilding the arrays happen after the lock is released, so
    // other threads do not wait on that work.
    return Unpack(*entry);
}

void TAnalysisCache::Store(const QString& path, const Platform::TFileStamp& stamp,
                           const TVideoFileInfo& info) {
    // Packing, which includes the compression, is done before the lock is taken. insert replaces
    // any earlier entry for the same path.
    TEntry entry = Pack(stamp, info);
    QMutexLocker lock(&Mutex);
    Entries.insert(path, std::move(entry));
}

std::optional<TKeyFrames> TAnalysisCache::FindKeyFrames(const QString& path) const {
    const std::optional<Platform::TFileStamp> stamp = Platform::FileStamp(path);
    QMutexLocker lock(&Mutex);
    const auto it = KeyFrames.constFind(path);
    // No stamp, no kept key frames, or a different stamp all give nullopt.
    if (!stamp || it == KeyFrames.cend() || !(it->first == *stamp))
        return std::nullopt;
    return it->second;
}

void TAnalysisCache::StoreKeyFrames(const QString& path, const Platform::TFileStamp& stamp,
                                    const TKeyFrames& keyFrames) {
    QMutexLocker lock(&Mutex);
    KeyFrames.insert(path, {stamp, keyFrames});
}

std::optional<TKeyFrames> KeyFramesKept(TAnalysisCache* cache, const QString& ffmpegExe,
                                        const QString& input) {
    if (cache)
        if (std::optional<TKeyFrames> kept = cache->FindKeyFrames(input))
            return kept;
    // The stamp is taken before the key frames are read, so a file that changes during the reading
    // looks changed at the next lookup. Nothing is kept when the reading fails or the file cannot
    // be stamped.
    const std::optional<Platform::TFileStamp> stamp = Platform::FileStamp(input);
    std::optional<TKeyFrames> keyFrames = KeyFramesOf(ffmpegExe, input);
    if (cache && stamp && keyFrames)
        cache->StoreKeyFrames(input, *stamp, *keyFrames);
    return keyFrames;
}

void TAnalysisCache::Remove(const QString& path) {
    QMutexLocker lock(&Mutex);
    // Both the analysis and the key frames of the path are dropped.
    Entries.remove(path);
    KeyFrames.remove(path);
}

void TAnalysisCache::NoteLoudness(const QString& path, const TLoudnessFound& loudness) {
    QMutexLocker lock(&Mutex);
    // The loudness is written into the entry in place. For a path with no entry the loudness is
    // not kept anywhere.
    if (const auto found = Entries.find(path); found != Entries.end())
        found->General.Loudness = loudness;
}

int TAnalysisCache::Size() const {
    QMutexLocker lock(&Mutex);
    return int(Entries.size());
}

void GetVideoFileInfoCached(TAnalysisCache& cache, const QString& fileName,
                            const QString& ffmpegExe, const QString& mediaInfoDll,
                            TVideoFileInfo& info) {
    if (std::optional<TVideoFileInfo> kept = cache.Find(fileName)) {
        info = std::move(*kept);
        return;
    }
    // The stamp is taken before the analysis: a file that changes meanwhile is analysed again.
    const std::optional<Platform::TFileStamp> stamp = Platform::FileStamp(fileName);
    GetVideoFileInfo(fileName, ffmpegExe, mediaInfoDll, info);
    // Analyses made without the encoder are never stored, so a later call with the encoder
    // analyses the file fully.
    if (stamp && !ffmpegExe.isEmpty())
        cache.Store(fileName, *stamp, info);
}

QList<TVideoFileInfo> AnalyseFiles(const QStringList& files, const QString& ffmpegExe,
                                   const QString& mediaInfoDll, int threads,
                                   TAnalysisCache* cache) {
    // Each thread writes its own elements; a vector never shares or moves them meanwhile.
    std::vector<TVideoFileInfo> results(size_t(files.size()));
    std::vector<int> todo;
    for (int i = 0; i < files.size(); ++i) {
        if (cache) {
            if (std::optional<TVideoFileInfo> kept = cache->Find(files.at(i))) {
                results[size_t(i)] = std::move(*kept);
                continue;
            }
        }
        todo.push_back(i);
    }
    const auto done = [&results] { return QList<TVideoFileInfo>(results.begin(), results.end()); };
    if (todo.empty())
        return done();
    if (!mediaInfoDll.isEmpty())
        LoadMediaInfoLibrary(mediaInfoDll); // once, before the threads share it
    // Batches small enough that every thread gets work.
    const int workers = std::max(1, std::min<int>(threads, int(todo.size())));
    // The batch size is ceil(files / workers), limited to 1..ProbeBatchSize. For example, 10 files
    // on 4 workers give (10 + 3) / 4 = 3, so the batches are 3, 3, 3 and 1.
    const int batch = std::clamp(int(todo.size() + workers - 1) / workers, 1, ProbeBatchSize);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (;;) {
            const size_t first = next.fetch_add(size_t(batch));
            if (first >= todo.size())
                return;
            const size_t last = std::min(todo.size(), first + size_t(batch));
            QStringList names;
            // Stamps are taken before the probe, so a file that changes while it is being analysed
            // will not match its kept entry.
            std::vector<std::optional<Platform::TFileStamp>> stamps;
            for (size_t k = first; k < last; ++k) {
                names.append(files.at(todo[k]));
                stamps.push_back(Platform::FileStamp(names.last()));
            }
            // Without an encoder, each name gets an empty probe listing so that the loop below
            // keeps the same shape.
            const QList<QStringList> probes = ffmpegExe.isEmpty() ? QList<QStringList>(names.size())
                                                                  : ProbeFiles(ffmpegExe, names);
            for (qsizetype j = 0; j < names.size(); ++j) {
                TVideoFileInfo info =
                    ffmpegExe.isEmpty() ? TVideoFileInfo{}
                                        : AnalyseFromProbe(names.at(j), probes.at(j), mediaInfoDll);
                if (ffmpegExe.isEmpty()) {
                    info.FileName = names.at(j);
                    info.FileSize = GetFileSizeSafe(names.at(j));
                }
                if (cache && stamps[size_t(j)] && !ffmpegExe.isEmpty())
                    cache->Store(names.at(j), *stamps[size_t(j)], info);
                results[size_t(todo[first + size_t(j)])] = std::move(info);
            }
        }
    };
    OnThreads(workers, work);
    return done();
}

QList<TVideoFileInfo> ReadFilesQuickly(const QStringList& files, const QString& ffmpegExe,
                                       const QString& mediaInfoDll, int threads,
                                       TAnalysisCache* cache) {
    std::vector<TVideoFileInfo> results(size_t(files.size()));
    if (!mediaInfoDll.isEmpty())
        LoadMediaInfoLibrary(mediaInfoDll); // once, before the threads share it
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // Each claim takes a single index. Once `next` passes the end, every thread stops.
        for (qsizetype i = next++; i < files.size(); i = next++) {
            const QString& name = files.at(i);
            if (cache)
                if (std::optional<TVideoFileInfo> kept = cache->Find(name)) {
                    results[size_t(i)] = std::move(*kept);
                    continue;
                }
            // The record is filled in place: each index is written by only one thread.
            TVideoFileInfo& info = results[size_t(i)];
            info.FileName = name;
            info.FileSize = GetFileSizeSafe(name);
            ReadMediaInfo(name, mediaInfoDll, info);
        }
    };
    OnThreads(std::max(1, std::min<int>(threads, int(files.size()))), work);
    // MediaInfo takes the playing time from sound streams that give it in whole milliseconds:
    // files it leaves without one are analysed in full.
    QStringList untimed;
    std::vector<size_t> places;
    // Any file whose duration is 0 or unknown is collected together with its place, so the full
    // analyses can be written back in the same order.
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].DurationSeconds() <= 0) {
            untimed.append(files.at(qsizetype(i)));
            places.push_back(i);
        }
    // Without an encoder, such files keep what MediaInfo gave.
    if (!untimed.isEmpty() && !ffmpegExe.isEmpty()) {
        const QList<TVideoFileInfo> full =
            AnalyseFiles(untimed, ffmpegExe, mediaInfoDll, threads, cache);
        for (size_t k = 0; k < places.size(); ++k)
            results[places[k]] = full.at(qsizetype(k));
    }
    return QList<TVideoFileInfo>(results.begin(), results.end());
}
