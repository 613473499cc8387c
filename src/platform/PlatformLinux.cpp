/*
 * Linux side of the Platform functions. File questions go to stat and access on the path as
 * QFile::encodeName gives it, and the library lookup asks the dynamic loader. Signals use a pipe
 * the handler writes to: CloseSignalsFd and JobControlSignalsFd each create their pipe once,
 * install handlers that write one byte to its write end, and return the read end for the event
 * loop to watch. The two pipe arrays are file-scope state shared by the setup functions and the
 * handlers. A handler is installed only after its pipe exists.
 */
#include "platform/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

QString ExecutableDir() {
    // /proc/self/exe links to the running binary. canonicalFilePath resolves the link, and
    // absolutePath drops the file name, so "/opt/app/prog" gives "/opt/app".
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath();
}

QString SystemLibraryPath(const QString& soname) {
    const QByteArray name = QFile::encodeName(soname);
    // Ask the loader itself, so LD_LIBRARY_PATH, the cache and the default folders are honoured
    // exactly as they would be when the library is loaded for use.
    void* handle = dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    // With RTLD_NOLOAD the first call only finds a library already in the process. The second call
    // loads it from the search path.
    if (handle == nullptr)
        handle = dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return {};
    QString result;
    link_map* map = nullptr;
    // The link map's l_name is the path the loader used. absoluteFilePath makes a relative one
    // absolute. The result stays empty when dlinfo fails or gives no name.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
        result = QFileInfo(QFile::decodeName(map->l_name)).absoluteFilePath();
    // The library stays loaded: the program asks for it to use it, and loading it twice costs
    // as much as loading it once.
    return result;
}

bool IsRegularFile(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat st {};
    // stat follows links, so a link to a regular file counts. Only stat is called and nothing is
    // opened, so a FIFO cannot block here.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString NotAFileReason(const QString& path) {
    struct stat st {};
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode) ? QString() : QStringLiteral("not a regular file");
    // An empty path counts as missing. Otherwise errno still holds the failed stat's error, since
    // no call has run in between.
    const int error = path.isEmpty() ? ENOENT : errno;
    // ENOTDIR means a part of the path is a file, as in "a.txt/b", so it is reported like a
    // missing file.
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("no such file");
    // Other errors use the system's message in lower case, such as EACCES giving "permission
    // denied".
    return QString::fromLocal8Bit(std::strerror(error)).toLower();
}

bool IsWritableDir(const QString& path) {
    // Creating a file in a folder needs both write and search permission on it.
    return QFileInfo(path).isDir() &&
           ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

bool IsExecutableFile(const QString& path) {
    return IsRegularFile(path) && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

std::optional<TFileStamp> FileStamp(const QString& path) {
    struct stat st {};
    // stat follows links, so the stamp describes the target file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // The modification time in nanoseconds: 2 s and 500 ns give 2000000500.
    return TFileStamp{qint64(st.st_size),
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      quint64(st.st_ino), quint64(st.st_dev)};
}

bool SameFile(const QString& a, const QString& b) {
    const std::optional<TFileStamp> x = FileStamp(a);
    const std::optional<TFileStamp> y = FileStamp(b);
    // Only inode and device are compared, so two links to one file match even though the paths
    // differ.
    return x && y && x->Inode == y->Inode && x->Device == y->Device;
}

TFileDates GetFileDates(const QString& path) {
    TFileDates dates;
    const QFileInfo info(path);
    if (!info.exists())
        return dates;
    dates.Creation = info.birthTime();
    dates.LastAccess = info.lastRead();
    dates.LastWrite = info.lastModified();
    // Read tells SetFileDates that the dates may be written back. Creation stays invalid where the
    // file system keeps no birth time.
    dates.Read = dates.LastAccess.isValid();
    return dates;
}

bool SetFileDates(const QString& path, const TFileDates& dates) {
    if (!dates.Read)
        return false;
    const auto spec = [](const QDateTime& t) {
        timespec ts{};
        // UTIME_OMIT leaves that time as it is, so an invalid date never resets a time on disk.
        if (!t.isValid()) {
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        // Whole milliseconds are kept: 1500 ms gives tv_sec 1 and tv_nsec 500000000.
        const qint64 ms = t.toMSecsSinceEpoch();
        ts.tv_sec = time_t(ms / 1000);
        ts.tv_nsec = long(ms % 1000) * 1000000;
        return ts;
    };
    const timespec times[2] = {spec(dates.LastAccess), spec(dates.LastWrite)};
    // times[0] is the access time and times[1] the modification time. Flags 0 follows links, and
    // AT_FDCWD resolves relative paths against the current folder.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool PowerOff() {
    // The result only says whether systemctl could be started, not whether the machine powers off.
    return QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

namespace {
// [0] is the read end handed to the event loop and [1] the end the handler writes. -1 means not
// created yet.
int ClosePipe[2] = {-1, -1};

void OnCloseSignal(int signal) {
    // The handler only calls write, which may be called from a signal handler. Its result is
    // ignored; the write end is non-blocking, so a full pipe drops the byte instead of stalling
    // the handler.
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(ClosePipe[1], &byte, 1);
}

int JobControlPipe[2] = {-1, -1};

void OnJobControlSignal(int signal) {
    // Only SIGTSTP and SIGCONT are routed here, so anything other than SIGTSTP is a continue.
    const char byte = signal == SIGTSTP ? 'Z' : 'C';
    [[maybe_unused]] const ssize_t written = ::write(JobControlPipe[1], &byte, 1);
}
} // namespace

int CloseSignalsFd() {
    // Later calls return the same read end without installing the handlers again.
    if (ClosePipe[0] >= 0)
        return ClosePipe[0];
    // O_CLOEXEC keeps both ends out of child processes. O_NONBLOCK applies to both ends.
    if (::pipe2(ClosePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts instead of making them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    // The sigaction results are not checked; the read end is returned either way.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return ClosePipe[0];
}

} // namespace Platform

namespace Platform {

int JobControlSignalsFd() {
    if (JobControlPipe[0] >= 0)
        return JobControlPipe[0];
    if (::pipe2(JobControlPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action {};
    action.sa_handler = OnJobControlSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Catching SIGTSTP replaces the terminal's default stop, so the process keeps running until
    // StopThisProcess. After a stop, the system resumes the process on SIGCONT and the handler
    // then writes 'C'.
    for (const int signal : {SIGTSTP, SIGCONT})
        ::sigaction(signal, &action, nullptr);
    return JobControlPipe[0];
}

void StopThisProcess() {
    ::kill(::getpid(), SIGSTOP);
}

bool IsSystemEndSignal(int signal) {
    return signal == SIGTERM || signal == SIGHUP;
}

} // namespace Platform
