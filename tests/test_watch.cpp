// A watched folder: which files are taken and when, and the watcher itself with the real encoder
// and real folders.

#include "TestSupport.h"
#include "batch/BatchQueue.h"
#include "batch/WatchFolder.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_watch {

// Hidden names, download and temporary suffixes, names without an extension and non-video
// extensions are passed over; the extension's case does not matter, as Film.MP4 shows.
TEST(WatchFolder, PassesOverHiddenPartialAndForeignFiles) {
    const std::pair<const char*, bool> cases[] = {{"/in/film.flv", false},
                                                  {"/in/Film.MP4", false},
                                                  {"/in/.film.flv", true},
                                                  {"/in/.film.flv.XYZ123", true},
                                                  {"/in/film.flv.part", true},
                                                  {"/in/film.mp4.crdownload", true},
                                                  {"/in/film.mp4.tmp", true},
                                                  {"/in/film.mkv.partial", true},
                                                  {"/in/film.webm.download", true},
                                                  {"/in/notes.txt", true},
                                                  {"/in/film", true},
                                                  {"/in/film.avi", false}};
    for (const auto& [name, passedOver] : cases)
        EXPECT_EQ(WatchPassesOver(QString::fromUtf8(name)), passedOver) << name;
}

// A tracker with a 5000 ms settle time; Look takes the files seen, a look clock in ms and the wall
// time, and returns only the files newly ready.
TEST(WatchFolder, AFileIsReadyOnceItHasSettled) {
    TSettleTracker tracker(5000);
    const qint64 now = 1'800'000'000'000;
    const QString growing = u"/in/growing.flv"_s, old = u"/in/old.flv"_s;
    // A file there long before the watcher is ready at the first look; one just written is not.
    QHash<QString, TWatchedFile> seen{{old, {100, now - 60000}}, {growing, {10, now}}};
    EXPECT_EQ(tracker.Look(seen, 0, now), QStringList{old});
    EXPECT_EQ(tracker.Waiting(), 1);
    // The growing file was written at the first look, 0 on the look clock, so it is due at 5000,
    // which is 3800 ms after 1200.
    EXPECT_EQ(tracker.NextReadyInMs(1200), 3800);
    // It grows every second for eight seconds: never ready meanwhile.
    for (int second = 1; second <= 8; ++second) {
        seen[growing] = {10 + second * 10, now + second * 1000};
        // Each look sees a new size and time, so the wait restarts; after the last change at 8000
        // the file is due at 13000.
        EXPECT_TRUE(tracker.Look(seen, second * 1000, now + second * 1000).isEmpty()) << second;
    }
    // Unchanged for less than the settle time, then for all of it; ready once only.
    EXPECT_TRUE(tracker.Look(seen, 12999, now + 12999).isEmpty());
    // Due exactly at 8000 + 5000.
    EXPECT_EQ(tracker.Look(seen, 13000, now + 13000), QStringList{growing});
    EXPECT_TRUE(tracker.Look(seen, 20000, now + 20000).isEmpty());
    // Once reported, nothing waits any more, which NextReadyInMs shows as -1.
    EXPECT_EQ(tracker.NextReadyInMs(20000), -1);
    // Its time alone changes (touched, or copied again at the same size): ready again later.
    seen[growing].ModifiedMs += 1;
    // The changed time makes it a new version, not ready at the look right after the change.
    EXPECT_TRUE(tracker.Look(seen, 21000, now + 21000).isEmpty());
    EXPECT_EQ(tracker.Look(seen, 26000, now + 26000), QStringList{growing});
    // Gone and back: a new file, with its own old time.
    seen.remove(old);
    // The removed file is forgotten, so when it returns it is treated as new, and its old time
    // makes it ready at once.
    EXPECT_TRUE(tracker.Look(seen, 27000, now + 27000).isEmpty());
    seen.insert(old, {100, now - 60000});
    EXPECT_EQ(tracker.Look(seen, 28000, now + 28000), QStringList{old});

    // Written 1.5 s before a look: ready 5 s after that write. Grown with its old time kept:
    // counted from the look before, when it was still the same.
    TSettleTracker other(5000);
    const QString file = u"/in/file.flv"_s;
    QHash<QString, TWatchedFile> files{{file, {10, now}}};
    // Just written and seen now: not settled.
    EXPECT_TRUE(other.Look(files, 0, now).isEmpty());
    files[file] = {20, now + 500};
    // The new time, now + 500, stands at 500 on the look clock, so the file is due at 5500, which
    // is 3500 ms after this look.
    EXPECT_TRUE(other.Look(files, 2000, now + 2000).isEmpty());
    EXPECT_EQ(other.NextReadyInMs(2000), 3500);
    EXPECT_EQ(other.Look(files, 5500, now + 5500), QStringList{file});
    files[file] = {30, now + 500};
    // The look before was at 5500, so the file is due at 10500 and not by 7000.
    EXPECT_TRUE(other.Look(files, 7000, now + 7000).isEmpty());
    EXPECT_EQ(other.Look(files, 10500, now + 10500), QStringList{file});
}

