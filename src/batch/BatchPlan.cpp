// What a batch decides before its first encoder starts: how many files at once, the outputs'
// names and what happens to outputs that exist, each file's encoder runs, and its estimated size.

#include "batch/BatchPlan.h"

#include "commands/ArgumentBuilder.h"
#include "commands/Subtitles.h"
#include "core/AppParams.h"
#include "execution/ConRun.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

int AutoSimultaneousConversions(int cores) {
    // Measured on two cores with ten-second 640x360 clips: two files at once take 0.51 to 0.57 of
    // the time of one after the other (an encoder alone leaves much of the second core idle at
    // this size), three or four at once within 4 % of two. On one core two at once gain nothing.
    // So one file per core; at most four, for the memory and the disk of large pictures.
    return std::clamp(cores, 1, 4);
}

int SimultaneousConversionsFor(int setting, int cores) {
    const int most = std::max(cores, 1);
    if (setting <= 0)
        return AutoSimultaneousConversions(most);
    return std::min(setting, most);
}

QString GetUniqueFileName(const QString& path, const QString& separator, int digits,
                          const std::function<bool(const QString&)>& taken) {
    const auto used = [&](const QString& p) { return QFileInfo::exists(p) || (taken && taken(p)); };
    if (!used(path))
        return path;
    const QFileInfo info(path);
    const QString dir =
        info.path() == u"." && !path.startsWith(u"./") ? QString() : info.path() + u'/';
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n <= 100000; ++n) {
        const QString candidate = dir + stem + separator +
                                  QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')) + ext;
        if (!used(candidate))
            return candidate;
    }
    return {};
}

void ClearLogs(const QString& logDir) {
    if (logDir.isEmpty())
        return;
    const QDir dir(logDir);
    for (const char16_t* name :
         {u"ffmpeg2pass-0.log", u"x264_2pass.log.temp", u"x264_2pass.log.mbtree.temp",
          u"x264_2pass.log", u"x264_2pass.log.mbtree", u"ffmpeg2pass-0.log.mbtree",
          u"xvidff.iG2Kb7"}) {
        const QString file = dir.filePath(QString::fromUtf16(name));
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
            QFile::remove(file);
        }
    }
    // The folder is the batch's own (its name is new for every batch): anything else the
    // encoder left there goes with it, the folders of single files too.
    QDir(logDir).removeRecursively();
}

QString OutputPathFor(const QString& input, const TEncoderSettings& settings,
                      const QString& outDir) {
    QString out = input;
    if (!outDir.isEmpty()) {
        QString dir = outDir;
        while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'.')))
            dir.chop(1);
        out = dir + u'/' + QFileInfo(input).fileName();
    }
    const qsizetype slash = out.lastIndexOf(u'/');
    const qsizetype dot = out.lastIndexOf(u'.');
    if (dot > slash + 1)
        out.truncate(dot);
    return out + GetExt(settings, true);
}

QString MakeOutputFolder(const QString& outDir, const TAppStrings& strings) {
    if (outDir.isEmpty())
        return {};
    QDir().mkpath(outDir);
    if (QFileInfo(outDir).isDir())
        return {};
    return FormatCatalogText(strings.Main.CantCreateDirectory, outDir);
}

