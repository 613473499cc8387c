/*
 * Probes many files with a single encoder run that is given each file as an `-i` input. The
 * combined output is then split into one listing per input, renumbered as if that input had been
 * the only one. An input that cannot be opened ends the run. So ProbeFiles starts the next run
 * just after the last file reached, and skips a file only when a run reached nothing.
 * AnalyseFromProbe turns one listing, together with MediaInfo's report, into a file's record.
 */
#include "filelist/BatchProbe.h"

#include "execution/ConRun.h"
#include "filelist/MediaInfoDll.h"
#include "filelist/MediaInfoHelper.h"
#include "filelist/ProbeParser.h"
#include "platform/ChildProcess.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace {

// "Input #3, flv, from ..." -> 3; -1 for any other line.
int InputNumber(const QString& line) {
    static const QRegularExpression input(QStringLiteral("^Input #(\\d+), "));
    const QRegularExpressionMatch m = input.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The line as a run with that input alone prints it.
QString Renumbered(QString line, int k) {
    // Only a leading "#k" that matches this input's own number is changed. For example, "  Stream
    // #3:1: Audio" read with k 3 becomes "  Stream #0:1: Audio".
    if (k == 0)
        return line;
    const QString number = QString::number(k);
    static const QRegularExpression marks(
        QStringLiteral("^(\\s*(?:Input|Stream|Chapter) #)(\\d+)"));
    const QRegularExpressionMatch m = marks.match(line);
    if (m.hasMatch() && m.captured(2) == number)
        line.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("0"));
    return line;
}

// Output is read in waits of 100 ms, and the quiet timer restarts with every chunk. When no output
// arrives for longer than `stallTimeoutMs`, the child is killed. A timeout of 0 or less waits
// until the output ends. A run that fails to start gives empty output.
QByteArray RunEncoder(const QString& ffmpegExe, const QStringList& arguments, int stallTimeoutMs) {
    Platform::TChildProcess child;
    int error = 0;
    if (!child.Start(ffmpegExe, arguments, QString(), &error))
        return {};
    QByteArray output;
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        QByteArray chunk;
        const auto result = child.Read(&chunk, ConsoleReadChunkBytes, 100);
        if (result == Platform::TChildProcess::TReadResult::End)
            break;
        if (result == Platform::TChildProcess::TReadResult::Data) {
            output += chunk;
            quiet.restart();
        } else if (stallTimeoutMs > 0 && quiet.elapsed() > stallTimeoutMs) {
            child.Kill();
            break;
        }
    }
    int exitCode = 0;
    // The exit code is not used, and a child that is still running after 5 seconds is killed. Only
    // the output is returned.
    if (!child.WaitForExit(5000, &exitCode))
        child.Kill();
    return output;
}

} // namespace

int SplitBatchProbeOutput(const QStringList& lines, const QStringList& inputs,
                          QList<QStringList>& perInput) {
    perInput = QList<QStringList>(inputs.size());
    QStringList header;
    int current = -1;
    int described = 0;
    for (const QString& line : lines) {
        const int k = InputNumber(line);
        // An input heading is taken only when it is the next one expected, so inputs are assigned
        // strictly in the order 0, 1, 2 and so on.
        if (k >= 0 && k == current + 1 && k < inputs.size()) {
            current = k;
            described = k + 1;
            // Lines that came before the first input heading are put in front of every input's
            // listing.
            perInput[k] = header;
        }
        if (current < 0)
            header.append(line);
        else
            perInput[current].append(Renumbered(line, current));
    }
    // An input that could not be opened ends the run with "<name>: <reason>".
    if (described < inputs.size() && described >= 0) {
        // For example, with inputs a, b and c, output that describes only Input #0 and then ends
        // with "b: No such file..." gives b that line after the header. That line is cut from a's
        // listing, and 2 is returned, so c goes to the next run.
        const QString failed = inputs.at(described) + u':';
        QStringList& last = described > 0 ? perInput[described - 1] : header;
        for (qsizetype i = 0; i < last.size(); ++i) {
            if (last.at(i).startsWith(failed)) {
                perInput[described] = header + last.mid(i);
                last = last.mid(0, i);
                return described + 1;
            }
        }
    }
    return described;
}

QList<QStringList> ProbeFiles(const QString& ffmpegExe, const QStringList& files,
                              int stallTimeoutMs) {
    QList<QStringList> result(files.size());
    qsizetype next = 0;
    while (next < files.size()) {
        // Each run covers at most ProbeBatchSize files, taken from the first file that has not yet
        // been reached.
        const QStringList batch = files.mid(next, ProbeBatchSize);
        QStringList arguments;
        for (const QString& file : batch)
            arguments << QStringLiteral("-i") << file;
        const QStringList lines = ConsoleLines(RunEncoder(ffmpegExe, arguments, stallTimeoutMs));
        QList<QStringList> perInput;
        const int reached = SplitBatchProbeOutput(lines, batch, perInput);
        for (int i = 0; i < reached; ++i)
            result[next + i] = perInput.at(i);
        // Nothing reached at all (the encoder could not start, or stalled): give up on the first
        // file rather than on the batch.
        next += std::max(1, reached);
    }
    return result;
}

TVideoFileInfo AnalyseFromProbe(const QString& fileName, const QStringList& probeLines,
                                const QString& mediaInfoDll) {
    TVideoFileInfo record;
    record.FileName = fileName;
    record.FileSize = GetFileSizeSafe(fileName);
    // For something that is not a regular file, only its name and size are filled in.
    if (!Platform::IsRegularFile(fileName))
        return record;
    record.SubtitleFiles = SubtitleFilesBeside(fileName);
    ParseProbeOutput(probeLines, record);
    NoteProbeOutcome(probeLines, fileName, record);
    ReadMediaInfo(fileName, mediaInfoDll, record);
    // The video stream size is derived last, after both the probe and MediaInfo have filled the
    // record.
    DeriveVideoStreamSize(record);
    return record;
}
