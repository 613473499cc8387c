#include "batch/BatchPreflight.h"

#include "filelist/AnalysisCache.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <functional>
#include <future>
#include <vector>

TBuilderEnvironment MakeBuilderEnvironment(const QStringList& resolutionEntries, int processorCount,
                                           const QString& aacEncoder) {
    TBuilderEnvironment environment;
    environment.ResolutionEntries = resolutionEntries;
    environment.ProcessorCount = processorCount;
    if (!aacEncoder.isEmpty())
        environment.AacEncoder = aacEncoder;
    return environment;
}

namespace {

// What the checks know of each checked file: the cache's full analyses, else what was read for
// them alone.
using TAnalysisOf = std::function<std::optional<TVideoFileInfo>(const QString& path)>;

// A part that cannot be cut from its file; empty when every part can.
QString PartsProblem(const QList<TBatchRow>& rows, const TAnalysisOf& analysis,
                     const TAppStrings& strings) {
    for (const TBatchRow& row : rows) {
        if (!row.Checked || row.Part.IsWhole())
            continue;
        if (const std::optional<TVideoFileInfo> info = analysis(row.Path))
            if (const QString problem = PartProblem(row.Part, info->DurationSeconds(), strings);
                !problem.isEmpty())
                return QDir::toNativeSeparators(row.Path) + QStringLiteral(": ") + problem;
    }
    return {};
}

} // namespace

TBatchPreflight CheckBatch(const TBatchRequest& request, const TAppStrings& strings) {
    TBatchPreflight result;
    const TEncoderSettings& settings = request.Settings;
    QStringList paths;
    for (const TBatchRow& row : request.Rows)
        if (row.Checked)
            paths.append(row.Path);
    // The files the batch starts with wait for their full analyses before their first encode:
    // those are made now, beside the rest (the encoder's list, the estimate), and kept.
    // Of those, the ones with fewer files after them than encoders at once may be split: their
    // key frames are read beside (and kept for the batch).
    const int atOnce = std::max(1, request.StartingAtOnce);
    const QStringList first = paths.mid(0, atOnce);
    std::vector<std::future<void>> firstAnalysed;
    if (request.AnalyseFirst && request.Cache && !paths.isEmpty()) {
        firstAnalysed.push_back(std::async(std::launch::async, [&request, &first] {
            AnalyseFiles(first, request.FFmpeg, request.MediaInfo, int(first.size()),
                         request.Cache);
        }));
        if (request.Options.SplitFiles && SplitSettingsAllow(settings))
            for (qsizetype i = std::max<qsizetype>(0, paths.size() - atOnce + 1); i < first.size();
                 ++i)
                firstAnalysed.push_back(std::async(std::launch::async, [&request, &first, i] {
                    KeyFramesKept(request.Cache, request.FFmpeg, first.at(i));
                }));
    }
    // The encoder is asked only for the formats that need its list.
    if (request.CheckEncoders && SettingsNeedEncoderList(settings)) {
        result.Encoders = request.Encoders.Known ? request.Encoders : EncodersOf(request.FFmpeg);
        if (const QString problem = ModernSettingsProblem(settings, result.Encoders, strings);
            !problem.isEmpty()) {
            result.Problem = FormatCatalogText(problem);
            return result;
        }
    }
    const bool parts =
        std::any_of(request.Rows.cbegin(), request.Rows.cend(),
                    [](const TBatchRow& row) { return row.Checked && !row.Part.IsWhole(); });
    if (!request.MeasureSpace && !parts)
        return result;
    // The estimate needs durations, sizes and rates, which MediaInfo reads at once: the encoder's
    // description of the other files waits for their turn, beside the encoders at work.
    QHash<QString, TVideoFileInfo> read;
    if (request.AnalyseFirst && request.Cache) {
        const QStringList rest = paths.mid(first.size());
        const QList<TVideoFileInfo> infos = ReadFilesQuickly(
            rest, request.FFmpeg, request.MediaInfo, request.ProcessorCount, request.Cache);
        for (qsizetype i = 0; i < rest.size(); ++i)
            read.insert(rest.at(i), infos.at(i));
        for (const std::future<void>& made : firstAnalysed)
            made.wait();
    }
    TAnalysisCache* cache = request.Cache;
    const TAnalysisOf analysis = [cache, &read](const QString& path) {
        std::optional<TVideoFileInfo> info = cache ? cache->Find(path) : std::nullopt;
        if (!info && read.contains(path))
            info = read.value(path);
        return info;
    };
    if (const QString problem = PartsProblem(request.Rows, analysis, strings); !problem.isEmpty()) {
        result.Problem = problem;
        return result;
    }
    if (!request.MeasureSpace)
        return result;
    const TBuilderEnvironment environment =
        MakeBuilderEnvironment(request.ResolutionEntries, request.ProcessorCount,
                               UsesAacRow(settings) ? AacEncoderFor(request.FFmpeg) : QString());
    const QList<TPlannedOutput> planned =
        PlanOutputSizes(request.Rows, request.Options, settings, environment, strings, analysis);
    result.EstimatedBytes = TotalBytes(planned);
    for (const TPlannedOutput& output : planned)
        result.OutputBytes.append(output.Bytes);
    result.Shortages = SpaceShortages(planned);
    return result;
}

TBatchEngineConfig EngineConfigFor(const TBatchRequest& request, int simultaneousSetting,
                                   const QString& queueFile) {
    TBatchEngineConfig config;
    config.FFmpeg = request.FFmpeg;
    config.MediaInfo = request.MediaInfo;
    config.ResolutionEntries = request.ResolutionEntries;
    config.ProcessorCount = request.ProcessorCount;
    config.SimultaneousConversions =
        SimultaneousConversionsFor(simultaneousSetting, request.ProcessorCount);
    config.Cache = request.Cache;
    const TBatchOptions& options = request.Options;
    config.OutDir = options.OutDirIsInDir ? QString() : options.OutDir;
    config.KeepFileDates = options.KeepFileDates;
    config.AfterConversion = options.AfterConversion;
    config.QueueFile = queueFile;
    config.SplitFiles = options.SplitFiles;
    config.WorkFolder = options.WorkFolder;
    return config;
}
