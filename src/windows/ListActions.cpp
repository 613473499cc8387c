/*
 * Carries out the file list's commands: adding files and folders by dialog or by drop, loading and
 * saving list files, opening folders, and the file info and command line windows. The constructor
 * connects every action through Guarded, so a thrown error becomes a message over the window.
 * InitialDir_ is shared by all the dialogs and moves to each place picked or dropped. The command
 * line is built in background steps, and a round counter, a stop flag and a search-again flag make
 * sure only the newest request is shown and only one quality search runs at a time.
 */
#include "windows/ListActions.h"

#include "batch/BatchPlan.h"
#include "batch/JobPreparation.h"
#include "batch/ScriptWriter.h"
#include "commands/ArgumentBuilder.h"
#include "core/AppParams.h"
#include "filelist/AnalysisCache.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderCaps.h"
#include "windows/Background.h"
#include "windows/DesktopShell.h"
#include "windows/MainActions.h"
#include "windows/SecondaryWindows.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormCmdLine.h"
#include "windows/dialogs/FormFileInfo.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QTableView>
#include <algorithm>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

TListActions::TListActions(const TAppStrings& strings, TFileListPanel& list, TAnalysisCache& cache,
                           const TMainActions& actions, TSecondaryWindows& secondaries,
                           const TBackground& background, THost host, QWidget* window)
    : QObject(window), Strings(strings), List(list), Cache(cache), Secondaries(secondaries),
      Background(background), Host(std::move(host)), Window(window) {
    // Each action runs its handler inside Guarded with Window as the owner, so an exception such
    // as SaveFileList's becomes a message box.
    const auto on = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this,
                [this, handler = std::move(handler)] { Guarded(Window, handler); });
    };
    on(actions.actAddFiles, [this] { AddFiles(); });
    on(actions.actAddFolder, [this] { AddFolder(); });
    on(actions.actRemoveChecked, [this] { List.RemoveChecked(); });
    on(actions.actClearFileList, [this] { List.Clear(); });
    on(actions.actCheckAll, [this] { List.CheckAll(true); });
    on(actions.actUncheckAll, [this] { List.CheckAll(false); });
    on(actions.actInvertSelection, [this] { List.InvertChecks(); });
    on(actions.actCheckSelected, [this] { List.CheckSelected(true); });
    on(actions.actUncheckSelected, [this] { List.CheckSelected(false); });
    on(actions.actLoadFileList, [this] { LoadFileList(); });
    on(actions.actSaveFileList, [this] { SaveFileList(); });
    on(actions.actExploreDirectory, [this] { ExploreDirectory(); });
    on(actions.actExploreOutDir, [this] { ExploreOutDir(); });
    on(actions.actShowHideFileInfo, [this] { ShowHideFileInfo(); });
    on(actions.actShowCmdLine, [this] { ShowCmdLine(false); });
    // A change of row refreshes whichever of the command line and file info windows is open.
    connect(&list, &TFileListPanel::CurrentRowChanged, this,
            [this] { Guarded(Window, [this] { CurrentRowChanged(); }); });
    connect(&list, &TFileListPanel::IconClicked, this, [this](int row) {
        // The row is used as an index into Rows() without a check. The file opens only when the
        // option is on and the path is an existing file.
        const TFileListRow& r = List.Model()->Rows()[size_t(row)];
        if (AppParams.OpenFileAfterIconClick && QFileInfo(r.Path).isFile())
            OpenPath(r.Path);
    });
}

void TListActions::SetInitialDir(const QString& folder) {
    // An empty folder is ignored, so a failed lookup keeps the last place the dialogs opened in.
    if (!folder.isEmpty())
        InitialDir_ = folder;
}

