/*
 * Keeps the part of a file a job converts, a start and an optional end in whole milliseconds, and
 * turns it into text for the list and the preview, into checks against the file's duration and
 * into the encoder's options. ParseTimeMs reads what users type, and TimeText writes it back as
 * hh:mm:ss.mmm. MarkPartStart and MarkPartEnd keep the start before the end as the user moves
 * either mark. PartSeekArguments goes before the input and PartLengthArguments after it, and the
 * two are meant to be used as a pair. KeyFramesOf reads the first video stream's packets from
 * ffmpeg without decoding them, and KeyFrameAtOrBefore picks the last key frame at or before a
 * cut.
 */
#include "filelist/MediaPart.h"

#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Seconds with three decimals at most, as the encoder reads them: "2.5", "12".
QString SecondsArgument(qint64 ms) {
    // 2500 gives "2" + "." + "500" = "2.500"; trailing zeros and then a bare point are chopped, so
    // 2500 becomes "2.5" and 12000 becomes "12".
    QString text =
        QString::number(ms / 1000) + u'.' + QStringLiteral("%1").arg(ms % 1000, 3, 10, QChar(u'0'));
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

std::optional<qint64> ParseTimeMs(const QString& text) {
    // Hours can match only when minutes do. Digits after the third decimal are matched but
    // dropped, so "1.2349" reads as 1234 ms. A minus sign never matches.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(?:(\\d+):)?(\\d+):)?(\\d+)(?:\\.(\\d{1,3})\\d*)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 hours = m.captured(1).toLongLong();
    const qint64 minutes = m.captured(2).toLongLong();
    // "90" alone is 90 s, but "1:90" is refused, and so is "1:75:00".
    const qint64 seconds = m.captured(3).toLongLong();
    // Minutes and seconds after a colon stay below 60.
    if ((m.hasCaptured(2) && !m.captured(2).isEmpty() && seconds >= 60) ||
        (!m.captured(1).isEmpty() && minutes >= 60))
        return std::nullopt;
    // ".5" is padded to "500", so it means 500 ms; no fraction pads to "000".
    const QString fraction = m.captured(4).leftJustified(3, u'0');
    const qint64 ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction.toLongLong();
    // Anything past 100 hours (360,000,000 ms) is refused.
    if (ms > qint64(100) * 3600 * 1000)
        return std::nullopt;
    return ms;
}

QString TimeText(qint64 ms) {
    // Hours are not wrapped: 3723250 gives "01:02:03.250", and 100 hours prints "100".
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QChar(u'0'))
        .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
        .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
        .arg(ms % 1000, 3, 10, QChar(u'0'));
}

namespace {

// The part's end as a time: its own, else the file's (when known).
QString EndText(const TMediaPart& part, qint64 fileMs) {
    // With no end of its own and no known file length, the end is empty, so PartText gives
    // "00:00:01.500 - ".
    return part.EndMs ? TimeText(*part.EndMs) : fileMs > 0 ? TimeText(fileMs) : QString();
}

} // namespace

QString PartText(const TMediaPart& part, qint64 fileMs) {
    if (part.IsWhole())
        return {};
    return TimeText(part.StartMs) + QStringLiteral(" - ") + EndText(part, fileMs);
}

QString PartCaption(const TMediaPart& part, qint64 fileMs, const TAppStrings& strings) {
    if (part.IsWhole())
        return {};
    return FormatCatalogText(strings.Main.PreviewPart, TimeText(part.StartMs),
                             EndText(part, fileMs));
}

// A negative mark counts as 0. An end at or before the new start is dropped, which leaves the end
// open at the file's end.
TMediaPart MarkPartStart(TMediaPart part, qint64 ms) {
    part.StartMs = std::max<qint64>(0, ms);
    if (part.EndMs && *part.EndMs <= part.StartMs)
        part.EndMs.reset();
    return part;
}

TMediaPart MarkPartEnd(TMediaPart part, qint64 ms, qint64 fileMs) {
    // A mark at or past a known file end opens the end and leaves the start alone.
    if (fileMs > 0 && ms >= fileMs) {
        part.EndMs.reset();
        return part;
    }
    part.EndMs = std::max<qint64>(0, ms);
    // Start 5000 with an end marked at 3000 moves the start to 0, giving 0–3000.
    if (part.StartMs >= *part.EndMs)
        part.StartMs = 0;
    if (*part.EndMs == 0)
        part.EndMs.reset(); // an end at the very start marks nothing
    return part;
}

QString PartProblem(const TMediaPart& part, double fileSeconds, const TAppStrings& strings) {
    // This check needs no duration. The later ones compare against the duration rounded to ms:
    // 12.3456 s gives 12346.
    if (part.EndMs && *part.EndMs <= part.StartMs)
        return FormatCatalogText(strings.Main.PartEndBeforeStart, TimeText(*part.EndMs),
                                 TimeText(part.StartMs));
    const qint64 fileMs = qint64(std::llround(fileSeconds * 1000));
    if (fileSeconds <= 0)
        return {};
    // A start exactly at the file's end is past it, while an end exactly at it is allowed.
    if (part.StartMs >= fileMs)
        return FormatCatalogText(strings.Main.PartPastFile, TimeText(part.StartMs),
                                 TimeText(fileMs));
    if (part.EndMs && *part.EndMs > fileMs)
        return FormatCatalogText(strings.Main.PartPastFile, TimeText(*part.EndMs),
                                 TimeText(fileMs));
    return {};
}

