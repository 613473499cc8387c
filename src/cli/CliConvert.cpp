// zorvane-cli convert and script: the batch driver with the terminal as its window.

#include "app/Startup.h"
#include "batch/BatchDriver.h"
#include "batch/BatchPreflight.h"
#include "batch/ScriptWriter.h"
#include "cli/Cli.h"
#include "commands/ArgumentBuilder.h"
#include "commands/SizeEstimate.h"
#include "core/AppParams.h"
#include "filelist/AnalysisCache.h"
#include "filelist/MediaInfoDll.h"
#include "localisation/AppStrings.h"
#include "platform/ChildProcess.h"
#include "platform/Platform.h"
#include "settings/EncoderCaps.h"
#include "settings/Options.h"
#include "settings/ReferenceLists.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <unistd.h>

using namespace Qt::StringLiterals;

// --jobs N|auto; false (told) for anything else.
bool JobsFromOptions(const QCommandLineParser& parser, const QString& command, int& jobs) {
    // Without --jobs the value stays as the caller set it; TCliBatch starts at 0, which stands for
    // auto. The word is lowered first, so "AUTO" is taken as well.
    if (!parser.isSet(QStringLiteral("jobs")))
        return true;
    const QString value = parser.value(QStringLiteral("jobs")).toLower();
    bool ok = false;
    // auto becomes 0 and skips the number check. Anything else must parse whole and be at least 1:
    // "0" parses but is refused, and "3x" does not parse at all.
    jobs = value == u"auto" ? 0 : value.toInt(&ok);
    if (value != u"auto" && (!ok || jobs < 1)) {
        Err() << "zorvane-cli " << command << ": --jobs takes a number from 1 or auto\n";
        return false;
    }
    return true;
}

// Fills the script's name and kind and its split count; 0 to go on, 2 for a mistake already told.
// The name is made absolute against the current folder before its ending is compared.
int ScriptFromOptions(const QCommandLineParser& parser, TCliBatch& batch) {
    batch.ScriptFileName = parser.value(QStringLiteral("output"));
    if (batch.ScriptFileName.isEmpty()) {
        Err() << "zorvane-cli script: name the script with --output PATH.sh or PATH.bat\n";
        return 2;
    }
    batch.ScriptFileName = QFileInfo(batch.ScriptFileName).absoluteFilePath();
    // --format sh|bat|parallel; without it the name's ending chooses .sh or .bat.
    for (const QString& value : parser.values(QStringLiteral("format"))) {
        const QString format = value.toLower();
        if (!ScriptFormatOption(format))
            continue;
        batch.ParallelJobFile = format == u"parallel";
        if (format != u"parallel" && ScriptKindFor(batch.ScriptFileName) !=
                                         (format == u"sh" ? TScriptKind::Sh : TScriptKind::Bat)) {
            Err() << "zorvane-cli script: the name of the script must end in ." << format << '\n';
            return 2;
        }
    }
    if (parser.isSet(QStringLiteral("split"))) {
        bool ok = false;
        batch.SplitPieces = parser.value(QStringLiteral("split")).toInt(&ok);
        // This runs after the format loop because --split is only allowed once ParallelJobFile is
        // known. For example, --split 4 without --format parallel is refused, and so are --split 1
        // and --split 65.
        if (!ok || batch.SplitPieces < 2 || batch.SplitPieces > 64 || !batch.ParallelJobFile) {
            Err() << "zorvane-cli script: --split takes a number of pieces from 2 to 64, with "
                     "--format parallel\n";
            return 2;
        }
    }
    return 0;
}

