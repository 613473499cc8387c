#pragma once

// Small pieces the argument builder's files share: how numbers and texts are told and written.

#include "core/Numbers.h"

#include <QString>
#include <algorithm>
#include <cstdint>

namespace ArgumentText {

inline bool IsIntegerText(const QString& text) {
    int ignored = 0;
    return TryStrToInt(text, &ignored);
}

inline bool IsNumberText(const QString& text) {
    double ignored = 0;
    return TryStrToFloat(WithLocaleDecimalMark(text.trimmed(), true), &ignored);
}

inline int Even(int value) {
    return value % 2 != 0 ? value + 1 : value;
}

// A number written into an argument: "." as the decimal mark whatever the locale.
inline QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

inline uint16_t Bitrate16(double value) {
    return uint16_t(std::clamp(value, 0.0, 65535.0));
}

} // namespace ArgumentText
