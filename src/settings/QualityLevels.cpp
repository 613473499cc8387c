/*
 * Maps the four named quality levels to SSIM scores and to their texts, and reads a target text
 * back into a level or a score. The Levels table, indexed by the enum's value, supplies the
 * scores, while names and captions come from the quality target option, where a level's value is
 * its index plus one because Off comes first. It also gives each codec's quality scale and the
 * middle value a search starts from.
 */
#include "settings/QualityLevels.h"

#include "localisation/AppStrings.h"
#include "settings/EncoderSettings.h"
#include "settings/Options.h"

using namespace Qt::StringLiterals;

namespace {

// Levels must stay in enum order: QualityLevelScore indexes the table by int(level), and
// QualityLevelFromText compares against the item list at that same index.
struct TLevel {
    TQualityLevel Level;
    double Score;
};
// Chosen by measurement: on varied sources x264 at its medium preset reaches these at about
// CRF 17-21, 20-25, 24-29 and 29-33.
constexpr TLevel Levels[QualityLevelCount] = {{TQualityLevel::VisuallyLossless, 0.995},
                                              {TQualityLevel::High, 0.99},
                                              {TQualityLevel::Good, 0.98},
                                              {TQualityLevel::Small, 0.96}};

// The quality target's values are Off, then the levels in their order.
int TargetValue(TQualityLevel level) {
    // Good (2), for example, is target value 3, since value 0 is Off.
    return int(level) + 1;
}

QString LevelCaption(TQualityLevel level, const TAppStrings& strings) {
    return OptionCaptions(QualityTargetOption, strings).at(TargetValue(level));
}

} // namespace

double QualityLevelScore(TQualityLevel level) {
    return Levels[int(level)].Score;
}

QString QualityLevelName(TQualityLevel level) {
    return StoredWord(QualityTargetOption, TargetValue(level));
}

std::optional<TQualityLevel> QualityLevelFromText(const QString& text, const TAppStrings& strings) {
    const QString key = text.trimmed();
    // A text matches a level by its stored name or its caption (letter case ignored), or by its
    // full combo item such as the caption followed by " (SSIM 0.980)", which must match exactly.
    for (const TLevel& level : Levels)
        if (key.compare(QualityLevelName(level.Level), Qt::CaseInsensitive) == 0 ||
            key.compare(LevelCaption(level.Level, strings), Qt::CaseInsensitive) == 0 ||
            key == QualityLevelItems(strings).at(int(level.Level)))
            return level.Level;
    return std::nullopt;
}

std::optional<double> QualityTargetScore(const QString& text, const TAppStrings& strings) {
    if (const std::optional<TQualityLevel> level = QualityLevelFromText(text, strings))
        return QualityLevelScore(*level);
    // A text that names no level is read as a number; the comma becomes a point, so "0,985" gives
    // 0.985.
    QString number = text.trimmed();
    number.replace(u',', u'.');
    bool ok = false;
    const double score = number.toDouble(&ok);
    // Both bounds are excluded, so 0.5 and 1.0 are refused; the negated test also refuses NaN, for
    // which every comparison is false.
    if (!ok || !(score > 0.5 && score < 1.0))
        return std::nullopt;
    return score;
}

QStringList QualityLevelItems(const TAppStrings& strings) {
    QStringList items;
    for (const TLevel& level : Levels)
        items << LevelCaption(level.Level, strings) + u" (SSIM "_s +
                     QString::number(level.Score, 'f', 3) + u')';
    return items;
}

TQualityScale QualityScaleOf(int modernVideoCodec) {
    // AV1 and VP9 take the widest scale, 0-63; every other codec value gets 0-51.
    if (modernVideoCodec == mvAV1 || modernVideoCodec == mvVP9)
        return AnyQualityScale;
    return {0, 51};
}

int QualitySearchStart(const TQualityScale& scale) {
    // Integer division rounds down: {0, 51} starts at 25 and {0, 63} at 31.
    return (scale.Lowest + scale.Highest) / 2;
}