TBatchPlan PlanBatch(const QList<TBatchRow>& rows, const TEncoderSettings& settings,
                     const TBatchOptions& options, const TAppStrings& strings, TNaming naming,
                     const QList<TJob>& queued) {
    // Every output is decided before the first encoder starts, and no input of the batch is
    // ever written over.
    const bool reserve = naming == TNaming::Reserve;
    QSet<QString> reserved;
    QList<Platform::TFileStamp> inputs;
    int id = 0;
    for (const TJob& job : queued) {
        id = std::max(id, job.Id);
        if (job.Status != TJobStatus::Skipped)
            reserved.insert(job.Output);
        if (const auto stamp = Platform::FileStamp(job.Input))
            inputs.append(*stamp);
    }
    for (const TBatchRow& row : rows)
        if (row.Checked)
            if (const auto stamp = Platform::FileStamp(row.Path))
                inputs.append(*stamp);
    const auto isInput = [&](const QString& path) {
        const auto stamp = Platform::FileStamp(path);
        return stamp && std::any_of(inputs.cbegin(), inputs.cend(), [&](const auto& in) {
                   return in.Inode == stamp->Inode && in.Device == stamp->Device;
               });
    };
    const auto taken = [&](const QString& path) { return reserve && reserved.contains(path); };
    const auto shared = std::make_shared<const TEncoderSettings>(settings);
    const QString outDir = options.OutDirIsInDir ? QString() : options.OutDir;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TBatchPlan plan;
    for (const TBatchRow& row : rows) {
        if (!row.Checked)
            continue;
        TJob job;
        job.Id = ++id;
        job.Input = row.Path;
        job.Part = row.Part;
        job.Settings = shared;
        job.Queued = now;
        QString output = OutputPathFor(job.Input, settings, outDir);
        if (QFileInfo::exists(output) || taken(output)) {
            // The input itself under another name (a link, a folder that links to the input's)
            // must never be overwritten: the same file is the same device and inode.
            const bool itself = output == job.Input || Platform::SameFile(output, job.Input);
            if (options.OutputExists == oeRename || itself ||
                (options.OutputExists == oeOverwrite && isInput(output))) {
                output = GetUniqueFileName(output, QStringLiteral("_"), 3, taken);
                job.Choice = TOutputChoice::Renamed;
            } else if (options.OutputExists == oeSkip) {
                job.Choice = TOutputChoice::Skipped;
            } else {
                job.Choice = TOutputChoice::Overwritten;
            }
        }
        if (output.isEmpty()) {
            plan.Jobs.clear();
            plan.Problem = FormatCatalogText(strings.Main.CantCreateDirectory, job.Input);
            return plan;
        }
        job.Output = output;
        job.OutputExistedBefore = QFileInfo::exists(output);
        if (job.Choice != TOutputChoice::Skipped)
            reserved.insert(output);
        plan.Jobs.append(job);
    }
    return plan;
}

namespace {

// Warnings of the builder, kept in their order.
class TWarningList : public IWarningSink {
public:
    explicit TWarningList(QStringList& list) : List(list) {}
    void ShowWarning(const QString& text) override { List.append(text); }

private:
    QStringList& List;
};

} // namespace

TComposedJob ComposeJob(const TJob& job, const TVideoFileInfo& info,
                        TBuilderEnvironment environment, const TAppStrings& strings) {
    TComposedJob composed;
    TWarningList warnings(composed.Warnings);
    environment.Warnings = &warnings;
    environment.SoughtMs = PartSeekMs(job.Part);
    if (!environment.QualityValue)
        environment.QualityValue = job.QualityValue;
    const TEncoderSettings& settings = *job.Settings;
    const TArgumentBuilder builder(settings, info, strings, environment);
    TArgumentPieces& pieces = composed.Pieces;
    pieces.VCodec = builder.GetVideoCodecStr().trimmed();
    pieces.ACodec = builder.GetAudioCodecStr().trimmed();
    pieces.AdvParams = builder.GetAdvancedParamsStr().trimmed();
    pieces.AddParams = builder.GetAdditionalParamsStr().trimmed();
    pieces.Inputs = builder.GetExtraInputs();
    // A rejected value stops the line where it is told: the picture's first, then the sound's.
    const TArgumentPiece video = builder.GetVideoParamsStr();
    if (!video)
        return composed;
    pieces.VParams = video->trimmed();
    const TArgumentPiece audio = builder.GetAudioParamsStr();
    if (!audio)
        return composed;
    pieces.AParams = audio->trimmed();
    composed.Ok = true;
    composed.H264 = H264Mode(settings);
    composed.TwoPass = TwoPassInForce(settings);
    const auto step = [&](int pass) {
        return TJobStep::Encode(
            pass, ArgumentString(pieces, job.Input, job.Output, composed.H264, pass, job.Part));
    };
    if (composed.TwoPass)
        composed.Steps = {step(1), step(2)};
    else
        composed.Steps = {step(0)};
    // Even loudness: the sound is measured first, and the runs are made again with its figures.
    if (environment.MeasureLoudness && !environment.Loudness &&
        settings.Loudness != TLoudnessTarget::Off && SoundIsEncoded(settings) &&
        info.NumberOfAudioStreams > 0) {
        composed.Steps.prepend(TJobStep::MeasureLoudness(LoudnessMeasureArguments(
            job.Input, job.Part, u"0:%1"_s.arg(ChosenAudioTrack(settings, info).StreamIndex))));
    }
    // What the encoders made of it is measured on the output.
    if (environment.MeasureLoudness && settings.Loudness != TLoudnessTarget::Off &&
        SoundIsEncoded(settings) && info.NumberOfAudioStreams > 0)
        composed.Steps.append(TJobStep::CheckLoudness(LoudnessCheckArguments(job.Output)));
    return composed;
}