// The order matters here. A script returns right after ScriptFromOptions, so --jobs,
// --space-check, the split choice and --queue are never asked of a parser that did not declare
// them (AddConvertOptions leaves them out for scripts).
int BatchOptionsFromOptions(const QCommandLineParser& parser, bool script, TCliBatch& batch) {
    const QString command = script ? QStringLiteral("script") : QStringLiteral("convert");
    TBatchOptions& options = batch.Options;
    if (parser.isSet(QStringLiteral("output-dir"))) {
        // Giving --output-dir turns off writing beside the inputs and stores the folder as an
        // absolute path.
        options.OutDirIsInDir = false;
        options.OutDir = QFileInfo(parser.value(QStringLiteral("output-dir"))).absoluteFilePath();
    }
    if (!DeclaredChoice(parser, command, IfExistsOption, options.OutputExists))
        return 2;
    options.KeepFileDates = parser.isSet(QStringLiteral("keep-dates"));
    if (script)
        return ScriptFromOptions(parser, batch);
    if (!JobsFromOptions(parser, command, batch.Jobs))
        return 2;
    if (!DeclaredChoice(parser, command, SpaceCheckOption, batch.SpaceCheck))
        return 2;
    // SplitFiles is mapped onto the choice's index, where 0 splits and any other index does not.
    // Because DeclaredChoice leaves the value alone when the option is absent, the default is
    // kept: SplitFiles true gives 0, stays 0, and stays true.
    int split = options.SplitFiles ? 0 : 1;
    if (!DeclaredChoice(parser, command, SplitOption, split))
        return 2;
    options.SplitFiles = split == 0;
    if (parser.isSet(QStringLiteral("queue")))
        batch.QueueFile = QFileInfo(parser.value(QStringLiteral("queue"))).absoluteFilePath();
    return 0;
}

namespace {

// Before converting: settings this encoder cannot carry out stop the batch (status 1); the
// outputs that will not fit where they go are told, and with --space-check strict nothing starts
// either. The analyses made for it are kept in the request's cache for the batch. -1: go on.
int CheckBeforeConverting(const TCliBatch& batch, TBatchRequest request,
                          const TAppStrings& strings) {
    // The request arrives as a copy, so MeasureSpace, AnalyseFirst and StartingAtOnce set here do
    // not reach the caller's request. Its Cache pointer is shared, though, so the analyses made
    // here stay available to the batch.
    const int mode = batch.SpaceCheck;
    request.MeasureSpace = mode != TCliBatch::SpaceOff;
    request.AnalyseFirst = true;
    // The same count of files at once that the batch will use, worked out from --jobs (0 for auto)
    // and the processors found.
    request.StartingAtOnce = SimultaneousConversionsFor(batch.Jobs, request.ProcessorCount);
    const TBatchPreflight found = CheckBatch(request, strings);
    // A problem stops the batch whatever --space-check says. Its line breaks become spaces so that
    // it stays on one line after the command's name.
    if (!found.Problem.isEmpty()) {
        Err() << "zorvane-cli convert: " << TerminalText(found.Problem).replace(u'\n', u' ')
              << '\n';
        return 1;
    }
    // Each output that will not fit gets one line. It is headed "Error:" only with strict; with
    // warn it is only a warning, and with off nothing was measured, so there are none.
    for (const TSpaceShortage& shortage : found.Shortages)
        Err() << (mode == TCliBatch::SpaceStrict ? "Error: " : "Warning: ")
              << TerminalText(SpaceShortageText(shortage, strings).replace(u"\r\n"_s, u" "_s))
              << '\n';
    // Returns -1 (go on) when nothing was short or the mode is not strict. For example, two
    // shortages with warn give -1 and the batch runs; the same two with strict give 1.
    return found.Shortages.isEmpty() || mode != TCliBatch::SpaceStrict ? -1 : 1;
}

// A queue file that holds unfinished jobs is never written over by a new batch.
bool QueueFileFree(const QString& fileName, const TAppStrings& strings,
                   const QStringList& resolutions) {
    // A queue that is missing or cannot be read (no Queue) counts as free, and the new batch may
    // then write over it.
    const TQueueRead read = LoadQueue(fileName, {strings, 0, int(resolutions.size()) + 2});
    if (!read.Queue || !read.Queue->HasUnfinished())
        return true;
    Err() << "zorvane-cli convert: " << fileName << " holds " << read.Queue->UnfinishedJobs().size()
          << " unfinished files: continue them with 'zorvane-cli resume " << fileName
          << "', or remove the file\n";
    return false;
}

// Runs the jobs to their end with the terminal as the window; the exit status.
int RunJobs(const QList<TJob>& jobs, TBatchEngineConfig config, const TAppStrings& strings,
            TProgressForm form) {
    // The log and the engine live only for this call, which is as long as ShowBatchOnTerminal
    // shows them.
    TErrorLog log;
    TBatchEngine engine(jobs, std::move(config), strings, log);
    // Nothing shows the encoder's output here: it is kept as it comes, and the error log
    // filters what it keeps.
    engine.OutputShown = false;
    // Signals are on here: Ctrl+C or the system's end aborts the batch, and Ctrl+Z pauses it.
    ShowBatchOnTerminal(engine, log, form, true);
    const TBatchResult result = RunBatchToEnd(engine);
    // An aborted batch may leave a tool at work for a file it never reached (its analysis): the
    // engine would wait for it as it goes.
    if (result.Aborted)
        Platform::EndAllChildren();
    // Any failed file, an early stop or an abort gives 1; only a batch that ran through with no
    // failure gives 0.
    return result.StoppedEarly || result.Aborted || result.Failed > 0 ? 1 : 0;
}

} // namespace