double PartSeconds(const TMediaPart& part, double fileSeconds) {
    if (part.EndMs)
        return (*part.EndMs - part.StartMs) / 1000.0;
    // An open end runs to the file's end and never goes below 0: 10 s with a start of 2500 gives
    // 7.5. It is 0 when the duration is unknown.
    return fileSeconds > 0 ? std::max(0.0, fileSeconds - part.StartMs / 1000.0) : 0;
}

qint64 PartSeekMs(const TMediaPart& part) {
    // The lead is clamped to [0, start] so the seek never goes below 0: start 10000 with lead 3000
    // seeks to 7000, and with lead 15000 it seeks to 0.
    return part.StartMs - std::clamp<qint64>(part.LeadMs, 0, part.StartMs);
}

QString PartSeekArguments(const TMediaPart& part) {
    const qint64 seek = PartSeekMs(part);
    return seek > 0 ? QStringLiteral("-ss ") + SecondsArgument(seek) + u' ' : QString();
}

QString PartLengthArguments(const TMediaPart& part) {
    const qint64 lead = std::clamp<qint64>(part.LeadMs, 0, part.StartMs);
    // The lead's remainder seeks after the input, and "-t" counts only the part. Start 10000, lead
    // 3000 and end 14000 give "-ss 3 -t 4 " here, after "-ss 7 " before the input.
    return (lead > 0 ? QStringLiteral("-ss ") + SecondsArgument(lead) + u' ' : QString()) +
           (part.EndMs ? QStringLiteral("-t ") + SecondsArgument(*part.EndMs - part.StartMs) + u' '
                       : QString());
}

std::optional<TKeyFrames> KeyFramesOf(const QString& ffmpegExe, const QString& input,
                                      std::optional<qint64> untilMs) {
    // The packets of the first video stream (up to the time), as they are stored (nothing is
    // decoded): a line per packet with its times, and "F=0x.." where its flags are not just
    // "key". A cut without encoding again starts at such a packet, as the container marks it.
    QStringList lines;
    try {
        // The limit is one millisecond past untilMs, so a key frame exactly at it is still read. A
        // process error gives nothing.
        RunConsoleProcess(
            ffmpegExe,
            QStringLiteral("-hide_banner -nostats ") +
                (untilMs ? QStringLiteral("-t %1 ").arg(double(*untilMs + 1) / 1000, 0, 'f', 3)
                         : QString()) +
                QStringLiteral("-i ") + QuoteArgument(input) +
                QStringLiteral(" -map 0:v:0 -c copy -f framecrc -"),
            &lines, {}, {20000});
    } catch (const EOSError&) {
        return std::nullopt;
    }
    static const QRegularExpression timeBase(QStringLiteral("^#tb 0: (\\d+)/(\\d+)"));
    // A line such as "#tb 0: 1/1000" sets the time base. The packet pattern takes the line's
    // second number as its time and an optional hex flag value.
    static const QRegularExpression packet(
        QStringLiteral("^0,\\s*-?\\d+,\\s*(-?\\d+),[^F]*(?:F=0x([0-9A-Fa-f]+))?"));
    qint64 num = 0;
    qint64 den = 0;
    TKeyFrames found;
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch m = timeBase.match(line); m.hasMatch()) {
            num = m.captured(1).toLongLong();
            den = m.captured(2).toLongLong();
            continue;
        }
        const QRegularExpressionMatch m = packet.match(line);
        // Packets seen before a time base are neither counted nor used.
        if (!m.hasMatch() || den <= 0)
            continue;
        ++found.Packets;
        // A packet without "F=" counts as a key frame; with it, bit 1 must be set.
        if (m.hasCaptured(2) && (m.captured(2).toULongLong(nullptr, 16) & 1) == 0)
            continue; // not a key frame
        // Time base 1/30000 and time 3003 give 3003*1000/30000 = 100.1, rounded to 100 ms.
        // Negative times become 0.
        found.TimesMs.append(std::max<qint64>(
            0,
            qint64(std::floor(
                double(m.captured(1).toLongLong()) * double(num) * 1000.0 / double(den) + 0.5))));
    }
    // Packets arrive in stored order, so the times are sorted before callers search them.
    std::sort(found.TimesMs.begin(), found.TimesMs.end());
    return found;
}

std::optional<qint64> KeyFrameAtOrBefore(const QString& ffmpegExe, const QString& input,
                                         qint64 ms) {
    // Only packets up to `ms` are read. The last sorted time not after `ms` wins, and nothing is
    // found when no time qualifies.
    const std::optional<TKeyFrames> keys = KeyFramesOf(ffmpegExe, input, ms);
    std::optional<qint64> found;
    if (keys)
        for (const qint64 at : keys->TimesMs)
            if (at <= ms)
                found = at;
    return found;
}
