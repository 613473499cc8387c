/*
 * Provides helpers for the tests: file writing and reading, deterministic bytes, a child-process
 * runner built on posix_spawnp and pipes, and wrappers that run ffmpeg and ffprobe and parse what
 * they print. TTestProcess::Start must come before Collect, WaitForOutput or WaitForFinished,
 * which read the child's stdout and stderr pipes into buffers and reap it with waitpid. RunProgram
 * combines these into one blocking call, and most other helpers go through it. MediaFile builds
 * the test media once per build tree, guarded by a file lock. The remaining classes set up
 * root-only conditions (tmpfs mounts, read-only folders) and undo them in their destructors.
 */
#include "TestSupport.h"

#include "core/AppParams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, copied into each spawned child after the caller's own entries.
extern char** environ;

using namespace Qt::StringLiterals;

// Creates missing parent folders first. The ASSERTs end only this function on failure, so the
// caller carries on after a fatal failure has been recorded.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened yields an empty array, indistinguishable from an empty file.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString TScratchDir::Path(const QString& name) const {
    return Dir.filePath(name);
}

QString TScratchDir::Root() const {
    return Dir.path();
}

QString TScratchDir::Write(const QByteArray& bytes) {
    // Count is incremented before use, so the files are named file1, file2 and so on within this
    // directory.
    const QString path = Path(QStringLiteral("file%1").arg(++Count));
    WriteFile(path, bytes);
    return path;
}

// Gives the same bytes for the same size and seed, so tests can reproduce their data without
// storing it.
QByteArray RandomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) {
        // A linear congruential step on a 32-bit state that wraps modulo 2^32. Only its top 8 bits
        // become the byte, because the low bits of such a generator repeat with short periods.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return bytes;
}

// A child still running is killed and then waited for, so no zombie outlives the object. Read ends
// still open are closed.
TTestProcess::~TTestProcess() {
    if (ChildPid > 0) {
        Kill();
        Reap(true);
    }
    for (const int fd : {OutFd, ErrFd})
        if (fd >= 0)
            ::close(fd);
}

