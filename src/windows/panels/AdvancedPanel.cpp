/*
 * Builds the advanced encoder settings panel: a header above a vertically scrolling body, in which
 * a flow layout places four columns of groups. The columns are cropping and resolution;
 * interlacing, HDR, video tag and audio tracks; video filters; and extra encoder parameters.
 * ShowSettings copies a TEncoderSettings into the controls, and ReadSettings copies them back,
 * turning a -1 combo index into 0. ShowDerived refreshes the two slider value labels, ApplyStates
 * enables or disables each control, and SetLang sets the texts. Labels made through EntryLabel are
 * recorded with a catalog key so that SetLang can find their text.
 */
#include "windows/panels/AdvancedPanel.h"

#include "localisation/AppStrings.h"
#include "settings/Ranges.h"
#include "settings/SettingsControls.h"
#include "windows/Widgets.h"
#include "windows/panels/FlowLayout.h"
#include "windows/panels/ItemDelegates.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A narrow button with the literal caption Info, at most 48 pixels wide, placed beside the group
// it explains.
QPushButton* InfoButton(QWidget* parent, const char* name) {
    auto* button = Named(new QPushButton(QStringLiteral("Info"), parent), name);
    button->setMaximumWidth(48);
    return button;
}

} // namespace

TAdvancedPanel::TAdvancedPanel(const TAppStrings& strings, const QStringList& resolutionItems,
                               const QStringList& fourccTags, QWidget* parent)
    : TSettingsPanel(parent) {
    setObjectName(QStringLiteral("pnAdvancedSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* header = NewHeader("lblAdvancedSettings");
    layout->addWidget(header);
    // The groups reflow to the panel's width; only a vertical scroll bar where the height ends.
    auto* scroll = Named(new QScrollArea(this), "sbAdvanced");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling, the body is held to the viewport's width, so the flow layout
    // wraps columns instead of widening.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls; they scroll into view
    layout->addWidget(scroll, 1);

    // Has no parent until setWidget hands it to the scroll area.
    auto* body = new QWidget;
    auto* columns = new TFlowLayout(body);
    // Each column is a holder widget with its widgets stacked and a trailing stretch, so short
    // columns keep their groups at the top. Holders enter the flow layout in call order.
    const auto column = [&](std::initializer_list<QWidget*> widgets) {
        auto* holder = new QWidget(body);
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets)
            box->addWidget(w);
        box->addStretch(1);
        columns->addWidget(holder);
    };
    // The groups join the panel as the columns take them, so Tab follows the reading order.
    auto* interlacing = Named(new QGroupBox, "gbInterlacing");
    cbInterlacing = AddDeclared(u"cbInterlacing", nullptr, interlacing);
    (new QVBoxLayout(interlacing))->addWidget(cbInterlacing);
    auto* hdr = Named(new QGroupBox, "gbHdr");
    cbHdr = AddDeclared(u"cbHdr", nullptr, hdr);
    (new QVBoxLayout(hdr))->addWidget(cbHdr);
    auto* track = Named(new QGroupBox, "gbAudioTrackNo");
    // Starts with the single auto item. SetAudioTrackItems later replaces all items, and SetLang
    // recaptions item 0.
    cbAudioTrackNo = WideEnough(NewCombo(track, "cbAudioTrackNo"));
    cbAudioTrackNo->addItem(AudioTrackAutoItem(strings));
    chAllAudioTracks = NewCheck(track, "chAllAudioTracks");
    chKeepSubtitles = NewCheck(track, "chKeepSubtitles");
    chBurnSubtitles = NewCheck(track, "chBurnSubtitles");
    auto* trackBox = new QVBoxLayout(track);
    trackBox->addWidget(cbAudioTrackNo);
    trackBox->addWidget(chAllAudioTracks);
    trackBox->addWidget(chKeepSubtitles);
    trackBox->addWidget(chBurnSubtitles);
    // The order of these calls sets the column order and so the Tab order.
    column({NewCropping(), NewResolution(resolutionItems)});
    column({interlacing, hdr, NewVideoTag(fourccTags), track});
    column({NewFilters()});
    column({NewParams()});
    // Runs after every column exists and reaches every QGroupBox under body. Each one must already
    // have a layout, since layout() is dereferenced.
    for (QGroupBox* group : body->findChildren<QGroupBox*>()) {
        group->layout()->setContentsMargins(6, 4, 6, 4);
        group->layout()->setSpacing(4);
    }
    // Set after the body is filled. With widgetResizable on, the body's width follows the
    // viewport.
    scroll->setWidget(body);
    // Called last, once every control it may watch has been created.
    WatchEdits();
}

QWidget* TAdvancedPanel::NewCropping() {
    auto* group = Named(new QGroupBox, "gbCropping");
    auto* grid = new QGridLayout(group);
    const auto crop = [group](const char* name) {
        return NewUpDown(group, name, CropRange.Lowest, CropRange.Highest, 8, CropRange.Default);
    };
    edCropTop = crop("edCropTop");
    edCropBottom = crop("edCropBottom");
    edCropLeft = crop("edCropLeft");
    edCropRight = crop("edCropRight");
    // The key such as "Main.edCropTop" is looked up by SetLang, which fills the label; until then
    // it has no text.
    grid->addWidget(EntryLabel(group, "lblCropTop", u"Main.edCropTop"), 0, 0);
    grid->addWidget(edCropTop, 0, 1);
    grid->addWidget(EntryLabel(group, "lblCropBottom", u"Main.edCropBottom"), 0, 2);
    grid->addWidget(edCropBottom, 0, 3);
    grid->addWidget(EntryLabel(group, "lblCropLeft", u"Main.edCropLeft"), 1, 0);
    grid->addWidget(edCropLeft, 1, 1);
    grid->addWidget(EntryLabel(group, "lblCropRight", u"Main.edCropRight"), 1, 2);
    grid->addWidget(edCropRight, 1, 3);
    return group;
}

QWidget* TAdvancedPanel::NewResolution(const QStringList& items) {
    auto* group = Named(new QGroupBox, "gbResolution");
    auto* grid = new QGridLayout(group);
    cbResolution = NewCombo(group, "cbResolution");
    // SetLang recaptions items 0 and 1 as Auto and Custom, and ResolutionEntries skips them. The
    // list passed in must therefore start with those two slots.
    cbResolution->addItems(items);
    InstallResolutionDelegate(cbResolution);
    edResWidth = NewUpDown(group, "edResWidth", FrameWidthRange.Lowest, FrameWidthRange.Highest, 2,
                           FrameWidthRange.Default);
    edResHeight = NewUpDown(group, "edResHeight", FrameHeightRange.Lowest, FrameHeightRange.Highest,
                            2, FrameHeightRange.Default);
    grid->addWidget(cbResolution, 0, 0, 1, 3);
    grid->addWidget(EntryLabel(group, "lblResWidth", u"Main.edResWidth"), 1, 0);
    grid->addWidget(EntryLabel(group, "lblResHeight", u"Main.edResHeight"), 1, 2);
    grid->addWidget(edResWidth, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("X"), group), 2, 1);
    grid->addWidget(edResHeight, 2, 2);
    return group;
}

