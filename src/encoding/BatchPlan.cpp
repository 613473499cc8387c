// What a batch decides before its first encoder starts: how many files at once, the outputs'
// names and what happens to outputs that exist, each file's encoder runs, and its estimated size.

#include "encoding/BatchPlan.h"

#include "core/AppParams.h"
#include "encoding/ArgumentBuilder.h"
#include "encoding/Subtitles.h"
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

// One file per core, capped at four: 0 or fewer cores gives 1, 2 cores gives 2, 8 cores gives 4.
int AutoSimultaneousConversions(int cores) {
    // Measured on two cores with ten-second 640x360 clips: two files at once take 0.51 to 0.57 of
    // the time of one after the other (an encoder alone leaves much of the second core idle at
    // this size), three or four at once within 4 % of two. On one core two at once gain nothing.
    // So one file per core; at most four, for the memory and the disk of large pictures.
    return std::clamp(cores, 1, 4);
}

// A setting of 0 or below means Auto; any other setting is capped at the core count, which is
// taken as at least 1. For example, setting 6 on 4 cores gives 4, setting 0 on 8 cores gives 4,
// and setting 3 on 0 cores gives 1.
int SimultaneousConversionsFor(int setting, int cores) {
    const int most = std::max(cores, 1);
    if (setting <= 0)
        return AutoSimultaneousConversions(most);
    return std::min(setting, most);
}

QString GetUniqueFileName(const QString& path, const QString& separator, int digits,
                          const std::function<bool(const QString&)>& taken) {
    // A name counts as used when a file exists there or when the caller's `taken` says so; an
    // empty `taken` leaves only the existing files.
    const auto used = [&](const QString& p) { return QFileInfo::exists(p) || (taken && taken(p)); };
    if (!used(path))
        return path;
    const QFileInfo info(path);
    // A bare name such as "clip.mp4" has path "." and gets no folder prefix, so its candidates
    // stay bare ("clip_001.mp4"); an explicit "./clip.mp4" keeps its "./".
    const QString dir =
        info.path() == u"." && !path.startsWith(u"./") ? QString() : info.path() + u'/';
    const QString name = info.fileName();
    // The dot must come after the first character, so ".hidden" is all stem with no extension, and
    // "a.b.mp4" splits into "a.b" and ".mp4".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    // With separator "_" and 3 digits, "movie.mp4" tries "movie_001.mp4", "movie_002.mp4" and so
    // on; the digit count is a minimum width, so numbers past 999 simply grow longer.
    for (int n = 1; n <= 100000; ++n) {
        const QString candidate = dir + stem + separator +
                                  QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')) + ext;
        if (!used(candidate))
            return candidate;
    }
    return {};
}

// An empty folder name is ignored; otherwise the listed two-pass log names are removed one by one
// before the whole folder goes.
void ClearLogs(const QString& logDir) {
    if (logDir.isEmpty())
        return;
    const QDir dir(logDir);
    for (const char16_t* name :
         {u"ffmpeg2pass-0.log", u"x264_2pass.log.temp", u"x264_2pass.log.mbtree.temp",
          u"x264_2pass.log", u"x264_2pass.log.mbtree", u"ffmpeg2pass-0.log.mbtree",
          u"xvidff.iG2Kb7"}) {
        const QString file = dir.filePath(QString::fromUtf16(name));
        // When a removal fails, the owner's write permission is added and the removal is tried
        // once more; a second failure is left to the folder removal below.
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
            QFile::remove(file);
        }
    }
    // The folder is the batch's own (its name is new for every batch): anything else the
    // encoder left there goes with it, the folders of single files too.
    QDir(logDir).removeRecursively();
}

// The output takes the input's folder, or the given output folder with the input's file name, and
// the input's extension is replaced by the one the settings produce.
QString OutputPathFor(const QString& input, const TEncoderSettings& settings,
                      const QString& outDir) {
    QString out = input;
    if (!outDir.isEmpty()) {
        QString dir = outDir;
        // Trailing slashes and dots come off the output folder, so "/videos/out/." becomes
        // "/videos/out"; a single character is always kept.
        while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'.')))
            dir.chop(1);
        out = dir + u'/' + QFileInfo(input).fileName();
    }
    const qsizetype slash = out.lastIndexOf(u'/');
    const qsizetype dot = out.lastIndexOf(u'.');
    // An extension is cut only when the dot lies after the first character of the file name:
    // "/a/clip.avi" becomes "/a/clip", while "/a/.hidden" is kept whole. The result can equal the
    // input itself when the extension is the same; PlanBatch deals with that case.
    if (dot > slash + 1)
        out.truncate(dot);
    return out + GetExt(settings, true);
}

