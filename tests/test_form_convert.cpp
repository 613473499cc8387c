/*
 * These tests drive the main window through whole conversion batches and check what the user then
 * sees: row statuses, the progress and error windows, the window title and the settings file.
 * ConvertWindowTest builds on TMainWindowTest. It copies sample media under "in/", adds it to the
 * file list, waits for analysis to end, and then either triggers "actConvert" and waits for
 * BatchFinished or calls RunBatch. EncoderChildren counts the encoder processes this program has
 * started, so the abort and close tests can show that none are left running. TTestServer is a
 * loopback HTTP server that stands in the way of the update check, so its outcomes can be tested
 * without the network.
 */
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "batch/BatchDriver.h"
#include "batch/BatchQueue.h"
#include "core/AppParams.h"
#include "core/IniFile.h"
#include "execution/ProgressMonitor.h"
#include "windows/BatchController.h"
#include "windows/FormMain.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormCheckUpdate.h"
#include "windows/dialogs/FormErrors.h"
#include "windows/dialogs/FormFileInfo.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Children of this test program that run the encoder.
int EncoderChildren() {
    // Reads /proc/<pid>/comm for each child of this process and counts those named ffmpeg. A child
    // whose comm file cannot be opened, for example because it has already exited, is not counted.
    int count = 0;
    for (const pid_t pid : ChildrenOf(::getpid())) {
        QFile comm(u"/proc/%1/comm"_s.arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ffmpeg")
            ++count;
    }
    return count;
}

class ConvertWindowTest : public TMainWindowTest {
protected:
    // Inputs sit under "in/", so outputs written beside their inputs land there too: a.flv becomes
    // in/a.avi.
    QString Copy(const QString& media, const QString& name) {
        return CopyMedia(media, u"in/"_s + name);
    }
    // Waits until the list is idle so that every row is analysed before a test converts or checks
    // anything.
    void Add(const QStringList& files) {
        Form->FileList()->AddFiles(files);
        WaitIdle();
    }
    // Indexes rows in model order, not display order; at() throws std::out_of_range for a row that
    // does not exist.
    QString Status(int row) const {
        return Form->FileList()->Model()->Rows().at(size_t(row)).Status;
    }
    TFormProgress* Progress() const { return Form->findChild<TFormProgress*>(); }
    // "Convert checked files", and the window left to run until the batch is over.
    void Convert() {
        // The spy is made before the trigger, so a BatchFinished sent while trigger() is still
        // running is recorded; that is why isEmpty is checked before waiting up to 120 s.
        QSignalSpy finished(Form.get(), &TFormMain::BatchFinished);
        Form->Action(u"actConvert"_s)->trigger();
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(120000));
    }
    // The options window's "Simultaneous conversions": 0 Auto, else that many.
    void SetSimultaneousConversions(int n) {
        Form->Action(u"actShowOptions"_s)->trigger();
        auto* box = Form->findChild<QComboBox*>(u"cbSimultaneousConversions"_s);
        // A failed ASSERT in this void helper returns only from the helper, and the test goes on
        // afterwards.
        ASSERT_TRUE(box);
        box->setCurrentIndex(n);
        Form->Action(u"actShowOptions"_s)->trigger(); // closes it again
    }
};

} // namespace

// Each FONT tag, in upper or lower case, becomes a span whose style carries its bgcolor and
// colour, in that order. Escaped text such as &lt;font&gt; is left unchanged.
TEST(ProgressTexts, BadgesKeepTheirColoursInQtsRichText) {
    EXPECT_EQ(BadgesAsStyledSpans(
                  u"a <b><FONT bgcolor=\"#496954\" color=\"#E0EBE0\">  2.0x  </FONT></b>"_s),
              u"a <b><span style=\"background-color:#496954;color:#E0EBE0\">  2.0x  </span></b>");
    EXPECT_EQ(BadgesAsStyledSpans(u"<font bgcolor=\"#C0C0C0\">/v/</font><b>x</b>"_s),
              u"<span style=\"background-color:#C0C0C0\">/v/</span><b>x</b>");
    EXPECT_EQ(BadgesAsStyledSpans(u"plain &lt;font&gt;"_s), u"plain &lt;font&gt;");
}

