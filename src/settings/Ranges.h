#pragma once

#include <algorithm>

// The settings that take a number in a range, declared once for the window's controls and the
// profile reader: a value out of range is held to it, or (`OutGivesDefault`) read as its default.
struct TIntRange {
    int Lowest = 0;
    int Highest = 0;
    int Default = 0;
    bool OutGivesDefault = false;
    bool Holds(int value) const { return value >= Lowest && value <= Highest; }
    int Fit(int value) const {
        return Holds(value)      ? value
               : OutGivesDefault ? Default
                                 : std::clamp(value, Lowest, Highest);
    }
};
inline constexpr TIntRange VolumeRange{1, 300, 100};          // percent
inline constexpr TIntRange BrightnessRange{-20, 20, 0, true}; // tenths
inline constexpr TIntRange SaturationRange{1, 30, 10, true};  // tenths
inline constexpr TIntRange CropRange{0, 5000, 0};             // pixels from each edge
inline constexpr TIntRange FrameWidthRange{2, 30000, 854};    // a custom size
inline constexpr TIntRange FrameHeightRange{2, 30000, 480};
