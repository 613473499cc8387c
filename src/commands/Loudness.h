#pragma once

#include "filelist/MediaPart.h"
#include "settings/LoudnessTarget.h"

#include <QString>
#include <QStringList>
#include <optional>

struct TAppStrings;

inline constexpr double LoudnessTruePeak = -1.0; // dBTP
// What the filter aims the true peak at: half a decibel under, for the overshoot of a lossy
// encoder. On dense sound AAC and MP3 overshoot more (noise aimed at -1.5 came out at -0.5):
// such an output is measured, and its sound encoded again aimed lower by the overshoot and a
// margin. Aiming every sound that low at once costs loudness on peaky sound (speech at -14
// LUFS came out at -15.3 aimed at -2), where the limiter has no room.
inline constexpr double LoudnessPeakCeiling = -1.5; // dBTP
inline constexpr double LoudnessPeakMargin = 0.2;   // dB
// How far from the target an output may measure before its sound is encoded again (LU).
inline constexpr double LoudnessTolerance = 0.5;
// Quieter than this (LUFS) a sound is silence or all but: it gets no gain.
inline constexpr double LoudnessSilence = -70.0;

// What the encoder's loudness meter says of a sound.
struct TLoudnessMeasure {
    double Integrated = 0; // LUFS; -inf for silence
    double TruePeak = 0;   // dBTP
    double Range = 0;      // LU
    double Threshold = 0;  // LUFS
    double Offset = 0;     // LU, what the normaliser's second pass adds; 0 from this meter
};

// The measuring run: the part of the input's sound stream through the meter, nothing written.
// `stream` as the encoder maps it: "0:2" (a stream of the file), "0:a:0" (its first sound).
QString LoudnessMeasureArguments(const QString& input, const TMediaPart& part,
                                 const QString& stream);
// The meter's figures from the run's lines; nothing when it printed none.
std::optional<TLoudnessMeasure> ParseLoudnessMeasure(const QStringList& lines);
bool IsSilent(const TLoudnessMeasure& measure);

// The audio filter that brings the sound to the target: with a measure, a linear gain where it
// keeps the true peak at -1 dBTP, else the meter's second pass in its dynamic mode; without one
// (a script, a preview of the line), the meter's one-pass form. A silent sound gets none (empty).
// `sampleRate`: what the output keeps, as the meter works at 192 kHz.
QString LoudnessFilter(TLoudnessTarget target, const std::optional<TLoudnessMeasure>& measure,
                       int sampleRate);
// The sound encoded again after its output measured off the mark: the gain to the target and
// `offset` (LU) over it, and a limiter that holds the true peak at `peakCeiling` (dBTP), as the
// sample peak of four times the rate. Unlike the meter's second pass, more gain gives more
// loudness however the sound moves, so that a second measure can only bring it closer. Empty for
// silence.
QString LoudnessLimitedFilter(TLoudnessTarget target, const TLoudnessMeasure& measure,
                              int sampleRate, double peakCeiling, double offset);
// For the log: the figures and what was done with them.
QString LoudnessReport(TLoudnessTarget target, const TLoudnessMeasure& measure,
                       const TAppStrings& strings);