// An empty result means success, and no folder is asked for when the outputs go beside their
// inputs. Success is judged by whether a folder exists afterwards, so a folder that was already
// there passes.
QString MakeOutputFolder(const QString& outDir, const TAppStrings& strings) {
    if (outDir.isEmpty())
        return {};
    QDir().mkpath(outDir);
    if (QFileInfo(outDir).isDir())
        return {};
    return FormatCatalogText(strings.Main.CantCreateDirectory, outDir);
}

// Outputs of queued jobs that were not skipped count as reserved. New job ids continue past the
// highest queued id, and the files of both the queued and the checked rows are gathered by device
// and inode, so that no batch input is written over.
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
    // Compares device and inode, so another path to an input, such as a hard link or a linked
    // folder, counts as that input.
    const auto isInput = [&](const QString& path) {
        const auto stamp = Platform::FileStamp(path);
        return stamp && std::any_of(inputs.cbegin(), inputs.cend(), [&](const auto& in) {
                   return in.Inode == stamp->Inode && in.Device == stamp->Device;
               });
    };
    // Reserved names only block a candidate in Reserve naming; otherwise only existing files do.
    const auto taken = [&](const QString& path) { return reserve && reserved.contains(path); };
    // Every job of this plan shares one copy of the settings.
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
        // Example: when "clip.mp4" exists and the option is Overwrite, it is overwritten, unless
        // it is this job's own input or any other input of the batch, in which case it becomes
        // "clip_001.mp4".
        if (QFileInfo::exists(output) || taken(output)) {
            // The input itself under another name (a link, a folder that links to the input's)
            // must never be overwritten: the same file is the same device and inode.
            const bool itself = output == job.Input || Platform::SameFile(output, job.Input);
            // Renaming also overrides Skip when the output is the input itself, so such a row is
            // still converted under a new name.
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
        // An empty output can only come from GetUniqueFileName finding every numbered name taken;
        // the whole plan is then dropped with a message, and no job is returned.
        if (output.isEmpty()) {
            plan.Jobs.clear();
            plan.Problem = FormatCatalogText(strings.Main.CantCreateDirectory, job.Input);
            return plan;
        }
        job.Output = output;
        // This is checked after any renaming, so a renamed output usually reads false here, while
        // an overwritten one reads true.
        job.OutputExistedBefore = QFileInfo::exists(output);
        // A skipped row's name is not reserved, so a later row may still claim it.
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
    // Keeps a reference to the list, so it must not outlive the composed job whose Warnings it
    // fills.
    explicit TWarningList(QStringList& list) : List(list) {}
    void ShowWarning(const QString& text) override { List.append(text); }

private:
    QStringList& List;
};

} // namespace

// Builds the argument pieces in order and stops at the first piece the builder marks as an error,
// leaving Ok false and Steps empty. The warnings gathered up to that point are still returned.
TComposedJob ComposeJob(const TJob& job, const TVideoFileInfo& info,
                        TBuilderEnvironment environment, const TAppStrings& strings) {
    TComposedJob composed;
    TWarningList warnings(composed.Warnings);
    environment.Warnings = &warnings;
    environment.SoughtMs = PartSeekMs(job.Part);
    // A quality value already in the environment wins over the job's own.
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
    if (pieces.AdvParams == QStringView(ErrorPiece))
        return composed;
    pieces.VParams = builder.GetVideoParamsStr().trimmed();
    if (pieces.VParams == QStringView(ErrorPiece))
        return composed;
    pieces.AParams = builder.GetAudioParamsStr().trimmed();
    if (pieces.AParams == QStringView(ErrorPiece))
        return composed;
    composed.Ok = true;
    composed.H264 = H264Mode(settings);
    composed.TwoPass = TwoPassInForce(settings);
    // Pass 0 is a single run; passes 1 and 2 make up a two-pass encode.
    const auto step = [&](int pass) {
        return TJobStep{
            TStepKind::Encode, pass,
            ArgumentString(pieces, job.Input, job.Output, composed.H264, pass, job.Part), 0};
    };
    if (composed.TwoPass)
        composed.Steps = {step(1), step(2)};
    else
        composed.Steps = {step(0)};
    // Even loudness: the sound is measured first, and the runs are made again with its figures.
    if (environment.MeasureLoudness && !environment.Loudness &&
        settings.Loudness != TLoudnessTarget::Off && SoundIsEncoded(settings) &&
        info.NumberOfAudioStreams > 0) {
        // The measuring step goes first with pass 0, so the encode steps that follow can be
        // rebuilt once its figures are known.
        composed.Steps.prepend(
            TJobStep{TStepKind::MeasureLoudness, 0,
                     LoudnessMeasureArguments(job.Input, job.Part,
                                              ChosenAudioTrack(settings, info).StreamIndex),
                     0});
    }
    return composed;
}

