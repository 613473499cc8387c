// The plan of a file encoded in pieces at once: where it is cut, what each piece and the sound
// run, and how the pieces are joined.

#include "batch/BatchPlan.h"
#include "commands/ArgumentBuilder.h"
#include "commands/ArgumentText.h"
#include "commands/Subtitles.h"
#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A variable rate kept as it is (MP4, MKV, WebM without a rate of their own) is cut by time at
// key frames, each piece keeping the source's frames at their times; a whole file only, whose
// frames are known. Into AVI, or at a rate chosen, it is converted whole.
bool CutByTime(const TEncoderSettings& s, const TVideoFileInfo& info) {
    return info.NumberOfVideoStreams > 0 && info.VideoStreams[0].VariableRate && s.IsModern() &&
           !ArgumentText::IsNumberText(s.Modern.VideoFPS.trimmed()); // no rate of its own
}

} // namespace

bool SplitSettingsAllow(const TEncoderSettings& s) {
    return (s.IsAvi() || s.IsModern()) && !s.DoNotCopyVideo() && !CopiesPicture(s) &&
           s.Advanced.AdditionalParams.isEmpty() &&
           !(s.Loudness != TLoudnessTarget::Off && SoundIsEncoded(s));
}

bool SplitPossible(const TEncoderSettings& s, const TVideoFileInfo& info, const TMediaPart& part) {
    // A variable rate is not cut at frames of its average: the pieces would hold other frames
    // than the file has. Cut by time, or not at all.
    const bool variable = info.NumberOfVideoStreams > 0 && info.VideoStreams[0].VariableRate;
    if (variable && !(CutByTime(s, info) && part.IsWhole() && info.VideoStreams[0].Frames > 0))
        return false;
    if (!SplitSettingsAllow(s) || info.NumberOfVideoStreams < 1 ||
        (KeepsAllAudioTracks(s) && info.NumberOfAudioStreams > 1))
        return false;
    // Subtitles kept go with the picture's container: not split.
    if (s.IsModern() && s.KeepSubtitles && !s.BurnSubtitles &&
        (!SubtitleTracksOf(info).isEmpty() || !info.SubtitleFiles.isEmpty()))
        return false;
    TMediaPart probe = part;
    probe.StartMs = std::max<qint64>(part.StartMs, 1);
    if (PartLeadMs(s, info, probe) > 0)
        return false; // a seek between key frames would lose pictures at a seam
    return PartSeconds(part, info.DurationSeconds()) >= 2 * SplitMinPieceSeconds;
}

int SplitPieceCount(double seconds, int slots) {
    const int pieces = std::min(slots, int(seconds / SplitMinPieceSeconds));
    return pieces >= 2 ? pieces : 0;
}

QList<qint64> SplitFrames(qint64 frames, double fps, int pieces, const QList<qint64>& keyFramesMs,
                          qint64 startMs) {
    QList<qint64> first{0};
    if (pieces < 2 || frames <= 0 || fps <= 0)
        return first;
    const double each = double(frames) / pieces;
    for (int k = 1; k < pieces; ++k) {
        const double ideal = each * k;
        qint64 cut = qint64(std::llround(ideal));
        double nearest = each / 4;
        for (const qint64 ms : keyFramesMs) {
            const double frame = (ms - startMs) * fps / 1000.0;
            if (std::abs(frame - ideal) < nearest) {
                nearest = std::abs(frame - ideal);
                cut = qint64(std::llround(frame));
            }
        }
        if (cut > first.constLast() && cut < frames)
            first.append(cut);
    }
    return first;
}

namespace {

// The frame rate a job writes at: its "-r", else the source's.
double SplitFrameRate(const TJob& job, const TVideoFileInfo& info, const TAppStrings& strings) {
    TBuilderEnvironment environment;
    const TArgumentBuilder builder(*job.Settings, info, strings, environment);
    bool ok = false;
    const double rate = OutputRateOf(builder.GetVideoParamsStr().value_or(QString())).toDouble(&ok);
    return ok && rate > 0 ? rate : info.VideoStreams[0].FPS;
}

} // namespace

QList<qint64> SplitTimes(qint64 durationMs, int pieces, const QList<qint64>& keyFramesMs) {
    QList<qint64> first{0};
    if (pieces < 2 || durationMs <= 0)
        return first;
    const double each = double(durationMs) / pieces;
    for (int k = 1; k < pieces; ++k) {
        const double ideal = each * k;
        std::optional<qint64> cut;
        for (const qint64 ms : keyFramesMs)
            if (std::abs(ms - ideal) < each / 4 &&
                (!cut || std::abs(ms - ideal) < std::abs(*cut - ideal)))
                cut = ms;
        // Only at a key frame: a cut between them would need a frame's exact time.
        if (cut && *cut > first.constLast() && *cut < durationMs)
            first.append(*cut);
    }
    return first;
}

