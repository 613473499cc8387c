/*
 * Turns dropped or listed paths and analysed file records into file-list rows, and derives each
 * row's cell texts, sort values and the footer totals from them. NewFileRows filters paths by
 * extension and by a regular-file check and keys each row by its canonical path. FillRowCells
 * later fills the media fields from the first video and first audio stream of an analysis, and
 * CellText, CellSortValue and CalcFooter only read those fields. One static extension list feeds
 * the extension test, the open-dialog pattern and the folder walk. List files of paths are read
 * and written here as well.
 */
#include "filelist/FileList.h"

#include "core/DisplayFormats.h"
#include "core/TextFile.h"
#include "filelist/FileInfoReport.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace {

// The caller builds the text before the test, so it is formatted even when it is dropped; zero and
// negative values, which mean unknown, leave the cell empty.
QString IfPositive(qint64 value, const QString& text) {
    return value > 0 ? text : QString();
}

// Removes at most one ", " at each end, so a summary built on an empty codec, such as ", 1 200
// kbit/s", becomes "1 200 kbit/s".
QString WithoutLeadingAndTrailingComma(QString text) {
    if (text.startsWith(u", "))
        text.remove(0, 2);
    if (text.endsWith(u", "))
        text.chop(2);
    return text;
}

// Matches after trimming and lower-casing, so " Interlaced" also maps to the localised text; any
// other value comes back in that trimmed lower-case form, for example "MBAFF" becomes "mbaff".
QString ScanTypeCell(const QString& scanType, const TAppStrings& strings) {
    const QString t = scanType.trimmed().toLower();
    if (t == u"interlaced")
        return strings.FileInfo.ScanType_Interlaced;
    if (t == u"progressive")
        return strings.FileInfo.ScanType_Progressive;
    return t;
}

} // namespace

// Built once on the first call and shared afterwards; the names are upper case and their order is
// the order SupportedFilesPattern writes.
const QStringList& SupportedExtensions() {
    static const QStringList extensions =
        QStringLiteral("WEBM AVI DIVX XVID MPG MPEG MPE MP4V WMV ASF MP4 M4V MOV QT 3GP 3GPP 3G2 "
                       "3GP2 3GA MKV MKA "
                       "FLV SWF F4V F4P F4A F4B VOB DAT RM RMVB OGM OGV AMV DVR-MS DAV M2TS MTS "
                       "WTV TS M2T VIDEO "
                       "HEVC WAV MP3 AC3 EAC3 AAC MPC MPA MP1 MP2 M4B M4P WMA FLAC SHN APE OGG OGA "
                       "M4A WV AMR AIFF "
                       "DTS GSM QCP RA VQF THD TRUEHD TRUE-HD DTSHD DTS-HD AVS M4R TTA")
            .split(u' ');
    return extensions;
}

// Only the name part is searched for the last dot, so a dot in a folder name never counts and a
// name without a dot is rejected; "clip.part1.mkv" tests "MKV". The set is filled once from the
// list on the first call.
bool IsSupportedFileExt(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    static const QSet<QString> set(SupportedExtensions().cbegin(), SupportedExtensions().cend());
    return set.contains(name.mid(dot + 1).toUpper());
}

// Gives "*.webm;*.avi;..." in lower case, joined by semicolons.
QString SupportedFilesPattern() {
    QStringList patterns;
    for (const QString& ext : SupportedExtensions())
        patterns.append(QStringLiteral("*.") + ext.toLower());
    return patterns.join(u';');
}