// The last job of a file and the file as it stands now decide whether to convert it. A finished or
// skipped job over the same file counts as done, and so does a failed or aborted one as failed, so
// it is not retried. Any change of size or time brings a new conversion, while a running or
// pending job stays queued.
TEST(WatchFolder, ChoiceFollowsTheLastJobOfTheFile) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    const TWatchedFile same{1000, time.toMSecsSinceEpoch()};
    const TWatchedFile bigger{2000, same.ModifiedMs};
    const TWatchedFile newer{1000, same.ModifiedMs + 1};
    // Builds a last job with the given status; with figures false, InputSize and InputModified are
    // left unset.
    const auto job = [&](TJobStatus status, bool figures = true) {
        TJob j;
        j.Status = status;
        if (figures) {
            j.InputSize = 1000;
            j.InputModified = time;
        }
        return j;
    };
    struct TCase {
        TJob Last;
        TWatchedFile Now;
        TWatchChoice Choice;
    };
    const TCase cases[] = {
        {job(TJobStatus::Done), same, TWatchChoice::Done},
        {job(TJobStatus::Skipped), same, TWatchChoice::Done},
        {job(TJobStatus::Done), newer, TWatchChoice::Convert},
        {job(TJobStatus::Failed), same, TWatchChoice::Failed},
        {job(TJobStatus::Aborted), same, TWatchChoice::Failed},
        {job(TJobStatus::Failed), bigger, TWatchChoice::Convert},
        {job(TJobStatus::Failed), newer, TWatchChoice::Convert},
        {job(TJobStatus::Running), newer, TWatchChoice::Queued},
        {job(TJobStatus::Pending), same, TWatchChoice::Queued},
        {job(TJobStatus::Done, false), newer, TWatchChoice::Done},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WatchChoiceFor(&c.Last, c.Now), c.Choice)
            << JobStatusName(c.Last.Status).toStdString() << ' ' << c.Now.Size;
    // A file with no job yet is always converted.
    EXPECT_EQ(WatchChoiceFor(nullptr, same), TWatchChoice::Convert);

    // The newest job of a file counts; the queue keeps the input's figures.
    TAppStrings strings;
    // Two jobs for the same input, failed then done, go through QueueJson and back through
    // ParseQueue, so the choice is checked on the figures as a restarted watcher reads them.
    TBatchQueue queue;
    auto settings = std::make_shared<const TEncoderSettings>(DefaultEncoderSettings(strings));
    for (const auto& [id, status] : {std::pair{1, TJobStatus::Failed}, {2, TJobStatus::Done}}) {
        TJob j = job(status);
        j.Id = id;
        j.Input = u"/in/a.flv"_s;
        j.Output = u"/out/a.avi"_s;
        j.Settings = settings;
        queue.Jobs.append(j);
    }
    const TQueueRead read = ParseQueue(QueueJson(queue, strings), {strings, 0, 10});
    ASSERT_TRUE(read.Queue) << read.Problem.toStdString();
    const QHash<QString, const TJob*> last = LastJobByInput(read.Queue->Jobs);
    ASSERT_EQ(last.size(), 1);
    // The done job, appended after the failed one, is the one kept.
    EXPECT_EQ(last.value(u"/in/a.flv"_s)->Id, 2);
    EXPECT_EQ(last.value(u"/in/a.flv"_s)->InputSize, 1000);
    EXPECT_EQ(last.value(u"/in/a.flv"_s)->InputModified, time);
    // The figures read back still match the file, so the choice is Done and not Convert.
    EXPECT_EQ(WatchChoiceFor(last.value(u"/in/a.flv"_s), same), TWatchChoice::Done);
}

