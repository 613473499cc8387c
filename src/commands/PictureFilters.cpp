// The picture's filters: subtitles drawn in, deinterlacing, size, crop, colours, turns.

#include "commands/ArgumentBuilder.h"
#include "commands/ArgumentText.h"
#include "commands/Subtitles.h"
#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

#include <cmath>

using namespace Qt::StringLiterals;
using namespace ArgumentText;

// Picks what to draw in. A number is a 1-based pick among the input's subtitle tracks, any other
// text is a subtitle file's path, and an empty choice falls to the first subtitle file found
// beside the input, then to the input's first track that is not a picture. When nothing qualifies,
// it warns if it has somewhere to warn and returns empty, so the chain simply lacks the filter.
QString TArgumentBuilder::BurnFilter() const {
    if (!S.BurnSubtitles || !PictureFiltersEnabled(S))
        return {};
    const QString chosen = S.BurnSubtitle.trimmed();
    QString source;
    int number = 0;
    if (TryStrToInt(chosen, &number)) {
        const QList<TSubtitleTrack> tracks = SubtitleTracksOf(Info);
        // The filter's index is 0-based: "2" becomes si=1. A choice out of range, or one naming a
        // picture track, leaves the source empty and so reaches the warning below.
        if (number >= 1 && number <= tracks.size() && !tracks.at(number - 1).Picture)
            source = u"filename="_s + FilterGraphPath(Info.FileName) + u":si=%1"_s.arg(number - 1);
    } else if (!chosen.isEmpty()) {
        source = u"filename="_s + FilterGraphPath(chosen);
        if (const QString charset = SubtitleCharsetOfFile(chosen); !charset.isEmpty())
            source += u":charenc="_s + charset;
    } else if (!Info.SubtitleFiles.isEmpty()) {
        const TSubtitleFileInfo& file = Info.SubtitleFiles.constFirst();
        source = u"filename="_s + FilterGraphPath(file.Path);
        if (!file.Charset.isEmpty())
            source += u":charenc="_s + file.Charset;
    } else {
        const QList<TSubtitleTrack> tracks = SubtitleTracksOf(Info);
        for (qsizetype i = 0; i < tracks.size() && source.isEmpty(); ++i)
            if (!tracks.at(i).Picture)
                source = u"filename="_s + FilterGraphPath(Info.FileName) + u":si=%1"_s.arg(i);
    }
    if (source.isEmpty()) {
        if (Env.Warnings != nullptr)
            Env.Warnings->ShowWarning(Strings.Main.NoSubtitlesToBurn);
        return {};
    }
    // The picture of a part starts at 0: the subtitles are drawn at the file's own times.
    if (Env.SoughtMs > 0) {
        // Example: SoughtMs 90500 gives "90.500". The times are moved forward by 90.5 s for the
        // subtitles filter, then set back to start at 0 for the rest of the chain.
        const QString offset = QString::number(Env.SoughtMs / 1000.0, 'f', 3);
        return u"setpts=PTS+%1/TB,subtitles=%2,setpts=PTS-STARTPTS"_s.arg(offset, source);
    }
    return u"subtitles="_s + source;
}