// Quality search applies only to modern settings with constant quality and a quality target, where
// the video is encoded rather than copied or left out.
bool SearchesQuality(const TEncoderSettings& s) {
    const TModernSettings& m = s.Modern;
    return s.IsModern() && m.ConstantQuality && m.TargetQuality && !m.DoNotCopyVideo &&
           m.VideoCodec != mvCopy;
}

// Gives no plan when no search applies, the target names no known score, there is no video stream,
// the part has no positive length, or there is no working folder.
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
    // The key frames are rebased on the first one: for example, [1400, 3400, 5400] ms becomes [0,
    // 2, 4] s.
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

namespace {

// The frame rate the job writes ("-r 25.000" among its video pieces), for the samples to have
// the frames the encodes will.
QString OutputRate(const QString& videoPieces) {
    // The last "-r" wins; the result is empty when there is none, or when it is the final word and
    // has no value after it.
    const QStringList words = SplitCommandLine(videoPieces);
    const qsizetype at = words.lastIndexOf(QStringLiteral("-r"));
    return at >= 0 && at + 1 < words.size() ? words.at(at + 1) : QString();
}

} // namespace

// For example, value 23 with the output "x.MP4" gives "<folder>/sample-23.mp4".
QString QualityTrialFile(const TJob& job, const TQualitySearchPlan& plan, int value) {
    return plan.Folder + QStringLiteral("/sample-%1.").arg(value) +
           QFileInfo(job.Output).suffix().toLower();
}

// One builder per tried value gives that value's codec and video pieces. The first round cuts the
// samples from the input and encodes them in one run; later rounds encode again from the saved
// samples file. Every round ends with a trial step followed by a score step.
QList<TJobStep> QualityRoundSteps(const TJob& job, const TVideoFileInfo& info,
                                  TBuilderEnvironment environment, const TAppStrings& strings,
                                  const TQualitySearchPlan& plan, const QList<int>& values,
                                  bool first) {
    // These builds collect no warnings, and each sample does its own seeking, so no part offset is
    // applied.
    environment.Warnings = nullptr;
    environment.SoughtMs = 0; // each sample is sought on its own
    QList<TQualityEncode> encodes;
    QString videoParams;
    for (const int value : values) {
        environment.QualityValue = value;
        const TArgumentBuilder builder(*job.Settings, info, strings, environment);
        videoParams = builder.GetVideoParamsStr();
        encodes.append({value, builder.GetVideoCodecStr().trimmed() + u' ' + videoParams.trimmed(),
                        QualityTrialFile(job, plan, value)});
    }
    const QString samples = QualitySamplesFile(plan);
    QString encode;
    if (first) {
        const TArgumentBuilder builder(*job.Settings, info, strings, environment);
        // The frame rate is read from the pieces of the last value built.
        encode = QualityFirstRunArguments(job.Input, info.VideoStreams[0].StreamIndex, plan.Samples,
                                          builder.PictureChain(), OutputRate(videoParams), samples,
                                          encodes);
    } else {
        encode = QualityTrialArguments(samples, encodes);
    }
    // Both steps carry the round's first value, or 0 when no values are given.
    const int value = values.value(0);
    return {TJobStep{TStepKind::QualityTrial, 0, encode, value},
            TJobStep{TStepKind::QualityScore, 0, QualityScoreArguments(encodes, samples), value}};
}

