#pragma once

#include "app/ProgramSettings.h"
#include "batch/BatchDriver.h"
#include "commands/ArgumentBuilder.h"
#include "execution/ErrorLog.h"
#include "filelist/GridInfo.h"
#include "localisation/AppStrings.h"
#include "localisation/LangIniList.h"
#include "settings/EncoderCaps.h"
#include "settings/EncoderSettings.h"
#include "windows/DesktopSession.h"
#include "windows/MainActions.h"
#include "windows/MainChrome.h"
#include "windows/MainParts.h"
#include "windows/SecondaryWindows.h"
#include "windows/Widgets.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class TAdvancedPanel;
class TAnalysisCache;
class TBackground;
class TBatchController;
class TCallRelay;
class TEncoderSettingsModel;
class TFileListPanel;
class TFooterEstimate;
class TListActions;
class TProfileController;
class TSettingsFileController;
class TFormErrors;
class TFormOptions;
class TFormCheckUpdate;
class TFormToolsInfo;
class TFormProgress;
class TFormPreview;
class TAudioPanel;
class TFormAbout;
class TFormTextView;
class TOutputPanel;
class TProfilePanel;
class TSettingsArea;
class TSettingsPanel;
class TVideoPanel;
class TWindowLaunchers;

struct TFormMainOptions {
    QString AppDir;        // empty: the executable's folder
    QStringList Arguments; // the program's arguments, without the program itself
    TBusAddresses Buses;   // the desktop's buses (tests give private ones)
};

// The main window: menus, toolbar, the file list's place, the output options and the encoder
// settings panels, the tray icon. It shows what the logic computes; its controllers do the
// work: the profiles, the settings file, the list's actions and the batch.
class TFormMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TFormMain(const TFormMainOptions& options = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    const TAppStrings& Strings() const { return *AppStrings; }
    // The encoders the encoder program has (asked at start; tests set them): the settings
    // panels grey what it lacks, a batch that needs it is refused.
    void SetEncoders(const TEncoderList& encoders);
    // The encoder settings the window works with.
    const TEncoderSettingsModel& SettingsModel() const { return *Model; }
    const TMainActions& Actions() const { return Act; }
    // The action of that object name (null for none).
    QAction* Action(const QString& name) const { return Act.ByName(name); }

    void InitControls();
    // Locked while a batch runs: the settings, the list and the actions take no input.
    void SetLocked(bool locked);
    void SetLang();

    // The language switch: the language file of that native name, applied to every window.
    void SwitchLanguage(const QString& nativeName);
    const TLangIniList& Languages() const { return LanguageList; }

    TProfileController& Profiles() const { return *ProfileControl; }

    // The secondary windows made so far, for stay-on-top, closing and hiding.
    QList<QWidget*> SecondaryWindows() const { return Secondaries->All(); }

    TFileListPanel* FileList() const { return List; }
    // The batches: started from the list (the convert action, a script), resumed, followed.
    TBatchController& Batches() const { return *Batch; }
    TAnalysisCache& AnalysisCache() const { return *Cache; }
    // Adds files, folders and list files as a drop does.
    void AddDropped(const QStringList& names);

    // Closes as the close button does, but for the system's end (a signal, the end of the
    // session): a batch under way is left to be resumed at the next start.
    void CloseForSystem();

Q_SIGNALS:
    // The window has saved everything and closed; the program ends.
    void Closed();
    // A batch is over; the windows show its outcome.
    void BatchFinished(const TBatchResult& result);
    // The catalogue's texts changed: every window and panel sets its own texts from `strings`.
    void LanguageChanged(const TAppStrings& strings);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const TFormMainOptions& options);
    void FormClose();
    void PrepareControls();
    void CreateControllers();
    void ConnectActions();
    void ConnectPanels();
    void ReadWindowSettings(TProgramSettings& s) const;
    void ShowWindowSettings(const TProgramSettings& s);
    // Runs handler when the action fires; a failure shows a message instead of escaping.
    void OnAction(QAction* action, std::function<void()> handler);

    void actEscExecute();
    TBuilderEnvironment BuilderEnvironment() const;
    void CreateBatch(const TBusAddresses& buses);

    std::unique_ptr<TAppStrings> AppStrings;
    std::unique_ptr<QTranslator> QtTranslator; // Qt's own texts in the chosen language
    std::unique_ptr<TAnalysisCache> Cache;
    std::unique_ptr<TSettingsFileController> SettingsFile;
    TMainActions Act;
    TSecondaryWindows* Secondaries = nullptr;
    TCallRelay* Calls = nullptr;       // results of the list's pool, handed to this thread
    std::unique_ptr<TBackground> Work; // runs on the list's pool, results through Calls
    TProfileController* ProfileControl = nullptr;
    TListActions* ListActions = nullptr;
    TWindowLaunchers* Launchers = nullptr;
    TFooterEstimate* Estimate = nullptr;
    TEncoderSettingsModel* Model = nullptr;
    TSettingsArea* Area = nullptr;
    TMainParts Parts; // for the controllers, once the list is made
    TMainMenus Menus;
    TTrayControl* Tray = nullptr;
    TLangIniList LanguageList;
    bool ConversionRunning = false;
    bool ClosedOnce = false;

    TFileListPanel* List = nullptr;
    TBatchController* Batch = nullptr;
    TOutputPanel* Output = nullptr;
};
