/*
 * Turns a console child's output bytes into text lines, runs such a child to its end, and splits
 * and quotes argument strings by the Windows convention. StartConsoleChild settles the folder and
 * arguments and starts the child. RunConsoleProcess reads the output in a blocking loop into a
 * TConsoleLineCollector, waits for the exit and flushes the last line. ConsoleLines runs the same
 * collector over bytes already recorded. QuoteArgument builds strings that SplitCommandLine turns
 * back into the same argument.
 */
#include "execution/ConRun.h"

#include "platform/ChildProcess.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <cstring>

TConsoleLineCollector::TConsoleLineCollector(QStringList* lines,
                                             std::function<void(const QString&)> onLine)
    : Lines(lines), OnLine(std::move(onLine)) {
    Buffer.reserve(ConsoleLinePieceBytes);
}

void TConsoleLineCollector::Feed(const QByteArray& bytes) {
    for (const char c : bytes) {
        // The carriage return before this line feed has already handed the line over, so the feed
        // only marks the next line as new: "50%\r60%\r\n" leaves one entry, "60%".
        if (c == '\n') {
            if (!AfterCR)
                Flush();
            NewLinePending = true;
        } else if (c == '\r') {
            Flush();
        } else {
            Buffer.append(c);
            if (Buffer.size() == ConsoleLinePieceBytes) {
                // Every piece of an overlong line is an entry of its own, the rest too.
                NewLinePending = true;
                Flush();
                NewLinePending = true;
            }
        }
        // Kept from byte to byte, so a \r at the end of one chunk still pairs with a \n at the
        // start of the next.
        AfterCR = c == '\r';
    }
}

void TConsoleLineCollector::Flush() {
    const QString line = QString::fromUtf8(Buffer);
    if (Lines != nullptr) {
        // An empty list always takes a new entry. Flush with an empty buffer still hands over an
        // empty line, as happens after output that ends with a line feed.
        if (NewLinePending || Lines->isEmpty())
            Lines->append(line);
        else
            Lines->last() = line;
    }
    NewLinePending = false;
    Buffer.clear();
    // The callback runs even when no list was given.
    if (OnLine)
        OnLine(line);
}

EOSError::EOSError(int code, const QString& message)
    : std::runtime_error(
          (code != 0 ? QStringLiteral("System Error.  Code: %1.\r\n%2").arg(code).arg(message)
                     : QStringLiteral("A call to an OS function failed"))
              .toStdString()),
      Code_(code) {}

void StartConsoleChild(Platform::TChildProcess& child, const QString& exePath,
                       const QString& params, const QString& workDir) {
    // Falls back to our executable's folder, then to the root when that is unknown too.
    QString dir = workDir;
    if (dir.isEmpty())
        dir = Platform::ExecutableDir();
    if (dir.isEmpty())
        dir = QStringLiteral("/");
    const QStringList arguments =
        params.trimmed().isEmpty() ? QStringList() : SplitCommandLine(params);
    int error = 0;
    // The code Start reports is read as an errno value, which strerror turns into the message.
    if (!child.Start(exePath, arguments, dir, &error))
        throw EOSError(error, QString::fromLocal8Bit(std::strerror(error)));
}

int RunConsoleProcess(const QString& exePath, const QString& params, QStringList* outputLines,
                      const QString& workDir, const TConsoleRunOptions& options) {
    Platform::TChildProcess child;
    StartConsoleChild(child, exePath, params, workDir);
    TConsoleLineCollector collector(outputLines, {});
    QByteArray chunk;
    QElapsedTimer sinceOutput;
    sinceOutput.start();
    for (;;) {
        // Waits at most 100 ms for data, so the stall check below runs at least that often while
        // the child is silent.
        const auto result = child.Read(&chunk, ConsoleReadChunkBytes, 100);
        if (result == Platform::TChildProcess::TReadResult::End)
            break;
        if (result == Platform::TChildProcess::TReadResult::Data) {
            sinceOutput.restart();
            collector.Feed(chunk);
        } else if (options.StallTimeoutMs > 0 && sinceOutput.elapsed() >= options.StallTimeoutMs) {
            child.Kill();
        }
    }
    int exitCode = StillActiveExitCode;
    if (!child.WaitForExit(5000, &exitCode)) {
        // Its output is closed but it lives on: it is ended, so that nothing of ours lingers.
        child.Kill();
        int ignored = 0;
        child.WaitForExit(5000, &ignored);
        exitCode = StillActiveExitCode;
    }
    // The last line has no carriage return after it, so only this hands it over.
    collector.Flush();
    return exitCode;
}

QStringList ConsoleLines(const QByteArray& bytes) {
    QStringList lines;
    TConsoleLineCollector collector(&lines, nullptr);
    collector.Feed(bytes);
    collector.Flush();
    return lines;
}

QByteArray StrToOem(const QString& text) {
    return text.toUtf8();
}

// Example: "a b" c gives the arguments a b and c. A lone "" gives one empty argument, because a
// quote marks the argument as begun.
QStringList SplitCommandLine(const QString& params) {
    QStringList args;
    QString current;
    bool inArg = false;
    bool inQuotes = false;
    const qsizetype n = params.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = params.at(i);
        if (c == u'\\') {
            qsizetype count = 0;
            while (i < n && params.at(i) == u'\\') {
                ++count;
                ++i;
            }
            // Here i sits on the quote, which the loop's own increment then consumes.
            if (i < n && params.at(i) == u'"') {
                current.append(QString(count / 2, u'\\'));
                if (count % 2 == 1)
                    current.append(u'"');
                else
                    inQuotes = !inQuotes;
            } else {
                current.append(QString(count, u'\\'));
                // Steps back so that the loop's increment lands on the character after the
                // backslashes.
                --i;
            }
            inArg = true;
        } else if (c == u'"') {
            if (inQuotes && i + 1 < n && params.at(i + 1) == u'"') {
                current.append(u'"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            inArg = true;
        } else if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else {
            current.append(c);
            inArg = true;
        }
    }
    if (inArg)
        args.append(current);
    return args;
}

QString QuoteArgument(const QString& arg) {
    QString quoted(u'"');
    qsizetype backslashes = 0;
    for (const QChar c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            quoted.append(QString(backslashes * 2 + 1, u'\\'));
            quoted.append(u'"');
        } else {
            quoted.append(QString(backslashes, u'\\'));
            quoted.append(c);
        }
        backslashes = 0;
    }
    quoted.append(QString(backslashes * 2, u'\\'));
    quoted.append(u'"');
    return quoted;
}
