#pragma once

#include <QString>

// Even loudness (EBU R128): the integrated loudness a sound is brought to, its true peak at most
// -1 dBTP. Off leaves the sound's own level (and the volume bar) in force.
enum class TLoudnessTarget { Off = 0, Broadcast = 1, Podcast = 2, Music = 3 };
inline constexpr int LoudnessTargetCount = 4;
// -23, -16, -14 LUFS; 0 for Off.
int LoudnessLufs(TLoudnessTarget target);
// "OFF", "-23", "-16", "-14": the stored names and the command line's; anything else gives `def`.
QString LoudnessIniName(TLoudnessTarget target);
TLoudnessTarget LoudnessFromIniName(const QString& name, TLoudnessTarget def);
