/*
 * Builds the main window from the file list, the output panel and the settings area, then passes
 * the work to controllers for profiles, list actions, window launchers, the footer estimate and
 * the batch. The controllers reach back into the window through host structs of callbacks.
 * Construction follows a fixed order: the settings file and the language first, then the controls,
 * the batch and the loaded settings, and last a deferred offer to recover an unfinished batch.
 * Changes in the settings model and the list feed InitControls and the estimate. Closing is held
 * back while a batch runs, and FormClose saves the settings at most once.
 */
#include "windows/FormMain.h"

#include "app/MainWindowRules.h"
#include "commands/ArgumentBuilder.h"
#include "core/AppParams.h"
#include "core/CallRelay.h"
#include "filelist/AnalysisCache.h"
#include "platform/Platform.h"
#include "settings/EncoderCaps.h"
#include "settings/EncoderSettingsModel.h"
#include "settings/Profiles.h"
#include "settings/ReferenceLists.h"
#include "settings/SettingsControls.h"
#include "windows/Background.h"
#include "windows/BatchController.h"
#include "windows/FooterEstimate.h"
#include "windows/ListActions.h"
#include "windows/MainChrome.h"
#include "windows/ProfileController.h"
#include "windows/SettingsArea.h"
#include "windows/SettingsFileController.h"
#include "windows/Widgets.h"
#include "windows/WindowLaunchers.h"
#include "windows/dialogs/FormAbout.h"
#include "windows/dialogs/FormCheckUpdate.h"
#include "windows/dialogs/FormCmdLine.h"
#include "windows/dialogs/FormErrors.h"
#include "windows/dialogs/FormFileInfo.h"
#include "windows/dialogs/FormOptions.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/dialogs/FormToolsInfo.h"
#include "windows/panels/AdvancedPanel.h"
#include "windows/panels/AudioPanel.h"
#include "windows/panels/FileListPanel.h"
#include "windows/panels/OutputPanel.h"
#include "windows/panels/ProfilePanel.h"
#include "windows/panels/VideoPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormMain::TFormMain(const TFormMainOptions& options, QWidget* parent) : QMainWindow(parent) {
    FormCreate(options);
}

TFormMain::~TFormMain() {
    // The list first: it waits for analyses still running, which write to the cache (a quality
    // search for the command line ends at its next encoder run). A batch still running next
    // (its encoders are killed), with its windows.
    if (ListActions)
        ListActions->StopWork();
    // List and Batch are deleted here, ahead of the window's other children, so the order
    // described above holds. The pointers are set to null so that a later test such as
    // closeEvent's check of Batch finds nothing freed.
    delete List;
    List = nullptr;
    delete Batch;
    Batch = nullptr;
}

