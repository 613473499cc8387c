/*
 * Turns an analysis into display views, a plain-text report with CRLF line ends, and a JSON
 * object. FileInfoGeneral, FileInfoVideo and FileInfoAudio build the values the report also uses.
 * TReportLines appends the sections in a fixed order: head, general, each described video stream,
 * each described audio stream, data streams and subtitle files, loudness, then MediaInfo. Streams
 * are described only up to the capacity of their fixed arrays. The report adds a zlib CRC32 of
 * files up to MaxCrcFileSize.
 */
#include "filelist/FileInfoReport.h"

#include "core/AppParams.h"
#include "core/DisplayFormats.h"
#include "filelist/PictureColours.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

QString WithCodecId(const QString& codec, const QString& id) {
    // An empty ID leaves the codec name alone. Otherwise the result reads, for example, "AVC (ID:
    // 27)".
    return id.isEmpty() ? codec : codec + QStringLiteral(" (ID: ") + id + u')';
}

QString ScanTypeText(const QString& scanType, const TAppStrings& strings) {
    // The match ignores case and surrounding spaces. Any other scan type is shown exactly as
    // given.
    const QString key = scanType.trimmed().toLower();
    if (key == u"interlaced")
        return strings.FileInfo.ScanType_Interlaced;
    if (key == u"progressive")
        return strings.FileInfo.ScanType_Progressive;
    return scanType;
}

// The rule line between sections is 71 dashes.
const QString Separator(71, u'-');

} // namespace

int DescribedVideoStreams(const TVideoFileInfo& info) {
    // The count may be larger than the array can hold. The loops over streams use this capped
    // count so they never index past MaxVideoStreams; the same holds for audio below.
    return std::min<int>(info.NumberOfVideoStreams, MaxVideoStreams);
}

int DescribedAudioStreams(const TVideoFileInfo& info) {
    return std::min<int>(info.NumberOfAudioStreams, MaxAudioStreams);
}

TFileInfoGeneralView FileInfoGeneral(const TVideoFileInfo& info) {
    TFileInfoGeneralView g;
    const QFileInfo file(info.FileName);
    g.FileName = file.fileName();
    g.Directory = QDir::toNativeSeparators(file.path());
    // The size is shown in both forms: the short size first, then the grouped byte count in
    // parentheses.
    g.FileSize = GetFileSizeString(info.FileSize) + QStringLiteral(" (") +
                 GroupedNumber(info.FileSize) + QStringLiteral(" bytes)");
    g.Duration = info.DurationStr;
    g.OverallBitrate = GroupedNumber(info.OverallBitrate) + QStringLiteral(" kbit/s");
    g.Format = info.FormatInfo.isEmpty()
                   ? info.Format
                   : info.Format + QStringLiteral(" (") + info.FormatInfo + u')';
    g.EncodedApplication = info.EncodedApplication;
    g.NumberOfDataStreams = QString::number(info.NumberOfDataStreams);
    g.NumberOfVideoStreams = QString::number(info.NumberOfVideoStreams);
    g.NumberOfAudioStreams = QString::number(info.NumberOfAudioStreams);
    return g;
}

TFileInfoVideoView FileInfoVideo(const TVideoStreamInfo& v, const TAppStrings& strings) {
    TFileInfoVideoView view;
    view.CodecOnly = v.Codec;
    view.Codec = WithCodecId(v.Codec, v.CodecID);
    view.Profile = v.Profile;
    // A bitrate of 0 or less leaves the field empty rather than showing "0 kbit/s". Bits per pixel
    // and stream size work the same way.
    if (v.Bitrate > 0)
        view.Bitrate = GroupedNumber(v.Bitrate) + QStringLiteral(" kbit/s");
    view.Resolution = GroupedNumber(v.Width) + QStringLiteral(" x ") + GroupedNumber(v.Height);
    view.DisplayAspect = v.DARStr;
    view.FPS = LocaleDecimalText(v.FPS, 2);
    view.ScanType = ScanTypeText(v.ScanType, strings);
    view.PixelFormat = v.PixelFormat;
    view.HdrFormat = HdrFormatName(v);
    if (v.BitsPerPixel > 0)
        view.BitsPerPixel = LocaleDecimalText(v.BitsPerPixel, 3);
    // The frame count is marked "~ " because it is given as an approximation.
    view.Frames = QStringLiteral("~ ") + GroupedNumber(v.Frames);
    if (v.StreamSize > 0)
        view.StreamSize = v.StreamSizeStr + QStringLiteral(" (") +
                          QString::number(v.StreamSizeInPercent) + QStringLiteral("%)");
    view.EncodedLibrary = v.EncodedLibrary;
    view.StreamIndex = QString::number(v.StreamIndex);
    return view;
}