// Three rows with the middle one unchecked: only rows 0 and 2 are converted, and row 1 produces no
// in/b.avi.
TEST_F(ConvertWindowTest, ConvertsTheCheckedRowsAndShowsTheOutcome) {
    const QString a = Copy(u"clip.flv"_s, u"a.flv"_s);
    const QString b = Copy(u"audio.mp3"_s, u"b.mp3"_s);
    const QString c = Copy(u"clip15.flv"_s, u"c.flv"_s);
    Add({a, b, c});
    Form->FileList()->Model()->SetChecked({1}, false);
    Convert();
    EXPECT_EQ(Status(0), u"Done");
    EXPECT_EQ(Status(1), u"Ready"); // unchecked: left alone
    EXPECT_EQ(Status(2), u"Done");
    EXPECT_TRUE(QFileInfo(Dir.Path(u"in/a.avi"_s)).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(Dir.Path(u"in/b.avi"_s)));
    EXPECT_TRUE(Progress()->StatusHtml().contains(u"Done"_s));
    EXPECT_TRUE(Progress()->StatusHtml().contains(u"color:#1f6ce0"_s)); // the OK colour
    EXPECT_EQ(Progress()->findChild<QPushButton*>(u"btnAbort"_s)->text(), u"Close");
    EXPECT_EQ(Form->windowTitle(), ProductTitle());
    // The batch locked the window, so an enabled "Add files" shows that the lock was lifted once
    // the batch ended.
    EXPECT_TRUE(Form->Action(u"actAddFiles"_s)->isEnabled()); // unlocked again
    EXPECT_EQ(Form->Batches().ErrorLog().ErrorCount, 0);
}

// The random file comes first, so its failure happens before the good file runs; the batch carries
// on past it and the good row still ends "Done".
TEST_F(ConvertWindowTest, AFailingFileOpensTheErrorLog) {
    const QString good = Copy(u"clip.flv"_s, u"good.flv"_s);
    const QString bad = Dir.Path(u"in/bad.flv"_s);
    WriteFile(bad, RandomBytes(4000, 11));
    Add({bad, good});
    Convert();
    EXPECT_TRUE(Status(0).startsWith(u"Error"_s)) << Status(0).toStdString();
    EXPECT_EQ(Status(1), u"Done");
    auto* errors = Form->findChild<TFormErrors*>();
    ASSERT_TRUE(errors);
    EXPECT_TRUE(errors->isVisible());
    // The error window's title counts the errors, here one.
    EXPECT_EQ(errors->windowTitle(), u"Errors (1)");
    EXPECT_TRUE(errors->Text().contains(u"Error # 1"_s));
    EXPECT_TRUE(errors->Text().contains(bad));
    // The encoder's reason, which its filtered output does not show.
    EXPECT_TRUE(errors->Text().contains(u"Invalid data found when processing input"_s))
        << errors->Text().toStdString();
    // A failed conversion must not leave a partial output behind.
    EXPECT_FALSE(QFileInfo::exists(Dir.Path(u"in/bad.avi"_s))); // no empty output is left
    if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        errors->grab().save(shots + u"/error-log.png"_s);
}

TEST_F(ConvertWindowTest, AbortStopsTheEncoderAndUnlocksTheWindow) {
    // One slot only, so the second file is still waiting when Abort comes and must stay "Ready".
    SetSimultaneousConversions(1);
    const QString longer = Copy(u"long.mp4"_s, u"long.mp4"_s);
    const QString next = Copy(u"clip.flv"_s, u"next.flv"_s);
    Add({longer, next});
    // Large frames keep the encoder at work when Abort comes.
    Form->findChild<QPlainTextEdit*>(u"meParams"_s)->setPlainText(u"-vf scale=1920:1080"_s);
    // Progress() is called now, so the progress window has to exist before the batch starts. The
    // click runs 800 ms later inside the event loop that RunBatch keeps turning.
    QTimer::singleShot(800, Progress(), [this] {
        if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR"); !shots.isEmpty())
            Progress()->grab().save(shots + u"/progress.png"_s);
        Progress()->findChild<QPushButton*>(u"btnAbort"_s)->click();
    });
    QElapsedTimer clock;
    clock.start();
    // An empty script path converts; a path would write a script instead, as the script tests
    // show.
    const TBatchResult result = RunBatch(QString());
    EXPECT_TRUE(result.Aborted);
    // Abort has to end the running encoder well inside 15 s, not wait for the long input to
    // finish.
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(Status(0), u"Aborted");
    EXPECT_EQ(Status(1), u"Ready");
    EXPECT_EQ(EncoderChildren(), 0);
    EXPECT_TRUE(Form->Action(u"actConvert"_s)->isEnabled());
}

