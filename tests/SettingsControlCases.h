/*
 * Holds the expected enabled and disabled states of the settings controls as data that two tests
 * share. EnabledByName flattens a TEncoderControlStates into a hash from each control's member
 * name to its flag. Cases lists changes to the default settings, each paired with the control
 * names that must then be on and those that must be off. A test applies a case's Change to default
 * settings, computes the control states, and looks up each listed name in the hash that
 * EnabledByName returns. Each case starts again from the defaults; none builds on an earlier one.
 */
#pragma once

// The enabled states of the settings controls: the cases of the rules, shared by the logic's test
// of the rules and the window's test that each control follows them.

#include "settings/EncoderSettings.h"
#include "settings/SettingsControls.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace settings_control_cases {

// The enabled states by the controls' names, as the cases below name them.
inline QHash<QString, bool> EnabledByName(const TEncoderControlStates& c) {
// The macro stringizes the member name, so each key is spelled exactly as the field of c.panel. A
// name in a case's On or Off list therefore matches a key only if it is written like the member.
#define STATE(panel, control)                                                                      \
    { QStringLiteral(#control), c.panel.control }
    // A control that a case names must also appear here, or it cannot be looked up by that name.
    // The panel named in each entry decides which sub-struct of the states the flag is read from.
    return {STATE(Video, cbAviVideoCodec),     STATE(Video, cbAviVideoThreads),
            STATE(Video, chAviVideo2Pass),     STATE(Video, cbAviVideoBitrate),
            STATE(Video, cbAviVideoFPS),       STATE(Video, cbAviVideoAspect),
            STATE(Video, cbMpgVideo),          STATE(Video, lblMpgInfo),
            STATE(Video, chMpgVideo2Pass),     STATE(Video, cbMpgVideoBitrate),
            STATE(Video, cbMpgVideoFPS),       STATE(Video, cbMpegVersion),
            STATE(Video, cbModernVideoCodec),  STATE(Video, cbModernRateControl),
            STATE(Video, cbModernQuality),     STATE(Video, cbModernVideoBitrate),
            STATE(Video, cbModernPreset),      STATE(Video, cbModernVideoFPS),
            STATE(Video, cbModernVideoAspect), STATE(Video, chModernVideo2Pass),
            STATE(Video, chModernCopy),        STATE(Video, cbModernQualityTarget),
            STATE(Audio, cbAudioCodec),        STATE(Audio, tbAudioVolume),
            STATE(Audio, lblAudioVolume),      STATE(Audio, lblAudioVolumeInfo),
            STATE(Audio, cbAudioBitrate),      STATE(Audio, cbAudioSampling),
            STATE(Audio, cbAudioChannels),     STATE(Audio, chAudioDontCopy),
            STATE(Audio, cbModernAudioCodec),  STATE(Audio, cbLoudness),
            STATE(Advanced, cbAudioTrackNo),   STATE(Advanced, chAllAudioTracks),
            STATE(Advanced, chKeepSubtitles),  STATE(Advanced, chBurnSubtitles),
            STATE(Advanced, cbInterlacing),    STATE(Advanced, chVideoFourcc),
            STATE(Advanced, cbVideoTag),       STATE(Advanced, cbResolution),
            STATE(Advanced, edCropTop),        STATE(Advanced, edCropBottom),
            STATE(Advanced, edCropLeft),       STATE(Advanced, edCropRight),
            STATE(Advanced, edResWidth),       STATE(Advanced, edResHeight),
            STATE(Advanced, chConvertColors),  STATE(Advanced, chBrightness),
            STATE(Advanced, chSaturation),     STATE(Advanced, chFlipHorizontal),
            STATE(Advanced, chFlipVertical),   STATE(Advanced, chNegative),
            STATE(Advanced, chRotate),         STATE(Advanced, cbConvertColors),
            STATE(Advanced, tbBrightness),     STATE(Advanced, lblBrightnessValue),
            STATE(Advanced, tbSaturation),     STATE(Advanced, lblSaturationValue),
            STATE(Advanced, cbRotate)};
#undef STATE
}

// A change to the default settings, then controls that must be enabled (On) or disabled (Off)
// afterwards.
struct TCase {
    // A short description of the case, written as plain text.
    const char* What;
    // Applied to default settings before the control states are computed. A no-op lambda, as in
    // "defaults", checks the defaults themselves.
    std::function<void(TEncoderSettings&)> Change;
    // A control in neither list is not checked in that case. An empty On or Off list, written {},
    // means the case only requires controls to be off or only requires them to be on.
    QStringList On, Off;
};

// Cases are chosen in contrasting pairs. "MPG PAL" and "MPG custom" differ only in setting
// Mpg.VideoFormat to 0, which is expected to turn off the MPG bitrate, FPS and version boxes and
// the audio codec. "WebM holds no copy" and "MKV does" differ only in the container, which decides
// chModernCopy.
inline QList<TCase> Cases() {
    // Turns a braced list of Latin-1 literals into a QStringList, so the cases can be written as
    // plain C strings.
    const auto L = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* n : names)
            list.append(QString::fromLatin1(n));
        return list;
    };
    return {
        {"defaults", [](TEncoderSettings&) {},
         L({"cbAudioCodec", "cbAudioBitrate", "chVideoFourcc", "cbResolution", "edCropTop",
            "chBrightness", "cbAviVideoBitrate", "cbAviVideoFPS", "chAudioDontCopy", "cbMpgVideo"}),
         L({"cbVideoTag", "edResWidth", "edResHeight", "tbBrightness", "lblBrightnessValue",
            "cbRotate", "cbConvertColors", "tbSaturation"})},
        {"audio not copied", [](TEncoderSettings& s) { s.Audio.DoNotCopyAudio = true; },
         L({"chAudioDontCopy"}),
         L({"cbAudioCodec", "cbAudioBitrate", "cbAudioSampling", "cbAudioChannels", "tbAudioVolume",
            "lblAudioVolume", "cbAudioTrackNo", "cbInterlacing"})},
        {"PCM", [](TEncoderSettings& s) { s.Audio.AudioCodec = acPcm; },
         L({"cbAudioSampling", "cbAudioChannels"}), L({"cbAudioBitrate"})},
        {"audio copy", [](TEncoderSettings& s) { s.Audio.AudioCodec = acCopy; },
         L({"cbAudioCodec"}),
         L({"cbAudioBitrate", "cbAudioSampling", "cbAudioChannels", "tbAudioVolume",
            "lblAudioVolume"})},
        {"even loudness in place of the volume",
         [](TEncoderSettings& s) { s.Loudness = TLoudnessTarget::Podcast; }, L({"cbLoudness"}),
         L({"tbAudioVolume", "lblAudioVolume"})},
        {"a copied sound keeps its loudness",
         [](TEncoderSettings& s) {
             // Loudness and audio copy are set together to check which one wins. The case expects
             // both the loudness box and the volume slider off, so copying overrides the loudness
             // choice.
             s.Loudness = TLoudnessTarget::Podcast;
             s.Audio.AudioCodec = acCopy;
         },
         {},
         L({"cbLoudness", "tbAudioVolume"})},
        {"every sound track", [](TEncoderSettings& s) { s.AllAudioTracks = true; },
         L({"chAllAudioTracks"}), L({"cbAudioTrackNo", "chKeepSubtitles"})},
        {"subtitles in MKV",
         [](TEncoderSettings& s) { s.OutputFormat = TOutputFormat::MKV; },
         L({"chKeepSubtitles"}),
         {}},
        {"a sound-only format holds one",
         [](TEncoderSettings& s) {
             // AllAudioTracks stays set, yet the case expects its checkbox off and the track
             // number on. For a sound-only output the setting is overridden rather than obeyed.
             s.OutputFormat = TOutputFormat::MP3;
             s.AllAudioTracks = true;
         },
         L({"cbAudioTrackNo"}), L({"chAllAudioTracks"})},
        {"modern audio copy",
         [](TEncoderSettings& s) {
             // In MKV the audio codec comes from the Modern settings, not from Audio.AudioCodec.
             // Copying it there is expected to disable the volume slider and the bitrate, just as
             // acCopy does for the other formats.
             s.OutputFormat = TOutputFormat::MKV;
             s.Modern.AudioCodec = maCopy;
         },
         L({"cbModernAudioCodec"}), L({"tbAudioVolume", "cbAudioBitrate"})},
        {"MPG PAL",
         [](TEncoderSettings& s) {
             // Format 0 is expected to fix the video parameters. It turns off bitrate, FPS and
             // MPEG version, the crop and resolution controls, and also the audio codec and its
             // don't-copy box.
             s.OutputFormat = TOutputFormat::MPG;
             s.Mpg.VideoFormat = 0;
         },
         L({"cbMpgVideo", "chMpgVideo2Pass", "chBrightness"}),
         L({"chAudioDontCopy", "cbAudioCodec", "chVideoFourcc", "cbResolution", "edCropLeft",
            "cbMpgVideoBitrate", "cbMpgVideoFPS", "cbMpegVersion"})},
        {"MPG custom",
         [](TEncoderSettings& s) { s.OutputFormat = TOutputFormat::MPG; },
         L({"chAudioDontCopy", "cbAudioCodec", "chVideoFourcc", "cbResolution", "cbMpgVideoBitrate",
            "cbMpegVersion"}),
         {}},
        {"MPG video not copied",
         [](TEncoderSettings& s) {
             // With the MPG video not copied, the whole picture side goes off, including the
             // advanced filters. The audio codec stays on.
             s.OutputFormat = TOutputFormat::MPG;
             s.Mpg.DoNotCopyVideo = true;
         },
         L({"cbAudioCodec"}),
         L({"cbMpgVideo", "lblMpgInfo", "cbMpgVideoBitrate", "chVideoFourcc", "cbResolution",
            "chBrightness", "chRotate"})},
        {"AVI copy", [](TEncoderSettings& s) { s.Avi.VideoCodec = vcCopy; },
         L({"cbAviVideoCodec", "chVideoFourcc", "chAviVideo2Pass"}),
         L({"cbAviVideoBitrate", "cbAviVideoFPS", "cbAviVideoAspect", "cbResolution", "edCropRight",
            "chNegative"})},
        {"HuffYUV", [](TEncoderSettings& s) { s.Avi.VideoCodec = vcHuffYUV; },
         L({"cbAviVideoFPS", "cbResolution"}), L({"cbAviVideoBitrate"})},
        {"AVI video not copied", [](TEncoderSettings& s) { s.Avi.DoNotCopyVideo = true; },
         L({"cbAudioCodec"}),
         L({"cbAviVideoCodec", "cbAviVideoThreads", "chAviVideo2Pass", "chVideoFourcc",
            "cbResolution", "chFlipVertical"})},
        {"custom size, tag and filters",
         [](TEncoderSettings& s) {
             // A non-zero Resolution is what enables the width and height edits. The flags set
             // below each enable the value control that belongs to them.
             s.Advanced.Resolution = 1;
             s.Advanced.ForceVideoTag = true;
             s.Advanced.Brightness = s.Advanced.Saturation = true;
             s.Advanced.Rotate = s.Advanced.ConvertColors = true;
         },
         L({"edResWidth", "edResHeight", "cbVideoTag", "tbBrightness", "lblBrightnessValue",
            "tbSaturation", "lblSaturationValue", "cbRotate", "cbConvertColors"}),
         {}},
        {"sound only: the audio panel, no picture",
         [](TEncoderSettings& s) {
             // Brightness is checked here to show that a sound-only format still disables the
             // brightness checkbox and its slider. The audio controls stay on.
             s.OutputFormat = TOutputFormat::MP3;
             s.Advanced.Brightness = true;
         },
         L({"cbAudioBitrate", "cbAudioSampling", "cbAudioChannels", "tbAudioVolume",
            "cbAudioTrackNo"}),
         L({"chAudioDontCopy", "cbResolution", "edCropTop", "chBrightness", "tbBrightness",
            "chVideoFourcc", "cbInterlacing"})},
        {"sound only, lossless", [](TEncoderSettings& s) { s.OutputFormat = TOutputFormat::WAV; },
         L({"cbAudioSampling", "tbAudioVolume"}), L({"cbAudioBitrate"})},
        {"sound only, copied",
         [](TEncoderSettings& s) {
             // Copying the sound in a sound-only format is expected to turn off every audio
             // parameter. The track choice stays on, because a track must still be picked.
             s.OutputFormat = TOutputFormat::M4A;
             s.SoundOnly.CopyAudio = true;
         },
         L({"cbAudioTrackNo"}),
         L({"cbAudioBitrate", "cbAudioSampling", "cbAudioChannels", "tbAudioVolume",
            "lblAudioVolume"})},
        {"WebM holds no copy",
         [](TEncoderSettings& s) { s.OutputFormat = TOutputFormat::WEBM; },
         {},
         L({"chModernCopy"})},
        {"MKV does",
         [](TEncoderSettings& s) { s.OutputFormat = TOutputFormat::MKV; },
         L({"chModernCopy"}),
         {}},
        {"filters checked but video not copied",
         [](TEncoderSettings& s) {
             // These are the same filter settings as in "custom size, tag and filters", but with
             // the AVI video not copied. The dependent value controls are then expected off even
             // though their checkboxes are set.
             s.Advanced.Resolution = 1;
             s.Advanced.Brightness = true;
             s.Avi.DoNotCopyVideo = true;
         },
         {},
         L({"edResWidth", "tbBrightness", "lblBrightnessValue"})},
    };
}

} // namespace settings_control_cases
