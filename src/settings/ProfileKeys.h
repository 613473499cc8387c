#pragma once

#include <QString>

// The keys of a profile's first section that its writer and the list of profiles both read.
namespace ProfileKey {
inline const QString Main = QStringLiteral("MAIN");
inline const QString AppName = QStringLiteral("AppName");
inline const QString AppVer = QStringLiteral("AppVer");
inline const QString DisplayName = QStringLiteral("DisplayName");
inline const QString SortIndex = QStringLiteral("SortIndex");
inline const QString BgColor = QStringLiteral("BgColor");
inline const QString FontColor = QStringLiteral("FontColor");
} // namespace ProfileKey
