// The runs of one file in the batch engine: its encoder steps, their output, the check of what
// they wrote, and the file's end (status, outputs left or removed, the error log).

#include "batch/BatchDriver.h"
#include "commands/SizeEstimate.h"
#include "core/CallRelay.h"
#include "execution/EncoderRun.h"
#include "filelist/BatchProbe.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>

namespace {

void DeleteIfEmpty(const QString& path) {
    const QFileInfo out(path);
    if (out.isFile() && out.size() == 0) {
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        QFile::remove(path);
    }
}

bool IsProgressLine(const QString& line) {
    return line.startsWith(QStringLiteral("frame=")) || line.startsWith(QStringLiteral("size="));
}

// The run's last lines, its progress line apart: what its failure is read from.
void RememberLine(TBatchJob& job, const QString& line) {
    if (IsProgressLine(line)) {
        job.LastProgressLine = line;
        return;
    }
    job.RecentLines.append(line);
    if (job.RecentLines.size() > 64)
        job.RecentLines.removeFirst();
}

} // namespace

bool TBatchEngine::StartStep(int index) {
    TBatchJob& job = JobList[index];
    if (job.Job.Steps.at(job.Step).Kind == TStepKind::EncodePiece)
        return StartPieces(index);
    job.Percent = 0;
    job.RecentLines.clear();
    job.LastProgressLine.clear();
    job.StepClock.start();
    job.StepPausedMs = 0;
    const TJobStep& step = job.Job.Steps.at(job.Step);
    auto* run = new TEncoderRun(this);
    const int id = job.Job.Id;
    // By id: the list of jobs may grow (and move) while the run goes on.
    connect(run, &TEncoderRun::LineRead, this,
            [this, id](const QString& line) { LineRead(int(IndexOf.value(id)), line); });
    connect(run, &TEncoderRun::Finished, this,
            [this, id](int code) { StepFinished(int(IndexOf.value(id)), code); });
    try {
        // One-pass runs work in our own folder, two-pass runs in the file's working folder.
        run->Start(Config.FFmpeg, step.Arguments, job.TwoPass ? job.WorkDir : QString());
    } catch (const EOSError& e) {
        // The encoder cannot be started (gone since the batch began, say): this file fails
        // with the system's reason, and the batch goes on.
        delete run;
        NotStarted(job, e, step.Pass == 2);
        return false;
    }
    job.Run = run;
    return true;
}

void TBatchEngine::NotStarted(TBatchJob& job, const EOSError& e, bool secondPass) {
    job.ExitCode = e.Code() != 0 ? e.Code() : 1;
    job.Status = ErrorStatus(job.ExitCode, secondPass);
    job.LogDetails.append(e.Message() + QStringLiteral("\r\n") + Config.FFmpeg);
    job.Job.Reason = e.Message();
}

QString TBatchEngine::ErrorStatus(int exitCode, bool secondPass) const {
    // "Error (1)"; a failed second pass "Error = 1".
    return Strings.Main.Error + (secondPass ? QStringLiteral(" = %1").arg(exitCode)
                                            : QStringLiteral(" (%1)").arg(exitCode));
}

