#pragma once

#include "commands/ArgumentBuilder.h"
#include "settings/EncoderSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QWidget;
class TAnalysisCache;
class TBackground;
class TFileListPanel;
class TFormCmdLine;
class TFormFileInfo;
class TSecondaryWindows;
struct TAppStrings;
struct TJobPreparation;
struct TMainActions;

// The file list's actions: adding files, folders and list files (also by dropping), removing and
// checking rows, saving the list, opening folders, and the selected file's properties and
// command line.
class TListActions : public QObject {
    Q_OBJECT

public:
    // What the actions need of the rest of the window.
    struct THost {
        // The encoder settings as the controls hold them now.
        std::function<const TEncoderSettings&()> ReadSettings;
        // What the argument builder needs besides the settings and the file.
        std::function<TBuilderEnvironment()> Environment;
        // The chosen output folder.
        std::function<QString()> OutDir;
    };

    TListActions(const TAppStrings& strings, TFileListPanel& list, TAnalysisCache& cache,
                 const TMainActions& actions, TSecondaryWindows& secondaries,
                 const TBackground& background, THost host, QWidget* window);

    // Adds files, folders and list files as a drop does.
    void AddDropped(const QStringList& names);
    // Ends the command line's quality search at its next encoder run: the window is going.
    void StopWork() { CmdLineStop->store(true); }
    // The folder the file dialogs open in: where the user last took files from.
    const QString& InitialDir() const { return InitialDir_; }
    void SetInitialDir(const QString& folder);

private:
    void AddFiles();
    void AddFolder();
    void LoadFileList();
    void SaveFileList();
    void ExploreDirectory();
    void ExploreOutDir();
    void ShowHideFileInfo();
    void RefreshFileInfo();
    void ShowCmdLine(bool fromList);
    void SearchCmdLineQuality(quint64 round, const TJobPreparation& prepared,
                              const TVideoFileInfo& info, TBuilderEnvironment environment,
                              QStringList notes);
    void ShowCmdLineText(const TJobPreparation& prepared, const TVideoFileInfo& info,
                         TBuilderEnvironment environment, const QStringList& notes);
    void CurrentRowChanged();

    const TAppStrings& Strings;
    TFileListPanel& List;
    TAnalysisCache& Cache;
    TSecondaryWindows& Secondaries;
    const TBackground& Background;
    THost Host;
    QWidget* Window;
    QString InitialDir_;
    TFormFileInfo* FormFileInfo = nullptr;
    TFormCmdLine* FormCmdLine = nullptr;
    quint64 CmdLineRound = 0; // the newest command line asked for
    // A quality target's value is searched for the line shown: one search at a time; any newer
    // request ends the one under way, and a newer line that wants a search is searched after it.
    bool CmdLineSearching = false;
    bool CmdLineSearchAgain = false;
    std::shared_ptr<std::atomic<bool>> CmdLineStop = std::make_shared<std::atomic<bool>>(false);
};
