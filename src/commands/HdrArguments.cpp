// HDR and ten-bit pictures: brought into SDR and 8 bits where the output plays only those, kept
// with their colours and light where it plays them.

#include "commands/ArgumentBuilder.h"
#include "filelist/PictureColours.h"
#include "localisation/AppStrings.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString Number(double value) {
    return QString::number(value, 'f', 6);
}

// SDR white in HDR pictures (ITU-R BT.2408), in cd/m2: what becomes the SDR picture's white.
constexpr double SdrWhiteNits = 203;

// The curve that takes a PQ code of light in BT.709 primaries to a BT.709 code, as the encoder's
// expression of one channel: the light up to 75 % of SDR white as it is, brighter light rolled
// off (Möbius) so that the picture's brightest reaches white, not beyond. The encoder computes
// it once per code (a table), so that the picture costs a lookup per pixel, not a computation
// in floating point.
QString ToneCurve(int peakNits) {
    // PQ (SMPTE ST 2084) to cd/m2, then to parts of SDR white.
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    QString e = u"st(0,pow(val/maxval,%1));st(0,pow(max(ld(0)-%2,0)/(%3-%4*ld(0)),%5)*%6);"_s.arg(
        Number(1 / m2), Number(c1), Number(c2), Number(c3), Number(1 / m1),
        Number(10000 / SdrWhiteNits));
    const double peak = peakNits / SdrWhiteNits;
    if (peak > 1.001) {
        constexpr double j = 0.75;
        const double a = -j * j * (peak - 1) / (j * j - 2 * j + peak);
        const double b = (j * j - 2 * j * peak + peak) / (peak - 1);
        const double k = (b * b + 2 * b * j + j * j) / (b - a);
        e += u"st(0,if(lte(ld(0),%1),ld(0),min(%2*(ld(0)+%3)/(ld(0)+%4),1)));"_s.arg(
            Number(j), Number(k), Number(a), Number(b));
    } else {
        e += u"st(0,min(ld(0),1));"_s;
    }
    // BT.709's transfer.
    e += u"maxval*if(lt(ld(0),0.018),4.5*ld(0),1.099*pow(ld(0),0.45)-0.099)"_s;
    // In the filter chain a "," or ";" would end the filter.
    e.replace(u',', u"\\,"_s);
    e.replace(u';', u"\\;"_s);
    return e;
}

} // namespace

bool TArgumentBuilder::EncodesPicture() const {
    return PictureFiltersEnabled(S) && !CopiesPicture(S) && Info.NumberOfVideoStreams > 0;
}

bool TArgumentBuilder::CodecKeepsHdr() const {
    const int codec = S.Modern.VideoCodec;
    return S.IsModern() && (codec == mvH265 || codec == mvAV1 || codec == mvVP9);
}

bool TArgumentBuilder::ToneMaps() const {
    return EncodesPicture() && S.Hdr == THdrHandling::Auto &&
           HdrTransferOf(Video()) != THdrTransfer::None && !CodecKeepsHdr();
}

bool TArgumentBuilder::KeepsHdr() const {
    return EncodesPicture() && S.IsModern() && HdrTransferOf(Video()) != THdrTransfer::None &&
           (CodecKeepsHdr() || S.Hdr == THdrHandling::Keep);
}

bool TArgumentBuilder::KeepsTenBits() const {
    return EncodesPicture() && S.IsModern() && Video().BitDepth > 8 &&
           (KeepsHdr() || S.Hdr == THdrHandling::Keep);
}

QString TArgumentBuilder::ToneMapFilter() const {
    const TVideoStreamInfo& v = Video();
    QString from = u"tin="_s + EncoderTransfer(v);
    if (const QString primaries = EncoderPrimaries(v); !primaries.isEmpty())
        from += u":pin="_s + primaries;
    if (const QString matrix = EncoderMatrix(v); !matrix.isEmpty())
        from += u":min="_s + (matrix == u"bt2020nc"  ? u"2020_ncl"_s
                              : matrix == u"bt2020c" ? u"2020_cl"_s
                                                     : u"709"_s);
    // The light in PQ and BT.709 primaries, 16 bits a channel (HLG's light as a display of
    // 1000 cd/m2 shows it); the curve; the BT.709 picture of 8 bits.
    const int peak = HdrTransferOf(v) == THdrTransfer::Hlg ? 1000 : HdrPeakNits(v);
    const QString curve = ToneCurve(peak);
    return u"zscale=%1:t=smpte2084:p=bt709:npl=1000,format=gbrp16le,lutrgb=r=%2:g=%2:b=%2,"
           u"zscale=tin=bt709:t=bt709:m=bt709:r=tv,format=yuv420p"_s.arg(from, curve);
}

QString TArgumentBuilder::ColourParams() const {
    if (ToneMaps())
        return u" -color_primaries bt709 -color_trc bt709 -colorspace bt709"_s;
    if (!KeepsHdr())
        return {};
    const TVideoStreamInfo& v = Video();
    QString x;
    if (const QString primaries = EncoderPrimaries(v); !primaries.isEmpty())
        x += u" -color_primaries "_s + primaries;
    x += u" -color_trc "_s + EncoderTransfer(v);
    if (const QString matrix = EncoderMatrix(v); !matrix.isEmpty())
        x += u" -colorspace "_s + matrix;
    // The mastering display and the light levels, which players use to fit the picture to
    // their screen.
    const std::optional<TMasteringDisplay> m = MasteringDisplayOf(v);
    const QString light = v.MaxCLL > 0 ? u"%1,%2"_s.arg(v.MaxCLL).arg(v.MaxFALL) : QString();
    const int codec = S.Modern.VideoCodec;
    if (codec == mvH265) {
        QString params;
        if (HdrTransferOf(v) == THdrTransfer::Pq)
            params += u":hdr10=1"_s;
        if (m)
            params += u":master-display="_s + X265MasteringDisplay(*m);
        if (!light.isEmpty())
            params += u":max-cll="_s + light;
        if (!params.isEmpty())
            x += u" -x265-params "_s + params.mid(1);
    } else if (codec == mvAV1) {
        QString params;
        if (m) {
            const auto c = [](int value) { return QString::number(value / 50000.0, 'f', 4); };
            params += u":mastering-display=G(%1,%2)B(%3,%4)R(%5,%6)WP(%7,%8)L(%9,%10)"_s
                          .arg(c(m->Gx), c(m->Gy), c(m->Bx), c(m->By), c(m->Rx), c(m->Ry), c(m->Wx),
                               c(m->Wy))
                          .arg(QString::number(m->MaxLuminance / 10000.0, 'f', 4),
                               QString::number(m->MinLuminance / 10000.0, 'f', 4));
        }
        if (!light.isEmpty())
            params += u":content-light="_s + light;
        if (!params.isEmpty())
            x += u" -svtav1-params "_s + params.mid(1);
    }
    return x;
}

QString PictureProblem(const TEncoderSettings& settings, const TVideoFileInfo& info,
                       const TAppStrings& strings) {
    if (info.NumberOfVideoStreams < 1 || !PictureFiltersEnabled(settings) ||
        CopiesPicture(settings) || !DolbyVisionOnly(info.VideoStreams[0]))
        return {};
    return strings.Main.DolbyVisionOnly;
}
