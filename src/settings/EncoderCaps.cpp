/*
 * Finds out which encoders an encoder program offers and turns settings plus that list into the
 * text that says why a choice cannot run. EncodersOf runs the program with "-hide_banner
 * -encoders" once per path, and ParseEncoderList reads the rows it prints. Only lists that parsed
 * are remembered. The Unavailable and Problem functions combine the container rules of
 * EncoderSettings with TEncoderList::Has, where an unknown list counts as having every encoder.
 * AacEncoderFor decides which AAC encoder name all of them test.
 */
#include "settings/EncoderCaps.h"

#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

TEncoderList ParseEncoderList(const QStringList& lines) {
    // Rows read " A....D libfdk_aac           Fraunhofer ..." : flags, name, description. The
    // legend above them (" V..... = Video") has "=" where the name would be.
    static const QRegularExpression row(QStringLiteral("^\\s*[VAS][A-Z.]{5}\\s+(\\S+)\\s"));
    TEncoderList list;
    for (const QString& line : lines) {
        // The appended blank lets a row whose name ends the line still match the trailing \s.
        const QRegularExpressionMatch match = row.match(line + u' ');
        // The legend row captures "=" and is skipped. Known turns true only once a real row
        // matched, so output without rows stays unknown.
        if (match.hasMatch() && match.captured(1) != u"=") {
            list.Names.insert(match.captured(1));
            list.Known = true;
        }
    }
    return list;
}

TEncoderList EncodersOf(const QString& ffmpegExe) {
    // Asked from the batch's analysis threads: one answer per encoder, kept under a lock.
    static QMutex mutex;
    static QHash<QString, TEncoderList> known;
    if (ffmpegExe.isEmpty())
        return {};
    // The lock is held while the program runs, so two threads asking for the same path start it
    // only once and the later one answers from the table.
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(ffmpegExe); it != known.cend())
        return it.value();
    QStringList lines;
    try {
        RunConsoleProcess(ffmpegExe, QStringLiteral("-hide_banner -encoders"), &lines, {}, {20000});
    } catch (const EOSError&) {
        return {}; // not remembered: the next call tries again
    }
    const TEncoderList list = ParseEncoderList(lines);
    // A list without rows is not stored either, so the program is asked again next time.
    if (list.Known)
        known.insert(ffmpegExe, list);
    return list;
}

QString AacEncoderFor(const TEncoderList& encoders) {
    const QString fdk = QStringLiteral("libfdk_aac");
    // "aac" only when a known list lacks libfdk_aac but has aac; an unknown list, or one with
    // neither, gives libfdk_aac. Names {aac, libopus} give "aac".
    return encoders.Known && !encoders.Names.contains(fdk) &&
                   encoders.Names.contains(QStringLiteral("aac"))
               ? QStringLiteral("aac")
               : fdk;
}

QString AacEncoderFor(const QString& ffmpegExe) {
    return AacEncoderFor(EncodersOf(ffmpegExe));
}

QString ModernVideoCodecUnavailable(TOutputFormat format, int codec, const TEncoderList& encoders,
                                    const TAppStrings& strings) {
    const QString name = ModernVideoCodecDisplayText(codec, strings);
    // The container is checked first, so a codec it cannot hold is reported that way even if its
    // encoder is missing too.
    if (!ContainerTakesVideo(format, codec))
        return FormatCatalogText(strings.Main.NotInContainer, name);
    const QString encoder = ModernVideoEncoderName(codec);
    // Copying needs no encoder.
    if (codec != mvCopy && !encoders.Has(encoder))
        return FormatCatalogText(strings.Main.EncoderMissing, encoder);
    return {};
}

QString ModernAudioCodecUnavailable(TOutputFormat format, int codec, const TEncoderList& encoders,
                                    const TAppStrings& strings) {
    const QString name = ModernAudioCodecDisplayText(codec, strings);
    if (!ContainerTakesAudio(format, codec))
        return FormatCatalogText(strings.Main.NotInContainer, name);
    // The AAC row's encoder name depends on what the list offers.
    const QString encoder = ModernAudioEncoderName(codec, AacEncoderFor(encoders));
    if (codec != maCopy && !encoders.Has(encoder))
        return FormatCatalogText(strings.Main.EncoderMissing, encoder);
    return {};
}

bool SettingsNeedEncoderList(const TEncoderSettings& s) {
    // AVI and MPG never need the list.
    if (s.IsSoundOnly())
        return !s.SoundOnly.CopyAudio;
    if (!s.IsModern())
        return false;
    const TModernSettings& m = s.Modern;
    // The list matters only for a stream that is kept and encoded, not dropped and not copied.
    return (!m.DoNotCopyVideo && m.VideoCodec != mvCopy) ||
           (!s.Audio.DoNotCopyAudio && m.AudioCodec != maCopy);
}

QString ModernSettingsProblem(const TEncoderSettings& s, const TEncoderList& encoders,
                              const TAppStrings& strings) {
    if (s.IsSoundOnly()) {
        // The sound-only formats' encoders (LAME, libopus) are not in every encoder build.
        const QString encoder = SoundOnlyEncoderName(s.OutputFormat, AacEncoderFor(encoders));
        if (!s.SoundOnly.CopyAudio && !encoders.Has(encoder))
            return FormatCatalogText(strings.Main.SettingsNeedEncoder, encoder);
        return {};
    }
    if (!s.IsModern())
        return {};
    const TModernSettings& m = s.Modern;
    // True when that stream is kept in the output.
    const bool video = !m.DoNotCopyVideo;
    const bool audio = !s.Audio.DoNotCopyAudio;
    const bool videoFits = ContainerTakesVideo(s.OutputFormat, m.VideoCodec);
    const bool audioFits = ContainerTakesAudio(s.OutputFormat, m.AudioCodec);
    // A missing encoder first, in the words meant for starting a batch; then the container.
    const QString videoEncoder = ModernVideoEncoderName(m.VideoCodec);
    // Encoders are checked only for codecs the container takes. WebM with H.264 and no libx264
    // therefore reports the container, not the encoder.
    if (video && videoFits && m.VideoCodec != mvCopy && !encoders.Has(videoEncoder))
        return FormatCatalogText(strings.Main.SettingsNeedEncoder, videoEncoder);
    const QString audioEncoder = ModernAudioEncoderName(m.AudioCodec, AacEncoderFor(encoders));
    if (audio && audioFits && m.AudioCodec != maCopy && !encoders.Has(audioEncoder))
        return FormatCatalogText(strings.Main.SettingsNeedEncoder, audioEncoder);
    if (video && !videoFits)
        return FormatCatalogText(strings.Main.NotInContainer,
                                 ModernVideoCodecDisplayText(m.VideoCodec, strings));
    if (audio && !audioFits)
        return FormatCatalogText(strings.Main.NotInContainer,
                                 ModernAudioCodecDisplayText(m.AudioCodec, strings));
    return {};
}

QString EncoderLongHelp(const QString& ffmpegExe) {
    if (ffmpegExe.isEmpty())
        return {};
    QStringList lines;
    try {
        // Run the same way as the encoder list. A failed run gives empty text instead of an error.
        RunConsoleProcess(ffmpegExe, QStringLiteral("-hide_banner -h long"), &lines, {}, {20000});
    } catch (const EOSError&) {
        return {};
    }
    return lines.join(u'\n');
}
