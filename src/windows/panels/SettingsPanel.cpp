/*
 * Gives settings panels two shared helpers. One connects the change signals of the controls found
 * under the panel to Edited. The other keeps a list of combo boxes bound to declared list options,
 * so showing, reading, captioning and enabling them runs over that list instead of code per
 * control. AddDeclared fills the list, and the four Declared methods walk it in the order the
 * controls were added.
 */
#include "windows/panels/SettingsPanel.h"

#include "settings/Options.h"
#include "windows/Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>

void TSettingsPanel::WatchEdits() {
    // findChildren sees only the controls that exist at the call, so this must run after the panel
    // is built. Controls made later are not watched.
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        connect(combo, &QComboBox::currentIndexChanged, this, &TSettingsPanel::Edited);
        // Editable combos also report typed text, which does not change the current index.
        if (combo->isEditable())
            connect(combo, &QComboBox::editTextChanged, this, &TSettingsPanel::Edited);
    }
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, &TSettingsPanel::Edited);
    for (QSlider* bar : findChildren<QSlider*>())
        connect(bar, &QSlider::valueChanged, this, &TSettingsPanel::Edited);
    for (QSpinBox* box : findChildren<QSpinBox*>())
        connect(box, &QSpinBox::valueChanged, this, &TSettingsPanel::Edited);
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
        connect(memo, &QPlainTextEdit::textChanged, this, &TSettingsPanel::Edited);
}

QLabel* TSettingsPanel::NewHeader(const char* name) {
    QLabel* header = NewLabel(this, name);
    header->setProperty("panelHeader", true);
    return header;
}

QComboBox* TSettingsPanel::AddDeclared(QStringView control, QLabel** label, QWidget* parent) {
    if (parent == nullptr)
        parent = this;
    // The control's name must belong to a declared option; the assertion stops debug builds
    // otherwise.
    const TListOption* option = OptionOfControl(control);
    Q_ASSERT(option != nullptr);
    const QByteArray name = control.toString().toLatin1();
    QComboBox* combo = NewCombo(parent, name.constData());
    if (label != nullptr) {
        *label = NewLabel(parent, (QByteArray("lbl") + name.mid(2)).constData());
        (*label)->setBuddy(combo);
    }
    Declared.append({combo, option});
    return combo;
}

void TSettingsPanel::ShowDeclared(const TEncoderSettings& s) {
    for (const auto& [combo, option] : std::as_const(Declared))
        combo->setCurrentIndex(option->Get(s));
}

void TSettingsPanel::ReadDeclared(TEncoderSettings& s) const {
    for (const auto& [combo, option] : Declared)
        option->Set(s, std::max(0, combo->currentIndex()));
}

void TSettingsPanel::SetDeclaredLang(const TAppStrings& strings) {
    for (const auto& [combo, option] : std::as_const(Declared))
        FillCombo(combo, OptionCaptions(*option, strings));
}

void TSettingsPanel::ApplyDeclaredStates(const TEncoderSettings& s) {
    for (const auto& [combo, option] : std::as_const(Declared))
        if (option->Enabled)
            combo->setEnabled(option->Enabled(s));
}