void TBatchEngine::LineRead(int index, const QString& line) {
    TBatchJob& job = JobList[index];
    if (!job.Run)
        return;
    RememberLine(job, line);
    TBatchPosition position = Position;
    position.BatchFileNo = job.FileNo;
    position.CurrentPass = job.CurrentPass();
    position.TwoPassMode = job.TwoPass;
    const TJobStep& step = job.Job.Steps.at(job.Step);
    const bool measuring = step.Kind == TStepKind::MeasureLoudness;
    const bool searching =
        step.Kind == TStepKind::QualityTrial || step.Kind == TStepKind::QualityScore;
    if (measuring)
        position.StepText = Strings.Main.MeasuringLoudness;
    else if (searching)
        position.StepText =
            FormatCatalogText(Strings.Main.QualitySearchStep,
                              QStringLiteral("%1/%2")
                                  .arg(job.Search ? job.Search->Results().size() + 1 : 1)
                                  .arg(QualityMaxTrials),
                              QString::number(step.Value));
    TRunDisplay display =
        MonitorRunLines(job.Run->Lines(), OutputShown, position, job.EstimatedFrames, Strings);
    if (!display.Stopped) {
        // The encoder's speed counts the time it was held: after a pause it is the position
        // over the time it really ran.
        const double ranSeconds = (job.StepClock.elapsed() - job.StepPausedMs) / 1000.0;
        if (job.StepPausedMs > 0 && display.Values.Seconds > 0 && ranSeconds > 0) {
            display.Values.Speed =
                QString::number(display.Values.Seconds / ranSeconds, 'f', 2) + u'x';
            display.Values.SpeedText = SpeedHtml(display.Values.Speed);
            display.StatusHtml =
                StatusLineHtml(display.Values, position, job.EstimatedFrames, Strings);
        }
        job.Display = display;
        if (searching)
            display.Percent = 0; // the samples' frames are not the file's
        if (display.Percent > 0)
            job.Percent = display.Percent;
        double share = job.Percent / 100.0;
        // Without a frame count (the sound alone, say) the share is the time written.
        if (display.Percent == 0 && job.Seconds > 0 && display.Values.Seconds > 0) {
            share = std::min(display.Values.Seconds / job.Seconds, 1.0);
            if (job.EstimatedFrames == 0 || measuring)
                job.Percent = int(share * 100);
        }
        job.Done = (job.Step + share) / std::max<qsizetype>(job.Job.Steps.size(), 1);
    }
    const int id = job.Job.Id;
    Q_EMIT JobLine(id, line);
    if (!display.Stopped)
        Q_EMIT JobProgress(id);
}

// The entry keeps what the filter shows; where that says nothing of the failure, the encoder's
// own lines that do, which the filter had taken away.
void TBatchEngine::RecordFailure(int index, int exitCode) {
    TBatchJob& job = JobList[index];
    const QStringList why = FailureLines(job.RecentLines, job.Job.Input, job.Job.Output);
    FilterEncoderOutput(job.OutputLines);
    if (std::none_of(job.OutputLines.cbegin(), job.OutputLines.cend(), ExplainsFailure))
        for (const QString& line : why)
            if (!job.OutputLines.contains(line))
                job.OutputLines.append(line);
    job.Job.Reason = FailureReason(why, job.Job.Input, job.Job.Output);
    job.LogDetails.append(QStringLiteral("ExitCode: %1\r\n").arg(exitCode) +
                          job.OutputLines.join(QStringLiteral("\r\n")));
}

void TBatchEngine::StepFinished(int index, int exitCode) {
    TBatchJob& job = JobList[index];
    TEncoderRun* run = job.Run;
    job.Run = nullptr;
    job.Terminated = job.Terminated || run->Terminated();
    job.OutputLines = run->Lines();
    run->deleteLater();
    job.ExitCode = exitCode;
    const bool stopped = job.Stopped != TStopCause::None;
    if (exitCode != 0) {
        job.Status = ErrorStatus(exitCode, job.TwoPass && job.CurrentPass() == 2);
        RecordFailure(index, exitCode);
    } else if (const QString why = stopped ? QString() : StepProblem(index); !why.isEmpty()) {
        job.Job.Status = TJobStatus::Failed;
        job.Status = Strings.Main.Error;
        job.Job.Reason = why;
        job.LogDetails.append(why + QStringLiteral("\r\n") +
                              job.OutputLines.join(QStringLiteral("\r\n")));
    } else if (job.Step + 1 < job.Job.Steps.size() && !Aborting) {
        ++job.Step;
        if (!StartStep(index))
            FinishJob(index);
        return;
    } else if (!stopped && !QFileInfo::exists(job.Job.Output)) {
        // The encoder wrote into a file that is gone (its folder was removed meanwhile): no
        // output is no success.
        job.Job.Status = TJobStatus::Failed;
        job.Status = Strings.Main.Error;
        job.LogDetails.append(
            QStringLiteral("ExitCode: 0\r\nThe encoder ended, but its output file is gone."));
    } else if (!stopped && job.Expected.Checked() && !OutputSeenWhole(job)) {
        CheckOutput(index);
        return;
    }
    FinishJob(index);
}

