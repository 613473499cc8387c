#pragma once

#include "settings/EncoderSettings.h"
#include "settings/SettingsControls.h"

#include <QWidget>

class QComboBox;
class QLabel;
struct TAppStrings;
struct TListOption;

// A panel of encoder settings controls: shows a TEncoderSettings, reads it back, applies the
// catalogue texts, and reports every edit by the user.
class TSettingsPanel : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void ShowSettings(const TEncoderSettings& s) = 0;
    virtual void ReadSettings(TEncoderSettings& s) const = 0;
    virtual void SetLang(const TAppStrings& strings) = 0;
    // Labels computed from the settings (volume factor, brightness, the MPG description).
    virtual void ShowDerived(const TEncoderSettings&, const TAppStrings&) {}

    // Which of the panel's controls are in force and shown.
    virtual void ApplyStates(const TEncoderControlStates& states) = 0;

    // The lists of declared options the panel holds, as their declarations say: shown, read,
    // captioned, and in force.
    void ShowDeclared(const TEncoderSettings& s);
    void ReadDeclared(TEncoderSettings& s) const;
    void SetDeclaredLang(const TAppStrings& strings);
    void ApplyDeclaredStates(const TEncoderSettings& s);

Q_SIGNALS:
    void Edited();

protected:
    // Connects the controls' change signals to Edited.
    void WatchEdits();
    // The bold caption strip on top of a panel (styled by the main window).
    QLabel* NewHeader(const char* name);
    // The list of the option whose control has that name and its label ("lbl" and the rest of
    // the name), made in `parent` (the panel itself by default); the panel places both, the
    // captions come with SetDeclaredLang().
    QComboBox* AddDeclared(QStringView control, QLabel** label = nullptr,
                           QWidget* parent = nullptr);

private:
    QList<QPair<QComboBox*, const TListOption*>> Declared;
};