// The batch as the engine and the checks see it.
TBatchRequest RequestFor(const QList<TBatchRow>& rows, const TEncoderSettings& settings,
                         const TCliBatch& batch, const QStringList& resolutions,
                         TAnalysisCache* cache) {
    // The cache is only pointed to, not owned. RunBatch and RunResume keep it on their own stack
    // for as long as the request and the engine use it.
    TBatchRequest request;
    request.Rows = rows;
    request.Settings = settings;
    request.Options = batch.Options;
    request.FFmpeg = GetFFmpegExe(AppParams);
    request.MediaInfo = AppParams.MediaInfoDll;
    request.ResolutionEntries = resolutions;
    request.ProcessorCount = GetProcessorCount();
    request.Cache = cache;
    return request;
}

namespace {

int WriteScript(const QList<TJob>& jobs, const TCliBatch& batch, const TBatchRequest& request,
                const TAppStrings& strings) {
    // A --format parallel job file wins; otherwise the script's name picks sh or bat. The engine
    // config is built as a conversion would build it, so the script runs the same commands.
    TScriptRequest scriptRequest = ScriptRequestFor(
        EngineConfigFor(request, batch.Jobs, batch.QueueFile), batch.ScriptFileName,
        batch.ParallelJobFile ? TScriptKind::Parallel : ScriptKindFor(batch.ScriptFileName));
    scriptRequest.SplitPieces = batch.SplitPieces;
    const TScriptResult result = WriteBatchScript(jobs, scriptRequest, strings);
    // Warnings go to standard error even when the script was saved. Notes and the closing line
    // come only after a save, on standard output.
    for (const QString& warning : result.Warnings)
        Err() << TerminalText(warning) << '\n';
    if (!result.Saved)
        return 1;
    for (const QString& note : result.Notes)
        Out() << TerminalText(note) << '\n';
    Out() << "Script written: " << batch.ScriptFileName << '\n';
    return 0;
}

// Runs convert and script step by step: the options first (status 2 for a mistake of use), then
// the files, the queue, the checks, the plan, and at the end the run or the written script. Status
// 1 is for problems found along the way.
int RunBatch(const QCommandLineParser& parser, bool script) {
    const QString command = script ? QStringLiteral("script") : QStringLiteral("convert");
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        Err() << "zorvane-cli " << command << ": name at least one file\n";
        return 2;
    }
    const TAppStrings strings;
    StartUp(AppParams);
    const QStringList resolutions = LoadResolutionEntries(AppParams.ResolutionTxt);
    TEncoderSettings settings;
    if (const int status = SettingsFromOptions(parser, command, strings, resolutions, settings))
        return status;

    TCliBatch batch;
    if (const int status = BatchOptionsFromOptions(parser, script, batch))
        return status;
    TProgressForm form = TProgressForm::Text;
    // Only convert reads --progress; script never declares it.
    if (!script && !ProgressFormFromOptions(parser, command, form))
        return 2;
    TMediaPart part;
    if (const int status = PartFromOptions(parser, command, part, strings))
        return status;

