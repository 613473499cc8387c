// The streams the output keeps and its container: maps, tracks, subtitles, tags, threads.

#include "commands/ArgumentBuilder.h"
#include "commands/ArgumentText.h"
#include "commands/Subtitles.h"
#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

using namespace Qt::StringLiterals;
using namespace ArgumentText;

QList<TSubtitleFileInfo> TArgumentBuilder::KeptSubtitleFiles() const {
    if (!S.IsModern() || !S.KeepSubtitles || S.BurnSubtitles)
        return {};
    return Info.SubtitleFiles;
}

QStringList TArgumentBuilder::GetExtraInputs() const {
    QStringList inputs;
    for (const TSubtitleFileInfo& file : KeptSubtitleFiles())
        inputs.append((file.Charset.isEmpty()
                           ? QString()
                           : QStringLiteral("-sub_charenc ") + file.Charset + u' ') +
                      QStringLiteral("-i ") + QuoteArgument(file.Path));
    return inputs;
}

QString TArgumentBuilder::GetMapParams() const {
    QString map;
    if (!S.DoNotCopyVideo() && Info.NumberOfVideoStreams >= 1)
        map = QStringLiteral("-map 0:%1 ").arg(Video().StreamIndex);
    const int track = S.AudioTrackNo;
    if (track <= Info.NumberOfAudioStreams && track <= MaxAudioStreams)
        return map + QStringLiteral("-map 0:%1").arg(AudioTrack(track).StreamIndex);
    return {};
}

TArgumentBuilder::TKeptSubtitles TArgumentBuilder::KeptSubtitles() const {
    TKeptSubtitles kept;
    const QList<TSubtitleTrack> subtitles =
        S.IsModern() ? SubtitleTracksOf(Info) : QList<TSubtitleTrack>();
    kept.SourceTracks = !subtitles.isEmpty();
    if (S.KeepSubtitles && !S.BurnSubtitles)
        for (const TSubtitleTrack& track : subtitles) {
            const QString codec = SubtitleCodecFor(S.OutputFormat, track);
            if (codec.isEmpty()) {
                if (Env.Warnings != nullptr)
                    Env.Warnings->ShowWarning(
                        FormatCatalogText(Strings.Main.SubtitleLeftOut, track.Codec,
                                          OutputFormatIniName(S.OutputFormat)));
                continue;
            }
            kept.Maps += QStringLiteral(" -map 0:%1").arg(track.StreamIndex);
            kept.Codec = codec;
        }
    // The files beside the input, after the source's own tracks, with the language their
    // names give.
    const QList<TSubtitleFileInfo> files = KeptSubtitleFiles();
    int subtitleNo = int(kept.Maps.count(u"-map"_s));
    for (qsizetype i = 0; i < files.size(); ++i, ++subtitleNo) {
        kept.Maps += QStringLiteral(" -map %1:0").arg(i + 1);
        // Matroska reads the files' text again rather than copy its bytes, so that a file in
        // Windows-1252 is written in Unicode.
        if (S.OutputFormat == TOutputFormat::MKV) {
            const QString kind = files.at(i).Path.section(u'.', -1).toLower();
            kept.PerStream += QStringLiteral(" -c:s:%1 ").arg(subtitleNo) +
                              (kind == u"vtt"                     ? u"webvtt"_s
                               : kind == u"ass" || kind == u"ssa" ? u"ass"_s
                                                                  : u"srt"_s);
        }
        if (!files.at(i).Language.isEmpty())
            kept.Maps += QStringLiteral(" -metadata:s:s:%1 language=%2")
                             .arg(subtitleNo)
                             .arg(files.at(i).Language);
        kept.Codec = SubtitleCodecFor(S.OutputFormat, TSubtitleTrack{});
    }
    return kept;
}

QString TArgumentBuilder::StreamMaps() const {
    const TKeptSubtitles kept = KeptSubtitles();
    const QString picture = !S.DoNotCopyVideo() && Info.NumberOfVideoStreams >= 1
                                ? QStringLiteral("-map 0:%1 ").arg(Video().StreamIndex)
                                : QString();
    QString map;
    if (!kept.Maps.isEmpty()) {
        // Once one stream is named, all are: the picture, the sound as it would be, the text.
        map = picture;
        if (AudioControlsEnabled(S) && Info.NumberOfAudioStreams >= 1)
            map += KeepsAllAudioTracks(S)
                       ? QStringLiteral("-map 0:a")
                       : QStringLiteral("-map 0:%1").arg(ChosenAudioTrack(S, Info).StreamIndex);
        map += kept.Maps + QStringLiteral(" -c:s ") + kept.Codec + kept.PerStream;
    } else if (KeepsAllAudioTracks(S) && Info.NumberOfAudioStreams > 1) {
        // Every sound track, each with its language and title, after the picture.
        map = picture + QStringLiteral("-map 0:a");
    } else if (AudioControlsEnabled(S) && S.AudioTrackNo > 0) {
        map = GetMapParams();
    }
    // None kept: the encoder would pick one of its own (and fail on a drawn one in MP4).
    if (kept.SourceTracks && kept.Maps.isEmpty())
        map += QStringLiteral(" -sn");
    return map;
}

QString TArgumentBuilder::GetAdvancedParamsStr() const {
    const TAdvancedSettings& adv = S.Advanced;
    QString x;
    if (VideoTagEnabled(S) && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        x += QStringLiteral(" -vtag ") + adv.VideoTag;
    if (const QStringList chain = S.IsSoundOnly() ? QStringList() : VideoFilterChain();
        !chain.isEmpty()) {
        // A file name in the chain (subtitles drawn in) may hold spaces and quotes.
        const QString filters = chain.join(u',');
        x = QStringLiteral("-vf ") +
            (filters.contains(u' ') || filters.contains(u'"') ? QuoteArgument(filters) : filters) +
            u' ' + x;
    }
    if (const QString map = StreamMaps(); !map.isEmpty())
        x += u' ' + map;
    if (S.OutputFormat == TOutputFormat::MP4 || S.OutputFormat == TOutputFormat::M4A)
        x += QStringLiteral(" -movflags +faststart"); // the index first: plays while it loads
    // The encoder keeps the title, the tags and the chapters but drops the recording date:
    // photo libraries sort a converted phone video by it.
    if ((S.IsModern() || S.IsSoundOnly()) && !Info.CreationTime.isEmpty())
        x += QStringLiteral(" -metadata creation_time=") + Info.CreationTime;
    return x;
}

QString CopyRotationWarning(const TEncoderSettings& s, const TVideoFileInfo& info,
                            const TAppStrings& strings) {
    if (!CopiesPicture(s) || info.Rotation == 0 || s.OutputFormat == TOutputFormat::MP4)
        return {};
    return FormatCatalogText(strings.Main.RotationLostInCopy, QString::number(info.Rotation),
                             OutputFormatIniName(s.OutputFormat));
}

QString GetExt(const TEncoderSettings& settings, bool withDot) {
    const QString ext = OutputFormatIniName(settings.OutputFormat).toLower();
    return withDot ? u'.' + ext : ext;
}
