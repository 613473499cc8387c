// The picture's codec, its rate and bit rate, and its size.

#include "commands/ArgumentBuilder.h"
#include "commands/ArgumentText.h"
#include "commands/QualityTarget.h"
#include "localisation/AppStrings.h"

#include <cmath>

using namespace Qt::StringLiterals;
using namespace ArgumentText;

void ParseResolutionText(const QString& entry, const TVideoFileInfo& info, int* width,
                         int* height) {
    int w = 2;
    int h = 2;
    QString text = entry;
    text.remove(u' ');
    text = text.toLower();
    if (const qsizetype dash = text.indexOf(u'-'); dash >= 0)
        text = text.left(dash);
    text = text.trimmed();
    if (const qsizetype x = text.indexOf(u'x'); x >= 0) {
        TryStrToInt(text.left(x), &w);
        text = text.mid(x + 1);
        TryStrToInt(text, &h);
    }
    if (const qsizetype percent = text.indexOf(u'%'); percent >= 0) {
        int p = 0;
        if (TryStrToInt(text.left(percent), &p)) {
            const QSize upright = UprightSize(info);
            w = Even(RoundToI32(p * double(upright.width()) / 100));
            h = Even(RoundToI32(p * double(upright.height()) / 100));
        }
    }
    *width = RoundToMultiple(w, 8);
    *height = RoundToMultiple(h, 8);
}

uint16_t CalcVideoBitrate(int width, int height, int fallback, double bitsPerPixel, double fps,
                          double cap) {
    const double bpp = std::min(bitsPerPixel, cap);
    double result = fallback;
    if (bpp > 0 && width > 0 && height > 0 && fps > 0)
        result = RoundHalfEven(width * bpp * height * fps / 1000);
    const uint16_t bitrate = Bitrate16(result);
    return bitrate == 0 ? 800 : bitrate;
}

uint16_t GetAutoVideoBitrate(const TVideoFileInfo& info, double cap) {
    const TVideoStreamInfo& v = info.VideoStreams[0];
    double c = v.Bitrate;
    if (c > 0 && v.Width != 0 && v.Height != 0 && v.FPS > 0 && v.BitsPerPixel > cap)
        c = RoundHalfEven(v.FPS * cap * v.Width * v.Height / 1000);
    const uint16_t bitrate = Bitrate16(c);
    return bitrate == 0 ? 800 : bitrate;
}

QString MpegFrameRateFor(double sourceFps) {
    static const struct {
        double Rate;
        const char16_t* Text;
    } allowed[] = {{24000.0 / 1001, u"23.976"}, {24, u"24"}, {25, u"25"},
                   {30000.0 / 1001, u"29.97"},  {30, u"30"}, {50, u"50"},
                   {60000.0 / 1001, u"59.94"},  {60, u"60"}};
    const auto close = [](double a, double b) { return std::abs(a - b) <= b * 0.0005; };
    if (!(sourceFps > 0))
        return QStringLiteral("25");
    for (const auto& rate : allowed)
        if (close(sourceFps, rate.Rate))
            return {};
    // An exact multiple keeps every frame of the source...
    for (int k = 2; sourceFps * k <= 60.0 * 1.0005; ++k)
        for (const auto& rate : allowed)
            if (close(sourceFps * k, rate.Rate))
                return QString::fromUtf16(rate.Text);
    // ...otherwise the nearest allowed rate above it.
    for (const auto& rate : allowed)
        if (rate.Rate > sourceFps)
            return QString::fromUtf16(rate.Text);
    return QStringLiteral("60");
}

bool TArgumentBuilder::AppendVideoBitrate(QString& v, const QString& typed, double cap) const {
    if (!IsAuto(typed, Strings)) {
        if (!IsIntegerText(typed))
            return Reject(Strings.Main.VideoBitrateMustBeInteger, typed);
        v += QStringLiteral(" -b:v ") + typed + u'k';
        return true;
    }
    int w = Even(UprightSize(Info).width());
    int h = Even(UprightSize(Info).height());
    if (Resolution() == 1) {
        w = S.Advanced.ResWidth;
        h = S.Advanced.ResHeight;
    } else if (Resolution() >= 2) {
        ParseResolutionText(ResolutionEntry(), Info, &w, &h);
    }
    const uint16_t bitrate =
        Resolution() > 0
            ? CalcVideoBitrate(w, h, Video().Bitrate, Video().BitsPerPixel, Video().FPS, cap)
            : GetAutoVideoBitrate(Info, cap);
    v += QStringLiteral(" -b:v ") + QString::number(bitrate) + u'k';
    return true;
}

