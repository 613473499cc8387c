// zorvane-cli watch: converts the media files that arrive in folders, each once it has settled.
// Its memory is its queue file: every file it took, with the input's size and time as they were,
// and how its conversion ended; a restart goes on from there.

#include "app/Startup.h"
#include "batch/BatchDriver.h"
#include "batch/BatchQueue.h"
#include "batch/WatchFolder.h"
#include "cli/Cli.h"
#include "core/AppParams.h"
#include "execution/ErrorLog.h"
#include "filelist/AnalysisCache.h"
#include "filelist/MediaInfoDll.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"
#include "settings/Profiles.h"
#include "settings/ReferenceLists.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Holds what RunWatch gathers and TWatcher keeps for its whole run.
struct TWatchConfig {
    QStringList Folders; // absolute, clean
    bool Recursive = false;
    // The settle time in milliseconds. The default 5000 matches the 5 seconds in the --settle
    // help.
    qint64 SettleMs = 5000;
    QString QueueFile;
    TEncoderSettings Settings;
    TCliBatch Batch;
    QStringList Resolutions;
    TProgressForm Form = TProgressForm::FileLines;
};

// The queue a watcher keeps when none is named: one per set of folders and output folder, in the
// user's data folder.
QString DefaultWatchQueue(const QStringList& folders, const QString& outDir) {
    // The key is the folders in their given order plus the output folder, joined by newlines. The
    // first 16 hex characters of its SHA-1 name the file, so the same folders in the same order
    // with the same output folder reuse one queue, while another order gives another queue.
    const QByteArray key = (folders.join(u'\n') + u'\n' + outDir).toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Falls back to ~/.local/share when Qt gives no writable data folder.
    if (base.isEmpty())
        base = QDir::homePath() + u"/.local/share"_s;
    return base + u"/zorvane/watch-"_s + hash + u".json"_s;
}

class TWatcher : public QObject {
public:
    // LeftOut starts with the output folder and is handed to LookOverFolders as the paths to leave
    // out. Soon is a single-shot 200 ms delay that gathers directory events. The Periodic interval
    // is half the settle time, kept between 250 and 2000 ms: 5000 gives 2000, and 0 gives 250.
    TWatcher(TWatchConfig config, const TAppStrings& strings)
        : Config(std::move(config)), Strings(strings), Tracker(Config.SettleMs) {
        Clock.start();
        LeftOut = {Config.Batch.Options.OutDir};
        connect(&Events, &QFileSystemWatcher::directoryChanged, this, [this] {
            // A burst of events gives one look.
            if (!Soon.isActive())
                Soon.start(200);
        });
        Soon.setSingleShot(true);
        connect(&Soon, &QTimer::timeout, this, &TWatcher::Look);
        // Network folders do not always send events: the folders are looked over anyway, and
        // a file waiting to settle is looked at again when it may have.
        Periodic.setInterval(int(std::clamp<qint64>(Config.SettleMs / 2, 250, 2000)));
        connect(&Periodic, &QTimer::timeout, this, &TWatcher::Look);
        WatchSignals();
    }