// The order of the steps below matters: each part is built before the parts that take references
// to it, and the language is applied only after the settings and the last profile are loaded.
void TFormMain::FormCreate(const TFormMainOptions& options) {
    setObjectName(u"FormMain"_s);
    // The installed icon, else a theme's video icon.
    setWindowIcon(QIcon::fromTheme(
        u"net.zorvane.zorvane"_s,
        QIcon::fromTheme(u"video-x-generic"_s, style()->standardIcon(QStyle::SP_MediaPlay))));
    setMinimumSize(650, 400);
    // The 934×712 default is fitted to the screen's available area. With no screen, an empty size
    // is passed.
    resize(SizeOnScreen({934, 712}, minimumSize(),
                        screen() ? screen()->availableGeometry().size() : QSize()));
    // The cache, the settings model and the strings come first, because the list, the area and the
    // controllers hold references to them.
    Cache = std::make_unique<TAnalysisCache>();
    Model = new TEncoderSettingsModel(this);
    AppStrings = std::make_unique<TAppStrings>();
    Calls = new TCallRelay(this);
    Secondaries = new TSecondaryWindows(this);
    connect(this, &TFormMain::LanguageChanged, Secondaries, &TSecondaryWindows::LanguageChanged);

    // The result of StartUp tells ChooseLanguage whether the system's language takes precedence.
    const bool systemLanguageFirst = TSettingsFileController::StartUp(options.AppDir);
    setWindowTitle(ProductTitle());
    TSettingsFileController::THost file;
    file.ReadWindow = [this](TProgramSettings& s) { ReadWindowSettings(s); };
    file.ShowWindow = [this](const TProgramSettings& s) { ShowWindowSettings(s); };
    // The controls are read into the model first, so the settings file stores what the controls
    // show rather than the model's last stored state.
    file.ReadEncoderSettings = [this]() -> const TEncoderSettings& {
        Area->ReadControls();
        return Model->Current();
    };
    SettingsFile = std::make_unique<TSettingsFileController>(*AppStrings, std::move(file), this);
    SettingsFile->ChooseLanguage(LanguageList, systemLanguageFirst);
    PrepareControls();
    CreateBatch(options.Buses);
    List->ApplySettings(SettingsFile->Program());
    Area->ShowDefaults(SettingsFile->Program().DefaultVideoCodecIndex);
    Act.ShowColumnStates(SettingsFile->Program());

    ListActions->SetInitialDir(AppDir);
    QDir().mkpath(AppParams.ProfilesDir); // a failure only means profiles cannot be saved
    setAcceptDrops(true);
    // A profile left from the last run is loaded only if its file exists.
    if (QFileInfo(AppParams.LastProfileFile).isFile())
        ProfileControl->LoadFrom(AppParams.LastProfileFile);

    // Without a screen, a 1920×1080 screen is assumed for the saved geometry.
    SettingsFile->Load(screen() ? screen()->geometry().size() : QSize(1920, 1080));
    // SetLang comes after Load and the profile: its ReadControls turns the lists' Auto into the
    // words of whichever language the settings file chose.
    SetLang();
    InitControls();
    ProfileControl->Refill();
    Area->AskEncoders();

    // A file named on the command line joins the list; a folder or anything further does not.
    const QString first = options.Arguments.value(0);
    // Only the first argument is considered, and only when it names an existing file.
    if (!first.isEmpty() && QFileInfo(first).isFile())
        List->AddFiles({first});
    List->CalcFooter();
    // Once the window shows: the question about an unfinished batch needs a window to stand on.
    QTimer::singleShot(0, this, [this] { Guarded(this, [this] { Batch->OfferRecovery(); }); });
}

void TFormMain::SetEncoders(const TEncoderList& encoders) {
    Area->SetEncoders(encoders);
}

// An unknown native name is ignored and changes nothing.
void TFormMain::SwitchLanguage(const QString& nativeName) {
    const TLangIniListItem* item = LanguageList.GetItemByNativeName(nativeName);
    if (!item)
        return;
    // Only the file name is stored, not its folder.
    AppParams.LanguageIni = QFileInfo(item->FileName).fileName();
    // The strings are reset with SetEN before the new file is loaded on top of them.
    AppStrings->SetEN();
    AppStrings->LoadFromFile(item->FileName);
    SetLang();
    // The footer's text is in the old language until it is recalculated.
    List->CalcFooter();
}