bool TTestProcess::Start(const QString& program, const QStringList& args, const TOptions& options) {
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the child; it receives only the dup2 copies on fds 1
    // and 2, which do not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    // The QByteArrays own the argument bytes. argv only points into them, so storage must outlive
    // the spawn call.
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& arg : args)
        storage.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    // The test's environment with the given entries in place of their namesakes.
    std::vector<QByteArray> envStorage;
    for (const QString& entry : options.Environment)
        envStorage.push_back(entry.toLocal8Bit());
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // The name keeps its '=' so that "PATH=" does not match an entry such as "PATHEXT=". The
        // caller's entries come first, and an inherited entry is added only when no caller entry
        // has its name.
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (std::none_of(envStorage.begin(), envStorage.end(),
                         [&](const QByteArray& own) { return own.startsWith(name); }))
            envStorage.push_back(entry);
    }
    std::vector<char*> envp;
    for (QByteArray& bytes : envStorage)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);
    // With no input file, stdin is /dev/null, so a program that reads it sees end of file at once.
    const QByteArray input = options.InputFile.isEmpty() ? QByteArray("/dev/null")
                                                         : QFile::encodeName(options.InputFile);
    const QByteArray dir = QFile::encodeName(options.WorkDir);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // addchdir_np is a glibc extension. Without a working folder the child starts in the test's
    // current directory.
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    // posix_spawnp searches PATH for argv[0] and returns an error number rather than setting
    // errno.
    const int failed =
        ::posix_spawnp(&ChildPid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (failed != 0) {
        // Reset so that Reap and the destructor do not act on a process that was never started.
        ChildPid = -1;
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    OutFd = out[0];
    ErrFd = err[0];
    return true;
}

// Reads what the pipes have, waiting at most `timeoutMs` for the first bytes.
void TTestProcess::Collect(int timeoutMs) {
    // poll ignores a negative fd, so a pipe that is already closed is skipped. If both are closed,
    // poll just waits out the timeout.
    pollfd fds[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0)
        return;
    for (int i = 0; i < 2; ++i) {
        // POLLHUP and POLLERR also lead to a read, so that the zero or failing read can close the
        // pipe.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        // One read of up to 64 KiB per ready pipe per call. The waiting loops call Collect again
        // until they are satisfied.
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        // A read of zero bytes is end of file. A failure other than EINTR also closes the pipe,
        // while EINTR leaves it open for the next call.
        if (got > 0) {
            (i == 0 ? OutBytes : ErrBytes).append(buffer, got);
        } else if (got == 0 || errno != EINTR) {
            ::close(fds[i].fd);
            (i == 0 ? OutFd : ErrFd) = -1;
        }
    }
}

// Returns true when there is no child to wait for. With wait false, WNOHANG makes waitpid return 0
// for a running child, which gives false.
bool TTestProcess::Reap(bool wait) {
    if (ChildPid <= 0)
        return true;
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(ChildPid, &status, wait ? 0 : WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got != ChildPid)
        return false;
    ChildPid = -1;
    // Exit is -1 when the child did not exit normally, and EndSignal is 0 when no signal ended it.
    Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

// done is checked before any read, so output already buffered can satisfy it at once. It returns
// false once stdout is closed or the time is up, checked in steps of about 20 ms.
bool TTestProcess::WaitForOutput(const std::function<bool(const QByteArray&)>& done,
                                 int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done(OutBytes)) {
        if (OutFd < 0 || clock.elapsed() >= timeoutMs)
            return false;
        Collect(20);
    }
    return true;
}

bool TTestProcess::WaitForFinished(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // While the child runs, the pipes are drained so a child filling them cannot block. Once both
    // pipes are closed the loop sleeps 10 ms per round instead.
    while (!Reap(false)) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        if (OutFd >= 0 || ErrFd >= 0)
            Collect(20);
        else
            ::usleep(10000);
    }
    // What is left in the pipes; a child of the program may keep them open, so no waiting.
    for (int i = 0; i < 100 && (OutFd >= 0 || ErrFd >= 0); ++i) {
        const qsizetype before = OutBytes.size() + ErrBytes.size();
        Collect(i == 0 ? 50 : 0);
        if (OutBytes.size() + ErrBytes.size() == before)
            break;
    }
    return true;
}

void TTestProcess::Kill() {
    // SIGKILL cannot be caught. The child still has to be reaped with Reap.
    if (ChildPid > 0)
        ::kill(ChildPid, SIGKILL);
}

// Blocks for at most 60 seconds. On failure it records a non-fatal test failure and returns the
// result as default-constructed.
TProcessResult RunProgram(const QString& program, const QStringList& args,
                          const QString& workingDir, const QStringList& environment) {
    TTestProcess process;
    TProcessResult result;
    // A program that reads its input sees its end.
    if (!process.Start(program, args, {workingDir, {}, environment}) ||
        !process.WaitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not run to its end";
        return result;
    }
    result.ExitCode = process.ExitCode();
    result.Out = QString::fromUtf8(process.Out());
    result.Err = QString::fromUtf8(process.Err());
    return result;
}

// csv=p=0 prints only the values, one line per section, without section names. Empty lines are
// dropped.
QStringList ProbeEntries(const QString& file, const QString& entries) {
    const TProcessResult r =
        RunProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    entries, QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    return r.Out.split(u'\n', Qt::SkipEmptyParts);
}

double MediaDuration(const QString& file) {
    // A missing or unparsable duration gives 0.
    return ProbeEntries(file, QStringLiteral("format=duration")).value(0).trimmed().toDouble();
}

