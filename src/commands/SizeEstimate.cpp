#include "commands/SizeEstimate.h"

#include "core/DisplayFormats.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// "-b:v 800k" in a piece: 800; 0 without one.
double KbitOption(const QString& piece, const QString& option) {
    static const QRegularExpression number(u"^(\\d+)k"_s);
    const qsizetype at = piece.indexOf(option + u' ');
    if (at < 0)
        return 0;
    const auto match = number.match(piece.mid(at + option.size() + 1));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// The text after "option " in a piece, up to the next blank; empty without the option.
QString OptionValue(const QString& piece, const QString& option) {
    const qsizetype at = piece.indexOf(option + u' ');
    return at < 0 ? QString() : piece.mid(at + option.size() + 1).section(u' ', 0, 0);
}

int IntOption(const QString& piece, const QString& option) {
    return OptionValue(piece, option).toInt();
}

const TAudioStreamInfoX& ChosenTrack(const TEncoderSettings& s, const TVideoFileInfo& input) {
    const int track = s.AudioTrackNo >= 1 && s.AudioTrackNo <= MaxAudioStreams ? s.AudioTrackNo : 1;
    return input.AudioStreams[size_t(track - 1)];
}

// Bits per pixel of constant quality at each codec's default quality, for some of its presets:
// measured by bench/crf_bpp.sh (two 10-second 640x360 pictures of the encoder's test sources, one
// clean, one detailed; their mean). Pictures of ordinary films need less, so the estimate errs on
// the large side, as a free-space check should. A preset not measured counts as the nearest one
// measured.
struct TCrfBpp {
    int Codec; // row of the modern video codec table
    struct {
        const char16_t* Preset;
        double Bpp;
    } Presets[3];
};
const TCrfBpp CrfBppTable[] = {
    {mvH264, {{u"veryfast", 0.180}, {u"medium", 0.206}, {u"slow", 0.200}}},
    {mvH265, {{u"veryfast", 0.103}, {u"medium", 0.102}, {u"slow", 0.119}}},
    {mvAV1, {{u"10", 0.224}, {u"8", 0.204}, {u"6", 0.172}}},
    {mvVP9, {{u"5", 0.255}, {u"4", 0.255}, {u"2", 0.246}}},
};

// The bits per pixel constant quality gives: the table's, halved for every six steps of
// quality above the codec's default and doubled for every six below.
double CrfBitsPerPixel(const QString& encoder, int quality, const QString& preset) {
    for (const TCrfBpp& codec : CrfBppTable) {
        if (encoder != ModernVideoEncoderName(codec.Codec))
            continue;
        const QStringList order = ModernPresets(codec.Codec);
        const qsizetype at = order.indexOf(preset);
        double bpp = codec.Presets[1].Bpp;
        qsizetype nearest = -1;
        for (const auto& measured : codec.Presets) {
            const qsizetype place = order.indexOf(QString::fromUtf16(measured.Preset));
            if (at >= 0 && (nearest < 0 || std::abs(place - at) < std::abs(nearest - at))) {
                nearest = place;
                bpp = measured.Bpp;
            }
        }
        return bpp * std::pow(2.0, (ModernDefaultQuality(codec.Codec) - quality) / 6.0);
    }
    return 0;
}

// The frame size and rate the command line writes: its own, else the input's.
double OutputPixelsPerSecond(const TVideoFileInfo& input, const TArgumentPieces& p) {
    const TVideoStreamInfo& v = input.VideoStreams[0];
    double width = v.Width;
    double height = v.Height;
    static const QRegularExpression scale(u"scale=(\\d+):(\\d+)"_s);
    for (const QString& piece : {p.AdvParams, p.VParams}) {
        QRegularExpressionMatchIterator it = scale.globalMatch(piece);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            width = match.captured(1).toDouble();
            height = match.captured(2).toDouble();
        }
    }
    if (const QString size = OptionValue(p.VParams, u"-s"_s); size.contains(u'x')) {
        width = size.section(u'x', 0, 0).toDouble();
        height = size.section(u'x', 1, 1).toDouble();
    }
    double fps = OptionValue(p.VParams, u"-r"_s).toDouble();
    if (fps <= 0)
        fps = v.FPS > 0 ? v.FPS : 25;
    return width * height * fps;
}

double VideoKbit(const TVideoFileInfo& input, const TArgumentPieces& p, double seconds) {
    const TVideoStreamInfo& v = input.VideoStreams[0];
    if (p.VCodec == u"-vn" || input.NumberOfVideoStreams == 0)
        return 0;
    if (p.VCodec.contains(u"-target "_s))
        return 6000; // the DVD targets' own rate
    if (const double typed = KbitOption(p.VParams, u"-b:v"_s); typed > 0)
        return typed;
    if (const QString quality = OptionValue(p.VParams, u"-crf"_s); !quality.isEmpty()) {
        const QString preset = p.VParams.contains(u"-cpu-used "_s)
                                   ? OptionValue(p.VParams, u"-cpu-used"_s)
                                   : OptionValue(p.VParams, u"-preset"_s);
        return CrfBitsPerPixel(p.VCodec.section(u' ', 1, 1), quality.toInt(), preset) *
               OutputPixelsPerSecond(input, p) / 1000;
    }
    if (p.VCodec.endsWith(u" copy"_s)) {
        if (v.Bitrate > 0)
            return v.Bitrate;
        return v.StreamSize > 0 ? v.StreamSize * 8.0 / 1000 / seconds : 0;
    }
    // A lossless codec: about a byte a pixel.
    return v.Width * double(v.Height) * (v.FPS > 0 ? v.FPS : 25) * 8 / 1000;
}