// What a step that ended well found wrong (the loudness or a quality not to be told, pieces
// joined short of frames); empty when nothing.
QString TBatchEngine::StepProblem(int index) {
    TBatchJob& job = JobList[index];
    switch (job.Job.Steps.at(job.Step).Kind) {
    case TStepKind::MeasureLoudness:
        return LoudnessMeasured(index) ? QString() : Strings.Main.LoudnessNotMeasured;
    case TStepKind::QualityScore:
        return QualityScored(index) ? QString() : Strings.Main.QualityNotSearched;
    case TStepKind::JoinPieces: {
        // The join's last line counts the frames it wrote: the file's, to one frame.
        static const QRegularExpression frames(QStringLiteral("frame=\\s*(\\d+)"));
        const QRegularExpressionMatch m = frames.match(job.LastProgressLine);
        if (!job.SplitPlan || !m.hasMatch() ||
            std::abs(m.captured(1).toLongLong() - job.SplitPlan->Frames) <= 1)
            return {};
        return FormatCatalogText(Strings.Main.SplitFramesDiffer, m.captured(1),
                                 QString::number(job.SplitPlan->Frames));
    }
    default:
        return {};
    }
}

// After the loudness is measured the runs are made again with its figures; the measure and
// what is done with it go to the file's lines. False when the meter said nothing usable.
bool TBatchEngine::LoudnessMeasured(int index) {
    TBatchJob& job = JobList[index];
    const std::optional<TLoudnessMeasure> measure = ParseLoudnessMeasure(job.OutputLines);
    if (!measure)
        return false;
    TBuilderEnvironment environment = JobEnvironment(job);
    environment.Loudness = measure;
    const TComposedJob composed = ComposeJob(job.Job, job.Info, environment, Strings);
    if (!composed.Ok || composed.Steps.size() != job.Job.Steps.size() - 1 - job.Step)
        return false;
    job.Job.Steps = job.Job.Steps.mid(0, job.Step + 1) + composed.Steps;
    const QString note = LoudnessReport(job.Job.Settings->Loudness, *measure, Strings);
    job.Notes.append(note);
    // The figures of the whole file are the file's own: its properties show them.
    if (job.Job.Part.IsWhole())
        job.Info.Loudness =
            TLoudnessFound{measure->Integrated, measure->TruePeak,
                           ChosenAudioTrack(*job.Job.Settings, job.Info).StreamIndex};
    Q_EMIT JobLine(job.Job.Id, note);
    return true;
}

// A sample encode scored: the search goes on with the next value, or the runs are made with the
// value found (and a loudness measure first, when asked for). False when the score is missing.
bool TBatchEngine::QualityScored(int index) {
    TBatchJob& job = JobList[index];
    if (!job.Search || !job.SearchPlan)
        return false;
    const TQualitySearchPlan& plan = *job.SearchPlan;
    const int scored = job.Search->Record(job.OutputLines, [&](int value) {
        const QString trial = QualityTrialFile(job.Job, plan, value);
        const qint64 bytes = QFileInfo(trial).size();
        QFile::remove(trial);
        return bytes;
    });
    if (scored == 0)
        return false;
    for (const QString& line : job.Search->LatestTexts(scored, Strings))
        Q_EMIT JobLine(job.Job.Id, line);
    const TQualityStep next = job.Search->Next();
    if (!next.Next.isEmpty()) {
        job.Job.Steps = job.Job.Steps.mid(0, job.Step + 1) +
                        QualityRoundSteps(job.Job, job.Info, JobEnvironment(job), Strings, plan,
                                          next.Next, false) +
                        job.Job.Steps.mid(job.Step + 1);
        return true;
    }
    job.Job.QualityValue = next.Value;
    const TComposedJob composed = ComposeJob(job.Job, job.Info, JobEnvironment(job), Strings);
    if (!composed.Ok)
        return false;
    job.Job.Steps = job.Job.Steps.mid(0, job.Step + 1) + composed.Steps;
    QFile::remove(QualitySamplesFile(plan));
    const QString note = job.Search->OutcomeText(Strings);
    job.Notes.append(note);
    // The whole output as the samples predict its picture.
    if (const qint64 video = job.Search->PredictedSize(); video > 0) {
        TBuilderEnvironment environment = JobEnvironment(job);
        environment.Warnings = nullptr;
        const double seconds = PartSeconds(job.Job.Part, job.Info.DurationSeconds());
        job.PredictedBytes = EstimateOutputBytesWithVideo(
            *job.Job.Settings, job.Info,
            TArgumentBuilder(*job.Job.Settings, job.Info, Strings, environment).Pieces(), video,
            seconds);
    }
    Q_EMIT JobLine(job.Job.Id, note);
    return true;
}