// Decodes to the null muxer and reads ffmpeg's progress lines from stderr. Only the last time=
// match counts; for example, time=00:01:02.50 gives 0*3600 + 1*60 + 2.5 = 62.5. The result is -1
// when no line matched.
double DecodedSeconds(const QString& file, const QString& stream) {
    QStringList args{QStringLiteral("-i"), file};
    if (!stream.isEmpty())
        args << QStringLiteral("-map") << stream;
    args << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    const TProcessResult r = RunProgram(SystemFFmpeg(), args);
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("time=(\\d+):(\\d+):([0-9.]+)")).globalMatch(r.Err);
    double seconds = -1;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        seconds =
            m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toDouble();
    }
    return seconds;
}

QString DecodeErrors(const QString& file) {
    const TProcessResult r = RunProgram(
        SystemFFmpeg(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // A clean decode gives stderr trimmed, which is empty when ffmpeg reported nothing. A failing
    // one is prefixed with "exit N: ".
    return r.ExitCode == 0 ? r.Err.trimmed() : QStringLiteral("exit %1: ").arg(r.ExitCode) + r.Err;
}

double Psnr(const QString& a, const QString& b, bool framesInOrder) {
    // When framesInOrder is set, both inputs get timestamps from their frame number at 25 per
    // second, so the psnr filter pairs frames by order whatever their original timestamps.
    const QString filter =
        framesInOrder
            ? QStringLiteral("[0:v]setpts=N/(25*TB)[a];[1:v]setpts=N/(25*TB)[b];[a][b]psnr")
            : QStringLiteral("psnr");
    const TProcessResult r = RunProgram(
        SystemFFmpeg(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), a,
                         QStringLiteral("-i"), b, QStringLiteral("-lavfi"), filter,
                         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    static const QRegularExpression average(QStringLiteral("average:([0-9.]+|inf)"));
    const QRegularExpressionMatch m = average.match(r.Err);
    EXPECT_TRUE(m.hasMatch()) << r.Err.toStdString();
    if (!m.hasMatch())
        return 0;
    // Identical inputs report inf, which is mapped to 100. A missing average fails the test and
    // gives 0.
    return m.captured(1) == u"inf" ? 100 : m.captured(1).toDouble();
}

// Polls /proc/<pid>/status every 10 ms until the signal shows up as caught. The do-while checks at
// least once, even with a timeout of 0.
bool WaitUntilItCatches(pid_t pid, int signal, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (!line.startsWith("SigCgt:"))
                    continue;
                bool ok = false;
                const quint64 caught = line.mid(7).trimmed().toULongLong(&ok, 16);
                // SigCgt is a hex mask in which signal n is bit n-1; for example, signal 15 is bit
                // 14, mask 0x4000.
                if (ok && (caught & (quint64(1) << (signal - 1))) != 0)
                    return true;
            }
        }
        ::usleep(10000);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

TProcessResult RunWithoutPrivileges(const QString& program, const QStringList& args,
                                    const QString& folder, const QString& root,
                                    const QStringList& environment) {
    QString run = program;
    QStringList words = args;
    // Only a root test process changes users. Otherwise the program runs as it is.
    if (::geteuid() == 0) {
        QDir().mkpath(folder);
        run = folder + QStringLiteral("/") + QFileInfo(program).fileName();
        QFile::remove(run);
        EXPECT_TRUE(QFile::copy(program, run));
        // Each folder from folder up to root gets mode 0755, so the other user can reach the copy.
        // The loop ends at root, or at once if folder does not start with root.
        for (QString f = folder; f.startsWith(root); f = QFileInfo(f).absolutePath()) {
            ::chmod(QFile::encodeName(f).constData(), 0755);
            if (f == root)
                break;
        }
        // setpriv runs the copy with uid and gid 65534 and no supplementary groups. The original
        // args follow "--" unchanged.
        words = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), run} +
                args;
        run = QStringLiteral("setpriv");
    }
    return RunProgram(run, words, {}, environment);
}

