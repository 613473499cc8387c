#pragma once

#include <QStringList>
#include <QWidget>

class QToolButton;
class TAdvancedPanel;
class TAudioPanel;
class TEncoderSettingsModel;
class TProfilePanel;
class TSecondaryWindows;
class TSettingsPanel;
class TVideoPanel;
struct TAppStrings;

// The main window's "Conversion settings": a header that folds it, the profile row, the video,
// audio and advanced panels. The panels show the model's settings and write the user's edits
// back into it.
class TSettingsArea : public QWidget {
    Q_OBJECT

public:
    TSettingsArea(const TAppStrings& strings, TEncoderSettingsModel& model,
                  TSecondaryWindows& secondaries, const QStringList& fourccTags, QWidget* parent);

    TVideoPanel* Video() const { return Video_; }
    TAudioPanel* Audio() const { return Audio_; }
    TAdvancedPanel* Advanced() const { return Advanced_; }
    TProfilePanel* Profile() const { return Profile_; }

    // The model's settings into the controls.
    void ShowSettings();
    // The controls into the model; a container that cannot hold the codecs chosen takes its own
    // (WebM: VP9 and Opus), which the panels show when their states are applied next.
    void ReadControls();
    // The controls in force for the model's settings, and the labels computed from them.
    void ShowStates();
    // The audio track chooser's items (they depend on the selected file).
    void SetAudioTrackItems(const QStringList& items);
    // While the controls are being set from the settings (their change signals are no edits).
    bool Updating() const { return Updating_; }
    bool Expanded() const;
    void SetExpanded(bool expanded);
    void SetLang(const TAppStrings& strings);

Q_SIGNALS:
    // The user edited a control; the model holds the edit already.
    void Edited();

private:
    void FitLeftPanels();

    const TAppStrings* Strings;
    TEncoderSettingsModel& Model;
    QToolButton* Header;
    QWidget* pnLeft;
    TProfilePanel* Profile_;
    TVideoPanel* Video_;
    TAudioPanel* Audio_;
    TAdvancedPanel* Advanced_;
    QList<TSettingsPanel*> Panels;
    bool Updating_ = false;
};
