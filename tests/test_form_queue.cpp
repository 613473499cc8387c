// The window and the queue of its batches: what it offers after a crash or a kill, and the
// progress window's control of a batch that runs.

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "batch/BatchQueue.h"
#include "core/AppParams.h"
#include "platform/Platform.h"
#include "settings/EncoderSettingsModel.h"
#include "windows/BatchController.h"
#include "windows/FormMain.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class QueueWindowTest : public TMainWindowTest {
protected:
    QString QueueFile() const { return QueueFileBeside(AppParams.IniName); }
    QString Copy(const QString& media, const QString& name) {
        return CopyMedia(media, u"in/"_s + name);
    }
    // The options window's "Simultaneous conversions": 1.
    void OneFileAtATime() {
        Form->Action(u"actShowOptions"_s)->trigger();
        Form->findChild<QComboBox*>(u"cbSimultaneousConversions"_s)->setCurrentIndex(1);
        Form->Action(u"actShowOptions"_s)->trigger();
    }
    // The window made again, as at the program's next start; `resume` answers its question.
    void Reopen(bool resume) {
        Form.reset();
        Form =
            std::make_unique<TFormMain>(TFormMainOptions{Dir.Path(u"app"_s), {}, NoDesktopBuses()});
        Form->Batches().AnswerResume = [this, resume](const QString& question) {
            Questions.append(question);
            return resume;
        };
        Form->show();
    }
    // The next start offers the interrupted batch of a.mp4 (4 s) and b.flv once; resumed, both
    // are converted whole.
    void ResumeAtTheNextStart() {
        Reopen(true);
        const TBatchResult resumed = WaitForBatch();
        ASSERT_EQ(Questions.size(), 1);
        EXPECT_EQ(resumed.Converted, 2);
        EXPECT_NEAR(MediaDuration(Dir.Path(u"in/a.avi"_s)), 4, 0.3);
        EXPECT_EQ(Statuses(), u"done done");
    }
    TBatchResult WaitForBatch() {
        QSignalSpy finished(Form.get(), &TFormMain::BatchFinished);
        if (!finished.wait(120000)) {
            ADD_FAILURE() << "no batch ended";
            return {};
        }
        return finished.first().first().value<TBatchResult>();
    }
    QString StatusOf(const QString& path) const {
        for (const TFileListRow& row : Form->FileList()->Model()->Rows())
            if (row.Path == path)
                return row.Status;
        return u"(not listed)"_s;
    }
    QString Statuses() const {
        QString statuses;
        const TQueueRead read = LoadQueue(QueueFile(), {Catalogue, 0, 17});
        if (read.Queue)
            for (const TJob& job : read.Queue->Jobs)
                statuses += JobStatusName(job.Status) + u' ';
        return statuses.trimmed();
    }
    // The codecs of the file's streams.
    QStringList Codecs(const QString& file) const {
        return ProbeEntries(file, u"stream=codec_name"_s);
    }
    // A queue as a killed run leaves it: the first file done, the second under way with a
    // partial output, the third not started; queued as MPEG-1.
    QStringList WriteInterruptedQueue() {
        const QString a = Copy(u"clip.flv"_s, u"a.flv"_s);
        const QString b = Copy(u"clip.mp4"_s, u"b.mp4"_s);
        const QString c = Copy(u"clip15.flv"_s, u"c.flv"_s);
        TEncoderSettings mpg = DefaultEncoderSettings(Form->Strings());
        mpg.OutputFormat = TOutputFormat::MPG;
        TBatchQueue queue;
        queue.Jobs = PlanBatch({{a, true}, {b, true}, {c, true}}, mpg, {}, Form->Strings()).Jobs;
        queue.Jobs[0].Status = TJobStatus::Done;
        WriteFile(queue.Jobs[0].Output, "a finished output");
        queue.Jobs[1].Status = TJobStatus::Running;
        queue.Jobs[1].Started = QDateTime::currentDateTimeUtc().addSecs(-3);
        WriteFile(queue.Jobs[1].Output, "half an output");
        EXPECT_TRUE(SaveQueue(queue, QueueFile(), Form->Strings()));
        return {a, b, c};
    }

    QStringList Questions;
    TAppStrings Catalogue;
};

} // namespace

