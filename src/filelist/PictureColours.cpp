// HDR and colours from MediaInfo's texts.

#include "filelist/PictureColours.h"

#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

THdrTransfer HdrTransferOf(const TVideoStreamInfo& v) {
    // The upper-cased text is searched for substrings, PQ before HLG: "SMPTE ST 2084" gives Pq and
    // "ARIB STD-B67" gives Hlg.
    const QString transfer = v.Transfer.toUpper();
    if (transfer.contains(u"PQ"_s) || transfer.contains(u"2084"_s))
        return THdrTransfer::Pq;
    if (transfer.contains(u"HLG"_s) || transfer.contains(u"B67"_s))
        return THdrTransfer::Hlg;
    return THdrTransfer::None;
}

int DolbyVisionProfile(const TVideoStreamInfo& v) {
    if (!v.HdrFormat.contains(u"Dolby Vision"_s, Qt::CaseInsensitive))
        return 0;
    // "dvhe.05", "dvav.09", "dav1.10"
    static const QRegularExpression profile(u"\\b(?:dvhe|dvh1|dvav|dva1|dav1)\\.(\\d+)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = profile.match(v.HdrProfile);
    // "dvhe.08" gives 8. A Dolby Vision picture whose profile text is unreadable, or reads 0,
    // gives 1, so a Dolby Vision picture never gives 0.
    return found.hasMatch() ? std::max(found.captured(1).toInt(), 1) : 1;
}

bool DolbyVisionOnly(const TVideoStreamInfo& v) {
    // Profile 5 has its own colours (IPT) with nothing beneath; a file of another profile whose
    // picture names no transfer says no more.
    return DolbyVisionProfile(v) == 5;
}

QString HdrFormatName(const TVideoStreamInfo& v) {
    const THdrTransfer transfer = HdrTransferOf(v);
    const QString format = v.HdrFormat;
    QString base;
    // The first match wins: HDR10+ (2094 or an HDR10+ compatibility) before HDR10 (PQ with 2086 or
    // a MaxCLL) before plain PQ, then HLG.
    if (format.contains(u"2094"_s) || v.HdrCompatibility.contains(u"HDR10+"_s))
        base = u"HDR10+"_s;
    else if (transfer == THdrTransfer::Pq && (format.contains(u"2086"_s) || v.MaxCLL > 0))
        base = u"HDR10"_s;
    else if (transfer == THdrTransfer::Pq)
        base = u"PQ"_s;
    else if (transfer == THdrTransfer::Hlg)
        base = u"HLG"_s;
    // Dolby Vision wraps the base, as in "Dolby Vision 8 (HDR10)". Profile 5 is named alone even
    // when a base was found.
    if (const int profile = DolbyVisionProfile(v); profile != 0) {
        QString name = u"Dolby Vision %1"_s.arg(profile);
        if (profile == 5)
            return name;
        return base.isEmpty() ? name : name + u" ("_s + base + u')';
    }
    return base;
}

int HdrPeakNits(const TVideoStreamInfo& v) {
    if (v.MaxCLL > 0)
        return v.MaxCLL;
    // The mastering peak is kept in 0.0001 cd/m2, so 10,000,000 gives 1000. Integer division drops
    // any fraction.
    if (const std::optional<TMasteringDisplay> m = MasteringDisplayOf(v); m && m->MaxLuminance > 0)
        return int(m->MaxLuminance / 10000);
    return 1000;
}

namespace {

struct TNamedGamut {
    const char16_t* Name;
    double Rx, Ry, Gx, Gy, Bx, By, Wx, Wy;
};

// Primaries and white points as CIE x,y for the gamut names matched below; the two P3 entries
// differ only in their white point.
constexpr TNamedGamut NamedGamuts[] = {
    {u"Display P3", 0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290},
    {u"DCI P3", 0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351},
    {u"BT.2020", 0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290},
    {u"BT.709", 0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290},
};

int Chromaticity(double value) {
    // Converts to units of 0.00002: 0.3127 gives 15635 and 0.680 gives 34000.
    return int(std::lround(value * 50000));
}

} // namespace

std::optional<TMasteringDisplay> MasteringDisplayOf(const TVideoStreamInfo& v) {
    static const QRegularExpression light(
        u"min:\\s*([0-9.]+)\\s*cd/m2\\s*,\\s*max:\\s*([0-9.]+)\\s*cd/m2"_s);
    // Light must be read first; without it the primaries are not looked at. "min: 0.0001 cd/m2,
    // max: 1000 cd/m2" gives 1 and 10,000,000.
    const QRegularExpressionMatch lum = light.match(v.MasteringLuminance);
    if (!lum.hasMatch())
        return std::nullopt;
    TMasteringDisplay m;
    m.MinLuminance = std::llround(lum.captured(1).toDouble() * 10000);
    m.MaxLuminance = std::llround(lum.captured(2).toDouble() * 10000);
    const QString primaries = v.MasteringPrimaries.trimmed();
    // A name counts only when it equals the trimmed text, ignoring case.
    for (const TNamedGamut& gamut : NamedGamuts)
        if (primaries.compare(QString::fromUtf16(gamut.Name), Qt::CaseInsensitive) == 0) {
            m.Rx = Chromaticity(gamut.Rx), m.Ry = Chromaticity(gamut.Ry);
            m.Gx = Chromaticity(gamut.Gx), m.Gy = Chromaticity(gamut.Gy);
            m.Bx = Chromaticity(gamut.Bx), m.By = Chromaticity(gamut.By);
            m.Wx = Chromaticity(gamut.Wx), m.Wy = Chromaticity(gamut.Wy);
            return m;
        }
    // "R: x=0.680000 y=0.320000, G: x=0.265000 y=0.690000, B: x=0.150000 y=0.060000, White
    // point: x=0.312700 y=0.329000"
    static const QRegularExpression point(u"(R|G|B|White point):\\s*x=([0-9.]+)\\s*y=([0-9.]+)"_s);
    int found = 0;
    for (QRegularExpressionMatchIterator it = point.globalMatch(primaries); it.hasNext();) {
        const QRegularExpressionMatch p = it.next();
        const int x = Chromaticity(p.captured(2).toDouble());
        const int y = Chromaticity(p.captured(3).toDouble());
        const QString which = p.captured(1);
        if (which == u"R")
            m.Rx = x, m.Ry = y;
        else if (which == u"G")
            m.Gx = x, m.Gy = y;
        else if (which == u"B")
            m.Bx = x, m.By = y;
        else
            m.Wx = x, m.Wy = y;
        ++found;
    }
    // Anything other than four coordinate matches gives nothing.
    if (found != 4)
        return std::nullopt;
    return m;
}

QString X265MasteringDisplay(const TMasteringDisplay& m) {
    // Green, blue, red, the white point, then light with the maximum before the minimum.
    return u"G(%1,%2)B(%3,%4)R(%5,%6)WP(%7,%8)L(%9,%10)"_s.arg(m.Gx)
        .arg(m.Gy)
        .arg(m.Bx)
        .arg(m.By)
        .arg(m.Rx)
        .arg(m.Ry)
        .arg(m.Wx)
        .arg(m.Wy)
        .arg(m.MaxLuminance)
        .arg(m.MinLuminance);
}

QString EncoderPrimaries(const TVideoStreamInfo& v) {
    const QString p = v.Primaries.toUpper();
    // "2020" is tested before "709", so the first of these found in the text decides. A P3 text
    // maps to smpte432.
    if (p.contains(u"2020"_s))
        return u"bt2020"_s;
    if (p.contains(u"709"_s))
        return u"bt709"_s;
    if (p.contains(u"P3"_s))
        return u"smpte432"_s;
    return {};
}

QString EncoderTransfer(const TVideoStreamInfo& v) {
    switch (HdrTransferOf(v)) {
    case THdrTransfer::Pq:
        return u"smpte2084"_s;
    case THdrTransfer::Hlg:
        return u"arib-std-b67"_s;
    case THdrTransfer::None:
        break;
    }
    // Without PQ or HLG, only a text containing "709" gives a name.
    return v.Transfer.contains(u"709"_s) ? u"bt709"_s : QString();
}

QString EncoderMatrix(const TVideoStreamInfo& v) {
    const QString m = v.Matrix.toUpper();
    if (m.contains(u"2020"_s))
        return m.contains(u"NON"_s) || !m.contains(u"CONSTANT"_s) ? u"bt2020nc"_s : u"bt2020c"_s;
    if (m.contains(u"709"_s))
        return u"bt709"_s;
    return {};
}