bool TArgumentBuilder::AppendTypedFrameRate(QString& v, const QString& typed) const {
    if (!IsNumberText(typed))
        return Reject(Strings.Main.FPSMustBeFloat, typed);
    // The encoder reads "." only: a rate typed with the locale's "," is passed with ".".
    QString rate = typed;
    v += QStringLiteral(" -r ") + rate.replace(u',', u'.');
    return true;
}

QString TArgumentBuilder::GetVideoCodecStr() const {
    if (S.IsSoundOnly())
        return QStringLiteral("-vn");
    if (S.IsModern())
        return S.Modern.DoNotCopyVideo
                   ? QStringLiteral("-vn")
                   : QStringLiteral("-c:v ") + ModernVideoEncoderName(S.Modern.VideoCodec);
    if (!S.IsMpg())
        return S.Avi.DoNotCopyVideo
                   ? QStringLiteral("-vn")
                   : QStringLiteral("-c:v ") + VideoCodecEncoderName(S.Avi.VideoCodec);
    if (S.Mpg.DoNotCopyVideo)
        return QStringLiteral("-vn");
    switch (S.Mpg.VideoFormat) {
    case 0:
        return QStringLiteral("-target pal-dvd");
    case 1:
        return QStringLiteral("-target ntsc-dvd");
    case 2:
        if (S.Mpg.MPEGVersion == 0)
            return QStringLiteral("-c:v mpeg1video");
        if (S.Mpg.MPEGVersion == 1)
            return QStringLiteral("-c:v mpeg2video");
        return {};
    default:
        return {};
    }
}

TArgumentPiece TArgumentBuilder::ModernVideoParams() const {
    const TModernSettings& m = S.Modern;
    const int codec = m.VideoCodec;
    if (m.DoNotCopyVideo || codec == mvCopy)
        return QString();
    QString v;
    if (m.ConstantQuality && m.TargetQuality) {
        if (!QualityTargetScore(m.QualityTarget, Strings)) {
            Reject(Strings.Main.QualityTargetInvalid, m.QualityTarget);
            return std::nullopt;
        }
        v += QStringLiteral(" -crf %1")
                 .arg(Env.QualityValue.value_or(QualitySearchStart(QualityScaleOf(codec))));
        if (codec == mvVP9)
            v += QStringLiteral(" -b:v 0");
    } else if (m.ConstantQuality) {
        int quality = ModernDefaultQuality(codec);
        if (!IsAuto(m.Quality, Strings)) {
            const TQualityScale scale = QualityScaleOf(codec);
            if (!TryStrToInt(m.Quality.trimmed(), &quality) || quality < scale.Lowest ||
                quality > scale.Highest) {
                Reject(Strings.Main.QualityOutOfRange, m.Quality);
                return std::nullopt;
            }
        }
        v += QStringLiteral(" -crf %1").arg(quality);
        if (codec == mvVP9)
            v += QStringLiteral(" -b:v 0"); // constant quality, not a capped rate
    } else if (!AppendVideoBitrate(v, m.VideoBitrate, 0.3)) {
        return std::nullopt;
    }
    // A preset that is not the codec's own (a profile made for another codec) is its default.
    QString preset = m.Preset.trimmed();
    if (IsAuto(preset, Strings) || !ModernPresets(codec).contains(preset))
        preset = ModernDefaultPreset(codec);
    if (codec == mvVP9)
        v += QStringLiteral(" -deadline good -cpu-used ") + preset + QStringLiteral(" -row-mt 1");
    else
        v += QStringLiteral(" -preset ") + preset;
    // A variable rate keeps the source's own timing: its average would drop frames where it
    // filmed faster and double them where it filmed slower.
    if (!IsAuto(m.VideoFPS, Strings)) {
        if (!AppendTypedFrameRate(v, m.VideoFPS))
            return std::nullopt;
    } else if (Video().VariableRate) {
        // Each frame at its own time, as the source has it, counted in the source's own time
        // base: one of the average rate would merge the frames filmed faster than it.
        v += QStringLiteral(" -fps_mode vfr -enc_time_base -1");
    } else if (Video().FPS > 0) {
        v += QStringLiteral(" -r ") + Fixed(Video().FPS, 3);
    }
    // The picture every phone, television and browser plays: 8-bit 4:2:0; ten bits where HDR
    // is kept or the user keeps them.
    v += KeepsTenBits() ? QStringLiteral(" -pix_fmt yuv420p10le")
                        : QStringLiteral(" -pix_fmt yuv420p");
    v += ColourParams();
    if (codec == mvH265 && S.OutputFormat == TOutputFormat::MP4)
        v += QStringLiteral(" -tag:v hvc1"); // what Apple's players look for
    if (const std::optional<QSize> size = EvenFrameSize())
        v += QStringLiteral(" -s %1x%2").arg(size->width()).arg(size->height());
    v.remove(u'"');
    return v;
}