TSplitPlan SplitPlanFor(const TJob& job, const TVideoFileInfo& info, int pieces,
                        const TKeyFrames& keyFrames, const QString& folder,
                        const TAppStrings& strings) {
    const QList<qint64>& keyFramesMs = keyFrames.TimesMs;
    TSplitPlan plan;
    plan.Folder = folder;
    if (CutByTime(*job.Settings, info)) {
        plan.ByTime = true;
        plan.DurationMs = info.Duration;
        plan.Frames = info.VideoStreams[0].Frames;
        plan.Fps = info.VideoStreams[0].FPS;
        plan.FirstFrames = SplitTimes(plan.DurationMs, pieces, keyFramesMs);
        return plan;
    }
    plan.Fps = SplitFrameRate(job, info, strings);
    plan.Frames = std::llround(PartSeconds(job.Part, info.DurationSeconds()) * plan.Fps);
    // A whole file written at its own rate has as many frames as its stream has packets, where
    // those agree with its length (a stream that stores fields apart has twice as many).
    if (job.Part.IsWhole() && std::abs(plan.Fps - info.VideoStreams[0].FPS) < 0.001 &&
        keyFrames.Packets > 0 && std::abs(keyFrames.Packets - plan.Frames) <= 1) {
        plan.Frames = keyFrames.Packets;
        plan.FramesExact = true;
    }
    plan.FirstFrames = SplitFrames(plan.Frames, plan.Fps, pieces, keyFramesMs, job.Part.StartMs);
    return plan;
}

namespace {

QString PieceFile(const TJob& job, const TSplitPlan& plan, int piece) {
    return SplitPieceFile(job, plan, piece, plan.Unfinished);
}

QString SoundFile(const TSplitPlan& plan) {
    return plan.Folder +
           (plan.Unfinished ? QStringLiteral("/sound.part.mka") : QStringLiteral("/sound.mka"));
}

QString Seconds(double seconds) {
    return QString::number(std::max(seconds, 0.0), 'f', 6);
}

// How far before a piece's first frame a cut by time seeks: under half the shortest frame of
// any rate a phone films at, over the rounding of a time to ms.
constexpr qint64 ByTimeLeadMs = 3;

} // namespace

QString SplitPieceFile(const TJob& job, const TSplitPlan& plan, int piece, bool unfinished) {
    const QString part = unfinished ? QStringLiteral(".part") : QString();
    if (piece < 0)
        return plan.Folder + QStringLiteral("/sound") + part + QStringLiteral(".mka");
    // Named by its frames: a piece of another cut is never taken for it.
    const qint64 first = plan.FirstFrames.value(piece);
    const qint64 next = piece + 1 < plan.FirstFrames.size() ? plan.FirstFrames.at(piece + 1)
                        : plan.ByTime                       ? plan.DurationMs
                                                            : plan.Frames;
    const QString suffix = job.Settings->IsAvi() ? QStringLiteral(".avi") : QStringLiteral(".mkv");
    if (plan.ByTime) // by its times in ms
        return plan.Folder + QStringLiteral("/piece-t%1-%2").arg(first).arg(next - first) + part +
               suffix;
    return plan.Folder + QStringLiteral("/piece-%1-%2").arg(first).arg(next - first) + part +
           suffix;
}

QString SplitListFile(const TSplitPlan& plan) {
    return plan.Folder + QStringLiteral("/pieces.ffconcat");
}

QString SplitListText(const TJob& job, const TSplitPlan& plan) {
    QString text = QStringLiteral("ffconcat version 1.0\n");
    for (qsizetype k = 0; k < plan.FirstFrames.size(); ++k) {
        text += QStringLiteral("file '") +
                QFileInfo(SplitPieceFile(job, plan, int(k), false)).fileName() +
                QStringLiteral("'\n");
        // A piece cut by time lasts to the next one's first frame: its last frame's own length
        // is not in it.
        if (plan.ByTime && k + 1 < plan.FirstFrames.size())
            text +=
                QStringLiteral("duration %1\n")
                    .arg(Seconds((plan.FirstFrames.at(k + 1) - plan.FirstFrames.at(k)) / 1000.0));
    }
    return text;
}