TFileInfoAudioView FileInfoAudio(const TAudioStreamInfoX& a) {
    TFileInfoAudioView view;
    view.CodecOnly = a.Codec;
    view.Codec = WithCodecId(a.Codec, a.CodecID);
    view.Profile = a.Profile;
    // Only a bitrate of exactly 0 is left empty. The bitrate mode follows the unit after two
    // spaces.
    if (a.Bitrate != 0)
        view.Bitrate = GroupedNumber(a.Bitrate) + QStringLiteral(" kbit/s  ") + a.BitrateMode;
    view.Channels = QString::number(a.Channels);
    if (a.SamplingRate != 0)
        view.SamplingRate = GroupedNumber(a.SamplingRate) + QStringLiteral(" Hz");
    if (a.BitsPerSample != 0)
        view.BitsPerSample = QString::number(a.BitsPerSample);
    view.Samples = QStringLiteral("~ ") + GroupedNumber(a.Frames);
    view.VideoDelay = QString::number(a.VideoDelay) + QStringLiteral(" ms");
    view.Language = a.Language;
    // A size text of "0" is treated as no size at all.
    if (!a.StreamSizeStr.isEmpty() && a.StreamSizeStr != u"0")
        view.StreamSize = a.StreamSizeStr + QStringLiteral(" (") +
                          QString::number(a.StreamSizeInPercent) + QStringLiteral("%)");
    view.EncodedLibrary = a.EncodedLibrary;
    view.StreamIndex = QString::number(a.StreamIndex);
    return view;
}

QList<TDataStreamRow> DataStreamRows(const TVideoFileInfo& info) {
    QList<TDataStreamRow> rows;
    for (const TSTreamInfoStr& stream : info.StreamsStr) {
        if (!stream.StreamExists)
            continue;
        const QString& line = stream.Str1;
        // A row is split at the second colon. For example, "Stream #0:2: Data: bin_data" gives
        // "Stream #0:2" and "Data: bin_data". A line with fewer than two colons goes whole into
        // the details, with an empty stream name.
        const qsizetype first = line.indexOf(u':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u':', first + 1);
        if (second >= 0)
            rows.append({line.left(second).trimmed(), line.mid(second + 1).trimmed()});
        else
            rows.append({QString(), line});
    }
    return rows;
}

std::optional<quint32> FileCrc32(const QString& fileName) {
    if (!Platform::IsRegularFile(fileName))
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // zlib's starting value is 0, so an empty file yields CRC 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray block(102400, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        // A read error partway through gives no CRC at all rather than a partial one.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), uInt(n));
    }
    return quint32(crc);
}

QString MediaInfoFailureText(const TVideoFileInfo& info, const TFileInfoModuleStrings& strings) {
    const QString value = QString::number(info.MediaInfoFailureValue);
    // Every failure except a bad answer puts the failure's value into its catalog text.
    switch (info.MediaInfoFailure) {
    case TMediaInfoFailure::None:
        return {};
    case TMediaInfoFailure::Crashed:
        return FormatCatalogText(strings.Report_MediaInfoCrashed, value);
    case TMediaInfoFailure::Ended:
        return FormatCatalogText(strings.Report_MediaInfoEnded, value);
    case TMediaInfoFailure::TimedOut:
        return FormatCatalogText(strings.Report_MediaInfoTimedOut, value);
    case TMediaInfoFailure::BadAnswer:
        return strings.Report_MediaInfoBadAnswer;
    case TMediaInfoFailure::NoHelper:
        return FormatCatalogText(strings.Report_MediaInfoNoHelper, value);
    }
    return {};
}