QWidget* TAdvancedPanel::NewVideoTag(const QStringList& tags) {
    auto* group = Named(new QGroupBox, "gbVideoTag");
    auto* grid = new QGridLayout(group);
    chVideoFourcc = NewCheck(group, "chVideoFourcc");
    cbVideoTag = NewCombo(group, "cbVideoTag", true);
    // The tag is at most four characters, so typing is cut off there. lineEdit() exists only
    // because the combo was made editable.
    cbVideoTag->lineEdit()->setMaxLength(4);
    cbVideoTag->addItems(tags);
    auto* info = InfoButton(group, "btnInfoFourcc");
    connect(info, &QPushButton::clicked, this, &TAdvancedPanel::FourccInfoRequested);
    grid->addWidget(chVideoFourcc, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("(fourcc):"), group), 1, 0);
    grid->addWidget(cbVideoTag, 1, 1);
    grid->addWidget(info, 1, 2);
    return group;
}

QWidget* TAdvancedPanel::NewFilters() {
    auto* panel = Named(new QWidget, "pnVideoFilters");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    chConvertColors = NewCheck(panel, "chConvertColors");
    cbConvertColors = NewCombo(panel, "cbConvertColors");
    cbConvertColors->addItems(ConvertColorsItems());
    chBrightness = NewCheck(panel, "chBrightness");
    tbBrightness = NewTrackBar(panel, "tbBrightness", BrightnessRange.Lowest,
                               BrightnessRange.Highest, BrightnessRange.Default);
    // Starting texts until ShowDerived writes the real values.
    lblBrightnessValue = NewLabel(panel, "lblBrightnessValue", QStringLiteral("0"));
    chSaturation = NewCheck(panel, "chSaturation");
    tbSaturation = NewTrackBar(panel, "tbSaturation", SaturationRange.Lowest,
                               SaturationRange.Highest, SaturationRange.Default);
    lblSaturationValue = NewLabel(panel, "lblSaturationValue", QStringLiteral("1"));
    chFlipHorizontal = NewCheck(panel, "chFlipHorizontal");
    chFlipVertical = NewCheck(panel, "chFlipVertical");
    chNegative = NewCheck(panel, "chNegative");
    chRotate = NewCheck(panel, "chRotate");
    cbRotate = NewCombo(panel, "cbRotate", true);
    cbRotate->addItems(RotateItems());
    for (QSlider* bar : {tbBrightness, tbSaturation})
        bar->setMinimumWidth(90);
    cbConvertColors->setMinimumWidth(90);
    for (QLabel* label : {lblBrightnessValue, lblSaturationValue})
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-0.00")));
    grid->addWidget(chConvertColors, 0, 0);
    grid->addWidget(cbConvertColors, 0, 1, 1, 2);
    grid->addWidget(chBrightness, 1, 0);
    grid->addWidget(tbBrightness, 1, 1);
    grid->addWidget(lblBrightnessValue, 1, 2);
    grid->addWidget(chSaturation, 2, 0);
    grid->addWidget(tbSaturation, 2, 1);
    grid->addWidget(lblSaturationValue, 2, 2);
    grid->addWidget(chFlipHorizontal, 3, 0, 1, 3);
    grid->addWidget(chFlipVertical, 4, 0, 1, 3);
    grid->addWidget(chNegative, 5, 0, 1, 3);
    grid->addWidget(chRotate, 6, 0);
    grid->addWidget(cbRotate, 6, 1, 1, 2);
    // The empty row 7 takes the spare height, keeping the filter rows packed at the top.
    grid->setRowStretch(7, 1);
    return panel;
}

