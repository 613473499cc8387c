#include "batch/BatchPreflight.h"

#include "filelist/AnalysisCache.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <algorithm>

TBuilderEnvironment MakeBuilderEnvironment(const QStringList& resolutionEntries, int processorCount,
                                           const QString& aacEncoder) {
    TBuilderEnvironment environment;
    environment.ResolutionEntries = resolutionEntries;
    environment.ProcessorCount = processorCount;
    if (!aacEncoder.isEmpty())
        environment.AacEncoder = aacEncoder;
    return environment;
}

TBatchPreflight CheckBatch(const TBatchRequest& request, const TAppStrings& strings) {
    TBatchPreflight result;
    const TEncoderSettings& settings = request.Settings;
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
    if (request.AnalyseFirst && request.Cache) {
        QStringList paths;
        for (const TBatchRow& row : request.Rows)
            if (row.Checked)
                paths.append(row.Path);
        AnalyseFiles(paths, request.FFmpeg, request.MediaInfo, request.ProcessorCount,
                     request.Cache);
    }
    // A part that cannot be cut from its file is said before anything starts.
    for (const TBatchRow& row : request.Rows) {
        if (!row.Checked || row.Part.IsWhole() || !request.Cache)
            continue;
        if (const std::optional<TVideoFileInfo> info = request.Cache->Find(row.Path))
            if (const QString problem = PartProblem(row.Part, info->DurationSeconds(), strings);
                !problem.isEmpty()) {
                result.Problem =
                    QDir::toNativeSeparators(row.Path) + QStringLiteral(": ") + problem;
                return result;
            }
    }
    if (!request.MeasureSpace)
        return result;
    const TBuilderEnvironment environment =
        MakeBuilderEnvironment(request.ResolutionEntries, request.ProcessorCount,
                               UsesAacRow(settings) ? AacEncoderFor(request.FFmpeg) : QString());
    TAnalysisCache* cache = request.Cache;
    const QList<TPlannedOutput> planned =
        PlanOutputSizes(request.Rows, request.Options, settings, environment, strings,
                        [cache](const QString& path) {
                            return cache ? cache->Find(path) : std::optional<TVideoFileInfo>();
                        });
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