// Closing the window during a batch, one file at a time or two at once: every encoder stops,
// then the window saves and closes; the queue offers nothing at the next start.
TEST_F(ConvertWindowTest, ClosingDuringABatchStopsEveryEncoderThenSaves) {
    // Two passes. The second tears the fixture down and sets it up again, because the first pass
    // closed its window.
    for (const int atOnce : {1, 2}) {
        SCOPED_TRACE(atOnce);
        if (atOnce > 1) {
            TearDown();
            SetUp();
        }
        SetSimultaneousConversions(atOnce);
        QStringList inputs;
        // One input more than there are slots: with atOnce 2 there are three files, rows 0 and 1
        // are running when the window closes, and row 2 never starts.
        for (int i = 0; i <= atOnce; ++i)
            inputs.append(Copy(u"long.mp4"_s, u"%1-%2.mp4"_s.arg(atOnce).arg(i)));
        Add(inputs);
        Form->findChild<QPlainTextEdit*>(u"meParams"_s)->setPlainText(u"-vf scale=1920:1080"_s);
        QElapsedTimer sinceClose;
        QTimer watch;
        watch.setInterval(20);
        // Polled every 20 ms. The window is closed only once, and only after every slot has a
        // running encoder and progress is above 0%; sinceClose being valid marks that the close
        // has happened.
        QObject::connect(&watch, &QTimer::timeout, Form.get(), [&] {
            if (!sinceClose.isValid() && EncoderChildren() == atOnce && Progress()->Percent() > 0) {
                sinceClose.start();
                Form->close();
            }
        });
        watch.start();
        const TBatchResult result = RunBatch();
        watch.stop();
        ASSERT_TRUE(sinceClose.isValid());
        // The batch must end within 3 s of the close request.
        EXPECT_LT(sinceClose.elapsed(), 3000);
        EXPECT_TRUE(result.Aborted);
        for (int row = 0; row < atOnce; ++row)
            EXPECT_EQ(Status(row), u"Aborted") << row;
        EXPECT_EQ(Status(atOnce), u"Ready"); // never started
        EXPECT_EQ(EncoderChildren(), 0);
        QTest::qWait(100); // the close waits for the batch to end, then runs
        EXPECT_FALSE(Form->isVisible());
        // After the close, the settings file has a PROGRESS section, and the queue file kept
        // beside it offers nothing to resume.
        EXPECT_TRUE(TIniFile(Dir.Path(u"app/zorvane.ini"_s)).SectionExists(u"PROGRESS"_s));
        const TQueueRead read =
            LoadQueue(QueueFileBeside(AppParams.IniName), {Form->Strings(), 0, 17});
        ASSERT_TRUE(read.Queue);
        EXPECT_FALSE(read.Queue->HasUnfinished());
    }
}

// A space and a "$" in the file names exercise quoting: the window's script must match the
// command-line tool's script byte for byte.
TEST_F(ConvertWindowTest, AScriptFromTheWindowEqualsTheCommandLineToolsOne) {
    const QString a = Copy(u"clip.flv"_s, u"a b.flv"_s);
    const QString b = Copy(u"audio.mp3"_s, u"$x.mp3"_s);
    Add({a, b});
    const QString fromWindow = Dir.Path(u"window.sh"_s);
    const TBatchResult result = RunBatch(fromWindow);
    EXPECT_FALSE(result.Aborted);
    const QString fromCli = Dir.Path(u"cli.sh"_s);
    const TProcessResult cli =
        RunProgram(QStringLiteral(ZORVANE_CLI), {u"script"_s, u"--output"_s, fromCli, a, b});
    ASSERT_EQ(cli.ExitCode, 0) << cli.Err.toStdString();
    EXPECT_EQ(ReadFile(fromWindow), ReadFile(fromCli));
    EXPECT_EQ(Status(0), u"Ready"); // a script converts nothing
}