    // False (told) when the queue cannot be used.
    bool Start() {
        const TProfileContext context{Strings, 0, int(Config.Resolutions.size()) + 2};
        TQueueRead read = LoadQueue(Config.QueueFile, context);
        if (!read.Missing && !read.Queue) {
            const QString aside = MoveQueueAside(Config.QueueFile);
            Err() << "zorvane-cli watch: " << Config.QueueFile << " cannot be read ("
                  << read.Problem << ")"
                  << (aside.isEmpty() ? QString() : u"; it was moved to "_s + aside)
                  << "; starting with an empty one\n";
        }
        if (read.Queue) {
            Memory = std::move(*read.Queue);
            // Each path ClearInterruptedWork returns was removed, and is reported on standard
            // error.
            for (const QString& path : ClearInterruptedWork(Memory))
                Err() << "Removed what an interrupted run left: " << path << '\n';
        }
        if (!QDir().mkpath(QFileInfo(Config.QueueFile).absolutePath())) {
            Err() << "zorvane-cli watch: cannot make the folder of " << Config.QueueFile << '\n';
            return false;
        }
        Out() << LogStamp() << " Watching " << Config.Folders.join(u", "_s) << " into "
              << Config.Batch.Options.OutDir << " (queue " << Config.QueueFile << ")\n";
        Out().flush();
        // Files a stopped watcher left unfinished go first.
        if (Memory.HasUnfinished())
            StartEngine({});
        Look();
        Periodic.start();
        return true;
    }

private:
    // Drains every pending byte before calling Stop. Stop ignores repeats, so several signals act
    // once.
    void WatchSignals() {
        const int fd = Platform::CloseSignalsFd();
        if (fd < 0)
            return;
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] {
            char bytes[16];
            while (::read(fd, bytes, sizeof bytes) > 0) {
            }
            Stop();
        });
    }

    // Both Ctrl+C and the system's end leave the files under way to the next start.
    void Stop() {
        if (Stopping)
            return;
        Stopping = true;
        Periodic.stop();
        Soon.stop();
        Out() << LogStamp() << " Stopping"
              << (Engine ? " (the files under way go on at the next start)" : "") << '\n';
        Out().flush();
        if (!Engine || !Engine->Abort(TStopCause::System, TBatchEngine::ClosingGraceMs))
            QCoreApplication::exit(0);
    }

    // The queue as it stands: the running batch's, else the memory.
    QList<TJob> KnownJobs() const { return Engine ? Engine->Queue().Jobs : Memory.Jobs; }

    // A look lists the files, adds any new subfolders to the watcher and asks the tracker which
    // files have settled. Settled files then go through WatchChoiceFor against the last job for
    // the same input. Those to convert are planned with fresh ids, stamped with their size and
    // time, and then given to the running engine, held in Waiting, or used to start a new engine.
    void Look() {
        if (Stopping)
            return;
        QStringList folders;
        const QHash<QString, TWatchedFile> seen =
            LookOverFolders(Config.Folders, Config.Recursive, LeftOut, &folders);
        // New subfolders are watched as they appear.
        const QStringList watched = Events.directories();
        for (const QString& folder : folders)
            if (!watched.contains(folder))
                Events.addPath(folder);
        const QStringList ready =
            Tracker.Look(seen, Clock.elapsed(), QDateTime::currentMSecsSinceEpoch());
        // A file that may settle before the next look is looked at when it may.
        if (const qint64 next = Tracker.NextReadyInMs(Clock.elapsed());
            next >= 0 && next < Periodic.remainingTime())
            Soon.start(int(next) + 10);
        if (ready.isEmpty())
            return;
        const QList<TJob> known = KnownJobs();
        const QHash<QString, const TJob*> last = LastJobByInput(known);
        QList<TBatchRow> rows;
        for (const QString& path : ready) {
            // A queue file kept inside a watched folder is never taken as an input.
            if (path == Config.QueueFile)
                continue;
            if (WatchChoiceFor(last.value(path), seen.value(path)) == TWatchChoice::Convert)
                rows.append({path, true});
        }
        if (rows.isEmpty())
            return;
        // A file taken again may have its earlier output's name back, when that is free.
        QList<TJob> others;
        // New ids continue after the largest id known, so they never repeat one in the queue.
        int largestId = 0;
        for (const TJob& job : known) {
            largestId = std::max(largestId, job.Id);
            if (!std::any_of(rows.cbegin(), rows.cend(),
                             [&](const TBatchRow& row) { return row.Path == job.Input; }))
                others.append(job);
        }
        const TBatchPlan plan = PlanBatch(rows, Config.Settings, Config.Batch.Options, Strings,
                                          TNaming::Reserve, others);
        if (!plan.Problem.isEmpty()) {
            Err() << LogStamp() << ' ' << TerminalText(plan.Problem) << '\n';
            Err().flush();
            return;
        }
        QList<TJob> jobs = plan.Jobs;
        for (TJob& job : jobs) {
            job.Id = ++largestId;
            const TWatchedFile file = seen.value(job.Input);
            job.InputSize = file.Size;
            // The input's size and time are stored as they were seen, for WatchChoiceFor to
            // compare on later looks and after a restart.
            job.InputModified = QDateTime::fromMSecsSinceEpoch(file.ModifiedMs, Qt::UTC);
        }
        // AddJobs returning false is taken to mean the batch is ending.
        if (Engine && Engine->AddJobs(jobs))
            return;
        if (Engine) {
            Waiting.append(jobs); // the batch is ending: these start the next one
            return;
        }
        StartEngine(jobs);
    }

    // The batch is the remembered jobs plus the added ones, written to the same queue file. The
    // terminal view gets false for signals, because the watcher handles them itself. BatchFinished
    // is routed through a queued call, so BatchOver runs after the emission and not inside it.
    void StartEngine(const QList<TJob>& added) {
        QList<TJob> jobs = Memory.Jobs;
        jobs.append(added);
        TAnalysisCache* cache = &Cache;
        const TBatchRequest request =
            RequestFor({}, Config.Settings, Config.Batch, Config.Resolutions, cache);
        TBatchEngineConfig engineConfig =
            EngineConfigFor(request, Config.Batch.Jobs, Config.QueueFile);
        Engine = std::make_unique<TBatchEngine>(jobs, std::move(engineConfig), Strings, Log);
        Engine->OutputShown = false;
        ShowBatchOnTerminal(*Engine, Log, Config.Form, false);
        connect(Engine.get(), &TBatchEngine::BatchFinished, this, [this] {
            QMetaObject::invokeMethod(this, &TWatcher::BatchOver, Qt::QueuedConnection);
        });
        Engine->Start();
    }

    // Takes the engine's final queue as its memory and deletes the engine later. It clears the
    // error log, so each batch's log starts empty. It then exits if stopping, or starts any
    // waiting jobs and looks again for files that settled in the meantime.
    void BatchOver() {
        Memory = Engine->Queue();
        // The engine goes once its last signal has been handled.
        Engine.release()->deleteLater();
        Log.ClearErrorLog();
        if (Stopping) {
            QCoreApplication::exit(0);
            return;
        }
        if (!Waiting.isEmpty())
            StartEngine(std::exchange(Waiting, {}));
        Look();
    }

    TWatchConfig Config;
    const TAppStrings& Strings;
    TSettleTracker Tracker;
    QStringList LeftOut;
    QElapsedTimer Clock;
    QFileSystemWatcher Events;
    QTimer Soon, Periodic;
    TBatchQueue Memory;
    QList<TJob> Waiting;
    TAnalysisCache Cache;
    TErrorLog Log;
    // Null between batches. KnownJobs and Look use this to choose between the engine's queue and
    // Memory.
    std::unique_ptr<TBatchEngine> Engine;
    bool Stopping = false;
};

} // namespace