QString LoudnessCheckArguments(const QString& file) {
    return LoudnessMeasureArguments(file, TMediaPart(), u"0:a:0"_s); // its first sound
}

QString SoundAgainFile(const TJob& job) {
    const QFileInfo output(job.Output);
    return output.dir().filePath(u"."_s + output.completeBaseName() + u".peak."_s +
                                 output.suffix());
}

std::optional<QString> SoundAgainArguments(const TJob& job, const TVideoFileInfo& info,
                                           const TBuilderEnvironment& environment,
                                           const TAppStrings& strings) {
    const TEncoderSettings& settings = *job.Settings;
    const TArgumentBuilder builder(settings, info, strings, environment);
    const TArgumentPiece audio = builder.GetAudioParamsStr();
    if (!audio)
        return std::nullopt;
    // The sound from the source (an encoder's second generation of dense sound overshoots more
    // than its first), its part sought exactly; the output's other streams in their order.
    TMediaPart exact = job.Part;
    exact.LeadMs = 0;
    const QString input =
        PartSeekArguments(exact) + PartLengthArguments(exact) + u"-i "_s + QuoteArgument(job.Input);
    const QString sound = KeepsAllAudioTracks(settings) && info.NumberOfAudioStreams > 1
                              ? u"1:a"_s
                              : u"1:%1"_s.arg(ChosenAudioTrack(settings, info).StreamIndex);
    QString line = u"-y -i "_s + QuoteArgument(job.Output) + u' ' + input + u" -map 0:v? -map "_s +
                   sound + u" -map 0:s? -map 0:t? -c copy "_s +
                   builder.GetAudioCodecStr().trimmed() + u' ' + audio->trimmed();
    if (const TOutputFormat f = job.Settings->OutputFormat;
        f == TOutputFormat::MP4 || f == TOutputFormat::M4A)
        line += u" -movflags +faststart"_s;
    return line + u' ' + QuoteArgument(SoundAgainFile(job));
}

bool SearchesQuality(const TEncoderSettings& s) {
    const TModernSettings& m = s.Modern;
    return s.IsModern() && m.ConstantQuality && m.TargetQuality && !m.DoNotCopyVideo &&
           m.VideoCodec != mvCopy;
}

std::optional<TQualitySearchPlan>
QualitySearchPlanFor(const TJob& job, const TVideoFileInfo& info, const TAppStrings& strings,
                     const QString& folder, const std::optional<QList<qint64>>& keyFramesMs) {
    const TEncoderSettings& settings = *job.Settings;
    const std::optional<double> target = QualityTargetScore(settings.Modern.QualityTarget, strings);
    const double seconds = PartSeconds(job.Part, info.DurationSeconds());
    if (!SearchesQuality(settings) || !target || info.NumberOfVideoStreams < 1 || seconds <= 0 ||
        folder.isEmpty())
        return std::nullopt;
    TQualitySearchPlan plan;
    plan.Target = *target;
    plan.Scale = QualityScaleOf(settings.Modern.VideoCodec);
    // Seeks count from the file's start, the packets' times from wherever its muxer began
    // (1.4 s into a transport stream): from the first key frame, the start of the video.
    QList<double> keyFrames;
    if (keyFramesMs && !keyFramesMs->isEmpty())
        for (const qint64 ms : *keyFramesMs)
            keyFrames.append(double(ms - keyFramesMs->constFirst()) / 1000.0);
    plan.Samples = QualitySamplesOf(job.Part.StartMs / 1000.0, seconds, keyFrames);
    plan.PartSeconds = seconds;
    plan.Folder = folder;
    return plan;
}