TEST_F(QueueWindowTest, AnUnfinishedBatchIsOfferedAndResumedWithItsOwnSettings) {
    const QStringList inputs = WriteInterruptedQueue();
    const auto done = Platform::FileStamp(Dir.Path(u"in/a.mpg"_s));
    Reopen(true);
    const TBatchResult result = WaitForBatch();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_FALSE(Questions.first().contains(inputs.at(0)));
    EXPECT_TRUE(Questions.first().contains(inputs.at(1))) << Questions.first().toStdString();
    EXPECT_TRUE(Questions.first().contains(inputs.at(2)));
    EXPECT_EQ(result.Converted, 3);
    // The finished output is not touched; the others are whole, as they were queued.
    EXPECT_EQ(Platform::FileStamp(Dir.Path(u"in/a.mpg"_s)), done);
    EXPECT_TRUE(Codecs(Dir.Path(u"in/b.mpg"_s)).contains(u"mpeg1video"_s));
    EXPECT_TRUE(Codecs(Dir.Path(u"in/c.mpg"_s)).contains(u"mpeg1video"_s));
    EXPECT_FALSE(QFileInfo::exists(Dir.Path(u"in/c.avi"_s)));
    EXPECT_EQ(Form->SettingsModel().Current().OutputFormat, TOutputFormat::AVI); // the window's own
    // The resumed files are listed and show how they fared.
    EXPECT_EQ(StatusOf(inputs.at(1)), u"Done");
    EXPECT_EQ(StatusOf(inputs.at(2)), u"Done");
    EXPECT_EQ(Statuses(), u"done done done");
    // Nothing is offered any more.
    Reopen(true);
    QTest::qWait(200);
    EXPECT_EQ(Questions.size(), 1);
}

TEST_F(QueueWindowTest, ADiscardedBatchLeavesNothingHalfDone) {
    WriteInterruptedQueue();
    QSignalSpy finished(Form.get(), &TFormMain::BatchFinished);
    Reopen(false);
    QTest::qWait(300);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_FALSE(Form->Batches().Running());
    EXPECT_EQ(ReadFile(Dir.Path(u"in/a.mpg"_s)), "a finished output");
    EXPECT_FALSE(QFileInfo::exists(Dir.Path(u"in/b.mpg"_s))); // the partial output is gone
    EXPECT_FALSE(QFileInfo::exists(Dir.Path(u"in/c.mpg"_s)));
    EXPECT_EQ(Statuses(), u"done aborted aborted");
}

TEST_F(QueueWindowTest, AQueueThatCannotBeReadIsMovedAsideWithAMessage) {
    WriteFile(QueueFile(), "{\"format\": \"zorvane-queue\", \"vers");
    Reopen(true);
    QTest::qWait(300);
    EXPECT_TRUE(Questions.isEmpty());
    ASSERT_EQ(Warnings.size(), 1);
    EXPECT_TRUE(Warnings.first().contains(u"could not be read"_s))
        << Warnings.first().toStdString();
    EXPECT_TRUE(Warnings.first().contains(QueueFile() + u".damaged"_s));
    EXPECT_TRUE(QFileInfo::exists(QueueFile() + u".damaged"_s));
    EXPECT_FALSE(QFileInfo::exists(QueueFile()));
}

TEST_F(QueueWindowTest, AWindowKilledInItsBatchIsResumedAtItsNextStart) {
    const QString a = Copy(u"long.mp4"_s, u"a.mp4"_s);
    const QString b = Copy(u"clip.flv"_s, u"b.flv"_s);
    Form.reset(); // the window of the killed run is another program
    TTestProcess window;
    ASSERT_TRUE(window.Start(QStringLiteral(ZORVANE_WINDOW_BATCH),
                             {Dir.Path(u"app"_s), u"-vf scale=1920:1080 -t 4"_s, a, b}));
    ASSERT_TRUE(window.WaitForOutput(
        [](const QByteArray& out) { return out.contains("converting"); }, 60000))
        << window.Err().toStdString();
    const QList<pid_t> encoders = ChildrenOf(window.Pid());
    window.Kill();
    window.WaitForFinished(10000);
    EXPECT_FALSE(encoders.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(QueueFile()));
    EXPECT_TRUE(Statuses().contains(u"running"_s)) << Statuses().toStdString();

    ResumeAtTheNextStart();
}

TEST_F(QueueWindowTest, PauseAndAddFilesFromTheProgressWindow) {
    OneFileAtATime();
    const QString a = Copy(u"long.mp4"_s, u"a.mp4"_s);
    const QString added = Copy(u"clip.flv"_s, u"added.flv"_s);
    Form->FileList()->AddFiles({a});
    WaitIdle();
    Form->findChild<QPlainTextEdit*>(u"meParams"_s)->setPlainText(u"-vf scale=1920:1080 -t 4"_s);
    Form->Batches().ChooseFilesToAdd = [&] { return QStringList{added}; };
    auto* progress = Form->findChild<TFormProgress*>();
    auto* pause = progress->findChild<QPushButton*>(u"btnPause"_s);
    auto* add = progress->findChild<QPushButton*>(u"btnAddFiles"_s);
    qint64 heldSize = -1, laterSize = -1;
    QString pausedCaption;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, Form.get(), [&] {
        if (progress->Percent() <= 0 || QFileInfo(Dir.Path(u"in/a.avi"_s)).size() == 0)
            return;
        watch.stop();
        pause->click();
        pausedCaption = pause->text();
        add->click();
        QTimer::singleShot(300, Form.get(),
                           [&] { heldSize = QFileInfo(Dir.Path(u"in/a.avi"_s)).size(); });
        QTimer::singleShot(1300, Form.get(), [&] {
            laterSize = QFileInfo(Dir.Path(u"in/a.avi"_s)).size();
            pause->click();
        });
    });
    watch.start(20);
    QSignalSpy finished(Form.get(), &TFormMain::BatchFinished);
    Form->Action(u"actConvert"_s)->trigger();
    ASSERT_TRUE(finished.wait(120000));
    const TBatchResult result = finished.first().first().value<TBatchResult>();
    EXPECT_TRUE(pause->isVisible() == false); // the controls go with the batch
    EXPECT_EQ(pausedCaption, u"Continue");
    EXPECT_GT(heldSize, 0);
    EXPECT_EQ(laterSize, heldSize);
    EXPECT_EQ(result.Converted, 2);
    EXPECT_EQ(StatusOf(a), u"Done");
    EXPECT_EQ(StatusOf(added), u"Done"); // listed, with its outcome
    EXPECT_GT(QFileInfo(Dir.Path(u"in/added.avi"_s)).size(), 0);
}