// One entry per checked row, in row order. The folder is the input's absolute folder or the chosen
// output folder, and a row that has no analysis keeps its Bytes at 0.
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

bool SplitPossible(const TEncoderSettings& s, const TVideoFileInfo& info, const TMediaPart& part) {
    // Splitting needs AVI or modern output with the picture re-encoded, at least one video stream,
    // no additional parameters, no extra audio tracks to keep, and no loudness adjustment of
    // encoded sound.
    if (!(s.IsAvi() || s.IsModern()) || s.DoNotCopyVideo() || CopiesPicture(s) ||
        info.NumberOfVideoStreams < 1 || !s.Advanced.AdditionalParams.isEmpty() ||
        (KeepsAllAudioTracks(s) && info.NumberOfAudioStreams > 1) ||
        (s.Loudness != TLoudnessTarget::Off && SoundIsEncoded(s)))
        return false;
    // Subtitles kept go with the picture's container: not split.
    if (s.IsModern() && s.KeepSubtitles && !s.BurnSubtitles &&
        (!SubtitleTracksOf(info).isEmpty() || !info.SubtitleFiles.isEmpty()))
        return false;
    // The start is forced to at least 1 ms, so even a part starting at 0 is checked as a sought
    // piece would be.
    TMediaPart probe = part;
    probe.StartMs = std::max<qint64>(part.StartMs, 1);
    if (PartLeadMs(s, info, probe) > 0)
        return false; // a seek between key frames would lose pictures at a seam
    // The part must be long enough for at least two pieces of the minimum length.
    return PartSeconds(part, info.DurationSeconds()) >= 2 * SplitMinPieceSeconds;
}

// For example, 4 slots and a length worth 3 minimum pieces give 3 pieces; fewer than 2 give 0,
// meaning no split.
int SplitPieceCount(double seconds, int slots) {
    const int pieces = std::min(slots, int(seconds / SplitMinPieceSeconds));
    return pieces >= 2 ? pieces : 0;
}

// Returns each piece's first frame, starting with 0. Each cut is made at an equal share of the
// frames and moved to the nearest key frame within a quarter of a piece. Example: 1000 frames in 4
// pieces makes each piece 250 frames; with a key frame at frame 240, the first cut is 240.
QList<qint64> SplitFrames(qint64 frames, double fps, int pieces, const QList<qint64>& keyFramesMs,
                          qint64 startMs) {
    QList<qint64> first{0};
    // With fewer than 2 pieces, or no frames or frame rate, the whole run is one piece.
    if (pieces < 2 || frames <= 0 || fps <= 0)
        return first;
    const double each = double(frames) / pieces;
    for (int k = 1; k < pieces; ++k) {
        const double ideal = each * k;
        qint64 cut = qint64(std::llround(ideal));
        double nearest = each / 4;
        for (const qint64 ms : keyFramesMs) {
            // Key-frame times are turned into frame numbers counted from the part's start.
            const double frame = (ms - startMs) * fps / 1000.0;
            if (std::abs(frame - ideal) < nearest) {
                nearest = std::abs(frame - ideal);
                cut = qint64(std::llround(frame));
            }
        }
        // A cut that does not come after the previous cut, or that reaches the end, is dropped, so
        // fewer pieces than asked can result.
        if (cut > first.constLast() && cut < frames)
            first.append(cut);
    }
    return first;
}

namespace {

// The frame rate a job writes at: its "-r", else the source's.
double SplitFrameRate(const TJob& job, const TVideoFileInfo& info, const TAppStrings& strings) {
    // A builder with a default environment, used only to read the output frame rate.
    TBuilderEnvironment environment;
    const TArgumentBuilder builder(*job.Settings, info, strings, environment);
    bool ok = false;
    const double rate = OutputRate(builder.GetVideoParamsStr()).toDouble(&ok);
    // Falls back to the first video stream's rate when there is no valid positive "-r".
    return ok && rate > 0 ? rate : info.VideoStreams[0].FPS;
}

} // namespace