double AudioKbit(const TEncoderSettings& s, const TVideoFileInfo& input, const TArgumentPieces& p) {
    if (p.ACodec == u"-an" || input.NumberOfAudioStreams == 0)
        return 0;
    if (p.VCodec.contains(u"-target "_s))
        return 448;
    const TAudioStreamInfoX& track = ChosenTrack(s, input);
    if (const double typed = KbitOption(p.AParams, u"-b:a"_s); typed > 0)
        return typed;
    const bool pcm = p.ACodec == u"-c:a pcm_s16le"_s;
    // FLAC keeps every sample in about 60 % of their plain size.
    if (pcm || p.ACodec == u"-c:a flac"_s) {
        const int rate = IntOption(p.AParams, u"-ar"_s);
        const int channels = IntOption(p.AParams, u"-ac"_s);
        return (rate > 0 ? rate : (track.SamplingRate > 0 ? track.SamplingRate : 44100)) *
               double(channels > 0 ? channels : (track.Channels > 0 ? track.Channels : 2)) * 16 /
               1000 * (pcm ? 1.0 : 0.6);
    }
    return track.Bitrate > 0 ? track.Bitrate : 128; // copied
}

// The folder itself, or its nearest parent that exists.
QString ExistingFolder(const QString& folder) {
    QString path = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

// The container's share: its index and headers, a few per cent at these rates.
qint64 WithContainer(double streamBytes) {
    return qint64(streamBytes * 1.02) + 32 * 1024;
}

} // namespace

qint64 EstimateOutputBytes(const TEncoderSettings& settings, const TVideoFileInfo& input,
                           const TArgumentPieces& pieces) {
    const double seconds = input.DurationSeconds();
    if (seconds <= 0 || pieces.Rejected)
        return 0;
    const double kbit = VideoKbit(input, pieces, seconds) + AudioKbit(settings, input, pieces);
    return WithContainer(kbit * 1000 / 8 * seconds);
}

qint64 EstimateOutputBytes(const TEncoderSettings& settings, const TVideoFileInfo& input,
                           const TBuilderEnvironment& environment, const TAppStrings& strings) {
    TBuilderEnvironment quiet = environment;
    quiet.Warnings = nullptr;
    return EstimateOutputBytes(settings, input,
                               TArgumentBuilder(settings, input, strings, quiet).Pieces());
}

qint64 EstimateOutputBytesWithVideo(const TEncoderSettings& settings, const TVideoFileInfo& input,
                                    const TArgumentPieces& pieces, qint64 videoBytes,
                                    double seconds) {
    if (seconds <= 0 || pieces.Rejected)
        return 0;
    const double audio = AudioKbit(settings, input, pieces) * 1000 / 8 * seconds;
    return WithContainer(double(videoBytes) + audio);
}

qint64 TotalBytes(const QList<TPlannedOutput>& outputs) {
    qint64 total = 0;
    for (const TPlannedOutput& output : outputs)
        total += output.Bytes;
    return total;
}

QList<TSpaceShortage> SpaceShortages(const QList<TPlannedOutput>& outputs) {
    struct TSum {
        QString Folder;
        qint64 Needed = 0;
        qint64 Free = 0;
    };
    QList<std::pair<QString, TSum>> perDevice; // by the file system's root, in first-seen order
    for (const TPlannedOutput& output : outputs) {
        if (output.Bytes <= 0)
            continue;
        const QStorageInfo storage(ExistingFolder(output.Folder));
        if (!storage.isValid())
            continue;
        const QString root = storage.rootPath() + u'|' + QString::fromUtf8(storage.device());
        auto it = std::find_if(perDevice.begin(), perDevice.end(),
                               [&](const auto& entry) { return entry.first == root; });
        if (it == perDevice.end()) {
            perDevice.append(
                {root, {QDir::toNativeSeparators(output.Folder), 0, storage.bytesAvailable()}});
            it = perDevice.end() - 1;
        }
        it->second.Needed += output.Bytes;
    }
    QList<TSpaceShortage> shortages;
    for (const auto& [root, sum] : perDevice)
        if (sum.Needed > sum.Free)
            shortages.append({sum.Folder, sum.Needed, sum.Free});
    return shortages;
}

QString SpaceShortageText(const TSpaceShortage& shortage, const TAppStrings& strings) {
    return FormatCatalogText(strings.Main.SpaceNeeded, shortage.Folder,
                             GetFileSizeString(shortage.Needed)) +
           u"\r\n"_s + FormatCatalogText(strings.Main.SpaceFree, GetFileSizeString(shortage.Free));
}