QString UnreadableReason(const TVideoFileInfo& info, const TAppStrings& strings) {
    // When neither reader ran, there is nothing to report as unreadable.
    if (!info.ReadByEncoder && !info.ReadByMediaInfo)
        return {};
    // Any stream found by either reader means the file is readable.
    if (info.DescribesStreams() || info.NumberOfDataStreams > 0 || info.NumberOfVideoStreams > 0 ||
        info.NumberOfAudioStreams > 0)
        return {};
    // The encoder's own error comes first, then MediaInfo's failure, and then the generic "no
    // stream found".
    if (!info.EncoderError.isEmpty())
        return info.EncoderError;
    if (info.MediaInfoFailure != TMediaInfoFailure::None)
        return MediaInfoFailureText(info, strings.FileInfo);
    return strings.Main.NoStreamFound;
}

namespace {

// The report's lines, section by section.
class TReportLines {
public:
    TReportLines(const TVideoFileInfo& info, const TAppStrings& strings)
        : Info(info), Strings(strings), Fi(strings.FileInfo) {}

    QString Text() {
        Head();
        General();
        for (int i = 0; i < DescribedVideoStreams(Info); ++i)
            Video(i);
        for (int i = 0; i < DescribedAudioStreams(Info); ++i)
            Audio(i);
        DataAndSubtitles();
        Loudness();
        MediaInfo();
        // Lines are joined with CRLF, and a final CRLF ends the last line too.
        return Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }

private:
    // The line is written even when the value is empty, so every label of a section appears.
    void Line(const QString& label, const QString& value) { Lines.append(label + u' ' + value); }

    void Head() {
        Lines << FormatCatalogText(Fi.Report_Info, ProductTitle())
              << QString::fromUtf16(HomePageUrl);
        Lines << QString() << Fi.Report_File + u' ' + Info.FileName << QString();
        // The unreadable note appears only when UnreadableReason gives a reason.
        if (const QString why = UnreadableReason(Info, Strings); !why.isEmpty())
            Lines << FormatCatalogText(Fi.lblUnreadable, why) << QString();
        Lines << Separator << Fi.Report_GeneralInfo << QString();
    }

    void General() {
        const TFileInfoGeneralView g = FileInfoGeneral(Info);
        // Here the grouped byte count comes first and the short size follows in parentheses, the
        // reverse of the view's order.
        Lines.append(Fi.lblFileSize + u' ' + GroupedNumber(Info.FileSize) +
                     QStringLiteral(" bytes (") + GetFileSizeString(Info.FileSize) + u')');
        // The CRC is computed only for files up to MaxCrcFileSize, and only when the file can be
        // read to its end.
        if (Info.FileSize <= MaxCrcFileSize) {
            if (const auto crc = FileCrc32(Info.FileName))
                Lines.append(
                    QStringLiteral("CRC32: $%1").arg(*crc, 8, 16, QLatin1Char('0')).toUpper());
        }
        Line(Fi.lblDuration, g.Duration);
        Line(Fi.lblOverallBitrate, g.OverallBitrate);
        Line(Fi.lblFormat, g.Format);
        Line(Fi.lblEncodedApplication, g.EncodedApplication);
        Line(Fi.lblNumberOfDataStreams, g.NumberOfDataStreams);
        Line(Fi.lblNumberOfVideoStreams, g.NumberOfVideoStreams);
        Line(Fi.lblNumberOfAudioStreams, g.NumberOfAudioStreams);
    }