void TListActions::AddFiles() {
    // The first entry lists the Flash extensions in both cases. The second turns the ';' list into
    // spaces and adds an upper-case copy, so a pattern like "*.a;*.b" becomes "*.a *.b *.A *.B".
    const QString filter =
        Strings.Main.dlgOpen_Filter1 +
        u" (*.flv *.swf *.f4v *.f4p *.f4a *.f4b *.FLV *.SWF *.F4V *.F4P *.F4A *.F4B);;"_s +
        Strings.Main.dlgOpen_Filter2 + u" ("_s + SupportedFilesPattern().replace(u';', u' ') +
        u' ' + SupportedFilesPattern().toUpper().replace(u';', u' ') + u')';
    const QStringList files = QFileDialog::getOpenFileNames(Window, QString(), InitialDir_, filter);
    // A cancelled dialog gives an empty list, and nothing changes.
    if (files.isEmpty())
        return;
    // The next dialog opens in the folder of the first file picked.
    SetInitialDir(QFileInfo(files.first()).absolutePath());
    List.AddFiles(files);
}

void TListActions::AddFolder() {
    const QString folder = QFileDialog::getExistingDirectory(Window, QString(), InitialDir_);
    if (folder.isEmpty())
        return;
    SetInitialDir(folder);
    List.AddFolder(folder);
}

void TListActions::AddDropped(const QStringList& dropped) {
    QStringList names = dropped;
    // Names are sorted without regard to case, so the order of the drop does not set the order in
    // the list.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QStringList files;
    for (const QString& name : names) {
        const QFileInfo info(name);
        if (info.suffix().compare(u"lst"_s, Qt::CaseInsensitive) == 0 && info.isFile()) {
            // A list file that fails to load only warns, and the rest of the dropped names are
            // still added.
            List.AddFiles(files); // what came before keeps its place
            files.clear();
            QString error;
            if (!List.LoadListFile(name, &error))
                ShowWarning(Window, error);
        } else if (info.isDir()) {
            // With folder drops turned off, a folder is skipped entirely and does not even move
            // the initial folder.
            if (!AppParams.DragAcceptDirectories)
                continue;
            SetInitialDir(info.absoluteFilePath());
            List.AddFiles(files);
            files.clear();
            List.AddFolder(info.absoluteFilePath());
        } else {
            // Plain names are gathered and added in runs, so consecutive files go in with one
            // AddFiles call.
            files.append(name);
            SetInitialDir(info.absolutePath());
        }
    }
    // The last run is flushed, then the rows are renumbered once for the whole drop.
    List.AddFiles(files);
    List.Model()->Renumber();
}

void TListActions::LoadFileList() {
    const QString file = QFileDialog::getOpenFileName(
        Window, QString(), InitialDir_,
        DialogFilter(Strings.Main.dlgOpenFileList_Filter, u"*.lst *.LST"_s));
    if (file.isEmpty())
        return;
    SetInitialDir(QFileInfo(file).absolutePath());
    QString error;
    if (!List.LoadListFile(file, &error))
        ShowWarning(Window, error);
}

void TListActions::SaveFileList() {
    QString file = QFileDialog::getSaveFileName(
        Window, QString(), InitialDir_,
        DialogFilter(Strings.Main.dlgSaveFileList_Filter, u"*.lst *.LST"_s));
    if (file.isEmpty())
        return;
    // A name without a suffix gets ".lst", so "list" is saved as "list.lst", while "list.txt" is
    // kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += u".lst"_s;
    int leftOut = 0;
    QString error;
    if (!List.SaveListFile(file, &leftOut, &error))
        throw std::runtime_error(error.toStdString());
    // Names the file could not hold are reported as a count, as a warning after a save that
    // otherwise succeeded.
    if (leftOut > 0)
        ShowWarning(Window, FormatCatalogText(Strings.Main.LineBreakNamesLeftOut,
                                              QString::number(leftOut)));
}

void TListActions::ExploreDirectory() {
    const QString path = List.CurrentPath();
    const QString directory = QFileInfo(path).absolutePath();
    // With no current row the path is empty and nothing opens.
    if (path.isEmpty())
        return;
    if (!QFileInfo(directory).isDir()) {
        ShowWarning(Window, FormatCatalogText(Strings.Main.DirectoryDoesNotExist, directory),
                    Strings.Main.Warning);
        return;
    }
    // An existing file is shown selected in the file manager; otherwise only its folder is opened.
    if (QFileInfo(path).isFile())
        ShowInFileManager(path);
    else
        OpenPath(directory);
}