// The canonical path resolves links and "." or ".." parts and is empty for a path that does not
// exist, which NewFileRows uses to drop such a path.
QString FileListKey(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

QString TFileListRow::FileName() const {
    return QFileInfo(Path).fileName();
}

// Native separators, as the properties window also shows the folder.
QString TFileListRow::Directory() const {
    return QDir::toNativeSeparators(QFileInfo(Path).path());
}

// The cheap extension test runs before any file-system call; rows keep the input order, and
// duplicates are not removed here, but their equal Key lets a caller find them.
std::vector<TFileListRow> NewFileRows(const QStringList& paths) {
    std::vector<TFileListRow> rows;
    for (const QString& name : paths) {
        if (!IsSupportedFileExt(name))
            continue;
        const QString path = QFileInfo(name).absoluteFilePath();
        if (!Platform::IsRegularFile(path))
            continue; // missing, or a FIFO, socket or device that would block the encoder
        TFileListRow row;
        row.Key = FileListKey(path);
        if (row.Key.isEmpty())
            continue;
        row.Path = path;
        row.Size = GetFileSizeSafe(path);
        rows.push_back(std::move(row));
    }
    return rows;
}

void FillRowCells(TFileListRow& row, const TVideoFileInfo& info, const TAppStrings& strings) {
    // A damaged description can claim any duration, even more than 64 bits of milliseconds
    // hold; beyond 285,000 years the cell says so no more precisely.
    constexpr double LongestMs = 9.0e15;
    // Rounds to the nearest millisecond, so 1234.6 becomes 1235; the clamp keeps the cast within
    // qint64, and a NaN or non-positive duration fails the test and gives 0.
    row.DurationMs = info.Duration > 0 ? qint64(std::min(info.Duration, LongestMs) + 0.5) : 0;
    // Only the first video stream fills the row's video cells.
    if (info.NumberOfVideoStreams > 0) {
        const TVideoStreamInfo& v = info.VideoStreams[0];
        row.VideoCodec = v.Codec;
        row.VideoCodecID = v.CodecID;
        row.VideoProfile = v.Profile;
        // A negative bitrate becomes 0, so both the summary and the bitrate cell leave it out.
        row.VideoBitrate = std::max(0, v.Bitrate);
        row.VideoWidth = v.Width;
        row.VideoHeight = v.Height;
        // Empty unless both sides are known, for example "1 920 x 1 080" when GroupedNumber groups
        // digits that way.
        row.VideoResolution =
            v.Width > 0 && v.Height > 0
                ? GroupedNumber(v.Width) + QStringLiteral(" x ") + GroupedNumber(v.Height)
                : QString();
        row.VideoDisplayAspect = v.DARStr;
        row.VideoFPS = v.FPS;
        row.VideoBpp = v.BitsPerPixel;
        row.VideoScanType = ScanTypeCell(v.ScanType, strings);
        row.VideoStreamSize = v.StreamSize;
        // Gives, for instance, "AVC, 4 500 kbit/s, 1 920 x 1 080"; each missing part is simply not
        // appended.
        QString summary = v.Codec;
        if (row.VideoBitrate != 0)
            summary +=
                QStringLiteral(", ") + GroupedNumber(row.VideoBitrate) + QStringLiteral(" kbit/s");
        if (!row.VideoResolution.isEmpty())
            summary += QStringLiteral(", ") + row.VideoResolution;
        row.Video = WithoutLeadingAndTrailingComma(summary);
    }
    if (info.NumberOfAudioStreams > 0) {
        const TAudioStreamInfoX& a = info.AudioStreams[0];
        QString codec = a.Codec;
        // 21 is the length of "(Windows Media Audio)", which is cut from the codec name before
        // trimming.
        if (const qsizetype at = codec.indexOf(u"(Windows Media Audio)"); at >= 0)
            codec.remove(at, 21);
        codec = codec.trimmed();
        // An MPEG-1 Layer 3 stream, or any name containing "(MP3)", is shown simply as MP3.
        if ((codec.contains(u"MPEG Audio - Version 1") && a.Profile == u"Layer 3") ||
            codec.contains(u"(MP3)"))
            codec = QStringLiteral("MP3");
        // When the cleaned name is empty, the row keeps whatever AudioCodec it already held.
        if (!codec.isEmpty())
            row.AudioCodec = codec;
        row.AudioCodecID = a.CodecID;
        row.AudioProfile = a.Profile;
        row.AudioBitrate = a.Bitrate;
        row.AudioChannels = a.Channels;
        row.AudioSampling = a.SamplingRate;
        row.AudioStreamSize = a.StreamSize;
        QString summary = codec;
        // The bitrate mode is added only next to a bitrate, giving for example "AAC, 128 kbit/s
        // VBR" followed by the channel count.
        if (a.Bitrate != 0) {
            summary += QStringLiteral(", ") + GroupedNumber(a.Bitrate) + QStringLiteral(" kbit/s");
            if (!a.BitrateMode.isEmpty())
                summary += u' ' + a.BitrateMode;
        }
        if (a.Channels > 0)
            summary += QStringLiteral(", ") + strings.FileInfo.lblChannels + u' ' +
                       QString::number(a.Channels);
        row.Audio = WithoutLeadingAndTrailingComma(summary);
    }
    // The earlier reason is saved before it is overwritten, so that a row that was unreadable and
    // still shows that status goes back to Ready once a reason no longer applies; any other status
    // is left untouched.
    const QString wasUnreadable = row.Unreadable;
    row.Unreadable = UnreadableReason(info, strings);
    if (!row.Unreadable.isEmpty())
        row.Status = strings.Main.Unreadable;
    else if (!wasUnreadable.isEmpty() && row.Status == strings.Main.Unreadable)
        row.Status = strings.Main.Ready;
}

// These are exactly the columns for which CellSortValue returns a number, so the two lists must be
// changed together.
bool IsNumericColumn(int column) {
    switch (ListColumn(column)) {
    case ListColumn::No:
    case ListColumn::Active:
    case ListColumn::Size:
    case ListColumn::Duration:
    case ListColumn::VideoBitrate:
    case ListColumn::VideoWidth:
    case ListColumn::VideoHeight:
    case ListColumn::VideoFPS:
    case ListColumn::VideoBpp:
    case ListColumn::VideoStreamSize:
    case ListColumn::AudioBitrate:
    case ListColumn::AudioChannels:
    case ListColumn::AudioSampling:
    case ListColumn::AudioStreamSize:
        return true;
    default:
        return false;
    }
}

// number is the row's position as shown in the No column; unknown values give empty text, and any
// column not listed, Active among them, gives an empty string.
QString CellText(const TFileListRow& r, int column, int number) {
    switch (ListColumn(column)) {
    case ListColumn::No:
        return GroupedNumber(number);
    case ListColumn::FileName:
        return r.FileName();
    case ListColumn::Directory:
        return r.Directory();
    case ListColumn::Size:
        return r.Size >= 0 ? GetFileSizeString(r.Size) : QString();
    case ListColumn::Duration:
        return r.DurationMs > 0 ? MsToTimeStr(r.DurationMs, true) : QString();
    case ListColumn::Video:
        return r.Video;
    case ListColumn::VideoCodec:
        return r.VideoCodec;
    case ListColumn::VideoCodecID:
        return r.VideoCodecID;
    case ListColumn::VideoProfile:
        return r.VideoProfile;
    case ListColumn::VideoBitrate:
        return IfPositive(r.VideoBitrate, GroupedNumber(r.VideoBitrate));
    case ListColumn::VideoWidth:
        return IfPositive(r.VideoWidth, GroupedNumber(r.VideoWidth));
    case ListColumn::VideoHeight:
        return IfPositive(r.VideoHeight, GroupedNumber(r.VideoHeight));
    case ListColumn::VideoResolution:
        return r.VideoResolution;
    case ListColumn::VideoDisplayAspect:
        return r.VideoDisplayAspect;
    case ListColumn::VideoFPS:
        return r.VideoFPS > 0 ? LocaleDecimalText(r.VideoFPS, 2) : QString();
    case ListColumn::VideoBpp:
        return r.VideoBpp > 0 ? LocaleDecimalText(r.VideoBpp, 3) : QString();
    case ListColumn::VideoScanType:
        return r.VideoScanType;
    case ListColumn::VideoStreamSize:
        return IfPositive(r.VideoStreamSize, GetFileSizeString(r.VideoStreamSize));
    case ListColumn::Audio:
        return r.Audio;
    case ListColumn::AudioCodec:
        return r.AudioCodec;
    case ListColumn::AudioCodecID:
        return r.AudioCodecID;
    case ListColumn::AudioProfile:
        return r.AudioProfile;
    case ListColumn::AudioBitrate:
        return IfPositive(r.AudioBitrate, GroupedNumber(r.AudioBitrate));
    case ListColumn::AudioChannels:
        return IfPositive(r.AudioChannels, GroupedNumber(r.AudioChannels));
    case ListColumn::AudioSampling:
        return IfPositive(r.AudioSampling, GroupedNumber(r.AudioSampling));
    case ListColumn::AudioStreamSize:
        return IfPositive(r.AudioStreamSize, GetFileSizeString(r.AudioStreamSize));
    case ListColumn::Status:
        return r.Status;
    case ListColumn::Part:
        return PartText(r.Part, r.DurationMs);
    default:
        return {};
    }
}

// Numbers are returned so that sorting compares 900 and 1 200 by value and not as text; every
// other column sorts by the text CellText shows.
QVariant CellSortValue(const TFileListRow& r, int column, int number) {
    switch (ListColumn(column)) {
    case ListColumn::No:
        return number;
    case ListColumn::Active:
        return int(r.Checked);
    case ListColumn::Size:
        return r.Size;
    case ListColumn::Duration:
        return r.DurationMs;
    case ListColumn::VideoBitrate:
        return r.VideoBitrate;
    case ListColumn::VideoWidth:
        return r.VideoWidth;
    case ListColumn::VideoHeight:
        return r.VideoHeight;
    case ListColumn::VideoFPS:
        return r.VideoFPS;
    case ListColumn::VideoBpp:
        return r.VideoBpp;
    case ListColumn::VideoStreamSize:
        return r.VideoStreamSize;
    case ListColumn::AudioBitrate:
        return r.AudioBitrate;
    case ListColumn::AudioChannels:
        return r.AudioChannels;
    case ListColumn::AudioSampling:
        return r.AudioSampling;
    case ListColumn::AudioStreamSize:
        return r.AudioStreamSize;
    default:
        return CellText(r, column, number);
    }
}

// selected may be shorter than rows, and missing entries count as not selected; CheckedCount plus
// UncheckedCount always equals RowCount.
TGridInfo GetGridInfo(const std::vector<TFileListRow>& rows, const std::vector<bool>& selected) {
    TGridInfo g;
    g.RowCount = int(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool isSelected = i < selected.size() && selected[i];
        (rows[i].Checked ? g.CheckedCount : g.UncheckedCount)++;
        if (isSelected) {
            ++g.SelectedCount;
            (rows[i].Checked ? g.SelectedCheckedCount : g.SelectedUncheckedCount)++;
        }
    }
    return g;
}

// The footer indexes are fixed column positions and must follow the column order. The total count
// covers all rows, while the checked count, sums and averages come only from checked rows. An
// empty list gives all-empty cells.
std::array<QString, ListColumnCount> CalcFooter(const std::vector<TFileListRow>& rows,
                                                const TAppStrings& strings) {
    std::array<QString, ListColumnCount> footer;
    if (rows.empty())
        return footer;
    qint64 checked = 0, size = 0, duration = 0, videoSize = 0, audioSize = 0;
    struct TAverage {
        double Sum = 0;
        int Count = 0;
        // Zero and negative values are skipped, so unknown streams do not pull the average down:
        // bitrates 1000, 0 and 2000 average 1500 over two rows.
        void Add(double v) {
            if (v > 0) {
                Sum += v;
                ++Count;
            }
        }
    } videoBitrate, fps, bpp, audioBitrate;
    for (const TFileListRow& r : rows) {
        if (!r.Checked)
            continue;
        ++checked;
        // A negative size is counted as 0.
        size += std::max<qint64>(0, r.Size);
        duration += r.DurationMs;
        videoSize += r.VideoStreamSize;
        audioSize += r.AudioStreamSize;
        videoBitrate.Add(r.VideoBitrate);
        fps.Add(r.VideoFPS);
        bpp.Add(r.VideoBpp);
        audioBitrate.Add(r.AudioBitrate);
    }
    footer[0] = GroupedNumber(qint64(rows.size()));
    footer[1] = GroupedNumber(checked);
    footer[5] = IfPositive(size, GetFileSizeString(size));
    footer[6] = IfPositive(duration, MsToTimeStr(duration, true));
    footer[19] = IfPositive(videoSize, GetFileSizeString(videoSize));
    footer[27] = IfPositive(audioSize, GetFileSizeString(audioSize));
    // Yields AverageShort, two spaces, then the mean with the given decimals; it is empty when no
    // row had a positive value.
    const auto average = [&](const TAverage& a, int decimals) {
        return a.Count > 0 ? strings.Main.AverageShort + QStringLiteral("  ") +
                                 LocaleDecimalText(a.Sum / a.Count, decimals)
                           : QString();
    };
    footer[11] = average(videoBitrate, 2);
    footer[16] = average(fps, 2);
    footer[17] = average(bpp, 3);
    footer[24] = average(audioBitrate, 2);
    return footer;
}

// Gives nullopt only when the file does not exist, so an empty file gives an empty list. Only '/'
// splits a line; a "." ending the folder part and then one '/' are removed, so "a/./x.mkv" becomes
// "a/x.mkv". A relative line is resolved against the current directory.
std::optional<QStringList> ReadFileListFile(const QString& fileName) {
    const TTextFile file = ReadTextFile(fileName);
    if (!file.Exists)
        return std::nullopt;
    QStringList paths;
    for (const QString& raw : SplitLines(file.Text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.contains(QChar(0)))
            continue; // no path holds a NUL: binary bytes, not a name
        const qsizetype cut = line.lastIndexOf(u'/');
        QString directory = cut >= 0 ? line.left(cut) : QString();
        const QString name = line.mid(cut + 1);
        if (directory.endsWith(u'.'))
            directory.chop(1);
        if (directory.endsWith(u'/'))
            directory.chop(1);
        // A cut at position 0 means a name directly under the root, such as "/x.mkv".
        const QString path = cut == 0              ? u'/' + name
                             : directory.isEmpty() ? name
                                                   : directory + u'/' + name;
        if (path.isEmpty())
            continue; // "//" names nothing; taken as it was it became an empty name
        paths.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    }
    return paths;
}

// Each path is written as UTF-8 and ended by CR LF. A path holding CR or LF would split into
// several lines when read back, so it is skipped and counted in leftOut. QSaveFile replaces the
// target only on commit, so a failed write leaves the old file as it was, and errorString is
// reported.
bool WriteFileListFile(const QString& fileName, const QStringList& paths, int* leftOut,
                       QString* error) {
    QByteArray bytes;
    int skipped = 0;
    for (const QString& path : paths) {
        if (path.contains(u'\n') || path.contains(u'\r')) {
            ++skipped;
            continue;
        }
        bytes += path.toUtf8() + "\r\n";
    }
    if (leftOut)
        *leftOut = skipped;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Walks sub-folders depth first and then lists supported regular files folder by folder; the
// result may be partial when keepGoing returns false, and a null keepGoing never stops the walk.
QStringList CollectFolderFiles(const QString& folder, const std::function<bool()>& keepGoing) {
    QStringList folders;
    QSet<QString> seen;
    // The lambda passes itself as self to recurse. seen holds canonical paths, so a folder reached
    // twice through links is listed once and link loops end, while folders keep the path that
    // reached them.
    const auto walk = [&](auto&& self, const QString& path, int depth) -> void {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            return;
        seen.insert(real);
        folders.append(path);
        // A folder at depth 20 is still listed, but its sub-folders are not visited.
        if (depth == 20 || (keepGoing && !keepGoing()))
            return;
        const QDir dir(path);
        for (const QString& child :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDir::Name | QDir::IgnoreCase))
            self(self, dir.filePath(child), depth + 1);
    };
    walk(walk, QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), 0);
    // The case-insensitive order is broken by a case-sensitive one, so names differing only in
    // case still get a fixed order; files within one folder stay unsorted.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QStringList files;
    for (const QString& path : folders) {
        if (keepGoing && !keepGoing())
            break;
        const QDir dir(path);
        for (const QString& name :
             dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
            if (!IsSupportedFileExt(name))
                continue;
            const QString file = dir.filePath(name);
            if (Platform::IsRegularFile(file))
                files.append(file);
        }
    }
    return files;
}

