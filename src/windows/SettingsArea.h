#pragma once

#include <QStringList>
#include <QWidget>

class QToolButton;
class TAdvancedPanel;
class TAnalysisCache;
class TBackground;
class TFileListPanel;
class TAudioPanel;
class TEncoderSettingsModel;
class TProfilePanel;
class TSecondaryWindows;
class TSettingsPanel;
class TVideoPanel;
struct TAppStrings;
struct TEncoderList;
struct TEncoderSettings;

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

    // Where the area finds the selected file's analysis, made off the window's thread when it
    // is not kept.
    void AttachList(TFileListPanel* list, TAnalysisCache* cache, const TBackground* work);

    // The settings into the model and the controls: the defaults with this video codec, or a
    // profile's (the controls' own ranges apply to what it held).
    void ShowDefaults(int defaultVideoCodecIndex);
    void Apply(const TEncoderSettings& settings);
    // The model's settings into the controls.
    void ShowSettings();
    // The controls into the model; a container that cannot hold the codecs chosen takes its own
    // (WebM: VP9 and Opus), which the panels show when their states are applied next.
    void ReadControls();
    // The controls in force for the model's settings, and the labels computed from them.
    void ShowStates();
    // The encoders the encoder program has: the codecs it lacks are greyed.
    void SetEncoders(const TEncoderList& encoders);
    // Asks the encoder program for them, off the window's thread.
    void AskEncoders();
    // The audio track chooser's items from the selected file's full analysis: kept from when it
    // was added when it is unchanged, else made now; the chooser is refilled when it arrives.
    void ShowAudioTracks();
    // While the controls are being set from the settings (their change signals are no edits).
    bool Updating() const { return Updating_; }
    bool Expanded() const;
    void SetExpanded(bool expanded);
    void SetLang(const TAppStrings& strings);

Q_SIGNALS:
    // The user edited a control (the model holds the edit already), or what the controls offer
    // changed.
    void Edited();
    // The audio track chooser shows the selected file's tracks.
    void TracksShown();

private:
    void FitLeftPanels();
    void SetAudioTrackItems(const QStringList& items);

    const TAppStrings* Strings;
    TEncoderSettingsModel& Model;
    TFileListPanel* List = nullptr;
    TAnalysisCache* Cache = nullptr;
    const TBackground* Work = nullptr;
    QToolButton* Header;
    QWidget* pnLeft;
    TProfilePanel* Profile_;
    TVideoPanel* Video_;
    TAudioPanel* Audio_;
    TAdvancedPanel* Advanced_;
    QList<TSettingsPanel*> Panels;
    bool Updating_ = false;
};