void TListActions::ExploreOutDir() {
    const QString dir = Host.OutDir();
    // If the output folder is missing, the program's own folder is opened instead.
    OpenPath(QFileInfo(dir).isDir() ? dir : AppDir);
}

void TListActions::CurrentRowChanged() {
    if (FormCmdLine && FormCmdLine->isVisible())
        ShowCmdLine(true);
    if (FormFileInfo && FormFileInfo->isVisible())
        RefreshFileInfo();
}

void TListActions::ShowHideFileInfo() {
    if (!FormFileInfo) {
        // The window is made on first use and then only hidden and shown again; it is registered
        // with the secondary windows.
        FormFileInfo =
            Secondaries.Add(new TFormFileInfo(Strings, Cache, Background, Window), false);
        FormFileInfo->adjustSize();
    }
    if (FormFileInfo->isVisible()) {
        FormFileInfo->hide();
        return;
    }
    // With no row selected, the first row is selected, so the window opens on a file.
    if (List.CurrentRow() < 0 && List.Model()->rowCount() > 0)
        List.View()->selectRow(0);
    FormFileInfo->show();
    RefreshFileInfo();
}

void TListActions::RefreshFileInfo() {
    const QString path = List.CurrentPath();
    if (path.isEmpty() || !FormFileInfo)
        return;
    // Without the encoder program nothing can be analysed, so a warning is shown instead.
    if (GetFFmpegExe(AppParams).isEmpty()) {
        ShowWarning(Window, FFmpegNotFoundText(Strings));
        return;
    }
    FormFileInfo->ShowFile(path, 1, 1);
}

namespace {
// The builder's warnings about typed values, as message boxes.
class TWindowWarnings : public IWarningSink {
public:
    explicit TWindowWarnings(QWidget* owner) : Owner(owner) {}
    // The global qualifier is needed because this member's own name hides the free ShowWarning.
    void ShowWarning(const QString& text) override { ::ShowWarning(Owner, text); }

private:
    QWidget* Owner;
};
} // namespace

void TListActions::ShowCmdLine(bool fromList) {
    if (!FormCmdLine)
        FormCmdLine =
            Secondaries.Add(new TFormCmdLine(Strings, AppParams.MonospaceFont, Window), false);
    // Whatever is asked now, the line a search under way was for is not shown any more.
    CmdLineStop->store(true);
    // Only the menu command toggles the window off; a change of row always rebuilds the line.
    if (!fromList && FormCmdLine->isVisible()) {
        FormCmdLine->hide();
        return;
    }
    // The file's analysis, its key frame and the encoder's list may take the encoder long: they
    // are asked off the window's thread, and only the newest request is shown.
    struct TCommandInputs {
        TVideoFileInfo Info;
        std::optional<qint64> KeyFrameMs;
        QString AacEncoder;
    };
    TJob job;
    // The job is built from the controls as they stand; the output name is only a placeholder with
    // the format's extension.
    job.Settings = std::make_shared<const TEncoderSettings>(Host.ReadSettings());
    job.Input = List.CurrentPath();
    job.Output = u"output."_s + OutputFormatIniName(job.Settings->OutputFormat);
    // The part marked on the row, as a conversion of it would take it.
    if (const int row = List.CurrentRow(); row >= 0 && !job.Input.isEmpty())
        job.Part = List.Model()->Rows().at(size_t(row)).Part;
    // Every request gets a new round. Results that come back for an older round are dropped on
    // arrival.
    const quint64 round = ++CmdLineRound;
    TAnalysisCache* cache = &Cache;
    // The first lambda runs off the window's thread and captures only copies and the cache
    // pointer; the second gets its result back on the window's thread.
    Background.Run<TCommandInputs>(
        {FormCmdLine, Window},
        [cache, job, ffmpeg = GetFFmpegExe(AppParams), mediaInfo = AppParams.MediaInfoDll] {
            TCommandInputs inputs;
            if (!job.Input.isEmpty()) {
                GetVideoFileInfoCached(*cache, job.Input, ffmpeg, mediaInfo, inputs.Info);
                // The key frame is looked up only when the job needs one at or before the part's
                // start.
                if (NeedsKeyFrameBefore(job))
                    inputs.KeyFrameMs = KeyFrameAtOrBefore(ffmpeg, job.Input, job.Part.StartMs);
            }
            // The AAC encoder is asked for only when the settings use that row.
            if (UsesAacRow(*job.Settings))
                inputs.AacEncoder = AacEncoderFor(ffmpeg);
            return inputs;
        },
        [this, round, job](const TCommandInputs& inputs) {
            if (round != CmdLineRound)
                return;
            // The environment is read when the result arrives, so it matches the current panels.
            TBuilderEnvironment environment = Host.Environment();
            if (UsesAacRow(*job.Settings))
                environment.AacEncoder = inputs.AacEncoder;
            TJobPreparation prepared;
            prepared.Job = job;
            // With no file, the preparation holds only the job, and the line is built without an
            // analysis.
            if (!job.Input.isEmpty())
                prepared = PrepareJob(job, inputs.Info, inputs.KeyFrameMs, environment, Strings);
            // What a conversion would say of the file goes above its line.
            QStringList notes = prepared.Warnings;
            if (!prepared.Problem.isEmpty())
                notes.prepend(prepared.Problem);
            // A problem or a job without a quality search shows its line at once; otherwise the
            // line is shown with a searching note while the search runs.
            if (!prepared.Problem.isEmpty() || !prepared.SearchFirst)
                return ShowCmdLineText(prepared, inputs.Info, environment, notes);
            ShowCmdLineText(prepared, inputs.Info, environment,
                            notes + QStringList{Strings.Main.QualitySearching});
            SearchCmdLineQuality(round, prepared, inputs.Info, environment, notes);
        });
    FormCmdLine->show();
}