// The encoder's own last lines say which streams it wrote and how long the output is: when they
// show everything the input promised, the output need not be described again.
bool TBatchEngine::OutputSeenWhole(const TBatchJob& job) const {
    const std::optional<TVideoFileInfo> seen =
        OutputSeenInLines(job.RecentLines, job.LastProgressLine);
    return seen && OutputDifferences(job.Expected, *seen, Strings).isEmpty();
}

// An encoder that ends well may still have written less than the input holds (a damaged or
// truncated input): the output is described as an input would be, off the engine's thread, and
// compared with what the input promised.
void TBatchEngine::CheckOutput(int index) {
    TBatchJob& job = JobList[index];
    job.State = TJobState::Checking;
    const int id = job.Job.Id;
    Pool->start([this, id, ffmpeg = Config.FFmpeg, output = job.Job.Output] {
        const QStringList lines = ProbeFiles(ffmpeg, {output}).value(0);
        // No word from the encoder at all (gone meanwhile, say): nothing could be checked.
        std::optional<TVideoFileInfo> info;
        if (!lines.isEmpty()) {
            info.emplace();
            info->FileName = output;
            ParseProbeOutput(lines, *info);
        }
        Calls->Post([this, id, info = std::move(info)] {
            OutputChecked(int(IndexOf.value(id)), info ? &*info : nullptr);
        });
    });
}

void TBatchEngine::OutputChecked(int index, const TVideoFileInfo* output) {
    if (Finished)
        return;
    TBatchJob& job = JobList[index];
    const QStringList differences =
        output ? OutputDifferences(job.Expected, *output, Strings) : QStringList();
    if (!differences.isEmpty()) {
        // Counted as failed; the output stays for the user to judge.
        job.Job.Status = TJobStatus::Failed;
        job.Status = Strings.Main.Error;
        job.LogDetails.append(QStringLiteral("ExitCode: 0\r\n") +
                              differences.join(QStringLiteral("\r\n")));
        job.Job.Reason = differences.first();
    }
    FinishJob(index);
}

void TBatchEngine::Abandon(int index, const QString& reason) {
    // The file could not be set up or started: it stays "Converting", and the batch ends as
    // after an early stop once the files under way have ended.
    TBatchJob& job = JobList[index];
    job.Abandoned = true;
    job.Logged = true;
    job.Job.Status = TJobStatus::Failed;
    job.Job.Reason = reason;
    job.Job.Ended = QDateTime::currentDateTimeUtc();
    Stopping = true;
    Leave(index);
    SaveQueueNow();
    Q_EMIT JobFinished(job.Job.Id);
    Schedule();
}

void TBatchEngine::Leave(int index) {
    TBatchJob& job = JobList[index];
    job.State = TJobState::Finished;
    --Active;
    BusyOutputs.remove(job.Job.Output);
}

// What an unfinished run left at the output goes: an encoder ended by force did not close its
// file; one that failed may leave a header without frames (the file this run created goes, never
// a file that was there before); one the system stopped is run again from its start. The input
// is never touched.
void TBatchEngine::RemoveUnfinishedOutput(const TBatchJob& job) {
    const QString& output = job.Job.Output;
    if (output == job.Job.Input || Platform::SameFile(output, job.Job.Input))
        return;
    const bool systemEnd =
        job.Stopped == TStopCause::System && job.Job.Status == TJobStatus::Running;
    if (job.Terminated || systemEnd || (job.ExitCode != 0 && !job.Job.OutputExistedBefore))
        QFile::remove(output);
    DeleteIfEmpty(output);
}

void TBatchEngine::FinishJob(int index) {
    TBatchJob& job = JobList[index];
    const bool stopped = job.Stopped != TStopCause::None;
    if (!stopped)
        job.Percent = 100;
    else
        job.Status = Strings.Main.Aborted;
    RemoveUnfinishedOutput(job);
    if (!stopped && job.ExitCode == 0 && job.Job.Status != TJobStatus::Failed)
        job.Job.Status = TJobStatus::Done;
    else if (!stopped)
        job.Job.Status = TJobStatus::Failed;
    else if (job.Stopped == TStopCause::User)
        job.Job.Status = TJobStatus::Aborted;
    // else: stopped by the system's end, the job stays as it was for the next start.
    job.Job.Ended = QDateTime::currentDateTimeUtc();
    job.Done = 1;
    if (job.Succeeded())
        ++Outcome.Converted;
    else if (job.ExitCode != 0 || job.Job.Status == TJobStatus::Failed)
        ++Outcome.Failed;
    if (job.Terminated)
        Outcome.Terminated = true;
    if (Config.KeepFileDates && job.Dates.Read && QFileInfo::exists(job.Job.Output))
        Platform::SetFileDates(job.Job.Output, job.Dates);
    Leave(index);
    SaveQueueNow();
    const int id = job.Job.Id;
    Q_EMIT JobStatus(id, job.Status);
    FlushErrorLog(false);
    Q_EMIT JobFinished(id);
    Schedule();
}

