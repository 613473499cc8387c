// How the main window connects its controllers (the batch) and the actions it handles itself.

#include "app/DesktopEntry.h"
#include "app/MainWindowRules.h"
#include "app/ToolsInfo.h"
#include "batch/BatchDriver.h"
#include "batch/BatchPreflight.h"
#include "batch/BatchQueue.h"
#include "commands/ArgumentBuilder.h"
#include "commands/AudioBitrateReference.h"
#include "commands/SizeEstimate.h"
#include "core/AppParams.h"
#include "core/CallRelay.h"
#include "core/DisplayFormats.h"
#include "filelist/AnalysisCache.h"
#include "platform/Platform.h"
#include "settings/EncoderCaps.h"
#include "settings/EncoderSettingsModel.h"
#include "windows/Background.h"
#include "windows/BatchController.h"
#include "windows/DesktopShell.h"
#include "windows/FormMain.h"
#include "windows/ListActions.h"
#include "windows/MainChrome.h"
#include "windows/SettingsArea.h"
#include "windows/SettingsFileController.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormAbout.h"
#include "windows/dialogs/FormCheckUpdate.h"
#include "windows/dialogs/FormCmdLine.h"
#include "windows/dialogs/FormErrors.h"
#include "windows/dialogs/FormFileInfo.h"
#include "windows/dialogs/FormOptions.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/dialogs/FormTextView.h"
#include "windows/dialogs/FormToolsInfo.h"
#include "windows/panels/AdvancedPanel.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"
#include "windows/panels/OutputPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

// The handler is moved into the connection, so each action keeps its own copy, and it runs through
// Guarded with this window as the owner of any message a failure raises.
void TFormMain::OnAction(QAction* action, std::function<void()> handler) {
    connect(action, &QAction::triggered, this,
            [this, handler = std::move(handler)] { Guarded(this, handler); });
}

// The actions the window handles itself; the profiles, the list and the batch connect theirs.
void TFormMain::ConnectActions() {
    // Adapts a member of this class into OnAction's std::function, so the window's own handlers
    // get the same guard as the controllers' handlers.
    const auto run = [this](QAction* action, void (TFormMain::*handler)()) {
        OnAction(action, [this, handler] { (this->*handler)(); });
    };
    // Exit is connected straight to close(), so it takes the same closeEvent path as the window's
    // close button.
    connect(Act.actExit, &QAction::triggered, this, &QWidget::close);
    run(Act.actEsc, &TFormMain::actEscExecute);
    // The column actions show and hide the list's columns; their states are kept in the
    // settings file until the list draws its columns.
    for (int i = 0; i < ListColumnCount; ++i)
        if (QAction* action = Act.actColVisible[size_t(i)])
            connect(action, &QAction::toggled, this, [this, i](bool on) {
                // The state is stored by the action's index, from 0 to ListColumnCount - 1. Before
                // the list exists, List is null and only the setting changes; the list reads it
                // later when it draws its columns.
                SettingsFile->Program().Columns[size_t(i)].Visible = on;
                if (List)
                    List->SetColumnVisible(i, on);
            });
}

void TFormMain::actEscExecute() {
    // Whether Esc closes depends on the EscExit option and on ConversionRunning, which only the
    // batch's SetLocked callback changes.
    if (EscClosesWindow(SettingsFile->Program().EscExit, ConversionRunning))
        close();
}

void TFormMain::CreateBatch(const TBusAddresses& buses) {
    TBatchController::THost host;
    // THost is assigned through its TMainParts base, so the shared parts are copied in one step
    // and the callbacks below are filled in separately.
    static_cast<TMainParts&>(host) = Parts;
    // The controls are read into the model first, so a batch converts what the panels show rather
    // than what the model last held.
    host.ReadSettings = [this] {
        Area->ReadControls();
        return Model->Current();
    };
    host.ResolutionEntries = [this] { return Area->Advanced()->ResolutionEntries(); };
    host.Encoders = [this] { return Model->Encoders(); };
    host.KeepEncoders = [this](const TEncoderList& encoders) {
        // The list is taken only while the model has no known list, so a list set at start or by a
        // test is never replaced.
        if (!Model->Encoders().Known)
            SetEncoders(encoders);
    };
    host.ProfileContext = [this] {
        // The context is built anew on each call, so it reflects the current texts, the default
        // codec option and the number of resolution items.
        return TProfileContext{*AppStrings, SettingsFile->Program().DefaultVideoCodecIndex,
                               Area->Advanced()->ResolutionItemCount()};
    };
    host.InitialDir = [this] { return ListActions->InitialDir(); };
    host.SetLocked = [this](bool locked) {
        // The flag is set before the window locks, so Esc already sees a running conversion while
        // the panels are greyed.
        ConversionRunning = locked;
        SetLocked(locked);
    };
    host.TrayMessage = [this](const QString& summary, const QString& body) {
        Tray->Message(summary, body);
    };
    // The controller becomes a child of this window and takes the host by move; its Finished
    // signal is passed on unchanged as BatchFinished.
    Batch = new TBatchController(*AppStrings, Act, std::move(host), buses, this);
    connect(Batch, &TBatchController::Finished, this, &TFormMain::BatchFinished);
}

TBuilderEnvironment TFormMain::BuilderEnvironment() const {
    // The environment is built from the advanced panel's resolution entries and the processor
    // count each time it is asked for.
    return MakeBuilderEnvironment(Area->Advanced()->ResolutionEntries(), GetProcessorCount());
}
