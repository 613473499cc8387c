/*
 * Turns what the encoder prints when run with "-i" on a media file into a TVideoFileInfo record.
 * GetVideoFileInfo runs the encoder and hands its lines to ParseProbeOutput, which reads the
 * duration line, keeps the "Stream #" lines and parses each into a video or audio slot.
 * NoteProbeOutcome then records that the encoder answered and, if it listed no stream, why.
 * MediaInfo's reading follows, and DeriveVideoStreamSize comes last because it needs audio stream
 * sizes that the text parsing never sets. The helpers take the text apart by markers and comma
 * positions, not by a grammar.
 */
#include "filelist/ProbeParser.h"

#include "core/DisplayFormats.h"
#include "core/Numbers.h"
#include "execution/ConRun.h"
#include "execution/ProgressMonitor.h"
#include "filelist/MediaInfoDll.h"
#include "filelist/MediaInfoHelper.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace {

bool TryDecimal(const QString& text, double* value) {
    return TryStrToFloat(WithLocaleDecimalMark(text, true), value);
}

// The text after the first occurrence of `marker`, or nothing when it does not occur.
bool After(const QString& text, QStringView marker, QString* rest) {
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return false;
    *rest = text.mid(at + marker.size());
    return true;
}

// With no marker the whole text comes back, so chained calls only cut what is there: "23.98 tbr"
// passes the "fps" cut untouched and becomes "23.98 " after the "tbr" one.
QString Before(const QString& text, QStringView marker) {
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}

// Acts on any line holding "Duration:" with a comma after it, so a later such line overwrites an
// earlier one. "Duration: 00:01:30.00, start: 2.000000, bitrate: 1200 kb/s" gives DurationStr
// "00:01:30.00", Duration 90000 ms, Start 2, Seconds 88 and a first video bitrate of 1140.
void ParseDurationLine(const QString& line, TVideoFileInfo& info) {
    QString text;
    if (!After(line, u"Duration:", &text))
        return;
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return;
    const QString durationText = text.left(comma).trimmed();
    info.DurationStr = durationText;
    double s = TimeStrToSeconds(durationText);
    info.Duration = s * 1000;
    info.Seconds = RoundToU32(s);
    const QString remaining = text.mid(comma + 1);

    QString start;
    if (After(remaining, u"start:", &start)) {
        start = start.trimmed();
        if (const qsizetype c = start.indexOf(u','); c >= 0) {
            double t = 0;
            if (TryDecimal(start.left(c), &t)) {
                info.Start = RoundToU32(t);
                s -= t;
            }
        }
        // A start past the duration would leave a negative time; the clamp keeps Seconds at 0
        // instead.
        s = std::max(s, 0.0);
        info.Seconds = RoundToU32(s);
    }
    QString rate;
    if (After(remaining, u"bitrate:", &rate)) {
        int n = 0;
        // Only the number before "kb/s" counts: 1200 becomes 1140, while 100 and below stay as
        // they are. It lands in the first video slot before any stream line is parsed, and that
        // stream's own rate may later replace it.
        if (TryStrToInt(Before(rate, u"kb/s").trimmed(), &n)) {
            if (n > 100)
                n -= 60; // the overall rate less a typical audio share stands for the video
            info.VideoStreams[0].Bitrate = std::max(n, 0);
        }
    }
}

// The digit after the ":" within the three characters after "#": "#0:1" gives 1.
void ReadStreamIndex(const QString& line, uint8_t* index) {
    QString rest;
    if (!After(line, u"#", &rest))
        return;
    // Only the three characters after the first "#" are looked at, and one digit is taken. With no
    // colon among them the first character is read ("#3" gives 3), and "#0:12" gives 1. A
    // non-digit leaves the index as it was.
    const QString three = rest.left(3);
    const qsizetype colon = three.indexOf(u':');
    const QString digit = colon < 0 ? three.left(1) : three.mid(colon + 1, 1);
    if (digit.size() == 1 && digit.at(0).isDigit() && digit.at(0).unicode() < 128)
        *index = uint8_t(digit.at(0).unicode() - u'0');
}