// The first item stands for the automatic choice, followed by one item per described audio stream,
// capped at MaxAudioStreams.
QStringList AudioTrackItems(const TVideoFileInfo& info, const TAppStrings& strings) {
    QStringList items{strings.Main.Auto + u' ' + strings.Main.FirstAudioTrack};
    const int count = std::min<int>(info.NumberOfAudioStreams, MaxAudioStreams);
    for (int i = 0; i < count; ++i) {
        const TAudioStreamInfoX& a = info.AudioStreams[size_t(i)];
        const QString codec = a.Codec.contains(u"(MP3)") ? QStringLiteral("MP3") : a.Codec;
        const QString language =
            a.Language.isEmpty() ? strings.Main.AudioLanguageUndefined : a.Language;
        QString item = QStringLiteral("%1: %2 - %3 kbit/s - %4 %5 - %6 %7")
                           .arg(QString::number(i + 1), codec, QString::number(a.Bitrate),
                                strings.Main.AudioChannels, QString::number(a.Channels),
                                strings.Main.AudioLanguage, language);
        // With a bitrate of 0, the 11-character " - 0 kbit/s" part is removed, so the codec is
        // followed directly by the channels part.
        if (const qsizetype at = item.indexOf(QStringLiteral(" - 0 kbit/s")); at >= 0)
            item.remove(at, 11);
        items.append(item);
    }
    return items;
}
