/*
 * Runs a batch from the main window on a TBatchEngine and shows its progress, or writes the jobs
 * as a script on a one-thread pool. Start builds a fresh engine, connects its signals to the
 * progress window, the file list's statuses and the window title, locks the host and starts it.
 * The job signals then move the file the progress window follows: Followed, FollowedOver and
 * UserChose are shared by Follow, JobStarted, JobProgress and JobFinished. A script's result comes
 * back through the call relay to ScriptWritten. Both paths end in AfterBatch, and the destructor
 * ends the pool, then the engine, then the two windows.
 */
#include "windows/BatchController.h"

#include "core/AppParams.h"
#include "core/CallRelay.h"
#include "core/DisplayFormats.h"
#include "core/Product.h"
#include "filelist/AnalysisCache.h"
#include "localisation/AppStrings.h"
#include "windows/DesktopSession.h"
#include "windows/MainActions.h"
#include "windows/SecondaryWindows.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormErrors.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

namespace {

// "/videos/" and "clip.avi" of an output path, for the progress window's labels.
QString FolderOf(const QString& path) {
    // The slash is appended so the label always ends with a separator: "/videos/clip.avi" gives
    // "/videos/", and a bare "clip.avi" gives "./". Both parts are escaped because the labels are
    // rich text.
    return QDir::toNativeSeparators(QFileInfo(path).path() + u'/').toHtmlEscaped();
}

QString NameOf(const QString& path) {
    return QFileInfo(path).fileName().toHtmlEscaped();
}

} // namespace

// Progress and Errors are held by reference and deleted explicitly in the destructor. Calls is a
// child of this object, so relayed calls go with it.
TBatchController::TBatchController(const TAppStrings& strings, const TMainActions& actions,
                                   THost host, const TBusAddresses& buses, QObject* parent)
    : QObject(parent), Strings(strings), Host(std::move(host)),
      Progress(*Host.Secondaries->Add(
          new TFormProgress(strings, AppParams.MonospaceFont, Host.Window), true)),
      Errors(*Host.Secondaries->Add(
          new TFormErrors(strings, Log, AppParams.MonospaceFont, Host.Window), false)),
      Pool(std::make_unique<QThreadPool>()), Calls(new TCallRelay(this)) {
    CreateDesktopSession(buses);
    // Each action's handler runs through Guarded with the main window, the same wrapper
    // TBusy::Fail throws into to report a failure.
    const auto on = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this,
                [this, handler = std::move(handler)] { Guarded(Host.Window, handler); });
    };
    // An empty script name means convert rather than write a script.
    on(actions.actConvert, [this] { StartFromList(QString()); });
    on(actions.actSaveBat, [this] { ChooseScript(); });
    on(actions.actShowProgressWindow, [this] {
        Progress.show();
        Progress.raise();
    });
    on(actions.actShowHideFormErrors, [this] { Errors.setVisible(!Errors.isVisible()); });
    // A single thread runs one script write at a time and queues any others.
    Pool->setMaxThreadCount(1);
    // The overall figures change slowly: twice a second is enough, whatever the encoders write.
    Overall = new QTimer(this);
    Overall->setInterval(500);
    connect(Overall, &QTimer::timeout, this, &TBatchController::ShowOverall);
    connect(&Progress, &TFormProgress::AbortClicked, this, [this] { Abort(); });
    // A pick is ignored unless its job exists and is running. UserChose records that the user, not
    // the controller, chose the file.
    connect(&Progress, &TFormProgress::JobSelected, this, [this](int id) {
        if (!Engine || !Engine->HasJob(id) || Engine->Job(id).State != TJobState::Running)
            return;
        UserChose = true;
        Follow(id);
    });
    connect(&Progress, &TFormProgress::PauseClicked, this, &TBatchController::TogglePause);
    connect(&Progress, &TFormProgress::StopAfterClicked, this, &TBatchController::StopAfterCurrent);
    connect(&Progress, &TFormProgress::AddFilesClicked, this, &TBatchController::AddFiles);
    // Only the engine under way is told; Start copies the window's setting onto each new engine.
    connect(&Progress, &TFormProgress::EncoderOutputHiddenChanged, this, [this](bool hidden) {
        if (Engine)
            Engine->OutputShown = !hidden;
    });
}