// The watch command takes the convert options, called with false, plus its own.
void AddWatchOptions(QCommandLineParser& p) {
    AddConvertOptions(p, false);
    p.addOption(
        {QStringLiteral("recursive"), QStringLiteral("Watch the folders' subfolders too.")});
    p.addOption({QStringLiteral("settle"),
                 QStringLiteral("Take a file once its size and time have not changed for this "
                                "many seconds (default 5), so that a file still being copied or "
                                "downloaded is never taken."),
                 QStringLiteral("SECONDS")});
}

// Usage errors return 2, and missing folders or tools return 1. The checks run in order: folders,
// settle time, progress form, start-up, settings, batch options and part. Then the output folder
// and queue are made ready, and the event loop runs until Stop or BatchOver calls exit.
int RunWatch(const QCommandLineParser& parser) {
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        Err() << "zorvane-cli watch: name at least one folder to watch\n";
        return 2;
    }
    if (!parser.isSet(QStringLiteral("output-dir"))) {
        Err() << "zorvane-cli watch: name the folder for the outputs with --output-dir DIR\n";
        return 2;
    }
    TWatchConfig config;
    for (const QString& arg : args) {
        const QFileInfo folder(arg);
        if (!folder.isDir()) {
            Err() << "zorvane-cli watch: " << arg << ": no such folder\n";
            return 1;
        }
        // Folders are stored absolute and clean, and these are the texts that DefaultWatchQueue
        // hashes.
        config.Folders.append(QDir::cleanPath(folder.absoluteFilePath()));
    }
    config.Recursive = parser.isSet(QStringLiteral("recursive"));
    if (parser.isSet(QStringLiteral("settle"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("settle")).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 86400) {
            Err() << "zorvane-cli watch: --settle takes a number of seconds from 0 to 86400\n";
            return 2;
        }
        // Seconds become milliseconds, so 2.5 gives 2500.
        config.SettleMs = qint64(seconds * 1000);
    }
    const QString command = QStringLiteral("watch");
    if (!ProgressFormFromOptions(parser, command, config.Form))
        return 2;
    const TAppStrings strings;
    StartUp(AppParams);
    config.Resolutions = LoadResolutionEntries(AppParams.ResolutionTxt);
    if (const int status =
            SettingsFromOptions(parser, command, strings, config.Resolutions, config.Settings))
        return status;
    if (const int status = BatchOptionsFromOptions(parser, false, config.Batch))
        return status;
    TMediaPart part;
    if (const int status = PartFromOptions(parser, command, part, strings))
        return status;
    // A watcher takes whole files only, so any start above 0 or any end is refused.
    if (part.StartMs > 0 || part.EndMs) {
        Err() << "zorvane-cli watch: --start, --end and --duration are for chosen files\n";
        return 2;
    }
    // The output folder is cleaned, so the same folder always hashes to the same default queue and
    // matches LeftOut.
    config.Batch.Options.OutDir = QDir::cleanPath(config.Batch.Options.OutDir);
    if (!QDir().mkpath(config.Batch.Options.OutDir)) {
        Err() << "zorvane-cli watch: cannot make " << config.Batch.Options.OutDir << '\n';
        return 1;
    }
    config.QueueFile = config.Batch.QueueFile.isEmpty()
                           ? DefaultWatchQueue(config.Folders, config.Batch.Options.OutDir)
                           : config.Batch.QueueFile;
    if (GetFFmpegExe(AppParams).isEmpty()) {
        Err() << TerminalText(FFmpegNotFoundText(strings)) << '\n';
        return 1;
    }
    // MediaInfo is loaded only when a library path is configured.
    if (!AppParams.MediaInfoDll.isEmpty())
        LoadMediaInfoLibrary(AppParams.MediaInfoDll);
    TWatcher watcher(std::move(config), strings);
    if (!watcher.Start())
        return 1;
    return QCoreApplication::exec();
}