QWidget* TAdvancedPanel::NewParams() {
    auto* panel = Named(new QWidget, "pnFFmpegParams");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* help = InfoButton(panel, "btnFFParams");
    meParams = Named(new QPlainTextEdit(panel), "meParams");
    meParams->setMinimumWidth(160);
    meParams->setTabChangesFocus(true); // one option per line: Tab leaves the box
    connect(help, &QPushButton::clicked, this, &TAdvancedPanel::EncoderHelpRequested);
    auto* caption = EntryLabel(panel, "lblFFmpegParams", u"Main.gbFFmpegParams");
    caption->setWordWrap(true);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(help, 0, 1);
    grid->addWidget(meParams, 1, 0, 1, 2);
    return panel;
}

void TAdvancedPanel::SetAudioTrackItems(const QStringList& items) {
    // Keeps the previous choice when it still exists, otherwise item 0. For example, index 3 with
    // a new list of two items becomes 0. The blocker keeps clear and addItems from reporting
    // selection changes while the list is rebuilt.
    const int index = cbAudioTrackNo->currentIndex();
    const QSignalBlocker blocker(cbAudioTrackNo);
    cbAudioTrackNo->clear();
    cbAudioTrackNo->addItems(items);
    cbAudioTrackNo->setCurrentIndex(index >= 0 && index < items.size() ? index : 0);
}