TBatchController::~TBatchController() {
    // A script being written hands its result to this object: it ends first. A batch still
    // running next (its encoders are killed), then its windows: they refer to the error log.
    Pool->waitForDone();
    Engine.reset();
    // Deleted only after the engine, whose error log they share.
    delete &Progress;
    delete &Errors;
}

bool TBatchController::Start(const QList<TJob>& jobs, const TBatchEngineConfig& config,
                             const TBatchOptions& options) {
    // Running covers an engine, a script being written and the checks, so only one of them
    // proceeds at a time.
    if (Running())
        return false;
    // Each batch gets a new engine. The follow state is reset so that the first job to start is
    // followed.
    Engine = std::make_unique<TBatchEngine>(jobs, config, Strings, Errors.ErrorLog());
    Options = options;
    Followed = -1;
    FollowedOver = false;
    UserChose = false;
    TBatchEngine* e = Engine.get();
    e->OutputShown = !Progress.EncoderOutputHidden();
    // The engine sends its warnings from the event loop: a dialog shown here runs no loop
    // inside one of its calls.
    connect(e, &TBatchEngine::Warning, this, [this](const QString& text) { ShowWarning(text); });
    connect(e, &TBatchEngine::BatchStarted, this, [this] {
        Progress.show();
        Progress.raise();
        Progress.SetProgressBarVisible(Engine->ProgressBarShown());
        Progress.ShowJobList(Engine->SimultaneousConversions() > 1);
        ShowControls();
        Overall->start();
    });
    connect(e, &TBatchEngine::JobStatus, this, [this](int id, const QString& status) {
        Host.List->Model()->SetStatus(RowOfJob(Engine->Job(id).Job), status);
    });
    connect(e, &TBatchEngine::JobStarted, this, &TBatchController::JobStarted);
    connect(e, &TBatchEngine::JobProgress, this, &TBatchController::JobProgress);
    connect(e, &TBatchEngine::JobFinished, this, &TBatchController::JobFinished);
    connect(e, &TBatchEngine::ControlChanged, this, &TBatchController::ShowControls);
    connect(e, &TBatchEngine::BatchFinished, this, &TBatchController::BatchFinished);
    // The window is locked and the bar reset before the engine starts.
    Host.SetLocked(true);
    Progress.SetProgressBar(0);
    Progress.SetAbortCaption(Strings.Main.Abort);
    Progress.SetBatchRunning(true);
    e->Start();
    return true;
}

bool TBatchController::WriteScript(const QList<TJob>& jobs, const TScriptRequest& request) {
    if (Running())
        return false;
    WritingScript = true;
    Host.SetLocked(true);
    // The files are analysed by the encoder: never on the window's thread.
    Pool->start([this, jobs, request, strings = Strings] {
        TScriptResult result = WriteBatchScript(jobs, request, strings);
        // The result is relayed so that ScriptWritten runs on the window's thread.
        Calls->Post([this, result = std::move(result)] { ScriptWritten(result); });
    });
    return true;
}

void TBatchController::ScriptWritten(const TScriptResult& written) {
    WritingScript = false;
    Host.SetLocked(false);
    for (const QString& text : written.Warnings)
        ShowWarning(text);
    TBatchResult result;
    // 3 files written, 1 skipped and the script saved give Started true, StoppedEarly false,
    // Converted 3 and Skipped 1.
    result.Started = written.Written > 0;
    result.StoppedEarly = !written.Saved;
    result.Converted = written.Written;
    result.Skipped = written.Skipped;
    AfterBatch(result);
}

bool TBatchController::Abort(TStopCause cause, int graceMs) {
    // False when there is no engine; otherwise the engine decides.
    return Engine && Engine->Abort(cause, graceMs);
}

void TBatchController::TogglePause() {
    if (!Engine)
        return;
    if (Engine->Paused())
        Engine->Continue();
    else
        Engine->Pause();
}

