#pragma once

#include "filelist/VideoFileInfo.h"

#include <QString>
#include <optional>

// What the analysis tells of a picture's colours: whether it is HDR and how, and the figures an
// encoder needs to keep it so or to bring it into SDR.

enum class THdrTransfer { None, Pq, Hlg };
THdrTransfer HdrTransferOf(const TVideoStreamInfo& v);

// Dolby Vision's profile (5, 7, 8...), 0 for a picture without it.
int DolbyVisionProfile(const TVideoStreamInfo& v);
// A Dolby Vision picture with no HDR10, HLG or SDR layer beneath (profile 5): only a Dolby Vision
// player shows its colours right.
bool DolbyVisionOnly(const TVideoStreamInfo& v);

// The HDR format for the properties: "HDR10", "HDR10+", "HLG", "Dolby Vision 8 (HDR10)", "PQ";
// empty for SDR.
QString HdrFormatName(const TVideoStreamInfo& v);

// The brightest light of the picture in cd/m2: its brightest pixel, else its mastering display's
// peak, else what its transfer is made for (1000).
int HdrPeakNits(const TVideoStreamInfo& v);

// The mastering display in the units of the HEVC message: chromaticities in 0.00002, light in
// 0.0001 cd/m2.
struct TMasteringDisplay {
    int Gx = 0, Gy = 0, Bx = 0, By = 0, Rx = 0, Ry = 0, Wx = 0, Wy = 0;
    qint64 MaxLuminance = 0;
    qint64 MinLuminance = 0;
};
// From MediaInfo's texts: a named gamut ("Display P3", "BT.2020", "BT.709", "DCI P3") or its
// coordinates ("R: x=0.680000 y=0.320000, G: ..., White point: ..."), and "min: 0.0001 cd/m2,
// max: 1000 cd/m2". Nothing where either is missing or unreadable.
std::optional<TMasteringDisplay> MasteringDisplayOf(const TVideoStreamInfo& v);
// "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)"
QString X265MasteringDisplay(const TMasteringDisplay& m);

// The encoder's names of the picture's colours ("bt2020", "smpte2084", "bt2020nc"); empty
// where the analysis names none the encoder knows.
QString EncoderPrimaries(const TVideoStreamInfo& v);
QString EncoderTransfer(const TVideoStreamInfo& v);
QString EncoderMatrix(const TVideoStreamInfo& v);