namespace {

// The command-line program under test, whose path comes from a build macro.
const QString Cli = QStringLiteral(ZORVANE_CLI);

// Used to count how many times a log line appears in the watcher's output.
int Count(const QByteArray& text, const QByteArray& what) {
    return int(text.count(what));
}

// The statuses of the queue file's jobs by input file name.
QMap<QString, QStringList> QueueStatuses(const QString& queueFile) {
    QMap<QString, QStringList> statuses;
    // Jobs are grouped under their input's bare file name in the order the queue file lists them,
    // so a file tried twice gives two statuses.
    const QJsonArray jobs = QJsonDocument::fromJson(ReadFile(queueFile))[u"jobs"_s].toArray();
    for (const QJsonValue& job : jobs)
        statuses[QFileInfo(job[u"input"_s].toString()).fileName()].append(
            job[u"status"_s].toString());
    return statuses;
}

} // namespace

// Runs the real watcher on a folder with a 3 s settle time, subfolders included, a queue file and
// two jobs at once. Files are written slowly, under passed-over names, half-downloaded, hidden or
// broken, and each finished file must be converted exactly once. The test then checks the log, the
// outputs and the queue. It also checks that a restart converts nothing again until the broken
// file changes.
TEST(Watch, TakesEachFileOnceWhenItHasSettledAndNeverAPartialOne) {
    TScratchDir dir;
    const QString in = dir.Path(u"in"_s), out = in + u"/converted"_s;
    ASSERT_TRUE(QDir().mkpath(in + u"/sub"_s));
    const QByteArray clip = ReadFile(MediaFile(u"clip.flv"_s));
    WriteFile(in + u"/old.flv"_s, clip); // there before the watcher starts
    const QString queue = dir.Path(u"watch.json"_s);
    const QStringList args = {
        u"watch"_s,   in,    u"--output-dir"_s, out,   u"--settle"_s, u"3"_s, u"--recursive"_s,
        u"--queue"_s, queue, u"--jobs"_s,       u"2"_s};
    TTestProcess watcher;
    ASSERT_TRUE(watcher.Start(Cli, args));
    // Waiting for "Watching" makes every file written below new to the watcher, while old.flv was
    // already there.
    ASSERT_TRUE(
        watcher.WaitForOutput([](const QByteArray& o) { return o.contains("Watching"); }, 20000));

    // Copied slowly into a subfolder: fifteen pieces, 0.15 s apart, each far within the settle
    // time. Should a busy machine have held the writer back near it, the test says so rather
    // than blame the watcher for taking a file that had stood still.
    QFile slow(in + u"/sub/slow.flv"_s);
    ASSERT_TRUE(slow.open(QIODevice::WriteOnly));
    QElapsedTimer sincePiece;
    qint64 longestGapMs = 0;
    // Integer division splits the clip into fifteen pieces that join up with no gap or overlap; a
    // 1,500-byte clip gives 100 bytes each.
    for (qsizetype piece = 0; piece < 15; ++piece) {
        const qsizetype from = piece * clip.size() / 15, to = (piece + 1) * clip.size() / 15;
        // The timer is invalid before the first piece, so only the gaps between pieces are
        // measured.
        if (sincePiece.isValid())
            longestGapMs = std::max(longestGapMs, sincePiece.elapsed());
        slow.write(clip.mid(from, to - from));
        // Flushing makes each piece reach the file, so its size grows between the watcher's looks.
        slow.flush();
        sincePiece.start();
        QThread::msleep(150);
    }
    slow.close();
    // A gap under 2 s stays inside the 3 s settle time, so no pause could have let the file settle
    // halfway.
    ASSERT_LT(longestGapMs, 2000) << "the writer was held back too long to tell anything";
    // Taken after the last piece, to check below that the slow file was queued only once whole.
    const QDateTime copied = QDateTime::currentDateTimeUtc();
    // Written under a name passed over, then renamed into place; a download's partial file.
    WriteFile(in + u"/incoming.tmp"_s, clip);
    WriteFile(in + u"/download.flv.part"_s, clip.left(clip.size() / 2));
    WriteFile(in + u"/.hidden.flv"_s, clip);
    WriteFile(in + u"/broken.flv"_s, "FLV but not really");
    QThread::msleep(3500); // longer than the settle time: the partial file would be taken now
    // renamed.flv appears whole at once; the partial download is completed first and only then
    // renamed into place.
    ASSERT_TRUE(QFile::rename(in + u"/incoming.tmp"_s, in + u"/renamed.flv"_s));
    WriteFile(in + u"/download.flv.part"_s, clip);
    ASSERT_TRUE(QFile::rename(in + u"/download.flv.part"_s, in + u"/download.flv"_s));

    const auto allDone = [](const QByteArray& o) {
        // With two jobs at once the order of finishing is not fixed, so this waits for four Done
        // lines and the broken file's error in any order.
        return Count(o, ": Done\n") >= 4 && o.contains("broken.flv: Error");
    };
    ASSERT_TRUE(watcher.WaitForOutput(allDone, 60000)) << watcher.Out().toStdString();
    QThread::msleep(3000); // time for anything taken twice, or an output taken as an input
    ::kill(watcher.Pid(), SIGTERM);
    // SIGTERM must end the watcher with exit code 0.
    ASSERT_TRUE(watcher.WaitForFinished(20000));
    EXPECT_EQ(watcher.ExitCode(), 0) << watcher.Err().toStdString();
    const QByteArray log = watcher.Out();
    // Each good file, including the one in the subfolder, must be done exactly once.
    for (const char* name : {"old.flv", "sub/slow.flv", "renamed.flv", "download.flv"})
        EXPECT_EQ(Count(log, "/" + QByteArray(name) + ": Done\n"), 1) << name << '\n'
                                                                      << log.toStdString();
    EXPECT_EQ(Count(log, "broken.flv: "), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("hidden")) << log.toStdString();
    // The output folder lies inside the watched folder, yet with --recursive its files are never
    // taken as inputs.
    EXPECT_FALSE(log.contains("converted/")) << log.toStdString();
    QStringList outputs = QDir(out).entryList(QDir::Files);
    outputs.sort();
    // No output exists for the broken, hidden, partial or temporary names.
    EXPECT_EQ(outputs.join(u' '), u"download.avi old.avi renamed.avi slow.avi"_s);
    // The slowly copied file was taken after its copy, whole: as long as the source.
    const QJsonArray jobs = QJsonDocument::fromJson(ReadFile(queue))[u"jobs"_s].toArray();
    for (const QJsonValue& job : jobs)
        if (job[u"input"_s].toString().endsWith(u"slow.flv"_s)) {
            // The queue file stores "queued" as an ISO time with milliseconds.
            EXPECT_GE(QDateTime::fromString(job[u"queued"_s].toString(), Qt::ISODateWithMs),
                      copied);
        }
    // A duration within 0.1 s of the source shows the whole file was converted, not a piece of it.
    EXPECT_NEAR(MediaDuration(out + u"/slow.avi"_s), MediaDuration(MediaFile(u"clip.flv"_s)), 0.1);

    // Started again: nothing is converted again, not even under a new name, and the failed file
    // is not tried again until it changes.
    TTestProcess again;
    // The same arguments, queue file included, so the jobs recorded above decide each file's
    // choice.
    ASSERT_TRUE(again.Start(Cli, args));
    ASSERT_TRUE(
        again.WaitForOutput([](const QByteArray& o) { return o.contains("Watching"); }, 20000));
    QThread::msleep(4500); // past the settle time
    // After the settle time no file has a log line, so nothing was converted or retried.
    EXPECT_FALSE(again.Out().contains(".flv: ")) << again.Out().toStdString();
    outputs = QDir(out).entryList(QDir::Files);
    outputs.sort();
    EXPECT_EQ(outputs.join(u' '), u"download.avi old.avi renamed.avi slow.avi"_s);
    // Writing the real clip over broken.flv changes its size and time, so its failed job no longer
    // holds it back.
    WriteFile(in + u"/broken.flv"_s, clip);
    ASSERT_TRUE(
        again.WaitForOutput([](const QByteArray& o) { return o.contains("broken.flv: "); }, 30000));
    ::kill(again.Pid(), SIGINT);
    // SIGINT must end the watcher cleanly too.
    ASSERT_TRUE(again.WaitForFinished(20000));
    EXPECT_EQ(again.ExitCode(), 0);
    EXPECT_TRUE(again.Out().contains("/broken.flv: Done\n")) << again.Out().toStdString();
    EXPECT_EQ(Count(again.Out(), ".flv: "), 1) << again.Out().toStdString();
    outputs = QDir(out).entryList(QDir::Files);
    outputs.sort();
    EXPECT_EQ(outputs.join(u' '), u"broken.avi download.avi old.avi renamed.avi slow.avi"_s);
    // The queue keeps the failed job and adds a new done one.
    EXPECT_EQ(QueueStatuses(queue).value(u"broken.flv"_s), (QStringList{u"failed"_s, u"done"_s}));
}