TEST_F(ConvertWindowTest, PowerOffOnlyAfterACleanConversion) {
    int powerOffs = 0;
    // PowerOff is replaced by a counter, so nothing really shuts down; the delay is cut to 1 s so
    // the test stays short.
    Form->Batches().PowerOff = [&] { ++powerOffs; };
    Form->Batches().PowerOffDelaySeconds = 1;
    Form->findChild<QComboBox*>(u"cbAfterConversion"_s)->setCurrentIndex(2);
    const QString bad = Dir.Path(u"in/bad.flv"_s);
    WriteFile(bad, RandomBytes(4000, 12));
    Add({bad});
    // Three runs in turn: a failing conversion, then a script, then a clean conversion of the same
    // file. Only the last one may power off.
    RunBatch(QString()); // an error: no power-off
    EXPECT_EQ(powerOffs, 0);
    Form->FileList()->Clear();
    Add({Copy(u"clip.flv"_s, u"ok.flv"_s)});
    RunBatch(Dir.Path(u"s.sh"_s)); // a script: no power-off
    EXPECT_EQ(powerOffs, 0);
    const TBatchResult clean = RunBatch(QString());
    EXPECT_EQ(clean.Failed, 0);
    EXPECT_EQ(Status(0), u"Done");
    EXPECT_EQ(powerOffs, 1);
}

// Scans the rendered label for a pixel exactly #496954 and stops at the first one found, proving
// that the badge's background is actually painted.
TEST_F(ConvertWindowTest, StatusBadgesShowTheirBackgrounds) {
    TFormProgress* progress = Progress();
    progress->show();
    progress->ShowStatusLine(
        u"<b><FONT bgcolor=\"#496954\" color=\"#E0EBE0\">  2.00x  </FONT></b>"_s);
    auto* label = progress->findChild<QLabel*>(u"lblStatus"_s);
    const QImage image = label->grab().toImage();
    bool badge = false;
    for (int y = 0; y < image.height() && !badge; ++y)
        for (int x = 0; x < image.width() && !badge; ++x)
            badge = image.pixelColor(x, y) == QColor(0x49, 0x69, 0x54);
    EXPECT_TRUE(badge) << "no pixel of the badge's background";
}

TEST_F(ConvertWindowTest, SeveralFilesAtOnceShowInTheProgressWindow) {
    // Two slots for three files: the two long inputs take both slots and the short clip waits for
    // one to free.
    SetSimultaneousConversions(2);
    const QString a = Copy(u"long.mp4"_s, u"a.mp4"_s);
    const QString b = Copy(u"long.mp4"_s, u"b.mp4"_s);
    const QString c = Copy(u"clip.flv"_s, u"c.flv"_s);
    Add({a, b, c});
    // Large frames: the batch lasts for several turns of the overall figures.
    Form->findChild<QPlainTextEdit*>(u"meParams"_s)->setPlainText(u"-vf scale=1280:720"_s);
    int mostRows = 0;
    QString overall;
    QString title;
    QTimer watch;
    watch.setInterval(50);
    // Every 50 ms the test records the most job rows seen, the last non-empty overall text and any
    // title other than the product title. It also checks that "Convert" stays disabled while a
    // batch runs.
    QObject::connect(&watch, &QTimer::timeout, Form.get(), [&] {
        mostRows = std::max(mostRows, Progress()->JobRows());
        if (!Progress()->OverallText().isEmpty()) {
            if (overall.isEmpty() && Progress()->JobRows() == 2)
                if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR");
                    !shots.isEmpty())
                    Progress()->grab().save(shots + u"/progress-two-at-once.png"_s);
            overall = Progress()->OverallText();
        }
        if (Form->windowTitle() != ProductTitle())
            title = Form->windowTitle();
        // The locked window takes no new batch meanwhile.
        if (Form->Batches().Running()) {
            EXPECT_FALSE(Form->Action(u"actConvert"_s)->isEnabled());
        }
    });
    watch.start();
    const TBatchResult result = RunBatch();
    watch.stop();
    EXPECT_EQ(result.Converted, 3);
    EXPECT_EQ(mostRows, 2);
    EXPECT_TRUE(overall.startsWith(u"Overall: "_s)) << overall.toStdString();
    // During the batch the title is prefixed with a percentage, as in "42% <product title>".
    EXPECT_TRUE(title.endsWith(u"% "_s + ProductTitle())) << title.toStdString();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Status(row), u"Done");
    EXPECT_EQ(Progress()->JobRows(), 0);
    EXPECT_EQ(Form->windowTitle(), ProductTitle());
    // Kept in the settings file, after the keys that were there before.
    Form->close();
    const QStringList keys = TIniFile(Dir.Path(u"app/zorvane.ini"_s)).SectionKeys(u"MAIN"_s);
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.last(), u"SimultaneousConversions");
    EXPECT_EQ(TIniFile(Dir.Path(u"app/zorvane.ini"_s))
                  .ReadString(u"MAIN"_s, u"SimultaneousConversions"_s, {}),
              u"2");
}

