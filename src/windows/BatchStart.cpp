// A batch's start from the main window's list, a batch the last run left, and what follows the
// end of a batch: the desktop told, the computer powered off, the window closed.

#include "batch/BatchQueue.h"
#include "commands/SizeEstimate.h"
#include "core/AppParams.h"
#include "core/DisplayFormats.h"
#include "core/Product.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"
#include "windows/Background.h"
#include "windows/BatchController.h"
#include "windows/DesktopSession.h"
#include "windows/DesktopShell.h"
#include "windows/SettingsFileController.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>

using namespace Qt::StringLiterals;

// The machine stays awake while files convert; the taskbar entry shows the batch's progress, and
// a batch that ends while the user works elsewhere says so.
void TBatchController::CreateDesktopSession(const TBusAddresses& buses) {
    PowerOff = [] { Platform::PowerOff(); };
    Awake = new TSleepInhibitor(buses, this);
    Notifier = new TDesktopNotifier(buses, this);
    Notifier->Fallback = [this](const QString& summary, const QString& body) {
        Host.TrayMessage(summary, body);
    };
    Notifier->OpenFolder = [](const QString& folder) { OpenPath(folder); };
    Launcher = std::make_unique<TLauncherEntry>(buses);
}

void TBatchController::ShowBatchProgress(int percent, int filesLeft) {
    Launcher->Show(percent, filesLeft);
}

void TBatchController::ShowWarning(const QString& text) const {
    ::ShowWarning(Host.Window, text);
}

// A batch with these options and the tools, lists and analyses of the window.
TBatchRequest TBatchController::WindowRequest(const TBatchOptions& options) const {
    TBatchRequest request;
    request.Options = options;
    request.FFmpeg = GetFFmpegExe(AppParams);
    request.MediaInfo = AppParams.MediaInfoDll;
    request.ResolutionEntries = Host.ResolutionEntries();
    request.ProcessorCount = GetProcessorCount();
    request.Cache = Host.Cache;
    return request;
}

// The batch of the list's rows in the order the list shows them (the batch takes the checked
// ones, `modelRows` their rows in the list's model), with the settings the controls hold.
TBatchRequest TBatchController::RequestFromList(QList<int>& modelRows) const {
    const TProgramSettings program = Host.SettingsFile->Current();
    TBatchRequest request = WindowRequest({});
    request.Settings = Host.ReadSettings();
    request.Options.OutDirIsInDir = program.OutIn;
    request.Options.OutDir = program.OutDir;
    request.Options.OutputExists = program.OutputExists;
    request.Options.AfterConversion = program.AfterConversion;
    request.Options.KeepFileDates = program.KeepFileDates;
    for (const int r : Host.List->DisplayOrder()) {
        const TFileListRow& row = Host.List->Model()->Rows()[size_t(r)];
        request.Rows.append({row.Path, row.Checked, row.Part});
        if (row.Checked)
            modelRows.append(r);
    }
    request.Encoders = Host.Encoders();
    return request;
}

// The engine's set-up: the files at once as the settings say, the queue beside the settings.
TBatchEngineConfig TBatchController::EngineConfig(const TBatchRequest& request) const {
    TBatchEngineConfig config =
        EngineConfigFor(request, Host.SettingsFile->Program().SimultaneousConversions,
                        QueueFileBeside(AppParams.IniName));
    config.SplitFiles = Host.SettingsFile->Program().SplitFiles;
    return config;
}

bool TBatchController::StartFromList(const QString& scriptFileName) {
    if (Running())
        return false;
    QList<int> modelRows;
    const TBatchRequest request = RequestFromList(modelRows);
    const bool asksEncoder =
        !request.Encoders.Known &&
        (SettingsNeedEncoderList(request.Settings) || UsesAacRow(request.Settings));
    if (!asksEncoder)
        return Proceed(request, modelRows, CheckBatch(request, Strings), scriptFileName);
    // The encoder's list is not known yet: it is asked off the window's thread, which stays
    // locked until the answer comes.
    Checking = true;
    Host.SetLocked(true);
    Host.Work->Run<TBatchPreflight>(
        {Host.Window}, [request, strings = Strings] { return CheckBatch(request, strings); },
        [this, request, modelRows, scriptFileName](const TBatchPreflight& found) {
            Checking = false;
            Host.SetLocked(false);
            if (found.Encoders.Known)
                Host.KeepEncoders(found.Encoders);
            Guarded(Host.Window, [&] { Proceed(request, modelRows, found, scriptFileName); });
        });
    return true;
}

