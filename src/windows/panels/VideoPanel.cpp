/*
 * Builds the video settings panel as four tabs: AVI, MPG, MP4/MKV/WebM and sound only. The current
 * tab, together with the container or sound-only list, decides the output format. ShowSettings and
 * ReadSettings copy every tab's controls to and from TEncoderSettings, whichever tab is current.
 * ShowDerived is called with settings and strings and refreshes what depends on other values. That
 * covers the MPG description, the presets of the chosen codec (PresetsOf tracks which codec the
 * preset list holds) and the greying of codecs the container or the encoders cannot take.
 * ApplyStates enables and shows controls as the computed states say.
 */
#include "windows/panels/VideoPanel.h"

#include "commands/QualityTarget.h"
#include "localisation/AppStrings.h"
#include "settings/SettingsControls.h"
#include "windows/Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

TVideoPanel::TVideoPanel(const TAppStrings& strings, QWidget* parent)
    : TSettingsPanel(parent), Strings(&strings) {
    setObjectName(QStringLiteral("pnVideo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* header = NewHeader("lblOutputFormatVideoSettings");
    layout->addWidget(header);
    pcVideoFormat = Named(new QTabWidget(this), "pcVideoFormat");
    // The tab order fixes the page indices 0 to 3 that ShowSettings and ReadSettings map to output
    // formats.
    pcVideoFormat->addTab(NewAviPage(), QStringLiteral("AVI"));
    pcVideoFormat->addTab(NewMpgPage(), QStringLiteral("MPG"));
    pcVideoFormat->addTab(NewModernPage(), QStringLiteral("MP4 / MKV / WebM"));
    // Only this tab's caption is translated; the other three are format names.
    pcVideoFormat->addTab(NewSoundOnlyPage(), strings.Main.tsSoundOnly);
    layout->addWidget(pcVideoFormat, 1);

    // The lists are filled after the page builders have created the combos.
    cbAviVideoCodec->addItems(AviVideoCodecItems(strings));
    cbAviVideoBitrate->addItems(AviVideoBitrateItems(strings));
    cbAviVideoFPS->addItems(VideoFPSItems(strings));
    cbAviVideoAspect->addItems(AviVideoAspectItems(strings));
    cbAviVideoThreads->addItems(AviVideoThreadsItems(strings));
    cbMpgVideo->addItems(MpgVideoItems(strings));
    // The MPG video list starts at item 2 until ShowSettings sets it.
    cbMpgVideo->setCurrentIndex(2);
    cbMpegVersion->addItems(MpegVersionItems());
    cbMpgVideoBitrate->addItems(MpgVideoBitrateItems(strings));
    cbMpgVideoFPS->addItems(VideoFPSItems(strings));
    cbModernContainer->addItems(ModernContainerItems());
    cbSoundOnlyFormat->addItems(SoundOnlyFormatItems());
    cbModernVideoCodec->addItems(ModernVideoCodecItems(strings));
    cbModernRateControl->addItems(ModernRateControlItems(strings));
    cbModernQuality->addItems(ModernQualityItems(strings));
    cbModernQualityTarget->addItems(QualityLevelItems(strings));
    cbModernVideoBitrate->addItems(AviVideoBitrateItems(strings));
    cbModernPreset->addItems(ModernPresetItems(mvH264, strings));
    // The preset list now holds H.264's presets, and PresetsOf records that.
    PresetsOf = mvH264;
    cbModernVideoFPS->addItems(VideoFPSItems(strings));
    cbModernVideoAspect->addItems(AviVideoAspectItems(strings));
    // Runs after every page exists, so each control on the four pages is connected.
    WatchEdits();
    // Changing tab changes the output format, so it counts as an edit.
    connect(pcVideoFormat, &QTabWidget::currentChanged, this, &TSettingsPanel::Edited);
    // WatchEdits connected this box's toggled signal. Removing it lets ShowDerived set the box
    // without emitting Edited. User clicks emit CopyEveryStreamToggled instead, and clicked is not
    // emitted by setChecked.
    disconnect(chModernCopy, &QAbstractButton::toggled, this, &TSettingsPanel::Edited);
    connect(chModernCopy, &QCheckBox::clicked, this, &TVideoPanel::CopyEveryStreamToggled);
}

QWidget* TVideoPanel::NewAviPage() {
    auto* page = Named(new QWidget, "tsAvi");
    auto* grid = new QGridLayout(page);
    cbAviVideoCodec = NewCombo(page, "cbAviVideoCodec");
    cbAviVideoBitrate = NewCombo(page, "cbAviVideoBitrate", true);
    cbAviVideoFPS = NewCombo(page, "cbAviVideoFPS", true);
    cbAviVideoAspect = NewCombo(page, "cbAviVideoAspect", true);
    cbAviVideoThreads = NewCombo(page, "cbAviVideoThreads", true);
    chAviVideo2Pass = NewCheck(page, "chAviVideo2Pass");
    chAviVideoDontCopy = NewCheck(page, "chAviVideoDontCopy");
    grid->addWidget(NewLabel(page, "lblAviVideoCodec"), 0, 0);
    grid->addWidget(cbAviVideoCodec, 0, 1, 1, 2);
    grid->addWidget(NewLabel(page, "lblAviVideoBitrate"), 1, 0);
    grid->addWidget(cbAviVideoBitrate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("kbit/s"), page), 1, 2);
    grid->addWidget(NewLabel(page, "lblAviVideoFPS"), 2, 0);
    grid->addWidget(cbAviVideoFPS, 2, 1);
    grid->addWidget(NewLabel(page, "lblAviVideoAspect"), 3, 0);
    grid->addWidget(cbAviVideoAspect, 3, 1);
    lblAviVideoThreads = NewLabel(page, "lblAviVideoThreads");
    grid->addWidget(lblAviVideoThreads, 4, 0);
    grid->addWidget(cbAviVideoThreads, 4, 1);
    grid->addWidget(chAviVideo2Pass, 5, 0, 1, 3);
    grid->addWidget(chAviVideoDontCopy, 6, 0, 1, 3);
    // The empty stretching row pushes the controls to the top of the page.
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* TVideoPanel::NewMpgPage() {
    auto* page = Named(new QWidget, "tsMpg");
    auto* grid = new QGridLayout(page);
    cbMpgVideo = NewCombo(page, "cbMpgVideo");
    cbMpegVersion = NewCombo(page, "cbMpegVersion");
    cbMpgVideoBitrate = NewCombo(page, "cbMpgVideoBitrate", true);
    cbMpgVideoFPS = NewCombo(page, "cbMpgVideoFPS", true);
    chMpgVideo2Pass = NewCheck(page, "chMpgVideo2Pass");
    chMpgVideoDontCopy = NewCheck(page, "chMpgVideoDontCopy");
    lblMpgInfo = NewLabel(page, "lblMpgInfo");
    grid->addWidget(NewLabel(page, "lblMpgVideo"), 0, 0);
    grid->addWidget(cbMpgVideo, 0, 1, 1, 2);
    grid->addWidget(lblMpgInfo, 1, 1, 1, 2);
    grid->addWidget(NewLabel(page, "lblMpegVersion"), 2, 0);
    grid->addWidget(cbMpegVersion, 2, 1);
    grid->addWidget(NewLabel(page, "lblMpgVideoBitrate"), 3, 0);
    grid->addWidget(cbMpgVideoBitrate, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("kbit/s"), page), 3, 2);
    grid->addWidget(NewLabel(page, "lblMpgVideoFPS"), 4, 0);
    grid->addWidget(cbMpgVideoFPS, 4, 1);
    grid->addWidget(chMpgVideo2Pass, 5, 0, 1, 3);
    grid->addWidget(chMpgVideoDontCopy, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* TVideoPanel::NewModernPage() {
    auto* page = Named(new QWidget, "tsModern");
    auto* grid = new QGridLayout(page);
    cbModernContainer = NewCombo(page, "cbModernContainer");
    cbModernVideoCodec = NewCombo(page, "cbModernVideoCodec");
    cbModernRateControl = WideEnough(NewCombo(page, "cbModernRateControl"));
    // Its items tell what the box beside it holds: never cut.
    cbModernRateControl->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cbModernQuality = NewCombo(page, "cbModernQuality", true);
    // A level, or an SSIM score typed in.
    cbModernQualityTarget = NewCombo(page, "cbModernQualityTarget", true);
    cbModernVideoBitrate = NewCombo(page, "cbModernVideoBitrate", true);
    cbModernPreset = NewCombo(page, "cbModernPreset");
    cbModernVideoFPS = NewCombo(page, "cbModernVideoFPS", true);
    cbModernVideoAspect = NewCombo(page, "cbModernVideoAspect", true);
    chModernVideo2Pass = NewCheck(page, "chModernVideo2Pass");
    chModernVideoDontCopy = NewCheck(page, "chModernVideoDontCopy");
    lblModernVideoCodec = NewLabel(page, "lblModernVideoCodec");
    lblModernVideoFPS = NewLabel(page, "lblModernVideoFPS");
    lblModernVideoAspect = NewLabel(page, "lblModernVideoAspect");
    // As many rows as the AVI page: the constant quality and the bit rate share one (the list
    // before them tells which is in force), the frame rate and the aspect another.
    // Both codecs at once, beside the container: not one of the page's edits, it asks for the
    // two codecs to change together.
    chModernCopy = Named(new QCheckBox(page), "chModernCopy");
    auto* container = new QHBoxLayout;
    container->addWidget(cbModernContainer, 1);
    container->addWidget(chModernCopy);
    grid->addWidget(NewLabel(page, "lblModernContainer"), 0, 0);
    grid->addLayout(container, 0, 1);
    grid->addWidget(lblModernVideoCodec, 1, 0);
    grid->addWidget(cbModernVideoCodec, 1, 1);
    // The rate control list sits in the label column. The three boxes that follow share one cell,
    // and ApplyStates' visibility flags decide which of them is seen.
    grid->addWidget(cbModernRateControl, 2, 0);
    grid->addWidget(cbModernQuality, 2, 1);
    grid->addWidget(cbModernQualityTarget, 2, 1);
    grid->addWidget(cbModernVideoBitrate, 2, 1);
    grid->addWidget(NewLabel(page, "lblModernPreset"), 3, 0);
    grid->addWidget(cbModernPreset, 3, 1);
    auto* rate = new QHBoxLayout;
    rate->addWidget(cbModernVideoFPS, 1);
    rate->addWidget(lblModernVideoAspect);
    rate->addWidget(cbModernVideoAspect, 1);
    grid->addWidget(lblModernVideoFPS, 4, 0);
    grid->addLayout(rate, 4, 1);
    grid->addWidget(chModernVideo2Pass, 5, 0, 1, 2);
    grid->addWidget(chModernVideoDontCopy, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    // The aspect label is the only one on this page given a buddy.
    lblModernVideoAspect->setBuddy(cbModernVideoAspect);
    return page;
}

QWidget* TVideoPanel::NewSoundOnlyPage() {
    auto* page = Named(new QWidget, "tsSoundOnly");
    auto* grid = new QGridLayout(page);
    cbSoundOnlyFormat = NewCombo(page, "cbSoundOnlyFormat");
    chSoundOnlyCopy = NewCheck(page, "chSoundOnlyCopy");
    auto* label = NewLabel(page, "lblSoundOnlyFormat");
    label->setBuddy(cbSoundOnlyFormat);
    grid->addWidget(label, 0, 0);
    grid->addWidget(cbSoundOnlyFormat, 0, 1);
    grid->addWidget(chSoundOnlyCopy, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

void TVideoPanel::SetEncoders(const TEncoderList& encoders) {
    Encoders = encoders;
}

void TVideoPanel::FillPresets(int codec, const QString& chosen) {
    // Blocking signals keeps the clear and refill from emitting Edited through
    // currentIndexChanged.
    const QSignalBlocker quiet(cbModernPreset);
    PresetsOf = codec;
    const QStringList items = ModernPresetItems(codec, *Strings);
    cbModernPreset->clear();
    cbModernPreset->addItems(items);
    // The chosen preset is matched trimmed. When the new list lacks it, indexOf gives -1 and the
    // first preset is selected.
    cbModernPreset->setCurrentIndex(std::max(0, int(items.indexOf(chosen.trimmed()))));
}

void TVideoPanel::ShowSettings(const TEncoderSettings& s) {
    // MPG shows tab 1, modern formats tab 2, sound only tab 3, and anything else the AVI tab 0.
    pcVideoFormat->setCurrentIndex(s.IsMpg() ? 1 : s.IsModern() ? 2 : s.IsSoundOnly() ? 3 : 0);
    cbAviVideoCodec->setCurrentIndex(s.Avi.VideoCodec);
    SetComboText(cbAviVideoBitrate, s.Avi.VideoBitrate);
    SetComboText(cbAviVideoFPS, s.Avi.VideoFPS);
    SetComboText(cbAviVideoAspect, s.Avi.VideoAspect);
    SetComboText(cbAviVideoThreads, s.Avi.EncoderThreads);
    chAviVideo2Pass->setChecked(s.Avi.Video2Pass);
    chAviVideoDontCopy->setChecked(s.Avi.DoNotCopyVideo);
    cbMpgVideo->setCurrentIndex(s.Mpg.VideoFormat);
    cbMpegVersion->setCurrentIndex(s.Mpg.MPEGVersion);
    SetComboText(cbMpgVideoBitrate, s.Mpg.VideoBitrate);
    SetComboText(cbMpgVideoFPS, s.Mpg.VideoFPS);
    chMpgVideo2Pass->setChecked(s.Mpg.Video2Pass);
    chMpgVideoDontCopy->setChecked(s.Mpg.DoNotCopyVideo);
    const TModernSettings& m = s.Modern;
    cbModernContainer->setCurrentIndex(ModernContainerIndex(s.OutputFormat));
    cbModernVideoCodec->setCurrentIndex(m.VideoCodec);
    // Not constant quality selects item 1 (bit rate). Constant quality with a target selects item
    // 2, and plain constant quality selects item 0.
    cbModernRateControl->setCurrentIndex(!m.ConstantQuality ? 1 : m.TargetQuality ? 2 : 0);
    SetComboText(cbModernQuality, m.Quality);
    // A target naming a known level selects that level's item. Any other text, such as a typed
    // score, is shown as it is.
    if (const std::optional<TQualityLevel> level = QualityLevelFromText(m.QualityTarget, *Strings))
        cbModernQualityTarget->setCurrentIndex(int(*level));
    else
        SetComboText(cbModernQualityTarget, m.QualityTarget);
    SetComboText(cbModernVideoBitrate, m.VideoBitrate);
    SetComboText(cbModernVideoFPS, m.VideoFPS);
    SetComboText(cbModernVideoAspect, m.VideoAspect);
    chModernVideo2Pass->setChecked(m.Video2Pass);
    chModernVideoDontCopy->setChecked(m.DoNotCopyVideo);
    // Presets are refilled last, for the stored codec, and select the stored preset.
    FillPresets(m.VideoCodec, m.Preset);
    cbSoundOnlyFormat->setCurrentIndex(SoundOnlyFormatIndex(s.OutputFormat));
    chSoundOnlyCopy->setChecked(s.SoundOnly.CopyAudio);
}

void TVideoPanel::ReadSettings(TEncoderSettings& s) const {
    const int page = pcVideoFormat->currentIndex();
    // The current tab decides the format. Every tab's fields are still read below, so switching
    // tabs keeps the other formats' values.
    s.OutputFormat = page == 1   ? TOutputFormat::MPG
                     : page == 2 ? ModernFormatAt(cbModernContainer->currentIndex())
                     : page == 3 ? SoundOnlyFormatAt(cbSoundOnlyFormat->currentIndex())
                                 : TOutputFormat::AVI;
    s.SoundOnly.CopyAudio = chSoundOnlyCopy->isChecked();
    s.Avi.VideoCodec = cbAviVideoCodec->currentIndex();
    s.Avi.VideoBitrate = cbAviVideoBitrate->currentText();
    s.Avi.VideoFPS = cbAviVideoFPS->currentText();
    s.Avi.VideoAspect = cbAviVideoAspect->currentText();
    s.Avi.EncoderThreads = cbAviVideoThreads->currentText();
    s.Avi.Video2Pass = chAviVideo2Pass->isChecked();
    s.Avi.DoNotCopyVideo = chAviVideoDontCopy->isChecked();
    s.Mpg.VideoFormat = cbMpgVideo->currentIndex();
    s.Mpg.MPEGVersion = cbMpegVersion->currentIndex();
    s.Mpg.VideoBitrate = cbMpgVideoBitrate->currentText();
    s.Mpg.VideoFPS = cbMpgVideoFPS->currentText();
    s.Mpg.Video2Pass = chMpgVideo2Pass->isChecked();
    s.Mpg.DoNotCopyVideo = chMpgVideoDontCopy->isChecked();
    TModernSettings& m = s.Modern;
    // An empty codec list gives -1, which is clamped to 0.
    m.VideoCodec = std::max(0, cbModernVideoCodec->currentIndex());
    // This is the reverse of ShowSettings' mapping. Item 1 turns constant quality off, item 2 sets
    // a target, and item 0 is constant quality without one.
    m.ConstantQuality = cbModernRateControl->currentIndex() != 1;
    m.TargetQuality = cbModernRateControl->currentIndex() == 2;
    m.Quality = cbModernQuality->currentText();
    // A level by its stored name, whatever the language; a typed score as it stands.
    const std::optional<TQualityLevel> level =
        QualityLevelFromText(cbModernQualityTarget->currentText(), *Strings);
    m.QualityTarget =
        level ? QualityLevelName(*level) : cbModernQualityTarget->currentText().trimmed();
    m.VideoBitrate = cbModernVideoBitrate->currentText();
    m.Preset = cbModernPreset->currentText();
    m.VideoFPS = cbModernVideoFPS->currentText();
    m.VideoAspect = cbModernVideoAspect->currentText();
    m.Video2Pass = chModernVideo2Pass->isChecked();
    m.DoNotCopyVideo = chModernVideoDontCopy->isChecked();
}

void TVideoPanel::SetLang(const TAppStrings& strings) {
    ApplyMainTexts(this, strings);
    FillCombo(cbAviVideoCodec, AviVideoCodecItems(strings));
    FillCombo(cbAviVideoBitrate, AviVideoBitrateItems(strings));
    FillCombo(cbAviVideoFPS, VideoFPSItems(strings));
    FillCombo(cbAviVideoAspect, AviVideoAspectItems(strings));
    FillCombo(cbAviVideoThreads, AviVideoThreadsItems(strings));
    FillCombo(cbMpgVideo, MpgVideoItems(strings));
    FillCombo(cbMpgVideoBitrate, MpgVideoBitrateItems(strings));
    FillCombo(cbMpgVideoFPS, VideoFPSItems(strings));
    // Updated partway through because the quality level items, FillPresets and later reads of the
    // target all use the new strings.
    Strings = &strings;
    FillCombo(cbModernVideoCodec, ModernVideoCodecItems(strings));
    FillCombo(cbModernRateControl, ModernRateControlItems(strings));
    FillCombo(cbModernQuality, ModernQualityItems(strings));
    FillCombo(cbModernQualityTarget, QualityLevelItems(strings));
    FillCombo(cbModernVideoBitrate, AviVideoBitrateItems(strings));
    // The preset list is refilled for the codec it already holds, not for the codec in the
    // settings.
    FillCombo(cbModernPreset, ModernPresetItems(std::max(0, PresetsOf), strings));
    FillCombo(cbModernVideoFPS, VideoFPSItems(strings));
    FillCombo(cbModernVideoAspect, AviVideoAspectItems(strings));
    // The page's labels say what the AVI page's say.
    const TMainModuleStrings& t = strings.Main;
    lblModernVideoCodec->setText(t.lblAviVideoCodec);
    lblModernVideoFPS->setText(t.lblAviVideoFPS);
    lblModernVideoAspect->setText(t.lblAviVideoAspect);
    chModernVideo2Pass->setText(t.chAviVideo2Pass);
    chModernVideoDontCopy->setText(t.chAviVideoDontCopy);
    // Only the sound-only tab has a translated caption to refresh.
    pcVideoFormat->setTabText(3, t.tsSoundOnly);
}

void TVideoPanel::ShowDerived(const TEncoderSettings& s, const TAppStrings& strings) {
    lblMpgInfo->setText(MpgInfoText(s, strings));
    const TModernSettings& m = s.Modern;
    // Another codec, other presets: the one chosen stays when the new codec has it.
    if (PresetsOf != m.VideoCodec)
        FillPresets(m.VideoCodec, cbModernPreset->currentText());
    // The codec a container change made fit, shown; those it cannot hold or the encoder lacks
    // greyed.
    const QSignalBlocker quiet(cbModernVideoCodec);
    // Shown under a signal blocker so this programmatic change does not count as an edit.
    cbModernVideoCodec->setCurrentIndex(m.VideoCodec);
    // Set by the program, and toggled no longer reaches Edited, so this emits nothing.
    chModernCopy->setChecked(CopiesEveryStream(s));
    // When the settings are not a modern format, the container shown in the list decides which
    // codecs are greyed.
    const TOutputFormat format =
        s.IsModern() ? s.OutputFormat : ModernFormatAt(cbModernContainer->currentIndex());
    // Each codec item is marked with the result for it, from the container format and the
    // available encoders.
    for (int i = 0; i < cbModernVideoCodec->count(); ++i)
        MarkComboItem(cbModernVideoCodec, i,
                      ModernVideoCodecUnavailable(format, i, Encoders, strings));
}

void TVideoPanel::ApplyStates(const TEncoderControlStates& states) {
    const auto& on = states.Video;
    cbAviVideoCodec->setEnabled(on.cbAviVideoCodec);
    cbAviVideoThreads->setEnabled(on.cbAviVideoThreads);
    chAviVideo2Pass->setEnabled(on.chAviVideo2Pass);
    cbAviVideoBitrate->setEnabled(on.cbAviVideoBitrate);
    cbAviVideoFPS->setEnabled(on.cbAviVideoFPS);
    cbAviVideoAspect->setEnabled(on.cbAviVideoAspect);
    cbMpgVideo->setEnabled(on.cbMpgVideo);
    lblMpgInfo->setEnabled(on.lblMpgInfo);
    chMpgVideo2Pass->setEnabled(on.chMpgVideo2Pass);
    cbMpgVideoBitrate->setEnabled(on.cbMpgVideoBitrate);
    cbMpgVideoFPS->setEnabled(on.cbMpgVideoFPS);
    cbMpegVersion->setEnabled(on.cbMpegVersion);
    cbModernVideoCodec->setEnabled(on.cbModernVideoCodec);
    cbModernRateControl->setEnabled(on.cbModernRateControl);
    cbModernQuality->setEnabled(on.cbModernQuality);
    cbModernQualityTarget->setEnabled(on.cbModernQualityTarget);
    cbModernVideoBitrate->setEnabled(on.cbModernVideoBitrate);
    cbModernPreset->setEnabled(on.cbModernPreset);
    cbModernVideoFPS->setEnabled(on.cbModernVideoFPS);
    cbModernVideoAspect->setEnabled(on.cbModernVideoAspect);
    chModernVideo2Pass->setEnabled(on.chModernVideo2Pass);
    chModernCopy->setEnabled(on.chModernCopy);
    // The threads list and its label are hidden or shown together.
    cbAviVideoThreads->setVisible(on.AviVideoThreadsShown);
    lblAviVideoThreads->setVisible(on.AviVideoThreadsShown);
    // These three boxes share one grid cell, so their shown flags decide which one appears there.
    cbModernQuality->setVisible(on.ModernQualityShown);
    cbModernVideoBitrate->setVisible(on.ModernVideoBitrateShown);
    cbModernQualityTarget->setVisible(on.ModernQualityTargetShown);
}