TEST_F(ConvertWindowTest, TheLastOutputOfARunIsAlwaysShown) {
    // A fast two-pass run: the pane ends with the run's last progress line, the one the status
    // line reads.
    Form->findChild<QCheckBox*>(u"chAviVideo2Pass"_s)->setChecked(true);
    Add({Copy(u"clip.flv"_s, u"fast.flv"_s)});
    const TBatchResult result = RunBatch();
    EXPECT_EQ(result.Converted, 1);
    const QStringList frames = Progress()->OutputText().split(u'\n').filter(u"frame="_s);
    ASSERT_FALSE(frames.isEmpty()) << Progress()->OutputText().toStdString();
    EXPECT_TRUE(frames.last().startsWith(u"frame=   25"_s)) << frames.last().toStdString();
    EXPECT_TRUE(Progress()->StatusHtml().contains(u"Done"_s));
}

TEST_F(ConvertWindowTest, AnInputGoneAfterItWasAddedFailsWithTheReason) {
    SetSimultaneousConversions(1);
    const QString gone = Copy(u"clip.flv"_s, u"gone.flv"_s);
    const QString kept = Copy(u"clip.flv"_s, u"kept.flv"_s);
    Add({gone, kept});
    // The input is removed after it was added, so the failure comes at conversion time. Its status
    // starts with "Error (" and the log carries the system's reason.
    ASSERT_TRUE(QFile::remove(gone));
    Convert();
    EXPECT_TRUE(Status(0).startsWith(u"Error ("_s)) << Status(0).toStdString();
    EXPECT_EQ(Status(1), u"Done");
    auto* errors = Form->findChild<TFormErrors*>();
    EXPECT_TRUE(errors->isVisible());
    EXPECT_TRUE(errors->Text().contains(u"No such file or directory"_s))
        << errors->Text().toStdString();
}

// A loopback HTTP server that answers every request with `answer`, or never when it is empty.
class TTestServer : public QTcpServer {
public:
    // Listens on localhost on a port the system chooses. Every chunk a client sends is appended to
    // Requests. When Answer is set, the server replies with a full response and then closes the
    // connection; when it is empty, the socket stays open and silent, so the client can only give
    // up at its time limit.
    explicit TTestServer(QByteArray answer) : Answer(std::move(answer)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                Requests += socket->readAll();
                if (Answer.isEmpty())
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(Answer.size()) + "\r\nConnection: close\r\n\r\n" +
                              Answer);
                socket->disconnectFromHost();
            });
        });
    }
    QString Url() const {
        // The port is read when the URL is built, once listen() has assigned it.
        return u"http://127.0.0.1:%1/products/zorvane/ver.ini"_s.arg(serverPort());
    }
    QByteArray Answer, Requests;
};