TSplitPlan SplitPlanFor(const TJob& job, const TVideoFileInfo& info, int pieces,
                        const QList<qint64>& keyFramesMs, const QString& folder,
                        const TAppStrings& strings) {
    TSplitPlan plan;
    plan.Folder = folder;
    plan.Fps = SplitFrameRate(job, info, strings);
    // Frames = part seconds × rate, rounded: 60 s at 25 fps gives 1500.
    plan.Frames = std::llround(PartSeconds(job.Part, info.DurationSeconds()) * plan.Fps);
    plan.FirstFrames = SplitFrames(plan.Frames, plan.Fps, pieces, keyFramesMs, job.Part.StartMs);
    return plan;
}

namespace {

QString PieceFile(const TJob& job, const TSplitPlan& plan, int piece) {
    // Uses the plan's Unfinished flag to choose between the finished and the ".part" name.
    return SplitPieceFile(job, plan, piece, plan.Unfinished);
}

QString SoundFile(const TSplitPlan& plan) {
    // The same name SplitPieceFile gives for piece -1.
    return plan.Folder +
           (plan.Unfinished ? QStringLiteral("/sound.part.mka") : QStringLiteral("/sound.mka"));
}

QString Seconds(double seconds) {
    // Six decimals; a negative time becomes 0.
    return QString::number(std::max(seconds, 0.0), 'f', 6);
}

} // namespace

// Piece -1 is the sound file. Example: with FirstFrames {0, 240, 500} and 1000 frames, piece 1 is
// "piece-240-260.mkv" and piece 2 is "piece-500-500.mkv".
QString SplitPieceFile(const TJob& job, const TSplitPlan& plan, int piece, bool unfinished) {
    const QString part = unfinished ? QStringLiteral(".part") : QString();
    if (piece < 0)
        return plan.Folder + QStringLiteral("/sound") + part + QStringLiteral(".mka");
    // Named by its frames: a piece of another cut is never taken for it.
    const qint64 first = plan.FirstFrames.value(piece);
    const qint64 next =
        piece + 1 < plan.FirstFrames.size() ? plan.FirstFrames.at(piece + 1) : plan.Frames;
    const QString suffix = job.Settings->IsAvi() ? QStringLiteral(".avi") : QStringLiteral(".mkv");
    return plan.Folder + QStringLiteral("/piece-%1-%2").arg(first).arg(next - first) + part +
           suffix;
}

QString SplitListFile(const TSplitPlan& plan) {
    return plan.Folder + QStringLiteral("/pieces.ffconcat");
}

// Lists only bare file names, which ffmpeg's concat demuxer resolves next to the list file. The
// finished names are used, so the list holds the final pieces.
QString SplitListText(const TJob& job, const TSplitPlan& plan) {
    QString text = QStringLiteral("ffconcat version 1.0\n");
    for (qsizetype k = 0; k < plan.FirstFrames.size(); ++k)
        text += QStringLiteral("file '") +
                QFileInfo(SplitPieceFile(job, plan, int(k), false)).fileName() +
                QStringLiteral("'\n");
    return text;
}

