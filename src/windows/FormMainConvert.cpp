// Converting from the main window: the batch driver with this window, its progress window and
// its error log as the batch's view; scripts; what follows a batch.

#include "app/DesktopEntry.h"
#include "app/ToolsInfo.h"
#include "core/AppParams.h"
#include "core/CallRelay.h"
#include "core/DisplayFormats.h"
#include "encoding/ArgumentBuilder.h"
#include "encoding/BatchDriver.h"
#include "encoding/BatchPreflight.h"
#include "encoding/BatchQueue.h"
#include "encoding/EncoderCaps.h"
#include "encoding/EncoderSettingsModel.h"
#include "encoding/SizeEstimate.h"
#include "filelist/AnalysisCache.h"
#include "platform/Platform.h"
#include "windows/Background.h"
#include "windows/BatchController.h"
#include "windows/DesktopShell.h"
#include "windows/FormMain.h"
#include "windows/ListActions.h"
#include "windows/MainChrome.h"
#include "windows/SettingsArea.h"
#include "windows/SettingsFileController.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormCheckUpdate.h"
#include "windows/dialogs/FormErrors.h"
#include "windows/dialogs/FormOptions.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/dialogs/FormToolsInfo.h"
#include "windows/panels/AdvancedPanel.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"
#include "windows/panels/OutputPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>

using namespace Qt::StringLiterals;

void TFormMain::CreateBatch(const TBusAddresses& buses) {
    TBatchController::THost host;
    // The host lends the controller the window's objects as plain pointers. The cache, the
    // settings file and the background runner stay owned by this window's unique_ptr members.
    host.Window = this;
    host.List = List;
    host.Cache = Cache.get();
    host.SettingsFile = SettingsFile.get();
    host.Secondaries = Secondaries;
    host.Work = Work.get();
    // Reading the controls first pushes any unread edit into the model before Current() is taken.
    host.ReadSettings = [this] {
        Area->ReadControls();
        return Model->Current();
    };
    host.ResolutionEntries = [this] { return Area->Advanced()->ResolutionEntries(); };
    host.Encoders = [this] { return Model->Encoders(); };
    // Encoders found by a batch fill the model only while it has none known yet.
    host.KeepEncoders = [this](const TEncoderList& encoders) {
        if (!Model->Encoders().Known)
            SetEncoders(encoders);
    };
    host.ProfileContext = [this] {
        return TProfileContext{*AppStrings, SettingsFile->Program().DefaultVideoCodecIndex,
                               Area->Advanced()->ResolutionItemCount()};
    };
    host.InitialDir = [this] { return ListActions->InitialDir(); };
    // ConversionRunning mirrors the lock, so the Esc handler refuses to close during a batch.
    host.SetLocked = [this](bool locked) {
        ConversionRunning = locked;
        SetLocked(locked);
    };
    // The controller reports through the tray icon only by this callback; Tray must exist by the
    // time a batch ends.
    host.TrayMessage = [this](const QString& summary, const QString& body) {
        Tray->Message(summary, body);
    };
    // The controller is parented to this window. Its Finished signal is forwarded, so the other
    // windows can show the outcome.
    Batch = new TBatchController(*AppStrings, Act, std::move(host), buses, this);
    connect(Batch, &TBatchController::Finished, this, &TFormMain::BatchFinished);
}

TBuilderEnvironment TFormMain::BuilderEnvironment() const {
    // The processor count is taken afresh with the panel's resolution entries on each build.
    return MakeBuilderEnvironment(Area->Advanced()->ResolutionEntries(), GetProcessorCount());
}
