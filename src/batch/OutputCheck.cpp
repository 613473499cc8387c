/*
 * Checks a finished output against what the settings and the input's analysis say it must hold.
 * ExpectedOutput builds the expectation: video and audio where the input has them and the settings
 * keep them, and the input's length unless extra options may end the output early.
 * OutputDifferences compares an analysed output with that expectation, one sentence per lack,
 * allowing the slack DurationTolerance gives. OutputSeenInLines reads the same facts from the
 * encoder's summary and last progress lines, as stream counts and a duration.
 */
#include "batch/OutputCheck.h"

#include "execution/ProgressMonitor.h"
#include "localisation/AppStrings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Options of the encoder that end the output before the input ends.
bool CutsTheDuration(const QStringList& additionalParams) {
    // Whole words only; a stream-qualified form such as "-frames:v" is caught by the prefix tests
    // below.
    static const QStringList cutting = {u"-t"_s,       u"-to"_s,       u"-ss"_s,
                                        u"-sseof"_s,   u"-frames"_s,   u"-vframes"_s,
                                        u"-aframes"_s, u"-shortest"_s, u"-fs"_s};
    // An entry may hold several options, so each is split on spaces: "-ss 10 -t 5" matches on
    // "-ss".
    for (const QString& line : additionalParams)
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
            if (cutting.contains(word) || word.startsWith(u"-frames:"_s) ||
                word.startsWith(u"-t:"_s))
                return true;
    return false;
}

QString SecondsText(double seconds) {
    return QString::number(seconds, 'f', 1);
}

} // namespace

TOutputExpectation ExpectedOutput(const TEncoderSettings& settings, const TVideoFileInfo& input) {
    TOutputExpectation expected;
    expected.Video = input.NumberOfVideoStreams > 0 && !settings.DoNotCopyVideo();
    expected.Audio = input.NumberOfAudioStreams > 0 &&
                     (settings.IsSoundOnly() || !settings.Audio.DoNotCopyAudio);
    // Any cutting option leaves Seconds at 0, which turns off the duration test in
    // OutputDifferences.
    if (!CutsTheDuration(settings.Advanced.AdditionalParams))
        expected.Seconds = input.DurationSeconds();
    return expected;
}

double DurationTolerance(double inputSeconds) {
    // A 30 s input gets 1 s (its 2 % is only 0.6 s); a 600 s input gets 12 s.
    return std::max(1.0, inputSeconds * 0.02);
}

QStringList OutputDifferences(const TOutputExpectation& expected, const TVideoFileInfo& output,
                              const TAppStrings& strings) {
    QStringList differences;
    if (expected.Video && output.NumberOfVideoStreams == 0)
        differences.append(strings.Main.OutputNoVideo);
    if (expected.Audio && output.NumberOfAudioStreams == 0)
        differences.append(strings.Main.OutputNoAudio);
    const double seconds = output.DurationSeconds();
    if (expected.Seconds > 0 &&
        std::abs(seconds - expected.Seconds) > DurationTolerance(expected.Seconds))
        differences.append(FormatCatalogText(strings.Main.OutputDuration, SecondsText(seconds),
                                             SecondsText(expected.Seconds)));
    return differences;
}

std::optional<TVideoFileInfo> OutputSeenInLines(const QStringList& lines,
                                                const QString& lastProgressLine) {
    // "video:62kB audio:16kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead"
    // (KiB in newer encoders).
    static const QRegularExpression summary(
        u"^video:\\s*([0-9.]+)\\s*[kK]i?B\\s+audio:\\s*([0-9.]+)\\s*[kK]i?B"_s);
    // The duration must be known: a negative time from the last progress line means it gave none,
    // and nothing is returned.
    const double seconds = ScanProgress({lastProgressLine}).Seconds;
    if (seconds < 0)
        return std::nullopt;
    // Scanned from the end, so the last summary line in the log is the one used.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QRegularExpressionMatch m = summary.match(line->trimmed());
        if (!m.hasMatch())
            continue;
        TVideoFileInfo info;
        // Counts are only 0 or 1: "video:0kB audio:16kB" gives no video and one audio stream,
        // whatever the real count.
        info.NumberOfVideoStreams = m.captured(1).toDouble() > 0 ? 1 : 0;
        info.NumberOfAudioStreams = m.captured(2).toDouble() > 0 ? 1 : 0;
        // Duration is held in milliseconds.
        info.Duration = seconds * 1000;
        return info;
    }
    return std::nullopt;
}