    int status = 0;
    QList<TBatchRow> rows;
    // A file that is not a usable file is told and left out, and status 1 is kept for the end, but
    // the other files still go on.
    for (const QString& name : files) {
        const QFileInfo file(name);
        if (const QString why = Platform::NotAFileReason(name); !why.isEmpty()) {
            Err() << "zorvane-cli " << command << ": " << name << ": " << why << '\n';
            status = 1;
            continue;
        }
        rows.append({file.absoluteFilePath(), true, part});
    }
    // When no file named was usable, nothing is planned and the status is 1.
    if (rows.isEmpty())
        return 1;
    // The queue file is checked before any analysis, so a batch that would overwrite unfinished
    // work costs nothing.
    if (!batch.QueueFile.isEmpty() && !QueueFileFree(batch.QueueFile, strings, resolutions))
        return 1;

    // The MediaInfo library is loaded only when a path for it was found at start-up.
    if (!AppParams.MediaInfoDll.isEmpty())
        LoadMediaInfoLibrary(AppParams.MediaInfoDll);
    TAnalysisCache cache;
    const TBatchRequest request = RequestFor(rows, settings, batch, resolutions, &cache);
    // A script is written without the encoder and space checks, since nothing converts now.
    if (!script)
        if (const int stop = CheckBeforeConverting(batch, request, strings); stop >= 0)
            return stop;
    // A .sh or .bat script runs its lines one after the other and names its outputs as it
    // always has, from what exists now; a job file for GNU parallel runs them at once.
    const TNaming naming =
        script && !batch.ParallelJobFile ? TNaming::AsTheyExist : TNaming::Reserve;
    // The plan gets each output's name and the jobs in order. A problem in it (told on standard
    // error) stops the command with 1 before anything runs.
    const TBatchPlan plan = PlanBatch(rows, settings, batch.Options, strings, naming);
    if (!plan.Problem.isEmpty()) {
        Err() << TerminalText(plan.Problem) << '\n';
        return 1;
    }
    if (script)
        return WriteScript(plan.Jobs, batch, request, strings);
    // The worse of the two statuses is returned. For example, one missing file (1) and a batch
    // that otherwise succeeds (0) end with 1.
    const int outcome =
        RunJobs(plan.Jobs, EngineConfigFor(request, batch.Jobs, batch.QueueFile), strings, form);
    return std::max(status, outcome);
}

} // namespace

// Index 0 is text and 1 is json; without --progress the form stays text. FileLines is never chosen
// here.
bool ProgressFormFromOptions(const QCommandLineParser& parser, const QString& command,
                             TProgressForm& form) {
    int value = 0; // text: the form the command shows by default
    if (!DeclaredChoice(parser, command, ProgressOption, value))
        return false;
    if (value == 1)
        form = TProgressForm::Json;
    return true;
}

// Goes on with a queue file. 2 is for a mistake of use, 1 for a queue that is missing, unreadable
// or left unclean, and otherwise whatever the run returns.
int RunResume(const QCommandLineParser& parser) {
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        Err() << "zorvane-cli resume: name one queue file\n";
        return 2;
    }
    // The name is made absolute before loading, so the messages and batch.QueueFile name the same
    // file.
    const QString fileName = QFileInfo(args.first()).absoluteFilePath();
    TCliBatch batch;
    if (!JobsFromOptions(parser, QStringLiteral("resume"), batch.Jobs))
        return 2;
    TProgressForm form = TProgressForm::Text;
    if (!ProgressFormFromOptions(parser, QStringLiteral("resume"), form))
        return 2;
    const TAppStrings strings;
    StartUp(AppParams);
    const QStringList resolutions = LoadResolutionEntries(AppParams.ResolutionTxt);
    // LoadQueue tells apart a missing file (Missing) from one it could not read (no Queue, with
    // Problem).
    TQueueRead read = LoadQueue(fileName, {strings, 0, int(resolutions.size()) + 2});
    if (read.Missing) {
        Err() << "zorvane-cli resume: " << fileName << ": no such file\n";
        return 1;
    }
    if (!read.Queue) {
        // An unreadable queue is moved out of the way. The message names its new place only when
        // MoveQueueAside gives one back.
        const QString aside = MoveQueueAside(fileName);
        Err() << "zorvane-cli resume: " << fileName << " cannot be read (" << read.Problem << ")"
              << (aside.isEmpty() ? QString() : u"; it was moved to "_s + aside) << '\n';
        return 1;
    }
    TBatchQueue& queue = *read.Queue;
    // What the interrupted run left goes before anything starts again.
    for (const QString& path : ClearInterruptedWork(queue))
        Err() << "Removed what an interrupted run left: " << path << '\n';
    // This test comes after the interrupted work was cleared. With nothing left to convert, the
    // status is 0 only when every job was done or skipped; any failed or aborted job gives 1.
    if (!queue.HasUnfinished()) {
        Out() << "Nothing left to convert in " << fileName << '\n';
        const bool clean = std::all_of(queue.Jobs.cbegin(), queue.Jobs.cend(), [](const TJob& j) {
            return j.Status == TJobStatus::Done || j.Status == TJobStatus::Skipped;
        });
        return clean ? 0 : 1;
    }
    if (!AppParams.MediaInfoDll.isEmpty())
        LoadMediaInfoLibrary(AppParams.MediaInfoDll);
    // The run takes its options and its queue file from the loaded queue. RequestFor gets no rows
    // and no settings because the queue's jobs are run as they stand.
    batch.Options = queue.Options();
    batch.QueueFile = fileName;
    TAnalysisCache cache;
    return RunJobs(queue.Jobs,
                   EngineConfigFor(RequestFor({}, {}, batch, resolutions, &cache), batch.Jobs,
                                   batch.QueueFile),
                   strings, form);
}