bool TryFrameRate(const QString& item, double* fps) {
    return TryDecimal(Before(Before(item, u"fps"), u"tbr").trimmed(), fps);
}

// Reads the comma-separated items by position: codec, pixel format, size, then bitrate or rate,
// then rates. "Stream #0:0: Video: h264 (High), yuv420p, 1920x1080 [SAR 1:1 DAR 16:9], 5000 kb/s,
// 25 fps, 25 tbr" gives 1920x1080, 5000 kbit/s and 25 fps. With Seconds 88 that makes 2200 frames
// and about 0.096 bits per pixel. Items past the sixth are ignored.
void ParseVideoStreamLine(const QString& line, const TVideoFileInfo& info, TVideoStreamInfo& v) {
    ReadStreamIndex(line, &v.StreamIndex);
    QStringList items;
    SplitString(line, items, u',');
    for (qsizetype i = 0; i < items.size() && i <= 5; ++i) {
        QString item = items.at(i);
        switch (i) {
        case 0:
            if (const qsizetype at = item.indexOf(u"Video:"); at >= 0) {
                item = item.mid(at + 6).trimmed();
                v.Exists = true;
                v.Codec = item;
            }
            break;
        case 1:
            v.PixelFormat = item;
            break;
        case 2:
            if (const qsizetype x = item.indexOf(u'x'); x >= 0) {
                int width = 0;
                int height = 0;
                if (TryStrToInt(item.left(x), &width))
                    v.Width = uint16_t(width);
                if (TryStrToInt(Before(item.mid(x + 1), u"[").trimmed(), &height))
                    v.Height = uint16_t(height);
            }
            break;
        case 3:
            if (item.contains(u"kb/s")) {
                int rate = 0;
                if (TryStrToInt(Before(item, u"kb/s").trimmed(), &rate)) {
                    // For the first video stream this holds the rate derived from the duration
                    // line, because all duration lines are read before any stream line is parsed;
                    // the other slots hold 0 here.
                    const int32_t remembered = v.Bitrate;
                    if (rate > 0)
                        v.Bitrate = rate;
                    // MPEG-1 streams report their buffer's maximum, not their rate.
                    if (rate >= 10000 && v.Codec == u"mpeg1video")
                        v.Bitrate = remembered;
                }
            }
            if (item.contains(u"tbr") || item.contains(u"fps"))
                TryFrameRate(item, &v.FPS);
            break;
        case 4:
            TryFrameRate(item, &v.FPS);
            break;
        case 5:
            if (v.FPS == 0)
                TryFrameRate(item, &v.FPS);
            break;
        }
    }
    if (v.Bitrate > 0 && v.Width > 0 && v.Height > 0 && v.FPS > 0)
        v.BitsPerPixel = v.Bitrate * 1000.0 / (v.FPS * v.Width * v.Height);
    // Uses the rounded playing time with the start already taken off, so the count is an estimate,
    // and it is 0 when no rate was read.
    v.Frames = RoundToU32(info.Seconds * v.FPS);
}

// Unlike the video parser, this looks at every item. The last "kb/s" item sets the bitrate, the
// fourth gives the sample depth, and the first "stereo" or "mono" sets the channels. "Stream
// #0:1(eng): Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s" gives CodecFF "aac", 2 channels
// and 128 kbit/s; "fltp" holds no number, so the depth stays as it was.
void ParseAudioStreamLine(const QString& line, TAudioStreamInfoX& a) {
    ReadStreamIndex(line, &a.StreamIndex);
    QStringList items;
    SplitString(line, items, u',');
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString item = items.at(i);
        if (i == 0) {
            if (const qsizetype at = item.indexOf(u"Audio:"); at >= 0) {
                item = item.mid(at + 6).trimmed();
                a.Exists = true;
                a.Codec = item;
                a.CodecFF = Before(item, u" ").trimmed();
            }
        }
        if (item.contains(u"kb/s")) {
            int rate = 0;
            if (TryStrToInt(Before(item, u"kb/s").trimmed(), &rate))
                a.Bitrate = rate;
        }
        if (i == 3) {
            // A depth such as "s16" or "s32 (24 bit)" loses its leading "s" and everything from
            // "(" on, giving 16 or 32.
            QString depth = Before(item, u"(").trimmed();
            if (depth.startsWith(u's'))
                depth.remove(0, 1);
            int bits = 0;
            if (TryStrToInt(depth, &bits))
                a.BitsPerSample = uint8_t(bits);
        }
        if (a.Channels == 0 && item == u"stereo")
            a.Channels = 2;
        else if (a.Channels == 0 && item == u"mono")
            a.Channels = 1;
    }
}

} // namespace