// Stops the watcher with SIGTERM while its encoder is writing. The encoder must then be gone, no
// partial output may be left, and the queue must still show the job as running. A restart finishes
// the same job instead of adding one.
TEST(Watch, StopsCleanlyInAConversionAndFinishesItWhenStartedAgain) {
    TScratchDir dir;
    const QString in = dir.Path(u"in"_s), out = dir.Path(u"out"_s);
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(QFile::copy(MediaFile(u"long.mp4"_s), in + u"/long.mp4"_s));
    const QString profile = dir.Path(u"slow.ini"_s);
    // The extra parameters make the encode slow enough to stop in the middle, and cut the output
    // to the 4 s checked at the end.
    WriteFile(profile, "[ADVANCED]\nAdditionalParams=-vf scale=1920:1080 -t 4\n");
    const QString queue = dir.Path(u"watch.json"_s);
    const QStringList args = {u"watch"_s,     in,      u"--output-dir"_s, out,
                              u"--settle"_s,  u"0"_s,  u"--queue"_s,      queue,
                              u"--profile"_s, profile, u"--split"_s,      u"never"_s};
    TTestProcess watcher;
    ASSERT_TRUE(watcher.Start(Cli, args));
    // Stopped once the encoder is writing.
    const QString output = out + u"/long.avi"_s;
    // Polls for at most 200 times 100 ms, 20 s, until the output passes 10,000 bytes.
    for (int i = 0; i < 200 && QFileInfo(output).size() < 10000; ++i)
        QThread::msleep(100);
    ASSERT_GT(QFileInfo(output).size(), 10000) << watcher.Out().toStdString();
    // The watcher's children are taken before the kill so that their /proc entries can be checked
    // afterwards.
    const QList<pid_t> encoders = ChildrenOf(watcher.Pid());
    ASSERT_FALSE(encoders.isEmpty());
    ::kill(watcher.Pid(), SIGTERM);
    ASSERT_TRUE(watcher.WaitForFinished(20000));
    EXPECT_EQ(watcher.ExitCode(), 0) << watcher.Err().toStdString();
    for (const pid_t pid : encoders)
        EXPECT_FALSE(QFileInfo::exists(u"/proc/%1/cmdline"_s.arg(pid))) << "encoder left";
    EXPECT_FALSE(QFileInfo::exists(output)); // an unfinished output is no output
    // The stopped job stays recorded as running, which the watcher takes up again when restarted.
    EXPECT_EQ(QueueStatuses(queue).value(u"long.mp4"_s), QStringList{u"running"_s});

    TTestProcess again;
    ASSERT_TRUE(again.Start(Cli, args));
    ASSERT_TRUE(
        again.WaitForOutput([](const QByteArray& o) { return o.contains("long.mp4: "); }, 60000));
    ::kill(again.Pid(), SIGTERM);
    ASSERT_TRUE(again.WaitForFinished(20000));
    EXPECT_TRUE(again.Out().contains("/long.mp4: Done\n")) << again.Out().toStdString();
    EXPECT_NEAR(MediaDuration(output), 4.0, 0.1);
    // Only one job is listed, so the restart finished the recorded one and did not queue a second.
    EXPECT_EQ(QueueStatuses(queue).value(u"long.mp4"_s), QStringList{u"done"_s});
}