// The script the user names; its ending (or the filter chosen) says which kind.
void TBatchController::ChooseScript() {
    QString selected;
    const QString shell = DialogFilter(Strings.Main.dlgSaveSH_Filter, u"*.sh *.SH"_s);
    const QString batch = DialogFilter(Strings.Main.dlgSaveBAT_Filter, u"*.bat *.BAT"_s);
    QString file = QFileDialog::getSaveFileName(Host.Window, QString(), Host.InitialDir(),
                                                shell + u";;"_s + batch, &selected);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += selected == batch ? u".bat"_s : u".sh"_s;
    StartFromList(file);
}

bool TBatchController::Proceed(const TBatchRequest& request, const QList<int>& modelRows,
                               const TBatchPreflight& found, const QString& scriptFileName) {
    // Settings this encoder cannot carry out are said before any file starts.
    if (!found.Problem.isEmpty()) {
        ShowWarning(found.Problem);
        return false;
    }
    Progress.SetEstimate(
        found.EstimatedBytes > 0
            ? FormatCatalogText(Strings.Main.BatchEstimate, GetFileSizeString(found.EstimatedBytes))
            : QString());
    const bool script = !scriptFileName.isEmpty();
    if (!script && !SpaceAllows(found))
        return false;
    // A .sh or .bat script names its outputs from what exists when it is written.
    const TNaming naming = script ? TNaming::AsTheyExist : TNaming::Reserve;
    const TBatchPlan plan =
        PlanBatch(request.Rows, request.Settings, request.Options, Strings, naming);
    if (!plan.Problem.isEmpty()) {
        ShowWarning(plan.Problem);
        return false;
    }
    JobRows.clear();
    PlannedBytes.clear();
    Predicted.clear();
    for (qsizetype i = 0; i < plan.Jobs.size(); ++i) {
        JobRows.insert(plan.Jobs.at(i).Id, modelRows.value(i, -1));
        PlannedBytes.insert(plan.Jobs.at(i).Id, found.OutputBytes.value(i));
    }
    if (!script)
        return StartJobs(plan.Jobs, request.Options);
    CloseWhenOver = false;
    BatchFolder.clear();
    return WriteScript(plan.Jobs, ScriptRequestFor(EngineConfig(request), scriptFileName,
                                                   ScriptKindFor(scriptFileName)));
}

// Outputs that will not fit where they go are asked about before anything starts.
bool TBatchController::SpaceAllows(const TBatchPreflight& found) {
    if (found.Shortages.isEmpty())
        return true;
    QStringList texts;
    for (const TSpaceShortage& shortage : found.Shortages)
        texts.append(SpaceShortageText(shortage, Strings));
    const QString text =
        texts.join(u"\r\n\r\n"_s) + u"\r\n\r\n"_s + Strings.Main.SpaceConvertAnyway;
    if (ConfirmSpace)
        return ConfirmSpace(text);
    QMessageBox question(QMessageBox::Warning, QString::fromUtf16(ProductName), text,
                         QMessageBox::Cancel, Host.Window);
    QPushButton* convert = question.addButton(Strings.Main.btnConvert, QMessageBox::AcceptRole);
    question.setDefaultButton(QMessageBox::Cancel);
    question.exec();
    return question.clickedButton() == convert;
}

// Converts the jobs (a new batch, or one that goes on): the machine stays awake meanwhile, and
// the folder of the first file still to convert is the one the end of the batch offers to open.
bool TBatchController::StartJobs(const QList<TJob>& jobs, const TBatchOptions& options) {
    CloseWhenOver = false;
    BatchFolder.clear();
    for (const TJob& job : jobs)
        if (Unfinished(job.Status) && BatchFolder.isEmpty())
            BatchFolder = QFileInfo(job.Output).absolutePath();
    Awake->Inhibit(Strings.Main.Converting);
    return Start(jobs, EngineConfig(WindowRequest(options)), options);
}

// The list's row of a job's file: the row it was planned from, else the first row of its file
// that no other job of the batch has (a resumed or added file).
int TBatchController::RowOfJob(const TJob& job) {
    if (const auto known = JobRows.constFind(job.Id); known != JobRows.cend())
        return *known;
    const auto& rows = Host.List->Model()->Rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        if (rows[size_t(r)].Path != job.Input)
            continue;
        const bool taken =
            std::any_of(JobRows.cbegin(), JobRows.cend(), [r](int row) { return row == r; });
        if (!taken) {
            JobRows.insert(job.Id, r);
            return r;
        }
    }
    return -1;
}