TEST_F(QueueWindowTest, StopAfterTheFilesUnderWayFromTheProgressWindow) {
    OneFileAtATime();
    const QString a = Copy(u"long.mp4"_s, u"a.mp4"_s);
    const QString b = Copy(u"clip.flv"_s, u"b.flv"_s);
    Form->FileList()->AddFiles({a, b});
    WaitIdle();
    auto* progress = Form->findChild<TFormProgress*>();
    auto* stop = progress->findChild<QPushButton*>(u"btnStopAfter"_s);
    QTimer watch;
    // Once the first file's encoder runs (a short file may end before its first progress line).
    QObject::connect(&watch, &QTimer::timeout, Form.get(), [&] {
        const TBatchEngine* engine = Form->Batches().CurrentEngine();
        if (!engine || engine->Jobs().isEmpty() ||
            engine->Jobs().first().State != TJobState::Running)
            return;
        watch.stop();
        stop->click();
        EXPECT_FALSE(stop->isEnabled());
    });
    watch.start(20);
    const TBatchResult result = RunBatch();
    EXPECT_FALSE(watch.isActive()); // it was clicked
    EXPECT_FALSE(result.Aborted);
    EXPECT_EQ(result.Converted, 1);
    EXPECT_EQ(StatusOf(a), u"Done");
    EXPECT_EQ(StatusOf(b), u"Ready");
    EXPECT_EQ(Statuses(), u"done aborted");
}

// An encoder that hangs (here: its output is a named pipe nobody reads, so it never gets to read
// its "q") does not hold the window: closed, or ended by the system, it is gone within two
// seconds and its encoder with it.
TEST_F(QueueWindowTest, AHungEncoderDoesNotHoldTheClose) {
    OneFileAtATime();
    Form->findChild<QComboBox*>(u"cbOutputExists"_s)->setCurrentIndex(1); // overwrite
    const QString a = Copy(u"long.mp4"_s, u"a.mp4"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Dir.Path(u"in/a.avi"_s)).constData(), 0600), 0);
    Form->FileList()->AddFiles({a});
    WaitIdle();
    auto* progress = Form->findChild<TFormProgress*>();
    QElapsedTimer closing;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, Form.get(), [&] {
        const TBatchEngine* engine = Form->Batches().CurrentEngine();
        if (!progress->isVisible() || !engine || engine->Jobs().isEmpty() ||
            engine->Jobs().first().State != TJobState::Running)
            return;
        watch.stop();
        QTest::qWait(300); // the encoder is stuck opening its output
        closing.start();
        Form->CloseForSystem();
    });
    watch.start(20);
    const TBatchResult ended = RunBatch();
    EXPECT_TRUE(ended.Aborted);
    EXPECT_TRUE(ended.Terminated);
    EXPECT_LT(closing.elapsed(), 2000);
    QTest::qWait(100);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(QueueWindowTest, TheSystemsEndLeavesTheBatchToBeOfferedAtTheNextStart) {
    OneFileAtATime();
    const QString a = Copy(u"long.mp4"_s, u"a.mp4"_s);
    const QString b = Copy(u"clip.flv"_s, u"b.flv"_s);
    Form->FileList()->AddFiles({a, b});
    WaitIdle();
    Form->findChild<QPlainTextEdit*>(u"meParams"_s)->setPlainText(u"-vf scale=1920:1080 -t 4"_s);
    auto* progress = Form->findChild<TFormProgress*>();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, Form.get(), [&] {
        if (progress->Percent() <= 0)
            return;
        watch.stop();
        Form->CloseForSystem(); // SIGTERM, SIGHUP or the end of the session
    });
    watch.start(20);
    const TBatchResult ended = RunBatch();
    EXPECT_TRUE(ended.Aborted);
    QTest::qWait(100); // the close waits for the batch to end, then runs
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Statuses(), u"running pending");
    EXPECT_FALSE(QFileInfo::exists(Dir.Path(u"in/a.avi"_s))); // no partial output is left

    ResumeAtTheNextStart();
}