void TBatchEngine::FlushErrorLog(bool all) {
    // One entry per failed file, in the list's order, whatever order the files end in.
    for (; NextLog < JobList.size(); ++NextLog) {
        TBatchJob& job = JobList[NextLog];
        if (!job.Over() && !all)
            return;
        if (job.Logged)
            continue;
        job.Logged = true;
        for (const QString& details : job.LogDetails) {
            ++ErrorLog.ErrorCount;
            ErrorLog.AddErrorLogEntry(details, job.Job.Input, job.Job.Output, ErrorLog.ErrorCount);
        }
    }
}

bool TBatchEngine::StartPieces(int index) {
    TBatchJob& job = JobList[index];
    const int id = job.Job.Id;
    for (int s = job.Step; s < job.Job.Steps.size(); ++s) {
        const TJobStep& step = job.Job.Steps.at(s);
        if (step.Kind != TStepKind::EncodePiece)
            break;
        // A piece's second pass waits for its first.
        if (job.PiecesDone.contains(s) || job.PieceRuns.contains(s) ||
            (step.Pass == 2 && !job.PiecesDone.contains(s - 1)))
            continue;
        auto* run = new TEncoderRun(this);
        connect(run, &TEncoderRun::LineRead, this, [this, id, s](const QString& line) {
            PieceLineRead(int(IndexOf.value(id)), s, line);
        });
        connect(run, &TEncoderRun::Finished, this,
                [this, id, s](int code) { PieceFinished(int(IndexOf.value(id)), s, code); });
        try {
            run->Start(Config.FFmpeg, step.Arguments, job.WorkDir);
        } catch (const EOSError& e) {
            delete run;
            NotStarted(job, e, step.Pass == 2);
            job.PieceFailed = true;
            for (TEncoderRun* other : std::as_const(job.PieceRuns))
                other->Stop(GracePeriodMs);
            return !job.PieceRuns.isEmpty(); // the job ends once the others have
        }
        if (IsPaused)
            run->Pause();
        job.PieceRuns.insert(s, run);
    }
    return true;
}

void TBatchEngine::PieceLineRead(int index, int step, const QString& line) {
    TBatchJob& job = JobList[index];
    TEncoderRun* run = job.PieceRuns.value(step);
    if (!run)
        return;
    RememberLine(job, line);
    TBatchPosition position = Position;
    position.BatchFileNo = job.FileNo;
    position.CurrentPass = std::max(job.Job.Steps.at(step).Pass, 1);
    position.TwoPassMode = job.TwoPass;
    TRunDisplay display =
        MonitorRunLines(run->Lines(), OutputShown, position, job.EstimatedFrames, Strings);
    if (!display.Stopped) {
        // The pieces' pictures written so far, against the file's (each pass counts).
        if (job.Job.Steps.at(step).Value >= 0)
            job.PieceSeconds.insert(step, display.Values.Seconds);
        double written = 0;
        for (const double seconds : std::as_const(job.PieceSeconds))
            written += seconds;
        const double total = job.Seconds * (job.TwoPass ? 2 : 1);
        if (total > 0) {
            job.Percent = int(std::clamp(written / total, 0.0, 1.0) * 100);
            display.Percent = job.Percent;
        }
        job.Display = display;
        const qsizetype pieces =
            std::count_if(job.Job.Steps.cbegin(), job.Job.Steps.cend(),
                          [](const TJobStep& s) { return s.Kind == TStepKind::EncodePiece; });
        job.Done = (job.Step + job.Percent / 100.0 * double(pieces)) /
                   std::max<qsizetype>(job.Job.Steps.size(), 1);
    }
    Q_EMIT JobLine(job.Job.Id, line);
    if (!display.Stopped)
        Q_EMIT JobProgress(job.Job.Id);
}