// Reuses ComposeJob's pieces and checks, then replaces its steps with one run per piece (two for
// two-pass), one sound run and a final join. A failed composition is returned as it is.
TComposedJob ComposeSplitJob(const TJob& job, const TVideoFileInfo& info,
                             TBuilderEnvironment environment, const TAppStrings& strings,
                             const TSplitPlan& plan) {
    environment.MeasureLoudness = false; // a file whose loudness is measured is not split
    TComposedJob composed = ComposeJob(job, info, environment, strings);
    if (!composed.Ok)
        return composed;
    const TEncoderSettings& settings = *job.Settings;
    const TMediaPart& part = job.Part;
    const TArgumentPieces& whole = composed.Pieces;
    QList<TJobStep> steps;
    const double fps = plan.Fps;
    for (qsizetype k = 0; k < plan.FirstFrames.size(); ++k) {
        const qint64 firstFrame = plan.FirstFrames.at(k);
        const bool last = k + 1 == plan.FirstFrames.size();
        // Half a frame early: the seek keeps the piece's first frame and drops the one before.
        const double startSeconds = part.StartMs / 1000.0 + (firstFrame - 0.5) / fps;
        environment.SoughtMs = qint64(std::llround(std::max(startSeconds, 0.0) * 1000));
        environment.Warnings = nullptr;
        const TArgumentBuilder builder(settings, info, strings, environment);
        // The first piece uses the part's own seek and length arguments; the later ones seek on
        // their own, with -ss before -i.
        QString input = k == 0 ? PartSeekArguments(part) + QStringLiteral("-i ") +
                                     QuoteArgument(job.Input) + u' ' + PartLengthArguments(part)
                               : QStringLiteral("-ss ") + Seconds(startSeconds) +
                                     QStringLiteral(" -i ") + QuoteArgument(job.Input) + u' ';
        // Every piece except the last is limited by frame count. The last piece of a part with an
        // end stops there with -t, and the last piece of a whole file runs to its end.
        if (!last)
            input += QStringLiteral("-frames:v %1 ").arg(plan.FirstFrames.at(k + 1) - firstFrame);
        else if (k > 0 && part.EndMs)
            input += QStringLiteral("-t ") + Seconds(*part.EndMs / 1000.0 - startSeconds) + u' ';
        const QString video =
            QStringLiteral("-map 0:%1 -an -sn -dn ").arg(info.VideoStreams[0].StreamIndex) +
            whole.VCodec + u' ' + builder.GetVideoParamsStr().trimmed() + u' ' +
            builder.GetPictureParamsStr();
        const QString file = QuoteArgument(PieceFile(job, plan, int(k)));
        // Each piece has its own two-pass log name, so pieces running at once keep apart.
        const QString log = QStringLiteral(" -passlogfile ") +
                            QuoteArgument(plan.Folder + QStringLiteral("/piece-%1").arg(k));
        // A single-pass run adds no log option; the step's value is the piece's index.
        const auto run = [&](int pass) {
            return TJobStep{TStepKind::EncodePiece, pass,
                            QStringLiteral("-y ") + input + video +
                                RunOptionsBetweenPieces(composed.H264, pass) +
                                (pass > 0 ? log.trimmed() + u' ' : QString()) + file,
                            int(k)};
        };
        if (composed.TwoPass)
            steps << run(1) << run(2);
        else
            steps << run(0);
    }
    // The sound, once, beside the pieces.
    const bool sound = info.NumberOfAudioStreams > 0 && AudioControlsEnabled(settings) &&
                       !whole.ACodec.isEmpty() && whole.ACodec != u"-an";
    if (sound)
        steps << TJobStep{TStepKind::EncodePiece, 0,
                          QStringLiteral("-y ") + PartSeekArguments(part) + QStringLiteral("-i ") +
                              QuoteArgument(job.Input) + u' ' + PartLengthArguments(part) +
                              QStringLiteral("-map 0:%1 -vn -sn -dn ")
                                  .arg(ChosenAudioTrack(settings, info).StreamIndex) +
                              whole.ACodec + u' ' + whole.AParams + u' ' +
                              QuoteArgument(SoundFile(plan)),
                          -1};
    // The join: the pieces' picture and the sound as they are, the source's tags.
    QString join = QStringLiteral("-y -f concat -safe 0 -i ") + QuoteArgument(SplitListFile(plan));
    if (sound)
        join += QStringLiteral(" -i ") + QuoteArgument(SplitPieceFile(job, plan, -1, false));
    join += QStringLiteral(" -i ") + QuoteArgument(job.Input) + QStringLiteral(" -map 0:v:0") +
            (sound ? QStringLiteral(" -map 1:a:0") : QString()) +
            QStringLiteral(" -c copy -map_metadata %1").arg(sound ? 2 : 1);
    // A part drops the source's chapters, since their times belong to the whole file.
    if (!part.IsWhole())
        join += QStringLiteral(" -map_chapters -1");
    const TAdvancedSettings& adv = settings.Advanced;
    if (VideoTagEnabled(settings) && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        join += QStringLiteral(" -vtag ") + adv.VideoTag;
    if (settings.OutputFormat == TOutputFormat::MP4)
        join += QStringLiteral(" -movflags +faststart");
    if (settings.IsModern() && !info.CreationTime.isEmpty())
        join += QStringLiteral(" -metadata creation_time=") + info.CreationTime;
    // The join writes the job's real output as the last step.
    steps << TJobStep{TStepKind::JoinPieces, 0, join + u' ' + QuoteArgument(job.Output), 0};
    composed.Steps = steps;
    return composed;
}