// Each bad command line must fail before watching starts. Usage mistakes give exit code 2, a
// missing folder gives 1, and each error names the problem on stderr.
TEST(Watch, UsageMistakesAreToldBeforeAnythingIsWatched) {
    TScratchDir dir;
    const QString in = dir.Path(u"in"_s);
    ASSERT_TRUE(QDir().mkpath(in));
    const struct {
        QStringList Args;
        int Status;
        const char* Says;
    } cases[] = {
        {{}, 2, "name at least one folder"},
        {{in}, 2, "--output-dir"},
        {{dir.Path(u"missing"_s), u"--output-dir"_s, dir.Path(u"out"_s)}, 1, "no such folder"},
        {{in, u"--output-dir"_s, dir.Path(u"out"_s), u"--settle"_s, u"-1"_s}, 2, "--settle"},
        {{in, u"--output-dir"_s, dir.Path(u"out"_s), u"--start"_s, u"5"_s}, 2, "chosen files"},
        {{in, u"--output-dir"_s, dir.Path(u"out"_s), u"--progress"_s, u"xml"_s}, 2, "--progress"},
    };
    for (const auto& c : cases) {
        // RunProgram waits for the program to exit and returns its exit code and stderr.
        const TProcessResult r = RunProgram(Cli, QStringList{u"watch"_s} + c.Args);
        EXPECT_EQ(r.ExitCode, c.Status) << c.Says;
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Says))) << r.Err.toStdString();
    }
}

