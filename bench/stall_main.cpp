// The main window while the properties window opens a file the encoder hangs on: a list of
// pieces whose piece is a pipe nobody writes to, released after a while. Measures the longest
// stall of the window's event loop, against the time the same analysis holds the thread that
// makes it (what the window suffered when it made the analysis itself).
// Usage: zorvane_bench_stall [HOLD_MS]

#include "BenchSupport.h"
#include "core/AppParams.h"
#include "filelist/ProbeParser.h"
#include "windows/FormMain.h"
#include "windows/dialogs/FormFileInfo.h"
#include "windows/panels/FileListPanel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Every reader waiting on the pipe gets its end.
void Release(const QString& pipe) {
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

int main(int argc, char* argv[]) {
    const TBenchStart start;
    QApplication app(argc, argv);
    const int holdMs = argc > 1 ? std::atoi(argv[1]) : 3000;
    const QTemporaryDir work;
    const QString pipe = work.filePath(QStringLiteral("piece.flv"));
    const QString file = work.filePath(QStringLiteral("pieces.flv"));
    if (mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
        return 2;
    QFile list(file);
    if (!list.open(QIODevice::WriteOnly) ||
        list.write("ffconcat version 1.0\nfile piece.flv\n") < 0)
        return 2;
    list.close();

    const QTemporaryDir appDir;
    TFormMain form(TFormMainOptions{appDir.path(), {}, {}});
    AppParams.FileAnalysis = TFileAnalysis::faNone; // the list itself does not analyse
    form.show();

    // The reference: the analysis made on this thread, the pipe released after the hold.
    QElapsedTimer clock;
    clock.start();
    std::atomic_bool analysed = false;
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        while (!analysed)
            Release(pipe), std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    TVideoFileInfo info;
    GetVideoFileInfo(file, GetFFmpegExe(AppParams), AppParams.MediaInfoDll, info);
    analysed = true;
    releaser.join();
    const qint64 referenceMs = clock.elapsed();

    // The window: the properties window opens the same file, released after the same hold.
    form.FileList()->AddFiles({file});
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &app,
                     [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
    TFormFileInfo* properties = nullptr;
    QTimer::singleShot(500, &app, [&] {
        form.FileList()->View()->selectRow(0);
        clock.restart();
        sinceTick.start();
        ticker.start();
        form.Action(QStringLiteral("actShowHideFileInfo"))->trigger();
        properties = form.findChild<TFormFileInfo*>();
    });
    QTimer release;
    release.setInterval(10);
    QObject::connect(&release, &QTimer::timeout, &app, [&] {
        if (!properties || clock.elapsed() < holdMs)
            return;
        Release(pipe);
        if (!properties->Analysing())
            app.quit();
    });
    release.start();
    QApplication::exec();
    std::printf("reference_ms %lld window_ms %lld stall_ms %lld\n", referenceMs, clock.elapsed(),
                longestStall);
    return 0;
}
