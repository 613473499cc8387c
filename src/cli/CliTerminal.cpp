// The terminal as a batch's window: a progress line and a line per file, or JSON objects.

#include "batch/BatchDriver.h"
#include "cli/Cli.h"
#include "execution/ErrorLog.h"
#include "localisation/AppStrings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Strips tags, decodes four entities and collapses whitespace runs. &amp; is decoded last, so
// "&amp;lt;" ends as "&lt;" and not "<". For example, "<b>50%</b>\n &amp; x" becomes "50% & x".
// The regular expressions are built once, because they are static.
QString PlainText(const QString& html) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = html;
    text.remove(tags);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.replace(blanks, QStringLiteral(" ")).trimmed();
}

// The batch for scripts: one JSON object per line on standard output as jobs start, go on and
// finish, and when the batch ends; warnings and the error log stay text on standard error.
class TJsonView : public QObject {
public:
    // The engine reference and the log captured by reference must both outlive the view. Its
    // parent is the TTerminalView that creates it.
    TJsonView(TBatchEngine& engine, const TErrorLog& log, QObject* parent)
        : QObject(parent), Engine(engine) {
        connect(&engine, &TBatchEngine::Warning, this, [](const QString& text) {
            Err() << TerminalText(text) << '\n';
            Err().flush();
        });
        connect(&engine, &TBatchEngine::JobStarted, this, [this](int id) {
            const TBatchJob& j = Engine.Job(id);
            Print({{u"event"_s, u"start"_s},
                   {u"id"_s, id},
                   {u"file"_s, j.FileNo},
                   {u"files"_s, Engine.FileCount()},
                   {u"input"_s, j.Job.Input},
                   {u"output"_s, j.Job.Output}});
        });
        connect(&engine, &TBatchEngine::JobProgress, this, [this](int id) {
            const TBatchJob& j = Engine.Job(id);
            // Done is taken as a fraction and made a whole percent from 0 to 100. For example,
            // 0.504 gives 50.
            const int percent = std::clamp(int(j.Done * 100), 0, 100);
            // An event goes out only when a job's whole percent changes. So 0.504 and then 0.509
            // give one event.
            if (LastPercent.value(id, -1) == percent)
                return;
            LastPercent.insert(id, percent);
            const TBatchOverall overall = Engine.Overall();
            QJsonObject o{{u"event"_s, u"progress"_s},
                          {u"id"_s, id},
                          {u"percent"_s, percent},
                          {u"batchPercent"_s, overall.Percent}};
            if (!j.Display.Values.Speed.isEmpty())
                o.insert(u"speed"_s, j.Display.Values.Speed);
            // A negative MsLeft means no estimate, so the field is left out. 12499 ms rounds to 12
            // seconds.
            if (overall.MsLeft >= 0)
                o.insert(u"batchSecondsLeft"_s, qRound64(overall.MsLeft / 1000.0));
            Print(o);
        });
        connect(&engine, &TBatchEngine::JobFinished, this, [this](int id) {
            const TBatchJob& j = Engine.Job(id);
            QJsonObject o{{u"event"_s, u"finish"_s},
                          {u"id"_s, id},
                          {u"status"_s, JobStatusName(j.Job.Status)},
                          {u"input"_s, j.Job.Input},
                          {u"output"_s, j.Job.Output}};
            if (!j.Job.Reason.isEmpty())
                o.insert(u"reason"_s, TerminalText(j.Job.Reason));
            if (!j.Notes.isEmpty())
                o.insert(u"notes"_s, QJsonArray::fromStringList(j.Notes));
            if (j.PredictedBytes > 0)
                o.insert(u"predictedBytes"_s, double(j.PredictedBytes));
            // The size is read from disk when the job finishes, and only for a job that succeeded.
            if (j.Succeeded())
                o.insert(u"bytes"_s, double(QFileInfo(j.Job.Output).size()));
            Print(o);
        });
        connect(&engine, &TBatchEngine::BatchFinished, this, [&log](const TBatchResult& result) {
            Print({{u"event"_s, u"end"_s},
                   {u"converted"_s, result.Converted},
                   {u"skipped"_s, result.Skipped},
                   {u"failed"_s, result.Failed},
                   {u"aborted"_s, result.Aborted},
                   {u"stoppedEarly"_s, result.StoppedEarly}});
            // The error log goes to standard error, so standard output keeps only JSON lines.
            if (!result.ErrorLogCaption.isEmpty()) {
                Err() << result.ErrorLogCaption << ":\n" << log.Text().join(u'\n') << '\n';
                Err().flush();
            }
        });
    }

private:
    // Each event is one compact line, flushed at once, so a reading script gets it without waiting
    // for a buffer.
    static void Print(const QJsonObject& o) {
        Out() << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
        Out().flush();
    }
    TBatchEngine& Engine;
    QHash<int, int> LastPercent;
};

