// The real main window converting files under the offscreen platform, for a test that kills it
// in the middle of its batch: it adds the files, starts "Convert checked files" and prints
// "converting" once the first file shows progress.
// Usage: zorvane_test_window_batch APPDIR PARAMS FILE...   (PARAMS: the encoder's additional
// parameters)

#include "windows/BatchController.h"
#include "windows/FormMain.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/panels/FileListPanel.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: zorvane_test_window_batch APPDIR PARAMS FILE...\n");
        return 2;
    }
    TFormMain form(TFormMainOptions{args.at(0),
                                    {},
                                    {QStringLiteral("unix:path=/nonexistent/zorvane-test-bus"),
                                     QStringLiteral("unix:path=/nonexistent/zorvane-test-bus")}});
    form.show();
    form.findChild<QPlainTextEdit*>(QStringLiteral("meParams"))->setPlainText(args.at(1));
    form.FileList()->AddFiles(args.mid(2));
    while (form.FileList()->Busy())
        QTest::qWait(20);
    if (!form.Batches().StartFromList(QString()))
        return 1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        if (form.findChild<TFormProgress*>()->Percent() > 0) {
            std::printf("converting\n");
            std::fflush(stdout);
            watch.stop();
        }
    });
    watch.start(20);
    QObject::connect(&form, &TFormMain::BatchFinished, &app, &QApplication::quit);
    return QApplication::exec();
}
