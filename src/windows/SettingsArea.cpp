/*
 * Builds the foldable conversion-settings area and moves encoder settings between the shared model
 * and three panels: video, audio and advanced. The profile panel sits in the left column but is
 * not in that list. ShowSettings and ShowStates push the model into the panels while Updating_ is
 * set, so the change signals the panels raise meanwhile are not taken as edits. ReadControls pulls
 * the panels back into a copy of the model's settings and stores it. A panel's Edited signal runs
 * ReadControls and then re-emits Edited. AttachList must come before AskEncoders or
 * ShowAudioTracks, which dereference Work, List and Cache.
 */
#include "windows/SettingsArea.h"

#include "core/AppParams.h"
#include "filelist/AnalysisCache.h"
#include "filelist/FileList.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderCaps.h"
#include "settings/EncoderSettingsModel.h"
#include "settings/ReferenceLists.h"
#include "settings/SettingsControls.h"
#include "windows/Background.h"
#include "windows/SecondaryWindows.h"
#include "windows/Widgets.h"
#include "windows/panels/AdvancedPanel.h"
#include "windows/panels/AudioPanel.h"
#include "windows/panels/FileListPanel.h"
#include "windows/panels/ProfilePanel.h"
#include "windows/panels/VideoPanel.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Puts the header above a body whose left column stacks the profile row over video and audio side
// by side, with the advanced panel taking the rest. It then gives the panels their texts,
// subscribes them to later language changes and wires their edits.
TSettingsArea::TSettingsArea(const TAppStrings& strings, TEncoderSettingsModel& model,
                             TSecondaryWindows& secondaries, const QStringList& fourccTags,
                             QWidget* parent)
    : QWidget(parent), Strings(&strings), Model(model) {
    setObjectName(QStringLiteral("fpConversionSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Header = Named(new QToolButton(this), "pnConversionSettings");
    Header->setCheckable(true);
    Header->setChecked(true);
    Header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Header->setArrowType(Qt::DownArrow);
    Header->setFixedHeight(22);
    Header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(Header);

    auto* body = new QWidget(this);
    // The header's fixed 22 pixels and this body together come to 302 pixels when the area is
    // unfolded.
    body->setFixedHeight(302 - 22);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    pnLeft = Named(new QWidget(body), "pnLeft");
    auto* left = new QVBoxLayout(pnLeft);
    left->setContentsMargins(0, 0, 0, 0);
    Profile_ = new TProfilePanel(pnLeft);
    left->addWidget(Profile_);
    auto* panels = new QHBoxLayout;
    Video_ = new TVideoPanel(strings, pnLeft);
    Audio_ = new TAudioPanel(strings, pnLeft);
    panels->addWidget(Video_);
    panels->addWidget(Audio_);
    // Stretch 1 gives the video/audio row the left column's spare height below the profile row;
    // FitLeftPanels relies on this row being the column layout's second item.
    left->addLayout(panels, 1);
    row->addWidget(pnLeft);
    Advanced_ = new TAdvancedPanel(strings, ResolutionListItems(strings, AppParams.ResolutionTxt),
                                   fourccTags, body);
    row->addWidget(Advanced_, 1);
    layout->addWidget(body);
    // ShowSettings, ReadControls and ShowStates walk this list in this order; the profile panel is
    // left out, so the model never reaches it through them.
    Panels = {Video_, Audio_, Advanced_};
    // Texts are set now; the Follow callbacks below repeat both calls on each later language
    // change.
    for (TSettingsPanel* panel : Panels)
        panel->SetDeclaredLang(strings);
    for (TSettingsPanel* panel : Panels) {
        secondaries.Follow(panel, [panel](const TAppStrings& strings) {
            panel->SetLang(strings);
            panel->SetDeclaredLang(strings);
        });
        connect(panel, &TSettingsPanel::Edited, this, [this] {
            // Skips the signals the panels raise while the area itself fills them, so half-filled
            // controls never overwrite the model.
            if (Updating_)
                return;
            // An exception raised while the panels recompute their states is swallowed.
            Guarded(this, [this] {
                // The model takes the edit before Edited goes out, so listeners read the edited
                // settings.
                ReadControls();
                Q_EMIT Edited();
            });
        });
    }
    // One toggle changes several settings at once, so it edits a copy of the model and goes
    // through Apply, which shows the result and reads it back.
    connect(Video_, &TVideoPanel::CopyEveryStreamToggled, this, [this](bool copy) {
        Guarded(this, [&] {
            TEncoderSettings settings = Model.Current();
            SetCopyEveryStream(settings, copy);
            Apply(settings);
            Q_EMIT Edited();
        });
    });
    secondaries.Follow(Profile_);
    // Folding only hides the body; the arrow points right while folded and down while unfolded.
    connect(Header, &QToolButton::toggled, this, [this, body](bool expanded) {
        body->setVisible(expanded);
        Header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    });
}

void TSettingsArea::AttachList(TFileListPanel* list, TAnalysisCache* cache,
                               const TBackground* work) {
    List = list;
    Cache = cache;
    Work = work;
}

// Unlike Apply, nothing is read back here, so the model keeps the defaults exactly as built.
void TSettingsArea::ShowDefaults(int defaultVideoCodecIndex) {
    Model.Set(DefaultEncoderSettings(*Strings, defaultVideoCodecIndex));
    ShowSettings();
}

// Reading back after showing replaces, in the model, any value a control could not hold with what
// the control now shows.
void TSettingsArea::Apply(const TEncoderSettings& settings) {
    Model.Set(settings);
    ShowSettings();
    ReadControls();
}

// The model gets the list before the panels grey their items, and Edited is sent last so listeners
// see both updated.
void TSettingsArea::SetEncoders(const TEncoderList& encoders) {
    Model.SetEncoders(encoders);
    Video_->SetEncoders(encoders);
    Audio_->SetEncoders(encoders);
    Q_EMIT Edited();
}

// Which encoders the encoder program has, asked off the window's thread: the codecs it lacks are
// greyed on the MP4 / MKV / WebM page when the answer comes.
void TSettingsArea::AskEncoders() {
    // Without an encoder program nothing is asked and the model's encoder list is left as it is.
    const QString ffmpeg = GetFFmpegExe(AppParams);
    if (ffmpeg.isEmpty())
        return;
    Work->Run<TEncoderList>(
        {}, [ffmpeg] { return EncodersOf(ffmpeg); },
        [this](const TEncoderList& encoders) {
            // A list set while the question was running is not replaced by the late answer.
            if (!Model.Encoders().Known)
                Guarded(this, [&] { SetEncoders(encoders); });
        });
}

void TSettingsArea::ShowAudioTracks() {
    // An empty path means no file is selected, and the chooser is left as it is.
    const QString path = List->CurrentPath();
    if (path.isEmpty())
        return;
    if (const std::optional<TVideoFileInfo> kept = Cache->Find(path)) {
        SetAudioTrackItems(AudioTrackItems(*kept, *Strings));
        ReadControls();
        Q_EMIT TracksShown();
        return;
    }
    // The worker lambda captures only copies and this pointer to the cache, not the widget; its
    // result is discarded, since its purpose is to fill the cache.
    TAnalysisCache* cache = Cache;
    Work->Run<bool>(
        {},
        [cache, path, ffmpeg = GetFFmpegExe(AppParams), mediaInfo = AppParams.MediaInfoDll] {
            TVideoFileInfo info;
            GetVideoFileInfoCached(*cache, path, ffmpeg, mediaInfo, info);
            return true;
        },
        [this, path](bool) {
            // The chooser is refilled only if the same file is still selected and the cache now
            // has it; the repeated call then takes the cached branch. If the cache still lacks it,
            // nothing is retried.
            if (List->CurrentPath() == path && Cache->Find(path))
                Guarded(this, [this] { ShowAudioTracks(); });
        });
}

void TSettingsArea::ShowSettings() {
    Updating_ = true;
    const TEncoderSettings& settings = Model.Current();
    for (TSettingsPanel* panel : Panels) {
        panel->ShowSettings(settings);
        panel->ShowDeclared(settings);
    }
    // Derived labels are shown in a second pass, only after every panel has shown the settings.
    for (TSettingsPanel* panel : Panels)
        panel->ShowDerived(settings, *Strings);
    Updating_ = false;
}

void TSettingsArea::ReadControls() {
    // Starting from the model's copy keeps every field that no panel reads.
    TEncoderSettings settings = Model.Current();
    for (TSettingsPanel* panel : Panels) {
        panel->ReadSettings(settings);
        panel->ReadDeclared(settings);
    }
    // The container fit runs after every panel has been read, so it sees all codec choices
    // together before the model is set.
    FitModernCodecsToContainer(settings);
    Model.Set(settings);
}

void TSettingsArea::ShowStates() {
    Updating_ = true;
    const TEncoderSettings& settings = Model.Current();
    // The states are computed once from the model and shared by every panel.
    const TEncoderControlStates states = EncoderControlStates(settings);
    for (TSettingsPanel* panel : Panels) {
        panel->ApplyStates(states);
        panel->ApplyDeclaredStates(settings);
        panel->ShowDerived(settings, *Strings);
    }
    Updating_ = false;
}

void TSettingsArea::SetAudioTrackItems(const QStringList& items) {
    // Set while the window's state is applied: no edit of the user's.
    Updating_ = true;
    Advanced_->SetAudioTrackItems(items);
    Updating_ = false;
}

bool TSettingsArea::Expanded() const {
    return Header->isChecked();
}

void TSettingsArea::SetExpanded(bool expanded) {
    Header->setChecked(expanded);
}

void TSettingsArea::SetLang(const TAppStrings& strings) {
    // The pointer is kept because ShowSettings, ShowStates and ShowAudioTracks read their texts
    // through it later.
    Strings = &strings;
    Header->setText(strings.Main.pnConversionSettings);
    FitLeftPanels();
    // Once more when the new texts' layouts have settled: some sizes are measured only then.
    QTimer::singleShot(0, this, &TSettingsArea::FitLeftPanels);
}

// The profile row spans the video and audio panels, as wide as their texts need (the layout's
// own minimum: both panels, the space between them, and the profile row).
void TSettingsArea::FitLeftPanels() {
    // The pages not shown yet have not met the style: their lists would measure narrower than
    // they are, and the page shown later would be cut.
    Video_->ensurePolished();
    Audio_->ensurePolished();
    // Index 1 is the video/audio row, added after the profile panel in the constructor.
    const QLayout* panels = pnLeft->layout()->itemAt(1)->layout();
    const int both =
        Video_->minimumSizeHint().width() + panels->spacing() + Audio_->minimumSizeHint().width();
    // For example, video 300, spacing 6 and audio 250 give 556; a profile row needing 500 leaves
    // the width at 556, one needing 600 raises it to 600.
    pnLeft->setFixedWidth(std::max(both, Profile_->minimumSizeHint().width()));
}