QStringList TAdvancedPanel::ResolutionEntries() const {
    QStringList entries;
    // Starts at 2 to skip the Auto and Custom items.
    for (int i = 2; i < cbResolution->count(); ++i)
        entries.append(cbResolution->itemText(i));
    return entries;
}

int TAdvancedPanel::ResolutionItemCount() const {
    return cbResolution->count();
}

void TAdvancedPanel::ShowSettings(const TEncoderSettings& s) {
    const TAdvancedSettings& a = s.Advanced;
    edCropTop->setValue(a.CropTop);
    edCropBottom->setValue(a.CropBottom);
    edCropLeft->setValue(a.CropLeft);
    edCropRight->setValue(a.CropRight);
    // A stored index at or past the item count falls back to item 0 (Auto).
    cbResolution->setCurrentIndex(a.Resolution < cbResolution->count() ? a.Resolution : 0);
    edResWidth->setValue(a.ResWidth);
    edResHeight->setValue(a.ResHeight);
    chVideoFourcc->setChecked(a.ForceVideoTag);
    SetComboText(cbVideoTag, a.VideoTag);
    cbAudioTrackNo->setCurrentIndex(s.AudioTrackNo < cbAudioTrackNo->count() ? s.AudioTrackNo : 0);
    chAllAudioTracks->setChecked(s.AllAudioTracks);
    chKeepSubtitles->setChecked(s.KeepSubtitles);
    chBurnSubtitles->setChecked(s.BurnSubtitles);
    chConvertColors->setChecked(a.ConvertColors);
    cbConvertColors->setCurrentIndex(a.ConvertColorsValue);
    chBrightness->setChecked(a.Brightness);
    tbBrightness->setValue(a.BrightnessValue);
    chSaturation->setChecked(a.Saturation);
    tbSaturation->setValue(a.SaturationValue);
    chFlipHorizontal->setChecked(a.FlipHorizontal);
    chFlipVertical->setChecked(a.FlipVertical);
    chNegative->setChecked(a.Negative);
    chRotate->setChecked(a.Rotate);
    // The rotation is shown as typed text, with no item selected.
    cbRotate->setCurrentIndex(-1);
    cbRotate->setCurrentText(a.RotateValue);
    // One parameter per line. ReadSettings splits on the same newline, so ["-a", "-b"] becomes
    // "-a\n-b" and back.
    meParams->setPlainText(a.AdditionalParams.join(u'\n'));
}

void TAdvancedPanel::ReadSettings(TEncoderSettings& s) const {
    TAdvancedSettings& a = s.Advanced;
    a.CropTop = edCropTop->value();
    a.CropBottom = edCropBottom->value();
    a.CropLeft = edCropLeft->value();
    a.CropRight = edCropRight->value();
    // std::max turns -1, meaning no selection, into 0, as for the other combos below.
    a.Resolution = std::max(0, cbResolution->currentIndex());
    a.ResWidth = edResWidth->value();
    a.ResHeight = edResHeight->value();
    a.ForceVideoTag = chVideoFourcc->isChecked();
    a.VideoTag = cbVideoTag->currentText();
    s.AudioTrackNo = std::max(0, cbAudioTrackNo->currentIndex());
    s.AllAudioTracks = chAllAudioTracks->isChecked();
    s.KeepSubtitles = chKeepSubtitles->isChecked();
    s.BurnSubtitles = chBurnSubtitles->isChecked();
    a.ConvertColors = chConvertColors->isChecked();
    a.ConvertColorsValue = std::max(0, cbConvertColors->currentIndex());
    a.Brightness = chBrightness->isChecked();
    a.BrightnessValue = tbBrightness->value();
    a.Saturation = chSaturation->isChecked();
    a.SaturationValue = tbSaturation->value();
    a.FlipHorizontal = chFlipHorizontal->isChecked();
    a.FlipVertical = chFlipVertical->isChecked();
    a.Negative = chNegative->isChecked();
    a.Rotate = chRotate->isChecked();
    // The typed or chosen text of the editable combo, matching how ShowSettings restores it as
    // text.
    a.RotateValue = cbRotate->currentText();
    const QString params = meParams->toPlainText();
    // An empty box gives an empty list, not one empty entry. A blank line between parameters still
    // yields an empty string in the list.
    a.AdditionalParams = params.isEmpty() ? QStringList() : params.split(u'\n');
}