double TArgumentBuilder::ConstantRate() const {
    // A variable rate at its highest keeps every frame the source has (a frame filmed slower
    // is shown twice); a highest rate far above the average is a stray time stamp, not a rate.
    const TVideoStreamInfo& v = Video();
    if (v.VariableRate && v.MaxFPS > v.FPS && v.MaxFPS <= std::min(60.5, v.FPS * 2.5))
        return v.MaxFPS;
    return v.FPS;
}

TArgumentPiece TArgumentBuilder::GetVideoParamsStr() const {
    if (S.IsSoundOnly())
        return QString();
    if (S.IsModern())
        return ModernVideoParams();
    return S.IsMpg() ? MpgVideoParams() : AviVideoParams();
}

TArgumentPiece TArgumentBuilder::AviVideoParams() const {
    if (S.Avi.DoNotCopyVideo)
        return QString();
    QString v;
    const int codec = S.Avi.VideoCodec;
    if (codec == vcH264) {
        v += QStringLiteral(" -threads ") + (IsIntegerText(S.Avi.EncoderThreads)
                                                 ? S.Avi.EncoderThreads.trimmed()
                                                 : QString::number(Env.ProcessorCount / 2));
    }
    if (codec == vcXvid && S.Avi.Video2Pass)
        v += QStringLiteral(" -q:v 9");
    if (codec < vcHuffYUV && !AppendVideoBitrate(v, S.Avi.VideoBitrate, 0.3))
        return std::nullopt;
    if (!IsAuto(S.Avi.VideoFPS, Strings)) {
        if (!AppendTypedFrameRate(v, S.Avi.VideoFPS))
            return std::nullopt;
    } else if (codec != vcCopy && Video().FPS > 0) {
        // An unknown source rate leaves the rate to the encoder.
        v += QStringLiteral(" -r ") + Fixed(ConstantRate(), 3);
    }
    if (codec != vcCopy)
        v += ColourParams();
    return SizedVideoParams(v);
}

TArgumentPiece TArgumentBuilder::MpgVideoParams() const {
    if (S.Mpg.DoNotCopyVideo || S.Mpg.VideoFormat != 2)
        return QString();
    QString v;
    if (!AppendVideoBitrate(v, S.Mpg.VideoBitrate, 0.5))
        return std::nullopt;
    if (!IsAuto(S.Mpg.VideoFPS, Strings)) {
        if (!AppendTypedFrameRate(v, S.Mpg.VideoFPS))
            return std::nullopt;
    } else if (const QString rate = MpegFrameRateFor(ConstantRate()); !rate.isEmpty()) {
        // MPEG-1 and MPEG-2 allow only a few rates; Flash Video often has others.
        v += QStringLiteral(" -r ") + rate;
    }
    v += ColourParams();
    return SizedVideoParams(v);
}

QString TArgumentBuilder::SizedVideoParams(QString v) const {
    if (const std::optional<QSize> size = EvenFrameSize())
        v += QStringLiteral(" -s %1x%2").arg(size->width()).arg(size->height());
    v.remove(u'"');
    return v;
}