namespace {

// Encoder arguments (after the inputs' sources) for every media file the tests use.
QStringList MediaRecipe(const QString& name, const QString& folder) {
    const auto src = [](const char* graph) {
        return QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QString::fromUtf8(graph)};
    };
    const QString srt = folder + QStringLiteral("/subtitle.srt");
    if (name == u"clip.flv") // Sorenson Spark and constant-rate MP3
        return src("testsrc=size=320x240:rate=25:duration=1") +
               src("sine=frequency=440:duration=1:sample_rate=44100") +
               QStringList{u"-c:v"_s, u"flv"_s,        u"-b:v"_s, u"200k"_s,
                           u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"128k"_s};
    if (name == u"clip15.flv")
        return src("testsrc=size=320x240:rate=15:duration=1") +
               src("sine=frequency=440:duration=1:sample_rate=22050") +
               QStringList{u"-c:v"_s, u"flv"_s, u"-c:a"_s, u"libmp3lame"_s};
    if (name == u"clip640.flv") // the first use case: Flash Video with an MP3 track
        return src("testsrc=size=640x360:rate=25:duration=1") + src("sine=duration=1") +
               QStringList{u"-c:v"_s, u"flv"_s,        u"-b:v"_s, u"400k"_s,
                           u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"128k"_s};
    if (name == u"long.mp4") // long enough to abort while it converts
        return src("testsrc=size=640x360:rate=25:duration=20") + src("sine=duration=20") +
               QStringList{u"-c:v"_s,     u"libx264"_s, u"-preset"_s, u"ultrafast"_s,
                           u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s,    u"aac"_s};
    if (name == u"detail.flv") // detail that shows every change of the picture
        return src("testsrc=size=640x360:rate=25:duration=4") + src("sine=duration=4") +
               QStringList{u"-c:v"_s, u"flv"_s,        u"-b:v"_s, u"2000k"_s,
                           u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"128k"_s};
    if (name == u"small.flv") // four seconds of small frames, for what the encoders make of it
        return src("testsrc=size=256x144:rate=25:duration=4") + src("sine=duration=4") +
               QStringList{u"-c:v"_s, u"flv"_s, u"-b:v"_s, u"800k"_s, u"-c:a"_s, u"libmp3lame"_s};
    if (name == u"faststart.mp4") // the index before the media data, as a download has it
        return src("testsrc=size=320x240:rate=25:duration=20") + src("sine=duration=20") +
               QStringList{u"-c:v"_s,      u"libx264"_s,   u"-preset"_s, u"ultrafast"_s,
                           u"-pix_fmt"_s,  u"yuv420p"_s,   u"-c:a"_s,    u"aac"_s,
                           u"-movflags"_s, u"+faststart"_s};
    if (name == u"clip.mp4")
        return src("testsrc=size=640x360:rate=25:duration=1") + src("sine=duration=1") +
               QStringList{u"-c:v"_s,  u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-colorspace"_s,
                           u"bt709"_s, u"-c:a"_s,    u"aac"_s,      u"-b:a"_s,    u"96k"_s};
    if (name == u"videoonly.mp4")
        return src("testsrc=size=160x120:rate=25:duration=1") +
               QStringList{u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s};
    if (name == u"clip.mkv") { // two audio tracks and a subtitle track
        // The subtitle source is written beside the scratch files, so MediaFile's key replaces
        // that path with a placeholder.
        WriteFile(srt, "1\n00:00:00,000 --> 00:00:00,800\nHello\n");
        return src("testsrc=size=320x240:rate=25:duration=1") + src("sine=duration=1") +
               src("sine=frequency=880:duration=1:sample_rate=48000") +
               QStringList{u"-i"_s,
                           srt,
                           u"-map"_s,
                           u"0"_s,
                           u"-map"_s,
                           u"1"_s,
                           u"-map"_s,
                           u"2"_s,
                           u"-map"_s,
                           u"3"_s,
                           u"-c:v"_s,
                           u"mpeg4"_s,
                           u"-c:a:0"_s,
                           u"aac"_s,
                           u"-c:a:1"_s,
                           u"libmp3lame"_s,
                           u"-c:s"_s,
                           u"srt"_s,
                           u"-metadata:s:a:0"_s,
                           u"language=eng"_s,
                           u"-metadata:s:a:1"_s,
                           u"language=ger"_s};
    }
    if (name == u"interlaced.ts")
        return src("testsrc=size=720x576:rate=25:duration=1") + src("sine=duration=1") +
               QStringList{u"-c:v"_s, u"mpeg2video"_s, u"-flags"_s, u"+ilme+ildct"_s, u"-top"_s,
                           u"1"_s,    u"-b:v"_s,       u"4M"_s,     u"-c:a"_s,        u"mp2"_s};
    if (name == u"odd.avi")
        return src("testsrc=size=641x361:rate=25:duration=1") +
               QStringList{u"-c:v"_s, u"mpeg4"_s, u"-aspect"_s, u"2.35"_s};
    if (name == u"audio.mp3")
        return src("sine=duration=1") +
               QStringList{u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"128k"_s};
    if (name == u"audio.wav")
        return src("sine=duration=1:sample_rate=48000") +
               QStringList{u"-ac"_s, u"2"_s, u"-c:a"_s, u"pcm_s16le"_s};
    if (name == u"many.mkv") { // more streams than the record describes
        QStringList args = src("testsrc=size=64x48:rate=5:duration=0.4") +
                           src("sine=duration=0.4:sample_rate=8000");
        // 12 copies of the video stream and 50 of the audio stream from the same two sources.
        for (int i = 0; i < 12; ++i)
            args << u"-map"_s << u"0:v"_s;
        for (int i = 0; i < 50; ++i)
            args << u"-map"_s << u"1:a"_s;
        return args + QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"pcm_s16le"_s};
    }
    return {};
}

} // namespace