// The terminal as the batch's window: statuses and a progress line on standard output,
// warnings and the error log on standard error; Ctrl+C as Abort, the system's end (SIGTERM,
// SIGHUP) as an abort that leaves the queue to be resumed, Ctrl+Z and `fg` as Pause and Continue.
class TTerminalView : public QObject {
public:
    // The view is parented to the engine and dies with it. Terminal chooses between redrawing one
    // line with \r and printing whole lines. Signal watching is set up even in JSON form, before
    // the early return hands every event to TJsonView.
    TTerminalView(TBatchEngine& engine, const TErrorLog& log, TProgressForm form, bool signals)
        : QObject(&engine), Engine(engine), Log(log), Form(form),
          Terminal(::isatty(STDOUT_FILENO) == 1) {
        if (signals)
            WatchSignals();
        if (form == TProgressForm::Json) {
            new TJsonView(engine, log, this);
            return;
        }
        connect(&engine, &TBatchEngine::Warning, this, [this](const QString& text) {
            EndProgressLine();
            Err() << TerminalText(text) << '\n';
            Err().flush();
        });
        // In every other form, each status change prints a line.
        connect(&engine, &TBatchEngine::JobStatus, this, [this](int id, const QString& status) {
            // One line per file as it ends (the status it starts with is left out).
            if (Form == TProgressForm::FileLines && !Engine.Job(id).Over())
                return;
            // Any redrawn progress line ends first, so the status does not overwrite it.
            EndProgressLine();
            // LastTenth is reset so that, off a terminal, the next progress is printed even if it
            // is in the same tenth.
            LastTenth = -1;
            // A failure says why in the same line.
            const TBatchJob& j = Engine.Job(id);
            // Only a watcher's file lines carry a time stamp.
            if (Form == TProgressForm::FileLines)
                Out() << LogStamp() << ' ';
            Out() << j.Job.Input << ": " << status
                  << (j.Job.Reason.isEmpty() ? QString() : u": "_s + TerminalText(j.Job.Reason))
                  << '\n';
            for (const QString& note : j.Notes)
                Out() << "  " << TerminalText(note) << '\n';
            Out().flush();
        });
        connect(&engine, &TBatchEngine::JobProgress, this, &TTerminalView::ShowProgress);
        connect(&engine, &TBatchEngine::BatchFinished, this, [this](const TBatchResult& result) {
            EndProgressLine();
            // A watcher's lines say each failure's reason already.
            if (!result.ErrorLogCaption.isEmpty() && Form != TProgressForm::FileLines) {
                Err() << result.ErrorLogCaption << ":\n" << Log.Text().join(u'\n') << '\n';
                Err().flush();
            }
        });
    }

private:
    // Each byte read from the close-signal descriptor is one signal. If any byte in a read is a
    // system end, it is a System abort with the closing grace; otherwise it is a User abort.
    // "Aborting..." is printed only when Abort returns true.
    void WatchSignals() {
        const int fd = Platform::CloseSignalsFd();
        if (fd >= 0) {
            auto* signals = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(signals, &QSocketNotifier::activated, this, [this, fd] {
                char bytes[16];
                bool system = false;
                // The loop reads until read returns 0 or less.
                for (ssize_t n = 0; (n = ::read(fd, bytes, sizeof bytes)) > 0;)
                    for (ssize_t i = 0; i < n; ++i)
                        system = system || Platform::IsSystemEndSignal(bytes[i]);
                if (system ? Engine.Abort(TStopCause::System, TBatchEngine::ClosingGraceMs)
                           : Engine.Abort(TStopCause::User)) {
                    EndProgressLine();
                    Err() << "Aborting...\n";
                    Err().flush();
                }
            });
        }
        // Job-control bytes: a 'Z' pauses the engine and then stops this process. Any other byte
        // is taken as a continue, which is reported only when Continue returns true.
        const int control = Platform::JobControlSignalsFd();
        if (control < 0)
            return;
        auto* notifier = new QSocketNotifier(control, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, control] {
            char bytes[16];
            for (ssize_t n = 0; (n = ::read(control, bytes, sizeof bytes)) > 0;) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (bytes[i] == 'Z') {
                        // The encoders run in process groups of their own: the terminal's stop
                        // does not reach them, so they are held first.
                        Engine.Pause();
                        EndProgressLine();
                        Err() << "Paused; 'fg' continues.\n";
                        Err().flush();
                        Platform::StopThisProcess();
                    } else if (Engine.Continue()) {
                        Err() << "Continuing.\n";
                        Err().flush();
                    }
                }
            }
        });
    }

    // In FileLines form no progress is shown. One conversion at a time shows its own percent and
    // its status text made plain. With several, the line shows the batch percent and time left,
    // then each running file's name, percent and speed.
    void ShowProgress(int id) {
        if (Form == TProgressForm::FileLines)
            return;
        const TBatchJob& j = Engine.Job(id);
        QString line;
        int percent = 0;
        if (Engine.SimultaneousConversions() <= 1) {
            // "Converting file: 1 / 2 :: Speed: 2.00x ( 50 frames/sec ) :: Frame: ..."
            if (j.Percent <= 0)
                return;
            percent = j.Percent;
            // arg(percent, 3) right-aligns to three characters, so 7 becomes "  7%".
            line = QStringLiteral("%1% ").arg(percent, 3) + PlainText(j.Display.StatusHtml);
        } else {
            // The whole batch, then every file under way with its percentage and speed.
            const TBatchOverall overall = Engine.Overall();
            percent = overall.Percent;
            line = QStringLiteral("%1%").arg(percent, 3);
            if (overall.MsLeft >= 0)
                line +=
                    QStringLiteral(" (") + TimeLeftText(overall.MsLeft) + QStringLiteral(" left)");
            for (const TBatchJob& running : Engine.Jobs()) {
                if (running.State != TJobState::Running)
                    continue;
                line += QStringLiteral(" | ") + QFileInfo(running.Job.Input).fileName() +
                        QStringLiteral(" %1%").arg(running.Percent);
                if (!running.Display.Values.Speed.isEmpty())
                    line += u' ' + running.Display.Values.Speed;
            }
        }
        if (Terminal) {
            // \r goes back to the line start, and \x1b[K erases the rest of the line, so a shorter
            // line leaves no old characters behind.
            Out() << '\r' << line << "\x1b[K";
            Out().flush();
            ProgressShown = true;
        } else if (percent / 10 != LastTenth) {
            Out() << line << '\n';
            Out().flush();
        }
        LastTenth = percent / 10;
    }

    // Ends a progress line drawn with \r, so the next text starts on its own line. When none is
    // shown, it adds nothing.
    void EndProgressLine() {
        if (ProgressShown)
            Out() << '\n';
        ProgressShown = false;
    }

    TBatchEngine& Engine;
    const TErrorLog& Log;
    TProgressForm Form;
    bool Terminal;
    bool ProgressShown = false;
    // -1 makes the first progress after a reset always print.
    int LastTenth = -1;
};

} // namespace

// Local time, to the second.
QString LogStamp() {
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// The view is parented to the engine, so the caller keeps no pointer and the view goes when the
// engine is deleted.
void ShowBatchOnTerminal(TBatchEngine& engine, const TErrorLog& log, TProgressForm form,
                         bool signals) {
    new TTerminalView(engine, log, form, signals);
}