QLabel* TAdvancedPanel::EntryLabel(QWidget* parent, const char* name, const char16_t* entry) {
    QLabel* label = NewLabel(parent, name);
    // Only the pointer to the key is kept, so it must be a string literal or otherwise live as
    // long as the panel.
    EntryLabels.append({label, entry});
    return label;
}

void TAdvancedPanel::SetLang(const TAppStrings& strings) {
    ApplyMainTexts(this, strings);
    // A label whose key is not found in the catalog keeps the text it had.
    for (const auto& [label, entry] : EntryLabels)
        if (const QString* text = FindCatalogText(strings, QStringView(entry)))
            label->setText(*text);
    // The first two resolution items and the first audio track item are captioned here, since
    // their texts depend on the language.
    cbResolution->setItemText(0, strings.Main.Auto);
    cbResolution->setItemText(1, strings.Main.Custom);
    cbAudioTrackNo->setItemText(0, AudioTrackAutoItem(strings));
}

// Only the two slider value labels depend on the settings; the strings are not used.
void TAdvancedPanel::ShowDerived(const TEncoderSettings& s, const TAppStrings&) {
    lblBrightnessValue->setText(TenthsText(s.Advanced.BrightnessValue));
    lblSaturationValue->setText(TenthsText(s.Advanced.SaturationValue));
}

// Each control takes the flag of its own name from states.Advanced. The value labels are included,
// so they grey out with their sliders.
void TAdvancedPanel::ApplyStates(const TEncoderControlStates& states) {
    const auto& on = states.Advanced;
    cbAudioTrackNo->setEnabled(on.cbAudioTrackNo);
    chAllAudioTracks->setEnabled(on.chAllAudioTracks);
    chKeepSubtitles->setEnabled(on.chKeepSubtitles);
    chBurnSubtitles->setEnabled(on.chBurnSubtitles);
    chVideoFourcc->setEnabled(on.chVideoFourcc);
    cbVideoTag->setEnabled(on.cbVideoTag);
    cbResolution->setEnabled(on.cbResolution);
    edCropTop->setEnabled(on.edCropTop);
    edCropBottom->setEnabled(on.edCropBottom);
    edCropLeft->setEnabled(on.edCropLeft);
    edCropRight->setEnabled(on.edCropRight);
    edResWidth->setEnabled(on.edResWidth);
    edResHeight->setEnabled(on.edResHeight);
    chConvertColors->setEnabled(on.chConvertColors);
    chBrightness->setEnabled(on.chBrightness);
    chSaturation->setEnabled(on.chSaturation);
    chFlipHorizontal->setEnabled(on.chFlipHorizontal);
    chFlipVertical->setEnabled(on.chFlipVertical);
    chNegative->setEnabled(on.chNegative);
    chRotate->setEnabled(on.chRotate);
    cbConvertColors->setEnabled(on.cbConvertColors);
    tbBrightness->setEnabled(on.tbBrightness);
    lblBrightnessValue->setEnabled(on.lblBrightnessValue);
    tbSaturation->setEnabled(on.tbSaturation);
    lblSaturationValue->setEnabled(on.lblSaturationValue);
    cbRotate->setEnabled(on.cbRotate);
}
