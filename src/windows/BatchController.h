#pragma once

#include "batch/BatchDriver.h"
#include "batch/BatchPreflight.h"
#include "batch/ScriptWriter.h"
#include "execution/ErrorLog.h"
#include "settings/EncoderCaps.h"
#include "settings/Profiles.h"
#include "windows/MainParts.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class TAnalysisCache;
class TBackground;
class TDesktopNotifier;
class TFileListPanel;
class TFormErrors;
class TFormProgress;
class TLauncherEntry;
struct TMainActions;
class TSecondaryWindows;
class TSettingsFileController;
class TSleepInhibitor;
struct TAppStrings;
struct TBusAddresses;
class QThreadPool;
class QTimer;
class QWidget;
class TCallRelay;

// A batch from the main window, from its start to what follows it. The checked rows of the list
// are checked and planned (the same checks as the command line's), the machine stays awake while
// files convert, the progress window follows one file (the first under way, or the one the user
// picks) and lists all of them, the list's rows show their status, the error log opens after a
// batch with errors; at the end the desktop is told, and the after-conversion choice is carried
// out. The main window is locked while the batch runs. Jobs are known by their ids. The progress
// window's Pause, "Stop after the files under way" and "Add files..." reach the engine from
// here; warnings are shown after the engine's call has returned. A batch the last run could not
// finish is offered again.
class TBatchController : public QObject {
    Q_OBJECT

public:
    // The parts of the main window a batch reads and shows.
    // The window closes after the batch when asked.
    struct THost : TMainParts {
        // The encoder settings as the controls hold them now.
        std::function<TEncoderSettings()> ReadSettings;
        std::function<QStringList()> ResolutionEntries;
        // The encoder's list as far as it is known, and a newer answer to keep.
        std::function<TEncoderList()> Encoders;
        std::function<void(const TEncoderList&)> KeepEncoders;
        std::function<TProfileContext()> ProfileContext;
        // The folder the file dialogs open in.
        std::function<QString()> InitialDir;
        // The main window locked while a batch runs (or its checks do).
        std::function<void(bool locked)> SetLocked;
        // A message by the tray icon, where the desktop takes no notification.
        std::function<void(const QString& summary, const QString& body)> TrayMessage;
    };

    // Converting, writing a script and showing the progress window and the error log are the
    // controller's own actions.
    TBatchController(const TAppStrings& strings, const TMainActions& actions, THost host,
                     const TBusAddresses& buses, QObject* parent = nullptr);
    ~TBatchController() override;

    // How the computer is powered off after a batch; tests record the call instead.
    std::function<void()> PowerOff;
    int PowerOffDelaySeconds = 60;
    // Asks whether to convert although the outputs may not fit; tests answer instead.
    std::function<bool(const QString& text)> ConfirmSpace;
    // Asks whether to resume the batch the program could not finish; tests answer instead.
    std::function<bool(const QString& text)> AnswerResume;
    // The files "Add files..." of the progress window adds; tests give them instead.
    std::function<QStringList()> ChooseFilesToAdd;

    // Converts the checked rows, or writes them as a script when a file name is given. Whatever
    // must be asked of the encoder first is asked off the window's thread. False when a batch
    // runs, or the checks refuse it (told).
    bool StartFromList(const QString& scriptFileName);
    // A batch the last run could not finish, offered (once the window shows).
    void OfferRecovery();
    // The window is closing: a batch under way is aborted first (for the system's end, it is
    // left to be resumed) and the window closes when it is over. False: nothing runs, close now.
    bool HoldClose(bool systemEnding);

    // Makes the engine for the jobs and starts it; `options` plan the files added later. False
    // (and nothing done) while another batch runs.
    bool Start(const QList<TJob>& jobs, const TBatchEngineConfig& config,
               const TBatchOptions& options);
    // Writes the jobs as a script off the window's thread; Finished follows. False while a
    // batch runs.
    bool WriteScript(const QList<TJob>& jobs, const TScriptRequest& request);
    bool Running() const { return Engine != nullptr || WritingScript || Checking; }
    TFormProgress& ProgressWindow() const { return Progress; }
    TFormErrors& ErrorsWindow() const { return Errors; }
    const TErrorLog& ErrorLog() const { return Log; }
    // The user's Abort (or the system's end); false when nothing runs or an abort is already
    // under way.
    bool Abort(TStopCause cause = TStopCause::User, int graceMs = TBatchEngine::GracePeriodMs);
    // The progress window's buttons.
    void TogglePause();
    void StopAfterCurrent();
    void AddFiles();
    const TBatchEngine* CurrentEngine() const { return Engine.get(); }

Q_SIGNALS:
    // The batch is over, the windows show its outcome and what follows it has been done.
    void Finished(const TBatchResult& result);

private:
    void ChooseScript();
    TBatchRequest WindowRequest(const TBatchOptions& options) const;
    TBatchRequest RequestFromList(QList<int>& modelRows) const;
    TBatchEngineConfig EngineConfig(const TBatchRequest& request) const;
    bool Proceed(const TBatchRequest& request, const QList<int>& modelRows,
                 const TBatchPreflight& found, const QString& scriptFileName);
    bool SpaceAllows(const TBatchPreflight& found);
    bool StartJobs(const QList<TJob>& jobs, const TBatchOptions& options);
    void ResumeQueue(const TBatchQueue& queue);
    int RowOfJob(const TJob& job);
    void TellBatchEnded(const TBatchResult& result);
    void AfterBatch(const TBatchResult& result);
    void ConfirmPowerOff();
    void ShowWarning(const QString& text) const;
    void CreateDesktopSession(const TBusAddresses& buses);
    void ShowBatchProgress(int percent, int filesLeft);
    void Follow(int id);
    void ShowJob(int id);
    void JobStarted(int id);
    void JobProgress(int id);
    void JobFinished(int id);
    void ShowOverall();
    void ShowControls();
    void BatchFinished(const TBatchResult& result);
    void ScriptWritten(const TScriptResult& result);

    const TAppStrings& Strings;
    THost Host;
    TErrorLog Log;
    TFormProgress& Progress;
    TFormErrors& Errors;
    TSleepInhibitor* Awake;
    TDesktopNotifier* Notifier;
    std::unique_ptr<TLauncherEntry> Launcher;
    QHash<int, int> JobRows; // a job's id -> the list's row of its file
    // The outputs' sizes planned before the batch, by job id, and the jobs whose quality search
    // has predicted theirs since (the progress window's estimate follows them).
    QHash<int, qint64> PlannedBytes;
    QSet<int> Predicted;
    QString BatchFolder;        // where the outputs of the batch under way go; empty: a script
    bool CloseWhenOver = false; // the user closed the window during the batch
    bool SystemEnding = false;  // the system ends the program
    bool Checking = false;      // the checks before a batch ask the encoder
    std::unique_ptr<TBatchEngine> Engine;
    TBatchOptions Options;             // of the batch under way, for files added to it
    std::unique_ptr<QThreadPool> Pool; // writes scripts
    TCallRelay* Calls;
    QTimer* Overall;
    int Followed = -1;
    bool FollowedOver = false; // the file followed has ended: the next one under way takes over
    bool UserChose = false;
    bool WritingScript = false;
};