TEST_F(ConvertWindowTest, UpdateCheckOutcomesFromALoopbackServer) {
    // Sets the URL variable before triggering the check, then gives the window that the trigger
    // opened its time limit. It waits up to 5 s beyond that limit and returns the outcome from the
    // first Finished signal, together with the window's text.
    const auto check = [&](const QString& url, int timeoutMs) {
        qputenv("ZORVANE_UPDATE_URL", url.toUtf8());
        Form->Action(u"actCheckUpdate"_s)->trigger();
        auto* window = Form->findChild<TFormCheckUpdate*>();
        window->TimeoutMs = timeoutMs;
        QSignalSpy finished(window, &TFormCheckUpdate::Finished);
        EXPECT_TRUE(finished.wait(timeoutMs + 5000));
        return std::pair{finished.value(0).value(0).value<TUpdateOutcome>(), window->StatusText()};
    };
    // The release date contains markup, which must show as literal text. The recorded request must
    // carry the Accept and browser-like headers.
    TTestServer newer("[VersionInfo]\r\nLastVersion=1.15\r\nReleaseDate=<b>2026</b>\r\n");
    auto [outcome, text] = check(newer.Url(), 5000);
    EXPECT_EQ(outcome, TUpdateOutcome::UpdateAvailable);
    EXPECT_TRUE(text.contains(u"ReleaseDate=<b>2026</b>"_s)); // shown as text
    EXPECT_TRUE(newer.Requests.contains("Accept: */*"));
    EXPECT_TRUE(newer.Requests.contains("MSIE 7.0"));
    {
        // The outcome shows in its colours.
        auto* pane = Form->findChild<TFormCheckUpdate*>()->findChild<QPlainTextEdit*>(u"me"_s);
        const QImage image = pane->grab().toImage();
        // Samples the middle of the pane's bottom edge, 6 px up, where the outcome's background
        // colour shows.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 6),
                  QColor(0xE6, 0xF0, 0xE3));
    }
    if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        Form->findChild<TFormCheckUpdate*>()->grab().save(shots + u"/check-update.png"_s);

    // A lower-case section name and LF line endings are accepted as well.
    TTestServer same("[versioninfo]\nLastVersion=1.14\n");
    EXPECT_EQ(check(same.Url(), 5000).first, TUpdateOutcome::NoUpdates);

    // With a 500 ms limit, a server that never answers has to yield ConnectionFailed well inside 5
    // s.
    TTestServer silent({}); // accepts, never answers: the time limit ends it
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(check(silent.Url(), 500).first, TUpdateOutcome::ConnectionFailed);
    EXPECT_LT(clock.elapsed(), 5000);

    // A port held by a socket that does not listen: refused, and no other program can take it
    // meanwhile.
    QTcpSocket held;
    // Binding without listening keeps the port reserved while connections to it are refused.
    ASSERT_TRUE(held.bind(QHostAddress::LocalHost, 0));
    EXPECT_EQ(check(u"http://127.0.0.1:%1/ver.ini"_s.arg(held.localPort()), 5000).first,
              TUpdateOutcome::ConnectionFailed);
    // Removing the variable lets later tests use the default address.
    qunsetenv("ZORVANE_UPDATE_URL");
}