// A batch that did not finish (the program crashed, was killed, the machine lost power) is
// offered at the next start: what it left half done goes first, then the user resumes the files
// with the settings they were queued with, or discards them.
void TBatchController::OfferRecovery() {
    const QString file = QueueFileBeside(AppParams.IniName);
    TQueueRead read = LoadQueue(file, Host.ProfileContext());
    if (read.Missing)
        return;
    if (!read.Queue) {
        const QString aside = MoveQueueAside(file);
        ShowWarning(FormatCatalogText(Strings.Main.QueueDamaged, read.Problem,
                                      QDir::toNativeSeparators(aside)));
        return;
    }
    TBatchQueue& queue = *read.Queue;
    if (!queue.HasUnfinished())
        return;
    ClearInterruptedWork(queue);
    const QString question = ResumeQuestion(queue, Strings);
    bool resume = false;
    if (AnswerResume) {
        resume = AnswerResume(question);
    } else {
        QMessageBox box(QMessageBox::Question, QString::fromUtf16(ProductName), question,
                        QMessageBox::NoButton, Host.Window);
        QPushButton* yes = box.addButton(Strings.Main.btnResume, QMessageBox::AcceptRole);
        box.addButton(Strings.Main.btnDiscard, QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        resume = box.clickedButton() == yes;
    }
    if (!resume) {
        for (TJob& job : queue.Jobs)
            if (Unfinished(job.Status))
                job.Status = TJobStatus::Aborted;
        ClearInterruptedWork(queue); // the pieces kept for it go too
        QString error;
        if (!SaveQueue(queue, file, Strings, &error))
            ShowWarning(file + u": "_s + error);
        return;
    }
    ResumeQueue(queue);
}

void TBatchController::ResumeQueue(const TBatchQueue& queue) {
    QStringList inputs;
    for (const TJob& job : queue.Jobs)
        if (Unfinished(job.Status) && !inputs.contains(job.Input))
            inputs.append(job.Input);
    // The files are listed again, so that their rows show how they fare.
    const auto& rows = Host.List->Model()->Rows();
    QStringList missing;
    for (const QString& input : inputs)
        if (std::none_of(rows.cbegin(), rows.cend(),
                         [&](const TFileListRow& row) { return row.Path == input; }))
            missing.append(input);
    if (!missing.isEmpty())
        Host.List->AddFiles(missing);
    TBatchOptions options = queue.Options();
    options.OutputExists = Host.SettingsFile->Program().OutputExists; // for files added to it
    JobRows.clear();
    StartJobs(queue.Jobs, options);
}

bool TBatchController::HoldClose(bool systemEnding) {
    if (!Running())
        return false;
    SystemEnding = SystemEnding || systemEnding;
    // The encoders are stopped first; the window closes, and saves, once the batch has ended.
    Abort(SystemEnding ? TStopCause::System : TStopCause::User, TBatchEngine::ClosingGraceMs);
    CloseWhenOver = true;
    return true;
}

void TBatchController::TellBatchEnded(const TBatchResult& result) {
    Awake->Release();
    if (BatchFolder.isEmpty())
        return; // a script
    Launcher->Clear();
    if (Host.Window->isActiveWindow() || !result.Started)
        return;
    const QString body =
        result.Failed > 0
            ? FormatCatalogText(Strings.Main.NotifyConvertedFailed,
                                QString::number(result.Converted), QString::number(result.Failed))
            : FormatCatalogText(Strings.Main.NotifyConverted, QString::number(result.Converted));
    Notifier->Notify(QString::fromUtf16(ProductName), body, Strings.Main.NotifyOpenFolder,
                     BatchFolder);
}

void TBatchController::AfterBatch(const TBatchResult& result) {
    TellBatchEnded(result);
    if (result.AfterConversion == acCloseWindows)
        ConfirmPowerOff();
    if (result.AfterConversion != acDoNothing || CloseWhenOver)
        QTimer::singleShot(0, Host.Window, &QWidget::close);
    Q_EMIT Finished(result);
}

void TBatchController::ConfirmPowerOff() {
    // An ordinary power-off, after a minute in which the user can still say no.
    QMessageBox notice(QMessageBox::Warning, QString::fromUtf16(ProductName), QString(),
                       QMessageBox::Cancel, Host.Window);
    notice.setWindowFlag(Qt::WindowStaysOnTopHint);
    int left = PowerOffDelaySeconds;
    const auto update = [&] {
        notice.setText(FormatCatalogText(Strings.Main.PowerOffNotice, QString::number(left)));
    };
    update();
    QTimer tick;
    connect(&tick, &QTimer::timeout, &notice, [&] {
        if (--left <= 0)
            notice.done(QMessageBox::Ok);
        else
            update();
    });
    tick.start(1000);
    if (notice.exec() == QMessageBox::Ok)
        PowerOff();
}
