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

QString TArgumentBuilder::GetAdvancedParamsStr() const {
    const TAdvancedSettings& adv = S.Advanced;
    QString tag;
    if (VideoTagEnabled(S) && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        tag = QStringLiteral("-vtag ") + adv.VideoTag;
    QString map;
    const QList<TSubtitleTrack> subtitles =
        S.IsModern() ? SubtitleTracksOf(Info) : QList<TSubtitleTrack>();
    QString kept; // the subtitle tracks the output keeps, mapped
    QString subtitleCodec;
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
            kept += QStringLiteral(" -map 0:%1").arg(track.StreamIndex);
            subtitleCodec = codec;
        }
    // The files beside the input, after the source's own tracks, with the language their
    // names give.
    const QList<TSubtitleFileInfo> files = KeptSubtitleFiles();
    int subtitleNo = int(kept.count(u"-map"_s));
    QString perStream; // Matroska reads the files' text again rather than copy its bytes, so
                       // that a file in Windows-1252 is written in Unicode
    for (qsizetype i = 0; i < files.size(); ++i, ++subtitleNo) {
        kept += QStringLiteral(" -map %1:0").arg(i + 1);
        if (S.OutputFormat == TOutputFormat::MKV) {
            const QString kind = files.at(i).Path.section(u'.', -1).toLower();
            perStream += QStringLiteral(" -c:s:%1 ").arg(subtitleNo) +
                         (kind == u"vtt"                     ? u"webvtt"_s
                          : kind == u"ass" || kind == u"ssa" ? u"ass"_s
                                                             : u"srt"_s);
        }
        if (!files.at(i).Language.isEmpty())
            kept += QStringLiteral(" -metadata:s:s:%1 language=%2")
                        .arg(subtitleNo)
                        .arg(files.at(i).Language);
        subtitleCodec = SubtitleCodecFor(S.OutputFormat, TSubtitleTrack{});
    }
    if (!kept.isEmpty()) {
        // Once one stream is named, all are: the picture, the sound as it would be, the text.
        if (!S.DoNotCopyVideo() && Info.NumberOfVideoStreams >= 1)
            map = QStringLiteral("-map 0:%1 ").arg(Video().StreamIndex);
        if (AudioControlsEnabled(S) && Info.NumberOfAudioStreams >= 1)
            map += KeepsAllAudioTracks(S)
                       ? QStringLiteral("-map 0:a")
                       : QStringLiteral("-map 0:%1").arg(ChosenAudioTrack(S, Info).StreamIndex);
        map += kept + QStringLiteral(" -c:s ") + subtitleCodec + perStream;
    } else if (KeepsAllAudioTracks(S) && Info.NumberOfAudioStreams > 1) {
        // Every sound track, each with its language and title, after the picture.
        if (!S.DoNotCopyVideo() && Info.NumberOfVideoStreams >= 1)
            map = QStringLiteral("-map 0:%1 ").arg(Video().StreamIndex);
        map += QStringLiteral("-map 0:a");
    } else if (AudioControlsEnabled(S) && S.AudioTrackNo > 0) {
        map = GetMapParams();
    }
    // None kept: the encoder would pick one of its own (and fail on a drawn one in MP4).
    if (!subtitles.isEmpty() && kept.isEmpty())
        map += QStringLiteral(" -sn");

    const QStringList chain = S.IsSoundOnly() ? QStringList() : VideoFilterChain();
    QString x;
    if (!tag.isEmpty())
        x += u' ' + tag;
    if (!chain.isEmpty()) {
        // A file name in the chain (subtitles drawn in) may hold spaces and quotes.
        const QString filters = chain.join(u',');
        x = QStringLiteral("-vf ") +
            (filters.contains(u' ') || filters.contains(u'"') ? QuoteArgument(filters) : filters) +
            u' ' + x;
    }
    if (!map.isEmpty())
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