// LookOverFolders takes the folders, whether to go into subfolders, the folders to leave out, and
// a list for the folders it looked into. It returns the files found, keyed by path. Hidden
// folders, the output folder and files it passes over, such as notes.txt, are left out.
TEST(WatchFolder, TheLookLeavesOutHiddenFoldersAndTheOutputs) {
    TScratchDir dir;
    const QString in = dir.Path(u"in"_s);
    for (const char* folder : {"/sub/deeper", "/.hidden", "/out/nested"})
        ASSERT_TRUE(QDir().mkpath(in + QString::fromUtf8(folder)));
    for (const char* file : {"/a.flv", "/notes.txt", "/sub/b.mp4", "/sub/deeper/c.mkv",
                             "/.hidden/d.flv", "/out/e.avi", "/out/nested/f.avi"})
        WriteFile(in + QString::fromUtf8(file), "x");
    const auto names = [&](const QStringList& paths) {
        QStringList relative;
        for (const QString& path : paths)
            relative.append(path.mid(in.size()));
        relative.sort();
        return relative.join(u' ');
    };
    QStringList looked;
    EXPECT_EQ(names(LookOverFolders({in}, true, {in + u"/out"_s}, &looked).keys()),
              u"/a.flv /sub/b.mp4 /sub/deeper/c.mkv"_s);
    // The watched folder itself gives an empty relative name, hence the leading space.
    EXPECT_EQ(names(looked), u" /sub /sub/deeper"_s);
    looked.clear();
    // Without subfolders only the top-level video file is found.
    EXPECT_EQ(names(LookOverFolders({in}, false, {in + u"/out"_s}, &looked).keys()), u"/a.flv"_s);
    EXPECT_EQ(names(looked), u""_s);
}

} // namespace test_watch
