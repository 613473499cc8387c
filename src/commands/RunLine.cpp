// One run of the encoder: the pieces put together with the input, its part and the output.

#include "commands/ArgumentBuilder.h"
#include "commands/ArgumentText.h"
#include "execution/ConRun.h"

using namespace Qt::StringLiterals;
using namespace ArgumentText;

qint64 PartLeadMs(const TEncoderSettings& s, const TVideoFileInfo& info, const TMediaPart& part) {
    if (part.StartMs <= 0 || CopiesPicture(s))
        return 0;
    // MediaInfo's names of the containers, and the names such files have when it is not asked.
    static const QStringList formats = {u"MPEG-TS"_s,    u"BDAV"_s, u"MPEG-PS"_s,
                                        u"MPEG Video"_s, u"AVC"_s,  u"HEVC"_s};
    static const QStringList extensions = {u"ts"_s,   u"m2ts"_s, u"mts"_s,  u"tp"_s,  u"trp"_s,
                                           u"mpg"_s,  u"mpeg"_s, u"vob"_s,  u"m2v"_s, u"mpv"_s,
                                           u"h264"_s, u"264"_s,  u"hevc"_s, u"265"_s};
    const QString extension = info.FileName.section(u'.', -1).toLower();
    if (!formats.contains(info.Format.trimmed(), Qt::CaseInsensitive) &&
        !(info.Format.isEmpty() && extensions.contains(extension)))
        return 0;
    // Longer than the key frame distance of common encoders (x264's at 25 fps: 10 s).
    return std::min<qint64>(part.StartMs, 15000);
}

bool H264Mode(const TEncoderSettings& settings) {
    return settings.IsAvi() && settings.Avi.VideoCodec == vcH264 && !settings.Avi.DoNotCopyVideo;
}

bool CopiesPicture(const TEncoderSettings& s) {
    if (s.IsAvi())
        return !s.Avi.DoNotCopyVideo && s.Avi.VideoCodec == vcCopy;
    return s.IsModern() && !s.Modern.DoNotCopyVideo && s.Modern.VideoCodec == mvCopy;
}

bool TwoPassInForce(const TEncoderSettings& s) {
    if (s.IsModern())
        return s.Modern.Video2Pass && ModernTwoPassPossible(s.Modern);
    return s.IsMpg() ? s.Mpg.Video2Pass
                     : s.Avi.Video2Pass && s.Avi.VideoCodec != vcWmv1 && !s.Avi.DoNotCopyVideo;
}

QString RunOptionsBetweenPieces(bool h264, int pass) {
    QString middle = h264 ? QStringLiteral(" -preset:v faster ") : QStringLiteral(" ");
    if (pass == 1 || pass == 2)
        middle += QStringLiteral("-pass %1 ").arg(pass);
    return middle;
}

namespace {

// The Ogg muxer writes the chapters of a part at times not moved by its start: an Opus part
// keeps none rather than wrong ones.
QString PartChapterArguments(const TMediaPart& part, bool ogg) {
    return !part.IsWhole() && ogg ? QStringLiteral("-map_chapters -1 ") : QString();
}

} // namespace

QString FurtherInputArguments(const TArgumentPieces& p, const TMediaPart& part) {
    QString text;
    for (const QString& input : p.Inputs)
        text += PartSeekArguments(part) + input + u' ';
    return text;
}

QString ArgumentString(const TArgumentPieces& p, const QString& input, const QString& output,
                       bool h264, int pass, const TMediaPart& part) {
    const QString middle = RunOptionsBetweenPieces(h264, pass);
    const bool ogg = output.endsWith(QStringLiteral(".opus"), Qt::CaseInsensitive);
    return QStringLiteral("-y ") + PartSeekArguments(part) + QStringLiteral("-i ") +
           QuoteArgument(input) + u' ' + FurtherInputArguments(p, part) +
           PartLengthArguments(part) + PartChapterArguments(part, ogg) + p.VCodec + u' ' +
           p.VParams + u' ' + p.ACodec + u' ' + p.AParams + u' ' + p.AdvParams + middle +
           p.AddParams + u' ' + QuoteArgument(output);
}

QString CommandPreviewText(const TEncoderSettings& s, const TArgumentPieces& p,
                           const QString& inputPath, const TMediaPart& part) {
    const QString input = QStringLiteral("<input_file>");
    const QString output = QStringLiteral("<output_file>");
    const QString head = QStringLiteral("-y ") + PartSeekArguments(part) + QStringLiteral("-i ") +
                         input + u' ' + FurtherInputArguments(p, part) + PartLengthArguments(part) +
                         PartChapterArguments(part, s.OutputFormat == TOutputFormat::OPUS) +
                         p.VCodec + u' ' + p.VParams + u' ' + p.ACodec + u' ' + p.AParams + u' ' +
                         p.AdvParams;
    const QString twoLines = QStringLiteral("\r\n\r\n");
    // The preview shows the two passes the user asked for on the AVI page, also where a batch
    // makes one (WMV1, or the video copied): it is the text users have long compared with their
    // settings, and keeps showing what the checkbox says. A batch follows TwoPassInForce.
    const bool twoPass = s.IsModern() ? TwoPassInForce(s)
                         : s.IsMpg()  ? s.Mpg.Video2Pass
                                      : s.Avi.Video2Pass;
    const bool h264 = !s.IsMpg() && H264Mode(s);
    QString text;
    if (twoPass && h264) {
        text = head + QStringLiteral(" -pass 1 ") + QStringLiteral(" -preset:v faster ") +
               p.AddParams + u' ' + output + twoLines + head + QStringLiteral(" -pass 2 ") +
               QStringLiteral(" -preset:v faster ") + p.AddParams + u' ' + output;
    } else if (twoPass) {
        text = head + QStringLiteral(" -pass 1 ") + p.AddParams + u' ' + output + twoLines + head +
               QStringLiteral(" -pass 2 ") + p.AddParams + u' ' + output;
    } else if (h264) {
        text = head + QStringLiteral(" -preset:v faster ") + p.AddParams + QStringLiteral("  ") +
               output;
    } else {
        text = head + u' ' + p.AddParams + u' ' + output;
    }
    text.replace(QStringLiteral("   "), QStringLiteral(" "));
    if (!inputPath.isEmpty())
        text.replace(text.indexOf(input), input.size(), QuoteArgument(inputPath));
    return text;
}