    void Video(int i) {
        const TFileInfoVideoView v = FileInfoVideo(Info.VideoStreams[size_t(i)], Strings);
        // The heading is numbered only when the file has two or more video streams.
        Lines << QString() << Separator
              << (Info.NumberOfVideoStreams < 2
                      ? Fi.Report_VideoStream
                      : Fi.Report_VideoStream + u' ' + QString::number(i + 1))
              << QString();
        Line(Fi.lblVideoCodec, v.CodecOnly);
        Line(Fi.lblVideoProfile, v.Profile);
        Line(Fi.lblVideoBitrate, v.Bitrate);
        Line(Fi.lblResolution, v.Resolution);
        Line(Fi.lblDisplayAspectRatio, v.DisplayAspect);
        Line(Fi.lblFPS, v.FPS);
        Line(Fi.lblScanType, v.ScanType);
        Line(Fi.lblPixelFormat, v.PixelFormat);
        // The HDR line is the only line of the section that is left out when its value is empty.
        if (!v.HdrFormat.isEmpty())
            Line(Fi.lblHdrFormat, v.HdrFormat);
        Line(Fi.lblBitsPerPixel, v.BitsPerPixel);
        Line(Fi.lblVideoFrames, v.Frames);
        Line(Fi.lblVideoStreamSize, v.StreamSize);
        Line(Fi.lblVideoEncodedLibrary, v.EncodedLibrary);
        Line(Fi.lblVideoStreamIndex, v.StreamIndex);
    }

    void Audio(int i) {
        const TFileInfoAudioView a = FileInfoAudio(Info.AudioStreams[size_t(i)]);
        // Audio headings are always numbered, and unlike video no blank line follows them.
        Lines << QString() << Separator << Fi.Report_AudioStream + u' ' + QString::number(i + 1);
        Line(Fi.lblAudioCodec, a.CodecOnly);
        Line(Fi.lblAudioProfile, a.Profile);
        Line(Fi.lblAudioBitrate, a.Bitrate);
        Line(Fi.lblChannels, a.Channels);
        Line(Fi.lblSamplingRate, a.SamplingRate);
        Line(Fi.lblBitsPerSample, a.BitsPerSample);
        Line(Fi.lblAudioFrames, a.Samples);
        Line(Fi.lblVideoDelay, a.VideoDelay);
        Line(Fi.lblAudioLanguage, a.Language);
        Line(Fi.lblAudioStreamSize, a.StreamSize);
        Line(Fi.lblAudioEncodedLibrary, a.EncodedLibrary);
        Line(Fi.lblAudioStreamIndex, a.StreamIndex);
    }

    void DataAndSubtitles() {
        const QList<TDataStreamRow> rows = DataStreamRows(Info);
        if (!rows.isEmpty()) {
            Lines << QString() << Separator
                  << Fi.Report_DataStreams + QStringLiteral("   (FFmpeg)");
            // Rows are numbered from 1, right-aligned in two places. For example, the first row
            // starts with "   1: ".
            for (qsizetype n = 0; n < rows.size(); ++n)
                Lines.append(QStringLiteral("  %1: %2 - %3")
                                 .arg(n + 1, 2)
                                 .arg(rows.at(n).Stream, rows.at(n).Details));
        }
        // Files a conversion takes as subtitle tracks.
        if (Info.SubtitleFiles.isEmpty())
            return;
        Lines << QString() << Separator << Fi.Report_SubtitleFiles;
        for (const TSubtitleFileInfo& file : Info.SubtitleFiles) {
            QStringList notes;
            if (!file.Language.isEmpty())
                notes << file.Language;
            if (!file.Charset.isEmpty())
                notes << file.Charset;
            // Subtitle files are listed by file name only, followed by their language and charset
            // when these are known.
            Lines.append(u"  "_s + QFileInfo(file.Path).fileName() +
                         (notes.isEmpty() ? QString() : u" ("_s + notes.join(u", "_s) + u')'));
        }
    }

