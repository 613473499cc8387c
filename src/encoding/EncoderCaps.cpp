/*
 * Finds out which encoders an ffmpeg executable offers, and turns that into encoder choices and
 * messages for settings. EncodersOf runs the executable with "-hide_banner -encoders", and
 * ParseEncoderList keeps the encoder names from its rows; a parsed answer is cached per executable
 * path behind one lock shared by all callers. AacEncoderFor uses that list to choose between
 * libfdk_aac and aac. The two Modern*Unavailable checks test container and encoder for one stream,
 * and ModernSettingsProblem combines them into a single message for a whole settings set.
 * EncoderLongHelp runs the executable again for its long help text and caches nothing.
 */
#include "encoding/EncoderCaps.h"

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
        // The added space lets the pattern's trailing \s match when the name is the last thing on
        // the line.
        const QRegularExpressionMatch match = row.match(line + u' ');
        if (match.hasMatch() && match.captured(1) != u"=") {
            list.Names.insert(match.captured(1));
            // Known becomes true only once at least one row has matched, so empty or unrecognised
            // output leaves it as the default-constructed value.
            list.Known = true;
        }
    }
    return list;
}

TEncoderList EncodersOf(const QString& ffmpegExe) {
    // Asked from the batch's analysis threads: one answer per encoder, kept under a lock.
    static QMutex mutex;
    static QHash<QString, TEncoderList> known;
    // An empty path runs nothing and leaves the cache untouched.
    if (ffmpegExe.isEmpty())
        return {};
    // The lock is held through the process run, so concurrent callers wait for the first answer
    // instead of starting their own runs; this holds even when they ask about different
    // executables.
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(ffmpegExe); it != known.cend())
        return it.value();
    QStringList lines;
    try {
        RunConsoleProcess(ffmpegExe, QStringLiteral("-hide_banner -encoders"), &lines, {},
                          {nullptr, 20000});
    } catch (const EOSError&) {
        return {}; // not remembered: the next call tries again
    }
    const TEncoderList list = ParseEncoderList(lines);
    // Only a list with Known set is cached, so output without any encoder rows is asked for again
    // on the next call.
    if (list.Known)
        known.insert(ffmpegExe, list);
    return list;
}

QString AacEncoderFor(const TEncoderList& encoders) {
    const QString fdk = QStringLiteral("libfdk_aac");
    // The built-in aac is chosen only when the list is known, lacks libfdk_aac and has aac. For
    // example, a known list {aac, libx264} gives "aac", while an unknown list, or one holding both
    // encoders, gives "libfdk_aac".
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
    if (!ContainerTakesVideo(format, codec))
        return FormatCatalogText(strings.Main.NotInContainer, name);
    const QString encoder = ModernVideoEncoderName(codec);
    // Copying a stream needs no encoder, so copy skips the encoder check and only the container
    // test applies.
    if (codec != mvCopy && !encoders.Has(encoder))
        return FormatCatalogText(strings.Main.EncoderMissing, encoder);
    return {};
}

QString ModernAudioCodecUnavailable(TOutputFormat format, int codec, const TEncoderList& encoders,
                                    const TAppStrings& strings) {
    const QString name = ModernAudioCodecDisplayText(codec, strings);
    if (!ContainerTakesAudio(format, codec))
        return FormatCatalogText(strings.Main.NotInContainer, name);
    // The AAC choice is passed along so that the encoder name this check looks for matches the one
    // chosen for this list.
    const QString encoder = ModernAudioEncoderName(codec, AacEncoderFor(encoders));
    if (codec != maCopy && !encoders.Has(encoder))
        return FormatCatalogText(strings.Main.EncoderMissing, encoder);
    return {};
}

QString ModernSettingsProblem(const TEncoderSettings& s, const TEncoderList& encoders,
                              const TAppStrings& strings) {
    if (!s.IsModern())
        return {};
    const TModernSettings& m = s.Modern;
    QString why;
    // Video is checked first, and audio only while no reason has been found, so at most one
    // message comes out of these two steps.
    if (!m.DoNotCopyVideo)
        why = ModernVideoCodecUnavailable(s.OutputFormat, m.VideoCodec, encoders, strings);
    if (why.isEmpty() && !s.Audio.DoNotCopyAudio)
        why = ModernAudioCodecUnavailable(s.OutputFormat, m.AudioCodec, encoders, strings);
    if (why.isEmpty())
        return {};
    // A missing encoder is said in the words meant for starting a batch.
    const QString video = ModernVideoEncoderName(m.VideoCodec);
    const QString audio = ModernAudioEncoderName(m.AudioCodec, AacEncoderFor(encoders));
    // The encoder conditions are tested again, video before audio. The first that holds returns
    // the SettingsNeedEncoder wording; otherwise the container message in why is returned
    // unchanged.
    if (!m.DoNotCopyVideo && m.VideoCodec != mvCopy && !encoders.Has(video) &&
        ContainerTakesVideo(s.OutputFormat, m.VideoCodec))
        return FormatCatalogText(strings.Main.SettingsNeedEncoder, video);
    if (!s.Audio.DoNotCopyAudio && m.AudioCodec != maCopy && !encoders.Has(audio) &&
        ContainerTakesAudio(s.OutputFormat, m.AudioCodec))
        return FormatCatalogText(strings.Main.SettingsNeedEncoder, audio);
    return why;
}

// No cache is kept here: each call starts the executable again.
QString EncoderLongHelp(const QString& ffmpegExe) {
    if (ffmpegExe.isEmpty())
        return {};
    QStringList lines;
    try {
        RunConsoleProcess(ffmpegExe, QStringLiteral("-hide_banner -h long"), &lines, {},
                          {nullptr, 20000});
    } catch (const EOSError&) {
        return {};
    }
    // The captured lines are joined back into one text with "\n".
    return lines.join(u'\n');
}
