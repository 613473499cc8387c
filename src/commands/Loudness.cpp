#include "commands/Loudness.h"

#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString Decimal(double value) {
    return QString::number(value, 'f', 2);
}

// The meter's loudness range target: the sound's own where it is wider (up to the meter's
// limit), so that the second pass does not squeeze it.
double RangeTarget(const TLoudnessMeasure& m) {
    return std::clamp(std::ceil(m.Range + 1), 7.0, 20.0);
}

} // namespace

QString LoudnessMeasureArguments(const QString& input, const TMediaPart& part,
                                 const QString& stream) {
    // The EBU R128 meter alone (its second-by-second lines held back): a third of the time of
    // the normaliser's own first pass, the same figures.
    return u"-hide_banner "_s + PartSeekArguments(part) + u"-i "_s + QuoteArgument(input) + u' ' +
           PartLengthArguments(part) + u"-map "_s + stream +
           u" -vn -sn -dn -af ebur128=peak=true:framelog=verbose -f null -"_s;
}

std::optional<TLoudnessMeasure> ParseLoudnessMeasure(const QStringList& lines) {
    // The meter's summary, last in its output:
    //   Integrated loudness:  I: -35.7 LUFS  Threshold: -45.7 LUFS
    //   Loudness range:       LRA: 0.1 LU  Threshold: -55.7 LUFS ...
    //   True peak:            Peak: -22.1 dBFS
    static const QRegularExpression field(u"^\\s*(I|Threshold|LRA|Peak):\\s*(-?inf|-?[0-9.]+)"_s);
    qsizetype from = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(u"] Summary:"_s))
            from = i;
    if (from < 0)
        return std::nullopt;
    TLoudnessMeasure m;
    bool integrated = false, threshold = false, range = false, peak = false;
    for (qsizetype i = from + 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = field.match(lines.at(i));
        if (!match.hasMatch())
            continue;
        const QString text = match.captured(2);
        const double value = text == u"-inf"  ? -std::numeric_limits<double>::infinity()
                             : text == u"inf" ? std::numeric_limits<double>::infinity()
                                              : text.toDouble();
        const QString name = match.captured(1);
        if (name == u"I" && !integrated) {
            m.Integrated = value;
            integrated = true;
        } else if (name == u"Threshold" && !threshold) {
            m.Threshold = value; // the integrated loudness's; the range's comes after
            threshold = true;
        } else if (name == u"LRA" && !range) {
            m.Range = value;
            range = true;
        } else if (name == u"Peak" && !peak) {
            m.TruePeak = value;
            peak = true;
        }
    }
    if (!(integrated && threshold && range && peak))
        return std::nullopt;
    return m;
}

bool IsSilent(const TLoudnessMeasure& m) {
    return !(m.Integrated > LoudnessSilence);
}

QString LoudnessFilter(TLoudnessTarget target, const std::optional<TLoudnessMeasure>& measure,
                       int sampleRate) {
    if (target == TLoudnessTarget::Off)
        return {};
    const int lufs = LoudnessLufs(target);
    const QString rate = u"aresample=%1"_s.arg(sampleRate > 0 ? sampleRate : 48000);
    // The meter's filter alone fails to agree on the channels with the encoder once it changes
    // its rate (any source, in this encoder's version): a resampler before it settles them.
    if (!measure)
        return rate + u",loudnorm=I=%1:TP=%2:LRA=11,"_s.arg(lufs).arg(LoudnessPeakCeiling) + rate;
    const TLoudnessMeasure& m = *measure;
    if (IsSilent(m) || !std::isfinite(m.TruePeak))
        return {};
    const double gain = lufs - m.Integrated;
    if (m.TruePeak + gain <= LoudnessPeakCeiling)
        return u"volume="_s + Decimal(gain) + u"dB"_s;
    // The peak would pass -1 dBTP: the meter's second pass, which keeps it below.
    return rate +
           u",loudnorm=I=%1:TP=%2:LRA=%3:measured_I=%4:measured_TP=%5:measured_LRA=%6:"
           u"measured_thresh=%7:offset=%8:linear=true,"_s.arg(lufs)
               .arg(LoudnessPeakCeiling)
               .arg(RangeTarget(m))
               .arg(Decimal(m.Integrated), Decimal(m.TruePeak), Decimal(m.Range),
                    Decimal(m.Threshold), Decimal(m.Offset)) +
           rate;
}

QString LoudnessLimitedFilter(TLoudnessTarget target, const TLoudnessMeasure& m, int sampleRate,
                              double peakCeiling, double offset) {
    if (target == TLoudnessTarget::Off || IsSilent(m) || !std::isfinite(m.TruePeak))
        return {};
    const double gain = LoudnessLufs(target) + offset - m.Integrated;
    const QString volume = u"volume="_s + Decimal(gain) + u"dB"_s;
    if (m.TruePeak + gain <= peakCeiling)
        return volume;
    const QString rate = u"aresample=%1"_s.arg(sampleRate > 0 ? sampleRate : 48000);
    return volume +
           u",aresample=192000,alimiter=limit=%1:attack=1:release=50:level=false,"_s.arg(
               QString::number(std::pow(10.0, peakCeiling / 20), 'f', 4)) +
           rate;
}

QString LoudnessReport(TLoudnessTarget target, const TLoudnessMeasure& m,
                       const TAppStrings& strings) {
    const QString figures =
        FormatCatalogText(strings.Main.LoudnessMeasured,
                          IsSilent(m) ? u"-inf"_s : QString::number(m.Integrated, 'f', 1),
                          QString::number(m.TruePeak, 'f', 1));
    if (IsSilent(m))
        return figures + u' ' + strings.Main.LoudnessSilent;
    const QString filter = LoudnessFilter(target, m, 0);
    return figures + u' ' +
           FormatCatalogText(filter.startsWith(u"volume="_s) ? strings.Main.LoudnessGain
                                                             : strings.Main.LoudnessDynamic,
                             QString::number(LoudnessLufs(target) - m.Integrated, 'f', 1));
}