// The order is fixed: deinterlace, crop, size, tone map, colours, flips, colour mixer, negate,
// rotate, subtitles and aspect. The crop is measured on the upright size, and the later filters
// see the cropped and scaled picture.
QStringList TArgumentBuilder::VideoFilterChain() const {
    const TAdvancedSettings& adv = S.Advanced;
    QStringList chain;
    // A picture copied as it is cannot go through a filter: the encoder refuses the run.
    if (AudioControlsEnabled(S) && !CopiesPicture(S)) {
        if (adv.Interlacing == 1 ||
            (adv.Interlacing == 0 && Video().ScanType.trimmed().toLower() == u"interlaced"))
            chain << QStringLiteral("yadif");
    }
    if (GeometryEnabled(S)) {
        // Example: upright 1920x1080 with 10 cut at the left and right gives crop=1900:1080:10:0.
        if (adv.CropTop + adv.CropBottom + adv.CropLeft + adv.CropRight > 0)
            chain << QStringLiteral("crop=%1:%2:%3:%4")
                         .arg(UprightSize(Info).width() - adv.CropLeft - adv.CropRight)
                         .arg(UprightSize(Info).height() - adv.CropTop - adv.CropBottom)
                         .arg(adv.CropLeft)
                         .arg(adv.CropTop);
        if (Resolution() == 1) {
            chain << QStringLiteral("scale=%1:%2").arg(Even(adv.ResWidth)).arg(Even(adv.ResHeight));
        } else if (Resolution() >= 2) {
            int w = 0;
            int h = 0;
            ParseResolutionText(ResolutionEntry(), Info, &w, &h);
            chain << QStringLiteral("scale=%1:%2").arg(Even(w)).arg(Even(h));
        }
    }
    // After the crop and the size: the picture is brought into SDR once, at its final size.
    if (ToneMaps())
        chain << ToneMapFilter();
    const bool filters = PictureFiltersEnabled(S);
    QString hue;
    if (filters && adv.Saturation && adv.SaturationValue != 0)
        hue = QStringLiteral("s=") + Fixed(adv.SaturationValue / 10.0, 1);
    if (filters && adv.Brightness && adv.BrightnessValue != 0)
        hue += QStringLiteral(":b=") + Fixed(adv.BrightnessValue / 10.0, 1);
    // With only brightness set the text begins ":b=", for instance ":b=0.5" for a value of 5, and
    // the colon is dropped so the filter reads hue=b=0.5.
    if (hue.startsWith(u':'))
        hue.remove(0, 1);
    if (!hue.isEmpty())
        chain << QStringLiteral("hue=") + hue;
    if (filters && adv.FlipHorizontal)
        chain << QStringLiteral("hflip");
    if (filters && adv.FlipVertical)
        chain << QStringLiteral("vflip");
    if (filters && adv.ConvertColors)
        chain << (adv.ConvertColorsValue == 1
                      ? QStringLiteral("colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:"
                                       ".534:.131")
                      : QStringLiteral("colorchannelmixer=.3:.4:.3:0:.3:.4:.3:0:.3:.4:.3"));
    if (filters && adv.Negative)
        chain << QStringLiteral("negate");
    if (filters && adv.Rotate) {
        int degrees = 0;
        if (!TryStrToInt(adv.RotateValue.trimmed(), &degrees))
            degrees = 0;
        // Degrees become radians for the filter: 90 gives 1.5708.
        if (degrees != 0)
            chain << QStringLiteral("rotate=") + Fixed(degrees * 0.017453292519943295769, 4);
    }
    if (const QString burn = BurnFilter(); !burn.isEmpty())
        chain << burn;
    if (const QString typed = TypedAspect(S); !typed.isEmpty()) {
        QString aspect = typed.trimmed().toUpper();
        aspect.remove(u' ');
        // Only the first colon is changed: "16:9" becomes "16/9". A colon inside a filter's
        // options would otherwise end them.
        if (const qsizetype colon = aspect.indexOf(u':'); colon >= 0)
            aspect[colon] = u'/';
        // A ratio typed with the locale's "," would split the filter chain.
        aspect.replace(u',', u'.');
        if (!aspect.isEmpty() && !IsAuto(aspect, Strings))
            chain << QStringLiteral("setdar=") + aspect;
    }
    return chain;
}

// A size is given only when no resolution is chosen and the upright width or height is odd; both
// sides then pass through Even. An even size, or a chosen resolution, gives nothing.
std::optional<QSize> TArgumentBuilder::EvenFrameSize() const {
    const int w = UprightSize(Info).width();
    const int h = UprightSize(Info).height();
    if (Resolution() == 0 && ((w > 0 && w % 2 != 0) || (h > 0 && h % 2 != 0)))
        return QSize(Even(w), Even(h));
    return std::nullopt;
}

// Unlike GetPictureParamsStr, this puts the final frame size into the chain as a scale filter. The
// video parameters would otherwise add that size as their -s option. The DVD targets get their
// fixed PAL or NTSC frame.
QStringList TArgumentBuilder::PictureChain() const {
    if (S.DoNotCopyVideo())
        return {};
    QStringList chain = VideoFilterChain();
    if (S.IsMpg() && S.Mpg.VideoFormat != 2) {
        // The DVD targets' own frame size and aspect.
        chain << (S.Mpg.VideoFormat == 0 ? u"scale=720:576"_s : u"scale=720:480"_s);
    } else if (const std::optional<QSize> size = EvenFrameSize()) {
        chain << u"scale=%1:%2"_s.arg(size->width()).arg(size->height());
    }
    return chain;
}

QString TArgumentBuilder::GetPictureParamsStr() const {
    QString x;
    if (const QStringList chain = VideoFilterChain(); !chain.isEmpty()) {
        const QString filters = chain.join(u',');
        // The chain is quoted only when it holds a space or a quote, since it goes into one
        // command line.
        x = QStringLiteral("-vf ") +
            (filters.contains(u' ') || filters.contains(u'"') ? QuoteArgument(filters) : filters);
    }
    const TAdvancedSettings& adv = S.Advanced;
    // The tag is added only when the format allows one, forcing is on and a tag is typed.
    if (VideoTagEnabled(S) && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        x += QStringLiteral(" -vtag ") + adv.VideoTag;
    return x.trimmed();
}