void TBatchController::StopAfterCurrent() {
    if (Engine)
        Engine->StopAfterCurrent();
}

void TBatchController::AddFiles() {
    if (!Engine || !Engine->Running())
        return;
    const QStringList files =
        ChooseFilesToAdd ? ChooseFilesToAdd()
                         : QFileDialog::getOpenFileNames(&Progress, QString(), Host.InitialDir());
    // Checked again because the batch may have ended while the file dialog was open.
    if (files.isEmpty() || !Engine || !Engine->Running())
        return;
    // The files join with the settings of the batch, named beside the outputs it has.
    QList<TBatchRow> rows;
    for (const QString& file : files)
        rows.append({file, true});
    const TBatchQueue queue = Engine->Queue();
    // constFirst needs at least one job in the queue. Every added file takes that job's settings.
    const TEncoderSettings settings = *queue.Jobs.constFirst().Settings;
    const TBatchPlan plan =
        PlanBatch(rows, settings, Options, Strings, TNaming::Reserve, queue.Jobs);
    // A planning problem is shown and none of the files are added.
    if (!plan.Problem.isEmpty()) {
        ShowWarning(plan.Problem);
        return;
    }
    // The list gains the files only when the engine accepted their jobs.
    if (Engine->AddJobs(plan.Jobs))
        Host.List->AddFiles(files);
}

void TBatchController::ShowControls() {
    // The batch buttons count as running only while no abort has been requested.
    const bool running = Engine && Engine->Running() && !Engine->AbortRequested();
    Progress.SetBatchControls(running, Engine && Engine->Paused(),
                              Engine && Engine->StopRequested());
}

void TBatchController::Follow(int id) {
    Followed = id;
    FollowedOver = false;
    const TBatchJob& j = Engine->Job(id);
    Progress.SetInputFile(j.Job.Input);
    Progress.SetOutputLabel(QStringLiteral("<b><font bgcolor=\"#696969\" color=\"#FFFFFF\"> ") +
                            FolderOf(j.Job.Output) + QStringLiteral(" </font> ") +
                            NameOf(j.Job.Output) + QStringLiteral("</b>"));
    // A job with no status yet shows an empty pane and the "please wait" text instead of stale
    // figures.
    if (j.Display.StatusHtml.isEmpty()) {
        Progress.SetProgressBar(0);
        Progress.ShowEncoderOutput(QString());
        Progress.SetStatus(Strings.Main.PleaseWait, std::nullopt);
    } else {
        ShowJob(id);
    }
}

void TBatchController::ShowJob(int id) {
    const TBatchJob& j = Engine->Job(id);
    Progress.ShowStatusLine(j.Display.StatusHtml);
    Progress.SetProgressBar(j.Percent);
    // With several conversions at once, ShowOverall sets the caption from the overall percent
    // instead.
    if (Engine->SimultaneousConversions() <= 1 && j.Percent > 0)
        Progress.ShowProgress(j.Percent, ProgressCaption(j.Percent, Strings));
    Progress.ShowEncoderOutput(j.Display.PaneText);
}

void TBatchController::JobStarted(int id) {
    // A starting job takes the window only when nothing is followed yet or the followed file has
    // ended.
    if (Followed < 0 || FollowedOver)
        Follow(id);
    if (Engine->SimultaneousConversions() > 1)
        Progress.SetJob(id, QFileInfo(Engine->Job(id).Job.Input).fileName(), 0, QString());
}

void TBatchController::JobProgress(int id) {
    const TBatchJob& j = Engine->Job(id);
    // A quality search has predicted the file's output: the estimate takes it.
    if (j.PredictedBytes > 0 && PlannedBytes.contains(id) && !Predicted.contains(id)) {
        Predicted.insert(id);
        Progress.SetEstimate(FormatCatalogText(
            Strings.Main.BatchEstimate,
            GetFileSizeString(EstimatedBatchBytes(Engine->Jobs(), PlannedBytes))));
    }
    if (Engine->SimultaneousConversions() > 1)
        Progress.SetJob(id, QFileInfo(j.Job.Input).fileName(), j.Percent, j.Display.Values.Speed);
    if (FollowedOver && id != Followed)
        Follow(id); // the file followed has ended: the window moves to one under way
    else if (id == Followed)
        ShowJob(id);
}