void TFormMain::PrepareControls() {
    AppParams.MonospaceFont = ChooseMonospaceFont(QFontDatabase::families());

    Act.Create(this);
    Menus = BuildMenus(*this, Act);
    Tray = new TTrayControl(*this, Act, *Secondaries, [this] { InitControls(); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    List = new TFileListPanel(*AppStrings, *Cache, central);
    // The background work runs on the list's pool and answers through Calls, so List must exist
    // before this line.
    Work = std::make_unique<TBackground>(List->Pool(), Calls);
    // Parts is filled only once List, Cache, SettingsFile, Secondaries and Work all exist; the
    // launchers copy it later.
    Parts = {this, List, Cache.get(), SettingsFile.get(), Secondaries, Work.get()};
    layout->addWidget(List, 1);
    Output = new TOutputPanel(*AppStrings, Act.actBrowseOutDir, Act.actExploreOutDir, central);
    // The desktop is only a starting value; the settings file's own output folder replaces it when
    // shown.
    Output->SetOutDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    layout->addWidget(Output);
    Area = new TSettingsArea(*AppStrings, *Model, *Secondaries,
                             LoadFourccTags(AppParams.FourccTagsFile), central);
    Area->AttachList(List, Cache.get(), Work.get());
    layout->addWidget(Area);
    Secondaries->Follow(Output);
    Secondaries->Follow(List);
    setCentralWidget(central);
    // Labels with the panelHeader property set to true get a gradient header. The conversion
    // settings button is bold and left-aligned.
    setStyleSheet(QStringLiteral(
        "QLabel[panelHeader=\"true\"] { font-weight: bold; padding: 3px 4px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef2f8, stop:1 #d8e0ec);"
        " border: 1px solid #c2ccda; border-radius: 2px; }"
        "QToolButton#pnConversionSettings { font-weight: bold; text-align: left; }"));
    ConnectPanels();
    CreateControllers();
    ConnectActions();
}

// The profiles and the list's actions reach the window's parts through small hosts.
void TFormMain::CreateControllers() {
    // Read makes the model match the controls before returning it. Current, below, returns the
    // model as it stands without reading the controls.
    const auto read = [this]() -> const TEncoderSettings& {
        Area->ReadControls();
        return Model->Current();
    };
    TProfileController::THost profiles;
    profiles.Current = [this]() -> const TEncoderSettings& { return Model->Current(); };
    profiles.Read = read;
    profiles.Apply = [this](const TEncoderSettings& settings) {
        Area->Apply(settings);
        InitControls();
    };
    profiles.ApplyDefaults = [this] {
        Area->ShowDefaults(SettingsFile->Program().DefaultVideoCodecIndex);
        InitControls();
    };
    profiles.Context = [this] {
        return TProfileContext{*AppStrings, SettingsFile->Program().DefaultVideoCodecIndex,
                               Area->Advanced()->ResolutionItemCount()};
    };
    ProfileControl =
        new TProfileController(*AppStrings, *Area->Profile(), Act, std::move(profiles), this);

    TListActions::THost list;
    list.ReadSettings = read;
    list.Environment = [this] { return BuilderEnvironment(); };
    list.OutDir = [this] { return Output->OutDir(); };
    ListActions = new TListActions(*AppStrings, *List, *Cache, Act, *Secondaries, *Work,
                                   std::move(list), this);

    TWindowLaunchers::THost launchers;
    // Only the TMainParts base of the host is assigned from Parts; the remaining fields are set
    // one by one below.
    static_cast<TMainParts&>(launchers) = Parts;
    launchers.Languages = &LanguageList;
    launchers.SwitchLanguage = [this](const QString& name) { SwitchLanguage(name); };
    launchers.Model = Model;
    launchers.Environment = [this] { return BuilderEnvironment(); };
    launchers.ApplySettings = [this](const TEncoderSettings& settings) {
        Area->Apply(settings);
        InitControls();
    };
    Launchers = new TWindowLaunchers(*AppStrings, Act, std::move(launchers), this);

    TFooterEstimate::THost estimate;
    estimate.List = List;
    estimate.Cache = Cache.get();
    estimate.Work = Work.get();
    // Settings are taken from the model as it stands, without reading the controls; the estimate
    // follows the model's Changed signal.
    estimate.Settings = [this] { return Model->Current(); };
    estimate.Environment = [this] { return BuilderEnvironment(); };
    Estimate = new TFooterEstimate(*AppStrings, std::move(estimate), this);
    // New settings (an edit, a profile, the preview's crop, another language's Auto) and the
    // list's changes (checks, rows, analyses) change the estimate and the preview.
    const auto follow = [this] {
        Estimate->Renew();
        Launchers->UpdatePreview();
    };
    connect(Model, &TEncoderSettingsModel::Changed, this, follow);
    connect(List, &TFileListPanel::ListChanged, this, follow);
}

// What the panels and the list tell the window: the encoder settings and the actions' states
// follow them.
void TFormMain::ConnectPanels() {
    // An exception raised while the panels recompute their states is swallowed.
    connect(Area, &TSettingsArea::Edited, this,
            [this] { Guarded(this, [this] { InitControls(); }); });
    connect(Area->Audio(), &TAudioPanel::BitrateReferenceRequested, this,
            [this] { Guarded(this, [this] { Launchers->ShowAudioBitrateReference(); }); });
    connect(Area->Advanced(), &TAdvancedPanel::FourccInfoRequested, this,
            [] { TWindowLaunchers::OpenUrl(QString::fromUtf16(FourccInfoUrl)); });
    connect(Area->Advanced(), &TAdvancedPanel::EncoderHelpRequested, this,
            [this] { Guarded(this, [this] { Launchers->ShowEncoderHelp(); }); });
    connect(Output, &TOutputPanel::OutDirChoiceChanged, this, [this] { InitControls(); });
    connect(List->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        InitControls();
        Menus.ListMenu->popup(List->View()->viewport()->mapToGlobal(at));
    });
    // While the area is itself updating, the list's changes do not recompute the states midway.
    connect(List, &TFileListPanel::ListChanged, this, [this] {
        if (!Area->Updating())
            InitControls();
    });
    // Before the list's actions see the new row: the command line reads the track chosen here.
    connect(List, &TFileListPanel::CurrentRowChanged, this,
            [this] { Guarded(this, [this] { Area->ShowAudioTracks(); }); });
    // Once the tracks are shown, the preview is renewed so that it uses the track now chosen.
    connect(Area, &TSettingsArea::TracksShown, this, [this] { Launchers->UpdatePreview(); });
    connect(List, &TFileListPanel::HeaderMenuRequested, this,
            [this](const QPoint& at) { Menus.ColumnsMenu->popup(at); });
}

// Action states are recomputed only while no conversion runs, so the states a batch sets stay as
// they are. The captions below follow the current directory and the window's visibility either
// way.
void TFormMain::InitControls() {
    Area->ShowStates();
    if (!ConversionRunning) {
        Act.ApplyStates(
            MainActionsEnabled(List->GridInfo(), List->CurrentRow(), Output->OutDirChosen()));
        // The second argument passed to EscClosesWindow here is always false.
        Act.actEsc->setEnabled(EscClosesWindow(SettingsFile->Program().EscExit, false));
    }
    Act.actExploreDirectory->setText(
        ExploreDirectoryCaption(*AppStrings, List->CurrentDirectory()));
    Act.actShowHideMainWindow->setText(isVisible() ? AppStrings->Main.actMinimizeToTray
                                                   : AppStrings->Main.actShowMainWindow);
}

void TFormMain::SetLang() {
    // The Qt translation is installed first, so Qt's own dialog texts match the language before
    // any widget is renamed.
    InstallQtTranslation(QtTranslator, AppParams.LanguageIni);
    setWindowTitle(ProductTitle());
    SetUnexpectedErrorText(AppStrings->Main.UnexpectedError);
    Q_EMIT LanguageChanged(*AppStrings);
    // The lists' Auto is now the new language's word: the settings take it, also at start-up,
    // where the settings file may name another language than the one the profile was read in.
    Area->ReadControls();
    Area->SetLang(*AppStrings);
    Act.SetLang(*AppStrings);
    NamePictureButtons(Menus.ToolBar, *AppStrings);
    // A menu is renamed only if the catalog has a Main entry for its object name; otherwise it
    // keeps its title.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (const QString* text = FindCatalogText(*AppStrings, u"Main."_s + menu->objectName()))
            menu->setTitle(*text);
    InitControls();
    // Screen readers' names come from the labels, so they follow the language too.
    NameControlsFromLabels(this);
    for (QWidget* window : SecondaryWindows())
        NameControlsFromLabels(window);
}

// Locking disables the toolbar, the list, the output panel, the three settings panels and every
// action. Unlocking does not simply enable everything: InitControls recomputes each state, so for
// example an action that needs a current row stays disabled when there is none.
void TFormMain::SetLocked(bool locked) {
    const bool unlocked = !locked;
    for (QWidget* w : std::initializer_list<QWidget*>{
             Menus.ToolBar, List->View(), Output, Area->Video(), Area->Audio(), Area->Advanced()})
        w->setEnabled(unlocked);
    for (QAction* action : Act.All())
        action->setEnabled(unlocked);
    if (unlocked)
        InitControls();
}

// The window's own part of the settings file.

void TFormMain::ReadWindowSettings(TProgramSettings& s) const {
    // Position and size are stored only while the window is not maximized. When it is maximized,
    // those fields keep what s already held, so restoring returns to the last normal geometry.
    s.Maximized = isMaximized();
    if (!s.Maximized) {
        s.Left = x();
        s.Top = y();
        s.Width = width();
        s.Height = height();
    }
    Output->ReadSettings(s);
    s.ConversionSettingsExpanded = Area->Expanded();
    s.OutputFormat = Model->Current().OutputFormat;
    s.LastDir = ListActions->InitialDir();
    List->ReadSettings(s);
    Batch->ProgressWindow().ReadSettings(s);
}

void TFormMain::ShowWindowSettings(const TProgramSettings& s) {
    // The stored output format enters through the model, so the model's listeners see it before
    // the area shows it.
    TEncoderSettings settings = Model->Current();
    settings.OutputFormat = s.OutputFormat;
    Model->Set(settings);
    Area->ShowSettings();
    move(s.Left, s.Top);
    resize(SizeOnScreen({s.Width, s.Height}, minimumSize(),
                        screen() ? screen()->availableGeometry().size() : QSize()));
    // Maximizing is applied after the move and resize, so the normal geometry stays the stored one
    // underneath.
    if (s.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    Output->ShowSettings(s);
    List->ApplySettings(s);
    Batch->ProgressWindow().LoadSettings(s);
    // A last folder that no longer exists is ignored, and the initial folder stays as it was.
    if (QFileInfo(s.LastDir).isDir())
        ListActions->SetInitialDir(s.LastDir);
    Area->SetExpanded(s.ConversionSettingsExpanded);
    Act.ShowColumnStates(s);
}

// closeEvent can reach this more than once, for example when a close was held for a batch and then
// retried. The flag makes sure saving and hiding the tray happen only once. Drops stop first, so
// nothing joins the list while the window closes.
void TFormMain::FormClose() {
    if (ClosedOnce)
        return;
    ClosedOnce = true;
    setAcceptDrops(false);
    SettingsFile->Save();
    Tray->Hide();
}

// When a batch is running, HoldClose stops it with the system as the cause and closes the window
// once it ends. Otherwise the window closes at once.
void TFormMain::CloseForSystem() {
    if (!Batch->HoldClose(true))
        close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // A batch under way ends first; the window closes, and saves, once it has.
    if (Batch && Batch->HoldClose(false)) {
        event->ignore();
        return;
    }
    FormClose();
    // The secondary windows close only when the main window actually closes, not when the close
    // was held for a batch.
    for (QWidget* window : SecondaryWindows())
        window->close();
    event->accept();
    Q_EMIT Closed();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    // Drops are refused while a conversion runs, so the list does not change under a running
    // batch.
    if (event->mimeData()->hasUrls() && !ConversionRunning)
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
    QStringList names;
    // Whole names, however long: only local files take part.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    // The drop is accepted even when none of its items is a local file; in that case an empty list
    // is passed on.
    event->acceptProposedAction();
    Guarded(this, [&] { AddDropped(names); });
}

void TFormMain::AddDropped(const QStringList& names) {
    ListActions->AddDropped(names);
}
