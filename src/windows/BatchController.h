#pragma once

#include "encoding/BatchDriver.h"
#include "encoding/ScriptWriter.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TFormErrors;
class TFormProgress;
struct TAppStrings;
class QThreadPool;
class QTimer;
class TCallRelay;

// Connects a batch to the windows: the progress window follows one file (the first under way,
// or the one the user picks) and lists all of them, the list's rows show their status, the error
// log opens after a batch with errors. The main window is locked while the batch runs. Jobs are
// known by their ids. The progress window's Pause, "Stop after the files under way" and "Add
// files..." reach the engine from here; warnings are shown after the engine's call has returned.
class TBatchController : public QObject {
    Q_OBJECT

public:
    TBatchController(const TAppStrings& strings, TFormProgress& progress, TFormErrors& errors,
                     QObject* parent = nullptr);
    ~TBatchController() override;

    // What the main window does for the batch.
    std::function<void(bool locked)> SetLocked;
    std::function<void(const QString& title)> SetAppTitle;
    std::function<void(const QString& text)> ShowWarning;
    // The status cell of the job's file.
    std::function<void(const TJob& job, const QString& status)> SetJobStatus;
    // The batch's percent and the files not yet over, as it goes.
    std::function<void(int percent, int filesLeft)> ShowBatchProgress;
    // "Add files...": the files the user picks (none: cancelled); the files that joined the
    // batch are then handed to FilesAdded.
    std::function<QStringList()> ChooseFiles;
    std::function<void(const QStringList& files)> FilesAdded;

    // Makes the engine for the jobs and starts it; `options` plan the files added later. False
    // (and nothing done) while another batch runs.
    bool Start(const QList<TJob>& jobs, const TBatchEngineConfig& config,
               const TBatchOptions& options);
    // Writes the jobs as a script off the window's thread; Finished follows. False while a
    // batch runs.
    bool WriteScript(const QList<TJob>& jobs, const TScriptRequest& request);
    bool Running() const { return Engine != nullptr || WritingScript; }
    // The user's Abort (or the system's end); false when nothing runs or an abort is already
    // under way.
    bool Abort(TStopCause cause = TStopCause::User);
    // The progress window's buttons.
    void TogglePause();
    void StopAfterCurrent();
    void AddFiles();
    const TBatchEngine* CurrentEngine() const { return Engine.get(); }

Q_SIGNALS:
    // The batch is over and the windows show its outcome; the main window does what follows.
    void Finished(const TBatchResult& result);

private:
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
    TFormProgress& Progress;
    TFormErrors& Errors;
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