void TBatchController::JobFinished(int id) {
    const TBatchJob& j = Engine->Job(id);
    Progress.RemoveJob(id);
    // Abandoned jobs update nothing beyond leaving the job list.
    if (j.State == TJobState::Abandoned)
        return;
    if (j.Info.Loudness)
        Host.Cache->NoteLoudness(j.Job.Input, *j.Info.Loudness);
    // A skipped file takes the window only when no followed file is still under way; its output
    // label is greyed rather than highlighted.
    if (j.Job.Status == TJobStatus::Skipped) {
        if (Followed >= 0 && !FollowedOver)
            return; // a file under way keeps the window
        Followed = id;
        FollowedOver = true;
        Progress.SetStatus(j.StatusText(Strings), std::nullopt);
        Progress.SetOutputLabel(QStringLiteral("<font bgcolor=\"#C0C0C0\">") +
                                FolderOf(j.Job.Output) + QStringLiteral("</font><b>") +
                                NameOf(j.Job.Output) + QStringLiteral("</b>"));
        return;
    }
    if (id != Followed)
        return;
    // A stopped run keeps the bar where it stopped.
    if (j.Stopped == TStopCause::None)
        Progress.SetProgressBar(100);
    Progress.SetStatus(QStringLiteral("<b>") + j.StatusText(Strings) + QStringLiteral("</b>"),
                       j.Succeeded() ? AppParams.ColorOK : AppParams.ColorError);
    // The run's last output, whatever the pane showed while it ran.
    QStringList lines = j.OutputLines;
    FilterEncoderOutput(lines);
    Progress.ShowEncoderOutput(lines.join(u'\n'));
    Progress.FlushEncoderOutput();
    // The next job that starts or reports progress moves the window away from this finished one.
    FollowedOver = true;
    UserChose = false;
    ShowOverall();
}

void TBatchController::ShowOverall() {
    if (!Engine)
        return;
    const TBatchOverall overall = Engine->Overall();
    // At 0% the title is left as it is.
    if (overall.Percent > 0)
        Host.Window->setWindowTitle(ProgressAppTitle(overall.Percent));
    // A job counts as left until it is over, whether waiting or running.
    const auto left = std::count_if(Engine->Jobs().cbegin(), Engine->Jobs().cend(),
                                    [](const TBatchJob& job) { return !job.Over(); });
    ShowBatchProgress(overall.Percent, int(left));
    // With one conversion at a time, the followed job's display already shows everything.
    if (Engine->SimultaneousConversions() <= 1)
        return;
    QString text =
        FormatCatalogText(Strings.Progress.Overall, QStringLiteral("%1%").arg(overall.Percent));
    if (overall.MsLeft >= 0)
        text += QStringLiteral("    ") +
                FormatCatalogText(Strings.Progress.TimeLeft, TimeLeftText(overall.MsLeft));
    Progress.SetOverall(text);
    // The bar keeps the followed job's percent while the caption shows the overall one.
    if (overall.Percent > 0)
        Progress.ShowProgress(Progress.Percent(), ProgressCaption(overall.Percent, Strings));
}

void TBatchController::BatchFinished(const TBatchResult& result) {
    Overall->stop();
    Progress.SetBatchRunning(false);
    Progress.SetBatchControls(false, false, false);
    Progress.SetAbortCaption(Strings.Main.Close);
    Progress.ShowJobList(false);
    Host.SetLocked(false);
    Host.Window->setWindowTitle(ProductTitle());
    Progress.setWindowTitle(Strings.Progress.Caption);
    if (!result.ErrorLogCaption.isEmpty()) {
        Errors.Refresh();
        Errors.setWindowTitle(result.ErrorLogCaption);
        Errors.show();
    }
    Progress.FlushEncoderOutput();
    if (Progress.CloseAfterConversion())
        Progress.hide();
    // The engine may be the one sending this: it goes once its signal has returned.
    Engine.release()->deleteLater();
    AfterBatch(result);
}