// Reads hours, minutes and seconds around the first two colons, with spaces removed: "01:02:03.5"
// gives 3723.5. With a single colon only the hours count, so "12:30" gives 43200; a part that does
// not parse counts as 0.
double TimeStrToSeconds(const QString& text) {
    QString t = WithLocaleDecimalMark(text, true);
    t.remove(u' ');
    qsizetype colon = t.indexOf(u':');
    if (colon < 0)
        return 0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0;
    if (!TryStrToInt(t.left(colon), &hours))
        hours = 0;
    t = t.mid(colon + 1);
    colon = t.indexOf(u':');
    if (colon >= 0) {
        if (!TryStrToInt(t.left(colon), &minutes))
            minutes = 0;
        if (!TryStrToFloat(t.mid(colon + 1), &seconds))
            seconds = 0;
    }
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

void SplitString(const QString& text, QStringList& list, QChar separator) {
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
        list.append(text.mid(start, at - start).trimmed());
        start = at + 1;
    }
    const QString rest = text.mid(start).trimmed();
    if (!rest.isEmpty())
        list.append(rest);
}

// Works in two passes. The first goes line by line: the creation time is read only before any
// stream line, the rotation only between the first video stream's line and the next stream line,
// and the duration anywhere; stream lines other than "Guess" lines are kept, at most 63 of them.
// The second pass sorts the kept lines into slots: the counts rise to 255, but only the first 10
// video and 48 audio streams are parsed.
void ParseProbeOutput(const QStringList& lines, TVideoFileInfo& info) {
    // The container's own recording date: a metadata line before the first stream's, a date and
    // time and nothing else.
    static const QRegularExpression creation(QStringLiteral(
        "^\\s+creation_time\\s*:\\s*(\\d{4}-\\d\\d-\\d\\dT[0-9:.]+(?:Z|[+-][0-9:]+)?)\\s*$"));
    // "displaymatrix: rotation of -90.00 degrees" among the side data of a stream.
    static const QRegularExpression rotation(
        QStringLiteral("^\\s+displaymatrix: rotation of (-?[0-9.]+) degrees"));
    int collected = 0;
    bool inFirstVideo = false; // the lines under the first video stream's
    bool videoSeen = false;
    for (const QString& line : lines) {
        if (collected == 0 && info.CreationTime.isEmpty())
            if (const QRegularExpressionMatch m = creation.match(line); m.hasMatch())
                info.CreationTime = m.captured(1);
        if (inFirstVideo)
            if (const QRegularExpressionMatch m = rotation.match(line); m.hasMatch())
                info.Rotation = int(std::lround(m.captured(1).toDouble()));
        ParseDurationLine(line, info);
        if (line.contains(u"Stream #") && !line.startsWith(u"Guess")) {
            inFirstVideo = !videoSeen && line.contains(u"Video:");
            videoSeen = videoSeen || inFirstVideo;
            ++collected;
            if (collected <= MaxStreamLines - 1)
                info.StreamsStr[size_t(collected - 1)] = {true, line.trimmed()};
        }
    }
    for (const TSTreamInfoStr& stream : info.StreamsStr) {
        if (!stream.StreamExists)
            continue;
        const QString& line = stream.Str1;
        if (line.contains(u"Video:")) {
            if (info.NumberOfVideoStreams < 255)
                ++info.NumberOfVideoStreams;
            if (info.NumberOfVideoStreams <= MaxVideoStreams)
                ParseVideoStreamLine(line, info, info.VideoStreams[info.NumberOfVideoStreams - 1u]);
        } else if (line.contains(u"Audio:")) {
            if (info.NumberOfAudioStreams < 255)
                ++info.NumberOfAudioStreams;
            if (info.NumberOfAudioStreams <= MaxAudioStreams)
                ParseAudioStreamLine(line, info.AudioStreams[info.NumberOfAudioStreams - 1u]);
        }
    }
}