// A quality target is searched as a conversion would search it, off the window's thread; the
// line then shows the value found, after what the search found.
void TListActions::SearchCmdLineQuality(quint64 round, const TJobPreparation& prepared,
                                        const TVideoFileInfo& info, TBuilderEnvironment environment,
                                        QStringList notes) {
    // Only one search runs at a time. A newer request marks itself and waits, since ShowCmdLine
    // has already told the running one to stop.
    if (CmdLineSearching) { // ended by the request; searched once it has
        CmdLineSearchAgain = true;
        return;
    }
    CmdLineSearching = true;
    // Each search gets its own stop flag, which the next ShowCmdLine sets to end it early.
    CmdLineStop = std::make_shared<std::atomic<bool>>(false);
    // The search runs off the window's thread, so it is given no warnings sink.
    environment.Warnings = nullptr;
    Background.Run<TQualityFound>(
        {FormCmdLine},
        [ffmpeg = GetFFmpegExe(AppParams), job = prepared.Job, info, environment, strings = Strings,
         stop = CmdLineStop] {
            return SearchQualityNow(ffmpeg, job, info, environment, strings,
                                    [stop] { return stop->load(); });
        },
        [this, round, prepared = TJobPreparation(prepared), info, environment,
         notes](const TQualityFound& found) mutable {
            // The flag is cleared first, so the ShowCmdLine call below can start the waiting
            // search.
            CmdLineSearching = false;
            if (round != CmdLineRound) {
                // A newer line is shown; one that wants a search waited for this one to end.
                if (std::exchange(CmdLineSearchAgain, false) && FormCmdLine->isVisible())
                    ShowCmdLine(true);
                return;
            }
            // The value found replaces the job's quality value, so the line shows what a
            // conversion would use.
            prepared.Job.QualityValue = found.Value;
            if (!found.Text.isEmpty())
                notes.append(found.Text);
            ShowCmdLineText(prepared, info, environment, notes);
        });
}

void TListActions::ShowCmdLineText(const TJobPreparation& prepared, const TVideoFileInfo& info,
                                   TBuilderEnvironment environment, const QStringList& notes) {
    // The sink lives only for this call and is set on this copy of the environment, so builder
    // warnings appear as message boxes over the window.
    TWindowWarnings warnings(Window);
    environment.Warnings = &warnings;
    const QString line = PreparedCommandText(prepared, info, environment, Strings);
    // Notes come first, joined by CRLF, with a blank line before the command.
    FormCmdLine->SetText(notes.isEmpty() ? line : notes.join(u"\r\n"_s) + u"\r\n\r\n"_s + line);
}
