/*
 * Reads the subtitle tracks out of the encoder's stream lines, sorts their codecs into drawn and
 * text ones, picks how each output container writes a kept track, and escapes file names for
 * filter graphs. SubtitleTracksOf sets each track's Picture flag through IsPictureSubtitle, and
 * SubtitleCodecFor reads that flag to leave drawn tracks out of MP4 and WebM.
 */
#include "commands/Subtitles.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// The pattern captures the stream index after the colon, skips an optional bracketed id, and takes
// an optional language and the codec word. Lines of streams that do not exist, or that do not
// match, are skipped. "Stream #0:2[0x1200](fre): Subtitle: dvb_subtitle" gives index 2, language
// "fre", codec dvb_subtitle, Picture true. A language of "und" becomes empty.
QList<TSubtitleTrack> SubtitleTracksOf(const TVideoFileInfo& info) {
    // "Stream #0:3(eng): Subtitle: subrip", "Stream #0:2[0x1200](fre): Subtitle: dvb_subtitle ..."
    static const QRegularExpression line(
        u"Stream #\\d+:(\\d+)(?:\\[[^\\]]*\\])?(?:\\((\\w+)\\))?: Subtitle: (\\w+)"_s);
    QList<TSubtitleTrack> tracks;
    for (const TSTreamInfoStr& stream : info.StreamsStr) {
        if (!stream.StreamExists)
            continue;
        const QRegularExpressionMatch m = line.match(stream.Str1);
        if (!m.hasMatch())
            continue;
        TSubtitleTrack track;
        track.StreamIndex = m.captured(1).toInt();
        track.Language = m.captured(2) == u"und" ? QString() : m.captured(2);
        track.Codec = m.captured(3);
        track.Picture = IsPictureSubtitle(track.Codec);
        tracks.append(track);
    }
    return tracks;
}

bool IsPictureSubtitle(const QString& codec) {
    static const QStringList drawn = {u"dvd_subtitle"_s, u"dvdsub"_s,       u"hdmv_pgs_subtitle"_s,
                                      u"pgssub"_s,       u"dvb_subtitle"_s, u"dvbsub"_s,
                                      u"xsub"_s,         u"dvb_teletext"_s};
    return drawn.contains(codec.trimmed().toLower());
}

QString SubtitleCodecFor(TOutputFormat format, const TSubtitleTrack& track) {
    switch (format) {
    case TOutputFormat::MKV: // as it is, but for MP4's own text, which Matroska has no name for
        return track.Codec == u"mov_text" ? u"srt"_s : u"copy"_s;
    case TOutputFormat::MP4:
        return track.Picture ? QString() : u"mov_text"_s;
    case TOutputFormat::WEBM:
        return track.Picture ? QString() : u"webvtt"_s;
    default:
        return {};
    }
}

// The first pass escapes backslash, quote and colon for the option's value. The second escapes
// backslash, quote, brackets, comma and semicolon for the graph, so every backslash from the first
// pass is doubled. For C:\a the first pass gives C\:\\a and the second C\\:\\\\a.
QString FilterGraphPath(const QString& path) {
    // First the option's value, then the graph around it.
    QString value;
    for (const QChar c : path) {
        if (c == u'\\' || c == u'\'' || c == u':')
            value += u'\\';
        value += c;
    }
    QString graph;
    for (const QChar c : value) {
        if (c == u'\\' || c == u'\'' || c == u'[' || c == u']' || c == u',' || c == u';')
            graph += u'\\';
        graph += c;
    }
    return graph;
}