void NoteProbeOutcome(const QStringList& lines, const QString& fileName, TVideoFileInfo& info) {
    if (lines.isEmpty())
        return; // the encoder did not start or said nothing at all
    info.ReadByEncoder = true;
    if (info.DescribesStreams())
        return;
    // The line that names the file says what became of it ("...: Invalid data found when
    // processing input"); a demuxer's complaint before it says less.
    const QString named = fileName + QStringLiteral(": ");
    // Searched from the end, so the last line naming the file gives the reason. Only when no line
    // names it are the other lines, less the complaint about a missing output, reduced to a reason
    // by FailureReason.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).startsWith(named)) {
            info.EncoderError = lines.at(i).mid(named.size()).trimmed();
            return;
        }
    QStringList said;
    for (const QString& line : lines)
        if (!line.contains(u"At least one output file must be specified"))
            said.append(line);
    info.EncoderError = FailureReason(FailureLines(said, fileName, {}), fileName, {});
}

void DeriveVideoStreamSize(TVideoFileInfo& info) {
    TVideoStreamInfo& video = info.VideoStreams[0];
    // Only a file with exactly one video stream, and no size for it from elsewhere, gets a derived
    // size.
    if (info.NumberOfVideoStreams != 1 || video.StreamSize > 0)
        return;
    int64_t audio = 0;
    for (int i = 0; i < info.NumberOfAudioStreams && i < MaxAudioStreams; ++i)
        audio += info.AudioStreams[size_t(i)].StreamSize;
    // Audio that claims the whole file or more leaves nothing to tell about the video.
    if (audio <= 0 || audio >= info.FileSize)
        return;
    // The rest of the file counts as video: a 100,000,000-byte file with 10,000,000 bytes of audio
    // gives 90,000,000 bytes, or 90 percent, with any container overhead counted as video.
    video.StreamSize = info.FileSize - audio;
    video.StreamSizeStr = GetFileSizeString(video.StreamSize);
    video.StreamSizeInPercent =
        uint8_t(std::min(RoundHalfEven(double(video.StreamSize) * 100 / info.FileSize), 100.0));
}

void GetVideoFileInfo(const QString& fileName, const QString& ffmpegExe,
                      const QString& mediaInfoDll, TVideoFileInfo& info,
                      const TProbeOptions& options) {
    // The record is filled apart from `info`, which meanwhile holds just the name and size. An
    // early return, or an exception from a later step, therefore leaves `info` with those alone.
    TVideoFileInfo record;
    record.FileName = fileName;
    record.FileSize = GetFileSizeSafe(fileName);
    info = record;
    if (!Platform::IsRegularFile(fileName) || !Platform::IsRegularFile(ffmpegExe))
        return;
    record.SubtitleFiles = SubtitleFilesBeside(fileName);
    QStringList lines;
    TConsoleRunOptions run;
    run.StallTimeoutMs = options.StallTimeoutMs;
    // Only EOSError is caught here; anything else the run throws leaves this function.
    try {
        RunConsoleProcess(ffmpegExe, QStringLiteral("-i ") + QuoteArgument(fileName), &lines, {},
                          run);
    } catch (const EOSError&) {
        lines.clear(); // the encoder could not start (the program is ending): nothing described
    }
    // Order matters: NoteProbeOutcome checks the stream lines that ParseProbeOutput stored, and
    // DeriveVideoStreamSize needs audio stream sizes that the text parsing never sets, so it
    // follows ReadMediaInfo.
    ParseProbeOutput(lines, record);
    NoteProbeOutcome(lines, fileName, record);
    ReadMediaInfo(fileName, mediaInfoDll, record);
    DeriveVideoStreamSize(record);
    info = std::move(record);
}
