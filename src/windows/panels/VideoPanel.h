#pragma once

#include "settings/EncoderCaps.h"
#include "windows/panels/SettingsPanel.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QTabWidget;

// pnVideo: the output format pages AVI, MPG and MP4 / MKV / WebM with their video settings, and
// the sound-only page.
class TVideoPanel : public TSettingsPanel {
    Q_OBJECT

public:
    TVideoPanel(const TAppStrings& strings, QWidget* parent);

    void ShowSettings(const TEncoderSettings& s) override;
    void ReadSettings(TEncoderSettings& s) const override;
    void SetLang(const TAppStrings& strings) override;
    void ShowDerived(const TEncoderSettings& s, const TAppStrings& strings) override;
    void ApplyStates(const TEncoderControlStates& states) override;
    // The encoders the encoder program has: the codecs it lacks are greyed, with the reason.
    void SetEncoders(const TEncoderList& encoders);

    QTabWidget* pcVideoFormat;

Q_SIGNALS:
    // "Copy (no re-encoding)" turned on or off: both codecs change at once.
    void CopyEveryStreamToggled(bool copy);

private:
    QWidget* NewAviPage();
    QWidget* NewMpgPage();
    QWidget* NewModernPage();
    QWidget* NewSoundOnlyPage();
    // The codec's presets, `chosen` selected when it is one, else Auto.
    void FillPresets(int codec, const QString& chosen);

    QComboBox* cbAviVideoCodec;
    QComboBox* cbAviVideoBitrate;
    QComboBox* cbAviVideoFPS;
    QComboBox* cbAviVideoAspect;
    QComboBox* cbAviVideoThreads;
    QLabel* lblAviVideoThreads;
    QCheckBox* chAviVideo2Pass;
    QCheckBox* chAviVideoDontCopy;
    QComboBox* cbMpgVideo;
    QComboBox* cbMpegVersion;
    QComboBox* cbMpgVideoBitrate;
    QComboBox* cbMpgVideoFPS;
    QCheckBox* chMpgVideo2Pass;
    QCheckBox* chMpgVideoDontCopy;
    QLabel* lblMpgInfo;
    QComboBox* cbModernContainer;
    QComboBox* cbModernVideoCodec;
    QComboBox* cbModernRateControl;
    QComboBox* cbModernQuality;
    QComboBox* cbModernQualityTarget;
    QComboBox* cbModernVideoBitrate;
    QComboBox* cbModernPreset;
    QComboBox* cbModernVideoFPS;
    QComboBox* cbModernVideoAspect;
    QCheckBox* chModernVideo2Pass;
    QCheckBox* chModernVideoDontCopy;
    QCheckBox* chModernCopy;
    QComboBox* cbSoundOnlyFormat;
    QCheckBox* chSoundOnlyCopy;
    // Labels whose texts are the AVI page's.
    QLabel* lblModernVideoCodec;
    QLabel* lblModernVideoFPS;
    QLabel* lblModernVideoAspect;
    const TAppStrings* Strings;
    TEncoderList Encoders;
    int PresetsOf = -1; // the codec whose presets the list holds
};