// The footer shows the checked files' estimated size; a batch whose outputs will not fit where
// they go asks first, and the progress window shows the estimate.
TEST_F(ConvertWindowTest, OutputsThatMayNotFitAreAskedAbout) {
    const QString out = Dir.Path(u"small"_s);
    // A 200 KB tmpfs mounted as the output folder; the test is skipped where one cannot be
    // mounted.
    const TSmallFileSystem mounted(out, u"200k"_s);
    if (!mounted.Error.isEmpty())
        SKIP_UNLESS_REQUIRED("no tmpfs here: " << mounted.Error.toStdString());
    const QString big = Copy(u"long.mp4"_s, u"big.mp4"_s);
    Add({big});
    // The estimate is worked out asynchronously; each wait allows at most 100 × 50 ms = 5 s.
    for (int i = 0; i < 100 && Form->FileList()->EstimateText().isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(Form->FileList()->EstimateText().startsWith(u"Outputs: about "_s))
        << Form->FileList()->EstimateText().toStdString();
    Form->FileList()->Model()->SetChecked({0}, false);
    for (int i = 0; i < 100 && !Form->FileList()->EstimateText().isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(Form->FileList()->EstimateText().isEmpty()); // nothing checked, nothing to tell
    Form->FileList()->Model()->SetChecked({0}, true);

    Form->findChild<QWidget*>(u"rbOutDir"_s)->setProperty("checked", true);
    Form->findChild<QLineEdit*>(u"edOutDir"_s)->setText(out);
    QStringList asked;
    // Declining the question stops the start: StartFromList returns false, nothing runs and no
    // output is written.
    Form->Batches().ConfirmSpace = [&](const QString& text) {
        asked.append(text);
        return false;
    };
    EXPECT_FALSE(Form->Batches().StartFromList(QString()));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.at(0).startsWith(u"The outputs in \""_s + out + u"\" need about "_s))
        << asked.at(0).toStdString();
    EXPECT_TRUE(asked.at(0).endsWith(u"Convert anyway?"_s));
    EXPECT_FALSE(Form->Batches().Running());
    EXPECT_FALSE(QFileInfo::exists(out + u"/big.avi"_s));
    EXPECT_TRUE(Progress()->EstimateText().startsWith(u"Estimated size of the outputs: "_s));

    // A script writes no outputs: nothing to ask.
    RunBatch(Dir.Path(u"work.sh"_s));
    EXPECT_EQ(asked.size(), 1);
}

// Today's formats from the window: a WebM file comes out; settings that need an encoder the
// program lacks are refused before anything starts, with the encoder's name.
TEST_F(ConvertWindowTest, AWebMFileAndAMissingEncoder) {
    const QString clip = Copy(u"clip.flv"_s, u"web.flv"_s);
    Add({clip});
    // These tab and container choices must produce in/web.webm, as the check below confirms.
    Form->findChild<QTabWidget*>(u"pcVideoFormat"_s)->setCurrentIndex(2);
    Form->findChild<QComboBox*>(u"cbModernContainer"_s)->setCurrentIndex(2);
    Convert();
    EXPECT_EQ(Status(0), u"Done");
    EXPECT_GT(QFileInfo(Dir.Path(u"in/web.webm"_s)).size(), 0);

    TEncoderList lacking;
    // A known encoder list without libvpx-vp9 makes the current settings impossible to run.
    lacking.Known = true;
    lacking.Names = {u"libx264"_s, u"aac"_s, u"libopus"_s};
    Form->SetEncoders(lacking);
    // Cleared so that the refusal is the only warning counted.
    Warnings.clear();
    // The settings as a profile of another machine left them: VP9, which this encoder lacks.
    EXPECT_FALSE(Form->Batches().StartFromList(QString()));
    ASSERT_EQ(Warnings.size(), 1);
    EXPECT_TRUE(Warnings.at(0).startsWith(u"The settings need the libvpx-vp9 encoder"_s))
        << Warnings.at(0).toStdString();
}

// The sound alone from the window: its page's format, the output beside the input, and a
// progress bar that the time written fills (no frames are counted).
TEST_F(ConvertWindowTest, TheSoundAloneFromTheWindow) {
    const QString a = Copy(u"detail.flv"_s, u"a.flv"_s);
    Add({a});
    // Sound-only page: the output's length must match the input's within 0.1 s, and its progress
    // bar, filled by time written, must be visible and at 100.
    Form->findChild<QTabWidget*>(u"pcVideoFormat"_s)->setCurrentIndex(3);
    Form->findChild<QComboBox*>(u"cbSoundOnlyFormat"_s)->setCurrentIndex(2); // Opus
    Form->findChild<QComboBox*>(u"cbLoudness"_s)->setCurrentIndex(2);        // -16 LUFS
    Convert();
    EXPECT_EQ(Status(0), u"Done");
    const QString output = Dir.Path(u"in/a.opus"_s);
    ASSERT_TRUE(QFileInfo(output).size() > 0);
    EXPECT_NEAR(MediaDuration(output), MediaDuration(a), 0.1);
    auto* bar = Progress()->findChild<QProgressBar*>(u"pbFile"_s);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->value(), 100);
    // The loudness measured for the conversion is in the file's properties.
    Form->FileList()->View()->selectRow(0);
    Form->Action(u"actShowHideFileInfo"_s)->trigger();
    auto* info = Form->findChild<TFormFileInfo*>();
    ASSERT_TRUE(info);
    const QString report = info->ReportText();
    // The loudness line is searched only from the section heading onward, so matching text
    // elsewhere in the report does not count.
    const qsizetype at = report.indexOf(u"LOUDNESS (MEASURED FOR A CONVERSION)"_s);
    ASSERT_GE(at, 0) << report.toStdString();
    EXPECT_TRUE(
        QRegularExpression(u"Loudness -[0-9]+\\.[0-9] LUFS, true peak -?[0-9]+\\.[0-9] dBTP"_s)
            .match(report.mid(at))
            .hasMatch())
        << report.mid(at).toStdString();
}