    void Loudness() {
        const std::optional<TLoudnessFound>& loudness = Info.Loudness;
        if (!loudness)
            return;
        Lines << QString() << Separator << Fi.Report_Loudness << QString();
        Line(Fi.lblAudioStreamIndex, QString::number(loudness->AudioStream));
        // A non-finite integrated loudness is written as "-inf". The true peak is always written
        // with one decimal.
        Lines.append(FormatCatalogText(Strings.Main.LoudnessMeasured,
                                       std::isfinite(loudness->Integrated)
                                           ? QString::number(loudness->Integrated, 'f', 1)
                                           : u"-inf"_s,
                                       QString::number(loudness->TruePeak, 'f', 1)));
    }

    void MediaInfo() {
        // A MediaInfo failure takes the place of the report. A report is shown only when there is
        // no failure.
        if (Info.MediaInfoFailure != TMediaInfoFailure::None) {
            Lines << QString() << Separator << QStringLiteral("MediaInfo") << QString()
                  << MediaInfoFailureText(Info, Fi);
        } else if (!Info.MediaInfoFull.isEmpty()) {
            Lines << QString() << Separator << QStringLiteral("MediaInfo") << QString();
            QString report = Info.MediaInfoFull;
            // CRLF is normalised first so that split lines carry no stray CR before Text joins
            // them with CRLF again.
            report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            Lines << report.split(u'\n');
        }
    }

    const TVideoFileInfo& Info;
    const TAppStrings& Strings;
    const TFileInfoModuleStrings& Fi;
    QStringList Lines;
};

} // namespace

QString GetInfoAsText(const TVideoFileInfo& info, const TAppStrings& strings) {
    return TReportLines(info, strings).Text();
}

