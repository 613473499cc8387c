#pragma once

#include "settings/EncoderCaps.h"
#include "windows/panels/SettingsPanel.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QSlider;

// pnAudio: codec, bitrate, sampling, channels, volume and "do not copy audio".
class TAudioPanel : public TSettingsPanel {
    Q_OBJECT

public:
    TAudioPanel(const TAppStrings& strings, QWidget* parent);

    void ShowSettings(const TEncoderSettings& s) override;
    void ReadSettings(TEncoderSettings& s) const override;
    void SetLang(const TAppStrings& strings) override;
    void ShowDerived(const TEncoderSettings& s, const TAppStrings& strings) override;
    void ApplyStates(const TEncoderControlStates& states) override;
    // The encoders the encoder program has: the codecs it lacks are greyed, with the reason.
    void SetEncoders(const TEncoderList& encoders) { Encoders = encoders; }

Q_SIGNALS:
    void BitrateReferenceRequested();

private:
    QComboBox* cbAudioCodec;
    QComboBox* cbModernAudioCodec; // in its place for MP4, MKV and WebM
    QLabel* lblSoundOnlyCodec;     // in its place for the sound-only formats
    QComboBox* cbAudioBitrate;
    QComboBox* cbAudioSampling;
    QComboBox* cbAudioChannels;
    QSlider* tbAudioVolume;
    QLabel* lblAudioVolume;
    QLabel* lblAudioVolumeInfo;
    QCheckBox* chAudioDontCopy;
    QComboBox* cbLoudness;
    TEncoderList Encoders;
    QString LoudnessCopyOff; // the greyed loudness list's tooltip
};