void AddProgressOption(QCommandLineParser& p) {
    p.addOption(DeclaredOption(ProgressOption));
}

// resume declares only --jobs, --progress and the queue's name, which is all RunResume reads.
void AddResumeOptions(QCommandLineParser& p) {
    p.addOption({QStringLiteral("jobs"),
                 QStringLiteral("Files converted at once: a number, or auto (the default)."),
                 QStringLiteral("N")});
    AddProgressOption(p);
    p.addPositionalArgument(QStringLiteral("QUEUE"),
                            QStringLiteral("The queue file of a batch that did not finish."),
                            QStringLiteral("QUEUE"));
}

// These must match what BatchOptionsFromOptions and RunBatch read. A script gets --output and
// --split; a conversion gets --jobs, the split choice, --space-check, --queue and --progress.
void AddConvertOptions(QCommandLineParser& p, bool script) {
    AddSettingsOptions(p, script);
    if (script)
        p.addOption({QStringLiteral("output"),
                     QStringLiteral("The script to write; .sh gives a POSIX shell script, any "
                                    "other name a Windows batch file."),
                     QStringLiteral("PATH")});
    p.addOption({QStringLiteral("output-dir"),
                 QStringLiteral("Put the outputs here (default: beside their inputs)."),
                 QStringLiteral("DIR")});
    p.addOption(DeclaredOption(IfExistsOption));
    p.addOption({QStringLiteral("keep-dates"),
                 QStringLiteral("Give the outputs the dates of their inputs.")});
    if (script)
        p.addOption({QStringLiteral("split"),
                     QStringLiteral("With --format parallel: each file of 20 s or more in N pieces "
                                    "(each 10 s or more), one line of the job file each, its sound "
                                    "another; the joins go into NAME.joins.sh beside the job file, "
                                    "to run once the jobs are done."),
                     QStringLiteral("N")});
    if (!script) {
        p.addOption({QStringLiteral("jobs"),
                     QStringLiteral("Files converted at once: a number, or auto (the default)."),
                     QStringLiteral("N")});
        p.addOption(DeclaredOption(SplitOption));
        p.addOption(DeclaredOption(SpaceCheckOption));
        p.addOption({QStringLiteral("queue"),
                     QStringLiteral("Keep the batch's queue in FILE, so that 'zorvane-cli resume "
                                    "FILE' can finish it after a crash or a kill."),
                     QStringLiteral("FILE")});
        AddProgressOption(p);
    }
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A media file."),
                            QStringLiteral("FILE..."));
}

// convert runs the shared batch driver and converts.
int RunConvert(const QCommandLineParser& parser) {
    return RunBatch(parser, false);
}

// script runs the same driver but writes the jobs out instead of converting them.
int RunScript(const QCommandLineParser& parser) {
    return RunBatch(parser, true);
}
