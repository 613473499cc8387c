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
#include "encoding/SizeEstimate.h"
#include "filelist/AnalysisCache.h"
#include "platform/Platform.h"
#include "windows/Background.h"
#include "windows/BatchController.h"
#include "windows/DesktopShell.h"
#include "windows/FormMain.h"
#include "windows/ListActions.h"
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
    host.Window = this;
    host.List = List;
    host.Cache = Cache.get();
    host.SettingsFile = SettingsFile.get();
    host.Secondaries = Secondaries;
    host.Work = Work.get();
    host.ReadSettings = [this] {
        ReadControls();
        return Settings;
    };
    host.ResolutionEntries = [this] { return Advanced->ResolutionEntries(); };
    host.Encoders = [this] { return Encoders; };
    host.KeepEncoders = [this](const TEncoderList& encoders) {
        if (!Encoders.Known)
            SetEncoders(encoders);
    };
    host.ProfileContext = [this] {
        return TProfileContext{*AppStrings, Program().DefaultVideoCodecIndex,
                               Advanced->ResolutionItemCount()};
    };
    host.InitialDir = [this] { return ListActions->InitialDir(); };
    host.SetLocked = [this](bool locked) {
        ConversionRunning = locked;
        if (locked)
            DisableAll();
        else
            EnableAll();
    };
    host.TrayMessage = [this](const QString& summary, const QString& body) {
        if (ti && QSystemTrayIcon::isSystemTrayAvailable()) {
            ti->show();
            ti->showMessage(summary, body);
        }
    };
    Batch = new TBatchController(*AppStrings, std::move(host), buses, this);
    connect(Batch, &TBatchController::Finished, this, &TFormMain::BatchFinished);
    OnAction(Act.actConvert, [this] { Batch->StartFromList(QString()); });
    OnAction(Act.actSaveBat, [this] { actSaveBATExecute(); });
    OnAction(Act.actShowProgressWindow, [this] {
        Batch->ProgressWindow().show();
        Batch->ProgressWindow().raise();
    });
    OnAction(Act.actShowOptions, [this] { actShowOptionsExecute(); });
    OnAction(Act.actToolsInfo, [this] { actToolsInfoExecute(); });
    OnAction(Act.actCheckUpdate, [this] { actCheckUpdateExecute(); });
    OnAction(Act.actPreview, [this] { actPreviewExecute(); });
    OnAction(Act.actShowHideFormErrors, [this] {
        TFormErrors& errors = Batch->ErrorsWindow();
        errors.setVisible(!errors.isVisible());
    });
}

void TFormMain::actToolsInfoExecute() {
    if (!FormToolsInfo)
        FormToolsInfo =
            Secondaries->Add(new TFormToolsInfo(*AppStrings, AppParams.MonospaceFont, this), true);
    // The encoder is asked for its version: off the window's thread.
    Work->Run<QString>(
        {this, FormToolsInfo},
        [ffmpeg = GetFFmpegExe(AppParams), mediaInfo = GetMediaInfoDll(AppParams)] {
            return ToolsReport(ffmpeg, mediaInfo, 18);
        },
        [this](const QString& report) {
            FormToolsInfo->SetText(report);
            FormToolsInfo->show();
            FormToolsInfo->raise();
        });
}

void TFormMain::actCheckUpdateExecute() {
    if (!FormCheckUpdate)
        FormCheckUpdate = Secondaries->Add(
            new TFormCheckUpdate(*AppStrings, AppParams.MonospaceFont, this), false);
    FormCheckUpdate->Open();
}

void TFormMain::actSaveBATExecute() {
    QString selected;
    const QString shell = DialogFilter(AppStrings->Main.dlgSaveSH_Filter, u"*.sh *.SH"_s);
    const QString batch = DialogFilter(AppStrings->Main.dlgSaveBAT_Filter, u"*.bat *.BAT"_s);
    QString file = QFileDialog::getSaveFileName(this, QString(), ListActions->InitialDir(),
                                                shell + u";;"_s + batch, &selected);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += selected == batch ? u".bat"_s : u".sh"_s;
    Batch->StartFromList(file);
}

TBuilderEnvironment TFormMain::BuilderEnvironment() const {
    return MakeBuilderEnvironment(Advanced->ResolutionEntries(), GetProcessorCount());
}

// The checked files' estimated output size in the list's footer, made off the window's thread
// from the analyses the list keeps; an older round's answer is dropped.
void TFormMain::EstimateChecked() {
    QList<TBatchRow> rows;
    for (const TFileListRow& row : List->Model()->Rows())
        if (row.Checked)
            rows.append({row.Path, true});
    const quint64 round = ++EstimateRound;
    TAnalysisCache* cache = Cache.get();
    // The list waits for its pool before it goes, and it goes before this window's relay.
    List->Pool()->start([this, calls = Calls, cache, round, rows, settings = Settings,
                         environment = BuilderEnvironment(), strings = *AppStrings] {
        // The same plan as a batch's; where the outputs go does not change their size.
        const qint64 total =
            TotalBytes(PlanOutputSizes(rows, TBatchOptions{}, settings, environment, strings,
                                       [cache](const QString& path) { return cache->Find(path); }));
        const QString text =
            total > 0 ? FormatCatalogText(strings.Main.EstimatedSizeShort, GetFileSizeString(total))
                      : QString();
        calls->Post([this, round, text] {
            if (List && round == EstimateRound)
                List->SetEstimateText(text);
        });
    });
}

void TFormMain::actShowOptionsExecute() {
    if (!FormOptions) {
        TOptionsHost host;
        host.Settings = [this] { return SettingsFile->Current(); };
        host.Apply = [this](const TProgramSettings& s) {
            Program() = s;
            List->ApplySettings(s);
            AppParams.OpenFileAfterIconClick = s.OpenFileAfterIconClick;
            AppParams.FileAnalysis = s.FileAnalysis;
        };
        host.Languages = [this]() -> const TLangIniList& { return LanguageList; };
        host.LanguageIni = [] { return AppParams.LanguageIni; };
        host.SwitchLanguage = [this](const QString& name) { SwitchLanguage(name); };
        host.CreateShortcut = [this] {
            const QString desktop =
                QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            // A portable copy's own picture, else the icon an installed program put in the
            // icon theme.
            QString icon = AppDir + u"/zorvane.png"_s;
            if (!QFileInfo(icon).isFile())
                icon = AppParams.Installed ? u"net.zorvane.zorvane"_s : QString();
            if (CreateDesktopShortcut(desktop, QCoreApplication::applicationFilePath(),
                                      ProductTitle(), icon) == TShortcutResult::NoDesktopFolder)
                ::ShowWarning(this, AppStrings->Main.NoDesktopFolder);
        };
        FormOptions = Secondaries->Add(
            new TFormOptions(*AppStrings, std::move(host), Act.actShowOptions->shortcut(), this),
            true);
    }
    if (FormOptions->isVisible()) {
        FormOptions->hide();
        return;
    }
    FormOptions->show();
    FormOptions->raise();
}