QString QualitySamplesFile(const TQualitySearchPlan& plan) {
    return plan.Folder + QStringLiteral("/samples.mkv");
}

// The frame rate the job writes ("-r 25.000" among its video pieces), for the samples to have
// the frames the encodes will.
QString OutputRateOf(const QString& videoPieces) {
    const QStringList words = SplitCommandLine(videoPieces);
    const qsizetype at = words.lastIndexOf(QStringLiteral("-r"));
    return at >= 0 && at + 1 < words.size() ? words.at(at + 1) : QString();
}

QString QualityTrialFile(const TJob& job, const TQualitySearchPlan& plan, int value) {
    return plan.Folder + QStringLiteral("/sample-%1.").arg(value) +
           QFileInfo(job.Output).suffix().toLower();
}

QList<TJobStep> QualityRoundSteps(const TJob& job, const TVideoFileInfo& info,
                                  TBuilderEnvironment environment, const TAppStrings& strings,
                                  const TQualitySearchPlan& plan, const QList<int>& values,
                                  bool first) {
    environment.Warnings = nullptr;
    environment.SoughtMs = 0; // each sample is sought on its own
    QList<TQualityEncode> encodes;
    QString videoParams;
    for (const int value : values) {
        environment.QualityValue = value;
        const TArgumentBuilder builder(*job.Settings, info, strings, environment);
        videoParams = builder.GetVideoParamsStr().value_or(QString());
        encodes.append({value, builder.GetVideoCodecStr().trimmed() + u' ' + videoParams.trimmed(),
                        QualityTrialFile(job, plan, value)});
    }
    const QString samples = QualitySamplesFile(plan);
    QString encode;
    if (first) {
        const TArgumentBuilder builder(*job.Settings, info, strings, environment);
        encode = QualityFirstRunArguments(job.Input, info.VideoStreams[0].StreamIndex, plan.Samples,
                                          builder.PictureChain(), OutputRateOf(videoParams),
                                          samples, encodes);
    } else {
        encode = QualityTrialArguments(samples, encodes);
    }
    const int value = values.value(0);
    return {TJobStep::QualityTrial(encode, value),
            TJobStep::QualityScore(QualityScoreArguments(encodes, samples), value)};
}

QList<TPlannedOutput>
PlanOutputSizes(const QList<TBatchRow>& rows, const TBatchOptions& options,
                const TEncoderSettings& settings, const TBuilderEnvironment& environment,
                const TAppStrings& strings,
                const std::function<std::optional<TVideoFileInfo>(const QString& path)>& analysis) {
    QList<TPlannedOutput> planned;
    for (const TBatchRow& row : rows) {
        if (!row.Checked)
            continue;
        TPlannedOutput output;
        output.Folder = options.OutDirIsInDir ? QFileInfo(row.Path).absolutePath() : options.OutDir;
        if (const std::optional<TVideoFileInfo> info = analysis(row.Path)) {
            output.Bytes = EstimateOutputBytes(settings, *info, environment, strings);
            // A part is its share of the whole.
            if (const double seconds = info->DurationSeconds(); !row.Part.IsWhole() && seconds > 0)
                output.Bytes =
                    qint64(double(output.Bytes) *
                           std::clamp(PartSeconds(row.Part, seconds) / seconds, 0.0, 1.0));
        }
        planned.append(output);
    }
    return planned;
}