void TBatchEngine::PieceFinished(int index, int step, int exitCode) {
    TBatchJob& job = JobList[index];
    TEncoderRun* run = job.PieceRuns.take(step);
    if (!run)
        return;
    job.Terminated = job.Terminated || run->Terminated();
    const QStringList lines = run->Lines();
    run->deleteLater();
    const bool stopped = job.Stopped != TStopCause::None;
    if (exitCode != 0 && !stopped && !job.PieceFailed) {
        // One piece failed: the file fails with its reason, the other pieces are stopped.
        job.PieceFailed = true;
        job.ExitCode = exitCode;
        job.OutputLines = lines;
        job.Status = ErrorStatus(exitCode, job.Job.Steps.at(step).Pass == 2);
        RecordFailure(index, exitCode);
        for (TEncoderRun* other : std::as_const(job.PieceRuns))
            other->Stop(GracePeriodMs);
    }
    if (exitCode == 0) {
        job.PiecesDone.insert(step);
        // A piece whole (its last pass) takes its own name.
        const TJobStep& done = job.Job.Steps.at(step);
        if (job.SplitPlan && done.Pass != 1 && !stopped) {
            const QString whole = SplitPieceFile(job.Job, *job.SplitPlan, done.Value, false);
            QFile::remove(whole);
            QFile::rename(SplitPieceFile(job.Job, *job.SplitPlan, done.Value, true), whole);
        }
    }
    if (job.PieceFailed || stopped || Aborting) {
        if (job.PieceRuns.isEmpty())
            FinishJob(index);
        return;
    }
    int next = job.Step;
    while (next < job.Job.Steps.size() && job.Job.Steps.at(next).Kind == TStepKind::EncodePiece)
        ++next;
    bool all = true;
    for (int s = job.Step; s < next; ++s)
        all = all && job.PiecesDone.contains(s);
    if (!all) {
        if (!StartPieces(index) && job.PieceRuns.isEmpty())
            FinishJob(index);
        return;
    }
    // Every piece is there: the join.
    job.OutputLines = lines;
    job.Step = next;
    if (job.Step >= job.Job.Steps.size() || !StartStep(index))
        FinishJob(index);
}

void TBatchEngine::SplitWhenItPays(int index, const TPrepared& prepared) {
    TBatchJob& job = JobList[index];
    const TEncoderSettings& settings = *job.Job.Settings;
    if (!Config.SplitFiles || !prepared.KeyFramesMs || job.Job.Steps.size() > 2 ||
        job.Job.Steps.constFirst().Kind != TStepKind::Encode ||
        !SplitPossible(settings, prepared.Info, job.Job.Part))
        return;
    // The encoders this file may have: those the files after it do not need.
    int waiting = 0;
    for (qsizetype i = NextJob; i < JobList.size(); ++i)
        if (JobList.at(i).Job.Status != TJobStatus::Skipped && !JobList.at(i).Over())
            ++waiting;
    const int pieces =
        SplitPieceCount(job.Seconds, Config.SimultaneousConversions - (Active - 1) - waiting);
    if (pieces < 2)
        return;
    // The pieces in a folder named by the job, which a batch that goes on finds again.
    if (MakeJobWorkDir(job).isEmpty())
        return;
    TSplitPlan plan =
        SplitPlanFor(job.Job, prepared.Info, pieces, *prepared.KeyFramesMs,
                     WorkFolder + QStringLiteral("/pieces-%1").arg(job.Job.Id), Strings);
    plan.Unfinished = true;
    if (plan.FirstFrames.size() < 2 || !QDir().mkpath(plan.Folder))
        return;
    const TComposedJob composed =
        ComposeSplitJob(job.Job, prepared.Info, JobEnvironment(job), Strings, plan);
    QFile list(SplitListFile(plan));
    const QByteArray text = SplitListText(job.Job, plan).toUtf8();
    if (!composed.Ok || !list.open(QIODevice::WriteOnly) || list.write(text) != text.size())
        return;
    list.close();
    job.WorkDir = plan.Folder;
    job.Job.Steps = composed.Steps;
    job.SplitPlan = plan;
    // Pieces a run before finished are there whole: not encoded again.
    for (int s = 0; s < job.Job.Steps.size(); ++s) {
        const TJobStep& step = job.Job.Steps.at(s);
        if (step.Kind == TStepKind::EncodePiece &&
            QFileInfo(SplitPieceFile(job.Job, plan, step.Value, false)).isFile())
            job.PiecesDone.insert(s);
    }
}