QString SystemFFmpeg() {
    // Empty when no ffmpeg is on PATH.
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString SystemMediaInfo() {
    TAppParams params;
    InitAppParams(params, QStringLiteral("/nonexistent/zorvane-tests"));
    // Returns what GetMediaInfoDll finds for parameters that InitAppParams sets up from the fixed
    // path above.
    return GetMediaInfoDll(params);
}

// Each test is a process of its own under ctest: the files are made once for all the processes of
// a build tree, in a folder named by the recipe and the encoder that made them, by the process that
// holds the folder's lock, and written under a name of their own and renamed, so that no process
// reads a file another is still writing.
QString MediaFile(const QString& name) {
    // The cache lives for the process, so a second request for the same name skips the lock and
    // the file checks.
    static QTemporaryDir scratch; // what a recipe writes beside its file
    static QHash<QString, QString> made;
    if (const auto it = made.constFind(name); it != made.cend())
        return it.value();
    const QStringList recipe = MediaRecipe(name, scratch.path());
    EXPECT_FALSE(recipe.isEmpty()) << "no recipe for " << name.toStdString();
    const QFileInfo ffmpeg(SystemFFmpeg());
    // The key is the recipe, with this process's scratch path replaced by "<scratch>", plus
    // ffmpeg's canonical path, size and modification time. Another ffmpeg binary or a changed
    // recipe therefore gets a new folder, while processes with different temporary folders share
    // one.
    const QString key =
        QStringList(recipe).replaceInStrings(scratch.path(), u"<scratch>"_s).join(u'\n') + u'\n' +
        ffmpeg.canonicalFilePath() + u' ' + QString::number(ffmpeg.size()) + u' ' +
        QString::number(ffmpeg.lastModified().toMSecsSinceEpoch());
    // The folder name is the first 16 hex digits of the SHA-1 of the key.
    const QString folder =
        QStringLiteral(ZORVANE_TEST_MEDIA_DIR "/") +
        QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString path = folder + u'/' + name;
    QDir().mkpath(folder);
    // One process makes it; the others that want it meanwhile wait for it.
    const int lock = ::open(QFile::encodeName(folder + u"/.lock"_s).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(lock, 0) << folder.toStdString();
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    if (!QFileInfo::exists(path)) {
        // The same ending: the encoder takes the container from it.
        const QString partial = folder + u"/.%1-"_s.arg(::getpid()) + name;
        const TProcessResult r =
            RunProgram(SystemFFmpeg(),
                       QStringList{u"-v"_s, u"error"_s, u"-y"_s} + recipe + QStringList{partial});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        if (r.ExitCode == 0) {
            // The rename stays within one folder, so readers see either no file or the whole one.
            EXPECT_EQ(::rename(QFile::encodeName(partial).constData(),
                               QFile::encodeName(path).constData()),
                      0)
                << path.toStdString();
        }
    }
    if (lock >= 0)
        ::close(lock); // and with it the lock
    // The path is cached and returned even when ffmpeg failed, so later calls in this process do
    // not retry.
    made.insert(name, path);
    return path;
}

QList<pid_t> ChildrenOf(pid_t parent) {
    QList<pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        if (line.contains("(llvm-symbolizer)"))
            continue; // a sanitizer's helper, not ours
        // The command name in parentheses may itself contain ')' or spaces, so fields are split
        // after the last ')'. Field 1 is then the parent pid, after the state.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Folders that are not processes have no stat file and are skipped when it fails to open.
        if (fields.size() > 1 && fields.at(1).toInt() == parent)
            children.append(pid_t(entry.toInt()));
    }
    return children;
}

bool ConditionsRequired() {
    // True only when the variable is exactly "1".
    return qEnvironmentVariable("ZORVANE_REQUIRE_CONDITIONS") == QStringLiteral("1");
}

TSmallFileSystem::TSmallFileSystem(const QString& path, const QString& size) : Path(path) {
    // Without root, Error is set and nothing is mounted. The destructor then does nothing.
    if (::geteuid() != 0) {
        Error = QStringLiteral("mounting a file system needs root");
        return;
    }
    QDir().mkpath(path);
    const TProcessResult mount =
        RunProgram(QStringLiteral("mount"),
                   {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("size=") + size, QStringLiteral("tmpfs"), path});
    // Error takes mount's trimmed stderr, or a fixed text when stderr is empty.
    if (mount.ExitCode != 0)
        Error = mount.Err.isEmpty() ? QStringLiteral("mount failed") : mount.Err.trimmed();
}

TSmallFileSystem::~TSmallFileSystem() {
    if (Error.isEmpty())
        RunProgram(QStringLiteral("umount"), {QStringLiteral("-l"), Path});
}

TReadOnlyFolder::TReadOnlyFolder(const QString& path) : Path(path) {
    if (::geteuid() != 0) {
        // Without root, write permission is removed from the owner. Root bypasses permission bits,
        // so for root the folder is made read-only by mounting it on itself.
        if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner))
            Error = QStringLiteral("cannot change the permissions of ") + path;
        return;
    }
    const TProcessResult bind =
        RunProgram(QStringLiteral("mount"), {QStringLiteral("--bind"), path, path});
    if (bind.ExitCode != 0) {
        Error = bind.Err.trimmed();
        return;
    }
    // Set before the read-only remount, so the bind mount is undone even if the remount fails.
    Mounted = true;
    const TProcessResult readOnly = RunProgram(
        QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), path});
    if (readOnly.ExitCode != 0)
        Error = readOnly.Err.trimmed();
}

TReadOnlyFolder::~TReadOnlyFolder() {
    if (Mounted)
        RunProgram(QStringLiteral("umount"), {QStringLiteral("-l"), Path});
    else
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
