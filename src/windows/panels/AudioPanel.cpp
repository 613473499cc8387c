/*
 * Builds the audio settings panel and moves values between its controls and TEncoderSettings. The
 * constructor lays the controls on one grid and fills the lists from the current strings.
 * ShowSettings writes saved values into the controls and ReadSettings reads them back. ShowDerived
 * shows values worked out from the settings, such as the volume factor, the sound-only codec text
 * and which modern codecs are greyed. ApplyStates enables or hides controls as
 * TEncoderControlStates says. Three codec widgets share one grid cell, and only ApplyStates
 * decides which of them is visible; ShowDerived uses the Encoders list set through SetEncoders.
 */
#include "windows/panels/AudioPanel.h"

#include "localisation/AppStrings.h"
#include "settings/Ranges.h"
#include "settings/SettingsControls.h"
#include "windows/Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

TAudioPanel::TAudioPanel(const TAppStrings& strings, QWidget* parent) : TSettingsPanel(parent) {
    setObjectName(QStringLiteral("pnAudio"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    auto* header = NewHeader("lblAudioSettings");
    grid->addWidget(header, 0, 0, 1, 4);
    cbAudioCodec = NewCombo(this, "cbAudioCodec");
    cbModernAudioCodec = NewCombo(this, "cbModernAudioCodec");
    // Starts hidden because it sits in the same grid cell as cbAudioCodec and lblSoundOnlyCodec;
    // ApplyStates later shows the one the states pick.
    cbModernAudioCodec->hide();
    // What a sound-only format writes: the format says it, so it is shown, not chosen.
    lblSoundOnlyCodec = Named(new QLabel(this), "lblSoundOnlyCodec");
    lblSoundOnlyCodec->hide();
    cbAudioBitrate = NewCombo(this, "cbAudioBitrate", true);
    // Beside the bit rate, and next after it for Tab.
    auto* info = Named(new QPushButton(QStringLiteral("Info"), this), "btnInfoAudioBitrates");
    cbAudioSampling = NewCombo(this, "cbAudioSampling", true);
    cbAudioChannels = NewCombo(this, "cbAudioChannels");
    tbAudioVolume = NewTrackBar(this, "tbAudioVolume", VolumeRange.Lowest, VolumeRange.Highest,
                                VolumeRange.Default);
    lblAudioVolume = NewLabel(this, "lblAudioVolume", QStringLiteral("1.00x"));
    // AddDeclared hands the caption label back through this out-pointer, and the label is placed
    // in column 0 of row 6 below.
    QLabel* loudness = nullptr;
    cbLoudness = AddDeclared(u"cbLoudness", &loudness); // before the check box, for Tab
    chAudioDontCopy = NewCheck(this, "chAudioDontCopy");
    // Capped so the stretched column 1 gives its space to the bit rate list, not to the button.
    info->setMaximumWidth(48);
    // The button only re-emits a signal; the window decides what the reference shows.
    connect(info, &QPushButton::clicked, this, &TAudioPanel::BitrateReferenceRequested);

    grid->addWidget(NewLabel(this, "lblAudioCodec"), 1, 0);
    grid->addWidget(cbAudioCodec, 1, 1, 1, 3);
    grid->addWidget(cbModernAudioCodec, 1, 1, 1, 3);
    grid->addWidget(lblSoundOnlyCodec, 1, 1, 1, 3);
    grid->addWidget(NewLabel(this, "lblAudioBitrate"), 2, 0);
    grid->addWidget(cbAudioBitrate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("kbit/s"), this), 2, 2);
    grid->addWidget(info, 2, 3);
    grid->addWidget(NewLabel(this, "lblAudioSampling"), 3, 0);
    grid->addWidget(cbAudioSampling, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hz"), this), 3, 2);
    grid->addWidget(NewLabel(this, "lblAudioChannels"), 4, 0);
    grid->addWidget(cbAudioChannels, 4, 1);
    lblAudioVolumeInfo = NewLabel(this, "lblAudioVolumeInfo");
    grid->addWidget(lblAudioVolumeInfo, 5, 0);
    grid->addWidget(tbAudioVolume, 5, 1);
    grid->addWidget(lblAudioVolume, 5, 2);
    grid->addWidget(loudness, 6, 0);
    grid->addWidget(cbLoudness, 6, 1, 1, 3);
    grid->addWidget(chAudioDontCopy, 7, 0, 1, 4);
    // The empty stretching row pushes every control to the top, and column 1 takes the spare
    // width.
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);

    cbAudioCodec->addItems(AudioCodecItems(strings));
    cbModernAudioCodec->addItems(ModernAudioCodecItems(strings));
    cbAudioBitrate->addItems(AudioBitrateItems(strings));
    cbAudioSampling->addItems(AudioSamplingItems(strings));
    cbAudioChannels->addItems(AudioChannelsItems(strings));
    // Kept so that ApplyStates, which gets no strings, can still give the greyed loudness list its
    // tooltip.
    LoudnessCopyOff = strings.Main.LoudnessCopyOff;
    WatchEdits();
}

void TAudioPanel::ShowSettings(const TEncoderSettings& s) {
    cbAudioCodec->setCurrentIndex(s.Audio.AudioCodec);
    cbModernAudioCodec->setCurrentIndex(s.Modern.AudioCodec);
    // Bit rate and sampling are kept as text, and ReadSettings reads them back with currentText.
    SetComboText(cbAudioBitrate, s.Audio.AudioBitrate);
    SetComboText(cbAudioSampling, s.Audio.AudioSampling);
    cbAudioChannels->setCurrentIndex(s.Audio.AudioChannels);
    chAudioDontCopy->setChecked(s.Audio.DoNotCopyAudio);
    tbAudioVolume->setValue(s.Audio.Volume);
}

void TAudioPanel::ReadSettings(TEncoderSettings& s) const {
    s.Audio.AudioCodec = cbAudioCodec->currentIndex();
    // currentIndex is -1 when nothing is chosen or the list is empty; that is stored as 0 and
    // never as -1.
    s.Modern.AudioCodec = std::max(0, cbModernAudioCodec->currentIndex());
    s.Audio.AudioBitrate = cbAudioBitrate->currentText();
    s.Audio.AudioSampling = cbAudioSampling->currentText();
    s.Audio.AudioChannels = cbAudioChannels->currentIndex();
    s.Audio.DoNotCopyAudio = chAudioDontCopy->isChecked();
    s.Audio.Volume = tbAudioVolume->value();
}

void TAudioPanel::SetLang(const TAppStrings& strings) {
    // The volume factor label shares its name with the caption entry: it gets the factor back.
    ApplyMainTexts(this, strings);
    // If the catalogue has no such entry, the caption label keeps the text it had.
    if (const QString* caption = FindCatalogText(strings, u"Main.lblAudioVolume"))
        lblAudioVolumeInfo->setText(*caption);
    // Has to run after ApplyMainTexts, which has just put the caption into this label.
    lblAudioVolume->setText(VolumeToStr(tbAudioVolume->value()) + u'x');
    FillCombo(cbAudioCodec, AudioCodecItems(strings));
    FillCombo(cbModernAudioCodec, ModernAudioCodecItems(strings));
    FillCombo(cbAudioBitrate, AudioBitrateItems(strings));
    FillCombo(cbAudioSampling, AudioSamplingItems(strings));
    FillCombo(cbAudioChannels, AudioChannelsItems(strings));
    LoudnessCopyOff = strings.Main.LoudnessCopyOff;
}

void TAudioPanel::ShowDerived(const TEncoderSettings& s, const TAppStrings& strings) {
    // Taken from the settings, not from the slider, so it matches the value ShowDerived was given.
    lblAudioVolume->setText(VolumeToStr(s.Audio.Volume) + u'x');
    lblSoundOnlyCodec->setText(s.SoundOnly.CopyAudio ? strings.Main.cbAudioCodec_Copy
                                                     : SoundOnlyCodecText(s.OutputFormat));
    // The codec a container change made fit, shown; those it cannot hold or the encoder lacks
    // greyed.
    const QSignalBlocker quiet(cbModernAudioCodec);
    cbModernAudioCodec->setCurrentIndex(s.Modern.AudioCodec);
    // Every item is checked against the output format and the encoder list, so greying follows
    // each change of format or encoders.
    for (int i = 0; i < cbModernAudioCodec->count(); ++i)
        MarkComboItem(cbModernAudioCodec, i,
                      ModernAudioCodecUnavailable(s.OutputFormat, i, Encoders, strings));
}

void TAudioPanel::ApplyStates(const TEncoderControlStates& states) {
    const auto& on = states.Audio;
    cbAudioCodec->setEnabled(on.cbAudioCodec);
    tbAudioVolume->setEnabled(on.tbAudioVolume);
    lblAudioVolume->setEnabled(on.lblAudioVolume);
    lblAudioVolumeInfo->setEnabled(on.lblAudioVolumeInfo);
    cbAudioBitrate->setEnabled(on.cbAudioBitrate);
    cbAudioSampling->setEnabled(on.cbAudioSampling);
    cbAudioChannels->setEnabled(on.cbAudioChannels);
    chAudioDontCopy->setEnabled(on.chAudioDontCopy);
    cbModernAudioCodec->setEnabled(on.cbModernAudioCodec);
    // The three codec widgets overlap in one cell; the states are expected to show just one of
    // them.
    cbAudioCodec->setVisible(on.AudioCodecShown);
    cbModernAudioCodec->setVisible(on.ModernAudioCodecShown);
    lblSoundOnlyCodec->setVisible(on.SoundOnlyCodecShown);
    // Greyed (as its declaration says), it says why.
    cbLoudness->setToolTip(on.cbLoudness ? QString() : LoudnessCopyOff);
}