namespace {

// Where a piece's input is sought to. A quarter of a frame early: the seek keeps the piece's
// first frame and drops the one before, and that frame, a quarter of a frame after the piece's
// start, still fills its first place at a constant rate (half a frame late, it was shown twice).
// Times a quarter of a frame off their frame's either way are cut alike. By time: a few ms early
// (a time in ms is within half a ms of the frame's).
double PieceStartSeconds(const TSplitPlan& plan, const TMediaPart& part, qsizetype k) {
    const qint64 first = plan.FirstFrames.at(k);
    return plan.ByTime ? (first - ByTimeLeadMs) / 1000.0
                       : part.StartMs / 1000.0 + (first - 0.25) / plan.Fps;
}

// A piece's input and how much of it the piece takes: its frames, or its time up to a few ms
// before the next piece's first frame; the last to the end of the part.
QString PieceInput(const TJob& job, const TSplitPlan& plan, qsizetype k) {
    const TMediaPart& part = job.Part;
    const qint64 first = plan.FirstFrames.at(k);
    const bool last = k + 1 == plan.FirstFrames.size();
    const double startSeconds = PieceStartSeconds(plan, part, k);
    QString input = k == 0 ? PartSeekArguments(part) + QStringLiteral("-i ") +
                                 QuoteArgument(job.Input) + u' ' + PartLengthArguments(part)
                           : QStringLiteral("-ss ") + Seconds(startSeconds) +
                                 QStringLiteral(" -i ") + QuoteArgument(job.Input) + u' ';
    if (!last && plan.ByTime)
        input += QStringLiteral("-t ") +
                 Seconds((plan.FirstFrames.at(k + 1) - ByTimeLeadMs) / 1000.0 -
                         std::max(startSeconds, 0.0)) +
                 u' ';
    else if (!last)
        input += QStringLiteral("-frames:v %1 ").arg(plan.FirstFrames.at(k + 1) - first);
    else if (k > 0 && part.EndMs)
        input += QStringLiteral("-t ") + Seconds(*part.EndMs / 1000.0 - startSeconds) + u' ';
    return input;
}

} // namespace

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
    for (qsizetype k = 0; k < plan.FirstFrames.size(); ++k) {
        const double startSeconds = PieceStartSeconds(plan, part, k);
        environment.SoughtMs = qint64(std::llround(std::max(startSeconds, 0.0) * 1000));
        environment.Warnings = nullptr;
        const TArgumentBuilder builder(settings, info, strings, environment);
        const QString input = PieceInput(job, plan, k);
        const QString video =
            QStringLiteral("-map 0:%1 -an -sn -dn ").arg(info.VideoStreams[0].StreamIndex) +
            whole.VCodec + u' ' + builder.GetVideoParamsStr().value_or(QString()).trimmed() + u' ' +
            builder.GetPictureParamsStr();
        const QString file = QuoteArgument(PieceFile(job, plan, int(k)));
        const QString log = QStringLiteral(" -passlogfile ") +
                            QuoteArgument(plan.Folder + QStringLiteral("/piece-%1").arg(k));
        const auto run = [&](int pass) {
            return TJobStep::EncodePiece(pass,
                                         QStringLiteral("-y ") + input + video +
                                             RunOptionsBetweenPieces(composed.H264, pass) +
                                             (pass > 0 ? log.trimmed() + u' ' : QString()) + file,
                                         int(k));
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
        steps << TJobStep::EncodePiece(
            0,
            QStringLiteral("-y ") + PartSeekArguments(part) + QStringLiteral("-i ") +
                QuoteArgument(job.Input) + u' ' + PartLengthArguments(part) +
                QStringLiteral("-map 0:%1 -vn -sn -dn ")
                    .arg(ChosenAudioTrack(settings, info).StreamIndex) +
                whole.ACodec + u' ' + whole.AParams + u' ' + QuoteArgument(SoundFile(plan)),
            -1);
    // The join: the pieces' picture and the sound as they are, the source's tags.
    QString join = QStringLiteral("-y -f concat -safe 0 -i ") + QuoteArgument(SplitListFile(plan));
    if (sound)
        join += QStringLiteral(" -i ") + QuoteArgument(SplitPieceFile(job, plan, -1, false));
    join += QStringLiteral(" -i ") + QuoteArgument(job.Input) + QStringLiteral(" -map 0:v:0") +
            (sound ? QStringLiteral(" -map 1:a:0") : QString()) +
            QStringLiteral(" -c copy -map_metadata %1").arg(sound ? 2 : 1);
    if (!part.IsWhole())
        join += QStringLiteral(" -map_chapters -1");
    const TAdvancedSettings& adv = settings.Advanced;
    if (VideoTagEnabled(settings) && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        join += QStringLiteral(" -vtag ") + adv.VideoTag;
    if (settings.OutputFormat == TOutputFormat::MP4)
        join += QStringLiteral(" -movflags +faststart");
    if (settings.IsModern() && !info.CreationTime.isEmpty())
        join += QStringLiteral(" -metadata creation_time=") + info.CreationTime;
    steps << TJobStep::JoinPieces(join + u' ' + QuoteArgument(job.Output));
    composed.Steps = steps;
    return composed;
}
