#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct TAppStrings;

// The quality a search aims at, and the scale it searches.

// The named targets, as SSIM scores; a number may stand for any of them.
enum class TQualityLevel { VisuallyLossless = 0, High = 1, Good = 2, Small = 3 };
inline constexpr int QualityLevelCount = 4;
double QualityLevelScore(TQualityLevel level);
// "LOSSLESS", "HIGH", "GOOD", "SMALL": the stored names and the command line's.
QString QualityLevelName(TQualityLevel level);
// The level a stored or typed text names (its stored name or its caption, letter case ignored).
std::optional<TQualityLevel> QualityLevelFromText(const QString& text, const TAppStrings& strings);
// The SSIM score a target text stands for: a level, or a number over 0.5 and under 1 ("0.985",
// also with a decimal comma); nothing for anything else.
std::optional<double> QualityTargetScore(const QString& text, const TAppStrings& strings);
// The combo box's items: each level with its score.
QStringList QualityLevelItems(const TAppStrings& strings);

// The codec's quality scale: lower values look better.
struct TQualityScale {
    int Lowest = 0;
    int Highest = 51;
};
// H.264 and H.265 0-51, AV1 and VP9 0-63; a stored value of any codec is within the widest.
TQualityScale QualityScaleOf(int modernVideoCodec);
inline constexpr TQualityScale AnyQualityScale{0, 63};
// The value a search tries first, and what a line stands with before one is made: the middle.
int QualitySearchStart(const TQualityScale& scale);