namespace {

QJsonValue TextOrNull(const QString& text) {
    // An empty text becomes JSON null instead of "".
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QString MediaInfoFailureName(TMediaInfoFailure failure) {
    // These are fixed English names rather than the catalog texts the report uses, so the JSON
    // does not change with the interface language.
    switch (failure) {
    case TMediaInfoFailure::None:
        return {};
    case TMediaInfoFailure::Crashed:
        return QStringLiteral("crashed");
    case TMediaInfoFailure::Ended:
        return QStringLiteral("ended");
    case TMediaInfoFailure::TimedOut:
        return QStringLiteral("timed out");
    case TMediaInfoFailure::BadAnswer:
        return QStringLiteral("bad answer");
    case TMediaInfoFailure::NoHelper:
        return QStringLiteral("no helper");
    }
    return {};
}

} // namespace

QJsonObject InfoAsJson(const TVideoFileInfo& info, const TAppStrings& strings) {
    QJsonArray video, audio, subtitles;
    for (int i = 0; i < DescribedVideoStreams(info); ++i) {
        // Only the described streams are exported, using the same capped count as the report.
        const TVideoStreamInfo& v = info.VideoStreams.at(i);
        video.append(QJsonObject{{QStringLiteral("index"), v.StreamIndex},
                                 {QStringLiteral("codec"), v.Codec},
                                 {QStringLiteral("codecId"), TextOrNull(v.CodecID)},
                                 {QStringLiteral("profile"), TextOrNull(v.Profile)},
                                 {QStringLiteral("width"), v.Width},
                                 {QStringLiteral("height"), v.Height},
                                 {QStringLiteral("displayAspect"), v.DAR},
                                 {QStringLiteral("fps"), v.FPS},
                                 {QStringLiteral("frames"), double(v.Frames)},
                                 {QStringLiteral("bitrate"), v.Bitrate},
                                 {QStringLiteral("pixelFormat"), TextOrNull(v.PixelFormat)},
                                 {QStringLiteral("scanType"), TextOrNull(v.ScanType)},
                                 {QStringLiteral("bitDepth"), v.BitDepth},
                                 {QStringLiteral("transfer"), TextOrNull(v.Transfer)},
                                 {QStringLiteral("primaries"), TextOrNull(v.Primaries)},
                                 {QStringLiteral("hdrFormat"), TextOrNull(HdrFormatName(v))},
                                 {QStringLiteral("streamSize"), double(v.StreamSize)},
                                 {QStringLiteral("encodedLibrary"), TextOrNull(v.EncodedLibrary)},
                                 {QStringLiteral("describedByEncoder"), v.Exists}});
    }
    for (int i = 0; i < DescribedAudioStreams(info); ++i) {
        const TAudioStreamInfoX& a = info.AudioStreams.at(i);
        audio.append(QJsonObject{{QStringLiteral("index"), a.StreamIndex},
                                 {QStringLiteral("codec"), a.Codec},
                                 {QStringLiteral("codecId"), TextOrNull(a.CodecID)},
                                 {QStringLiteral("encoderCodec"), TextOrNull(a.CodecFF)},
                                 {QStringLiteral("profile"), TextOrNull(a.Profile)},
                                 {QStringLiteral("samplingRate"), a.SamplingRate},
                                 {QStringLiteral("channels"), a.Channels},
                                 {QStringLiteral("bitsPerSample"), a.BitsPerSample},
                                 {QStringLiteral("bitrate"), a.Bitrate},
                                 {QStringLiteral("bitrateMode"), TextOrNull(a.BitrateMode)},
                                 {QStringLiteral("language"), TextOrNull(a.Language)},
                                 {QStringLiteral("videoDelayMs"), a.VideoDelay},
                                 {QStringLiteral("durationMs"), a.DurationMs},
                                 {QStringLiteral("streamSize"), double(a.StreamSize)},
                                 {QStringLiteral("encodedLibrary"), TextOrNull(a.EncodedLibrary)},
                                 {QStringLiteral("describedByEncoder"), a.Exists}});
    }
    for (const TSubtitleFileInfo& file : info.SubtitleFiles)
        subtitles.append(QJsonObject{{QStringLiteral("path"), file.Path},
                                     {QStringLiteral("language"), TextOrNull(file.Language)},
                                     {QStringLiteral("charset"), TextOrNull(file.Charset)}});
    QJsonObject readers{{QStringLiteral("encoder"), info.ReadByEncoder},
                        {QStringLiteral("mediaInfo"), info.ReadByMediaInfo},
                        {QStringLiteral("encoderError"), TextOrNull(info.EncoderError)},
                        {QStringLiteral("mediaInfoFailure"),
                         TextOrNull(MediaInfoFailureName(info.MediaInfoFailure))}};
    // The "streams" key holds NumberOfDataStreams.
    QJsonObject o{{QStringLiteral("file"), info.FileName},
                  {QStringLiteral("size"), double(info.FileSize)},
                  {QStringLiteral("duration"), info.DurationSeconds()},
                  {QStringLiteral("start"), double(info.Start)},
                  {QStringLiteral("format"), TextOrNull(info.Format)},
                  {QStringLiteral("formatInfo"), TextOrNull(info.FormatInfo)},
                  {QStringLiteral("overallBitrate"), info.OverallBitrate},
                  {QStringLiteral("encodedApplication"), TextOrNull(info.EncodedApplication)},
                  {QStringLiteral("creationTime"), TextOrNull(info.CreationTime)},
                  {QStringLiteral("rotation"), info.Rotation},
                  {QStringLiteral("streams"), int(info.NumberOfDataStreams)},
                  {QStringLiteral("video"), video},
                  {QStringLiteral("audio"), audio},
                  {QStringLiteral("subtitleFiles"), subtitles},
                  {QStringLiteral("readers"), readers},
                  {QStringLiteral("unreadable"),
                   TextOrNull(UnreadableReason(info, strings).replace(u"\r\n"_s, u" "_s))}};
    // The "loudness" key is present only when a loudness was measured.
    if (info.Loudness)
        o.insert(QStringLiteral("loudness"),
                 QJsonObject{{QStringLiteral("integrated"), info.Loudness->Integrated},
                             {QStringLiteral("truePeak"), info.Loudness->TruePeak},
                             {QStringLiteral("audioStream"), info.Loudness->AudioStream}});
    return o;
}
