/*
 * Exercises the main window end to end. Each FormMainTest case builds a TFormMain over its own
 * scratch program folder and drives named controls and actions. It then checks the settings model,
 * enabled and hidden states, the files written on close, and the warnings caught through the
 * warning handler. Many cases depend on order: closing a window writes zorvane.ini and
 * profiles/__Last.ini, and a later Open over the same folder reads them back. The two Program
 * tests instead copy the built executable into a folder of its own, start it as a separate
 * process, and end it with a signal.
 */
#include "SettingsControlCases.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "commands/ArgumentBuilder.h"
#include "core/AppParams.h"
#include "core/IniFile.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderSettingsModel.h"
#include "settings/ListItemColors.h"
#include "settings/Profiles.h"
#include "windows/FormMain.h"
#include "windows/ProfileController.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/panels/FileListPanel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A program folder of its own for every test: the window's files are written there.
class FormMainTest : public ::testing::Test {
protected:
    // Every warning the program raises is appended to Warnings, so a test can count the messages
    // and read their wording.
    void SetUp() override {
        SetWarningHandler([this](const QString& text) { Warnings.append(text); });
    }
    // The handler's lambda captures this, so it is cleared with an empty function before the
    // fixture is destroyed.
    void TearDown() override { SetWarningHandler({}); }

    // The app folder is created before the window is built so its files land there. Each call
    // builds a fresh window over the same folder, so an Open after a close sees what the earlier
    // window saved.
    std::unique_ptr<TFormMain> Open() {
        QDir().mkpath(Dir.Path(u"app"_s));
        return std::make_unique<TFormMain>(
            TFormMainOptions{Dir.Path(u"app"_s), {}, NoDesktopBuses()});
    }
    // Shortcuts reach only the active window.
    static void Activate(QWidget* window) {
        // Key clicks sent by QTest go to the focused window, so the window must be shown and
        // actually active before a shortcut is tried.
        window->show();
        window->activateWindow();
        // A failure here returns only from this helper; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Paths under the same app folder that Open hands to the window.
    QString AppFile(const QString& name) const { return Dir.Path(u"app/"_s + name); }

    // Finds a child by object name. A missing one is recorded as a non-fatal failure carrying the
    // name, so the failure message points at the missing control.
    template <class T>
    static T* Control(const TFormMain& form, const char* name) {
        T* control = form.findChild<T*>(QLatin1StringView(name));
        EXPECT_TRUE(control) << name;
        return control;
    }
    // The encoder settings as a profile file holds them.
    QByteArray ProfileText(TFormMain& form) {
        // ++Saved gives every call a new file name (profile1.ini, profile2.ini, ...). Tests that
        // reload the latest save rebuild its name from Saved without incrementing.
        const QString path = Dir.Path(u"profile%1.ini"_s.arg(++Saved));
        form.Profiles().SaveTo(path);
        return ReadFile(path);
    }

    // A fresh scratch folder for each test, so no saved settings leak from one test into the next.
    TScratchDir Dir;
    // Filled by the handler installed in SetUp; some tests clear it themselves between rounds.
    QStringList Warnings;
    // Counts the profile files written so far, shared by ProfileText and the case loop.
    int Saved = 0;
};

} // namespace

// Every control of the settings panels follows the rules' table in every one of its cases: the
// window's enabled states are those the logic computes for the settings it shows.
TEST_F(FormMainTest, EveryControlFollowsTheEnabledStatesOfEveryCase) {
    using namespace settings_control_cases;
    // The default English strings, used to build and save each case's settings the same way the
    // window does.
    const TAppStrings strings;
    // One window serves every case, so each case must fully replace what the previous case left
    // behind.
    auto form = Open();
    for (const TCase& c : Cases()) {
        // Each case starts from the defaults and applies only its own change, so the expected
        // states depend on that change alone.
        TEncoderSettings s = DefaultEncoderSettings(strings);
        c.Change(s);
        const QString profile = Dir.Path(u"case%1.ini"_s.arg(++Saved));
        // The settings go through a profile file rather than straight into the model, so the load
        // path is tested as well.
        ASSERT_TRUE(SaveProfile(s, profile, strings));
        // A profile is read over the settings shown: over the defaults, as the case's are.
        form->findChild<QAction*>(u"actSetDefaultEncoderSettings"_s)->trigger();
        // Loading after the defaults action means any key the file lacks keeps its default,
        // matching how s was built.
        form->Profiles().LoadFrom(profile);
        // The expected states are computed from s with the same logic the window uses, keyed by
        // control name.
        const QHash<QString, bool> states = EnabledByName(EncoderControlStates(s));
        // This proves the loaded record gives the same states as the saved one; with c.What the
        // failing case is named.
        ASSERT_EQ(EnabledByName(EncoderControlStates(form->SettingsModel().Current())), states)
            << c.What;
        // Guards against an empty or truncated table passing vacuously: more than 50 controls must
        // be covered.
        ASSERT_GT(states.size(), 50);
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            // Every name in the table must exist as a widget in the window, or the loop stops at
            // the first missing one.
            const QWidget* control = form->findChild<QWidget*>(it.key());
            ASSERT_TRUE(control) << it.key().toStdString();
            EXPECT_EQ(control->isEnabled(), it.value()) << c.What << ": " << it.key().toStdString();
        }
        // The case's own On and Off lists are checked separately from the computed table, so a
        // wrong rule in that table cannot pass on its own.
        for (const QString& name : c.On)
            EXPECT_TRUE(form->findChild<QWidget*>(name)->isEnabled())
                << c.What << ": " << name.toStdString();
        for (const QString& name : c.Off)
            EXPECT_FALSE(form->findChild<QWidget*>(name)->isEnabled())
                << c.What << ": " << name.toStdString();
    }
}

// Drives single controls and checks that each one writes the record and changes other controls'
// enabled or hidden states at once.
TEST_F(FormMainTest, ControlsChangeTheRecordAndTheEnabledStates) {
    auto form = Open();
    auto* codec = Control<QComboBox>(*form, "cbAviVideoCodec");
    auto* bitrate = Control<QComboBox>(*form, "cbAviVideoBitrate");
    auto* threads = Control<QComboBox>(*form, "cbAviVideoThreads");
    EXPECT_TRUE(bitrate->isEnabled());
    // With the default codec the threads list is hidden, not merely disabled.
    EXPECT_TRUE(threads->isHidden());

    // The model stores the list index itself: index 9 becomes VideoCodec 9.
    codec->setCurrentIndex(9); // copy
    EXPECT_EQ(form->SettingsModel().Current().Avi.VideoCodec, 9);
    // Copying the stream leaves nothing to encode, so the bit rate and the resolution are greyed.
    EXPECT_FALSE(bitrate->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(*form, "cbResolution")->isEnabled());
    // The threads list appears only for index 2; it stays hidden for the defaults.
    codec->setCurrentIndex(2); // H.264 shows its threads list
    EXPECT_FALSE(threads->isHidden());

    // A click toggles the box and the record together; without copied audio, the audio codec and
    // interlacing lists are greyed.
    Control<QCheckBox>(*form, "chAudioDontCopy")->click();
    EXPECT_TRUE(form->SettingsModel().Current().Audio.DoNotCopyAudio);
    EXPECT_FALSE(Control<QComboBox>(*form, "cbAudioCodec")->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(*form, "cbInterlacing")->isEnabled());

    auto* pages = Control<QTabWidget>(*form, "pcVideoFormat");
    // The tab index selects the output format: tab 1 is MPG.
    pages->setCurrentIndex(1);
    EXPECT_EQ(form->SettingsModel().Current().OutputFormat, TOutputFormat::MPG);
    // Choosing the first MPG preset fills the info label with the preset's fixed format, size,
    // rate and audio.
    Control<QComboBox>(*form, "cbMpgVideo")->setCurrentIndex(0);
    EXPECT_EQ(Control<QLabel>(*form, "lblMpgInfo")->text(), u"MPEG-2 / 720 x 576 / 25 fps / AC3");
    // On the MPG page the audio copy box and the MPEG version list are greyed.
    EXPECT_FALSE(Control<QCheckBox>(*form, "chAudioDontCopy")->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(*form, "cbMpegVersion")->isEnabled());

    // The check box enables its slider; the slider is off until the box is checked.
    Control<QCheckBox>(*form, "chBrightness")->click();
    auto* brightness = Control<QSlider>(*form, "tbBrightness");
    EXPECT_TRUE(brightness->isEnabled());
    // The slider works in tenths: -15 shows as -1.5, formatted in the current locale.
    brightness->setValue(-15);
    EXPECT_EQ(Control<QLabel>(*form, "lblBrightnessValue")->text(), QLocale().toString(-1.5));
    // Volume is kept as a percentage and shown as a factor with two decimals: 50 shows as 0.50x.
    Control<QSlider>(*form, "tbAudioVolume")->setValue(50);
    EXPECT_EQ(Control<QLabel>(*form, "lblAudioVolume")->text(), u"0.50x");
    EXPECT_EQ(form->SettingsModel().Current().Audio.Volume, 50);

    // The frame rate is kept as typed, comma included; it is checked only when used.
    Control<QComboBox>(*form, "cbAviVideoFPS")->setCurrentText(u"29,97"_s);
    EXPECT_EQ(form->SettingsModel().Current().Avi.VideoFPS,
              u"29,97"); // checked when used, not typed

    // The defaults action also turns back to the first page, selects "Encoder default settings"
    // (index 1) in the profile chooser, and resets the volume label to 1.00x.
    form->findChild<QAction*>(u"actSetDefaultEncoderSettings"_s)->trigger();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(*form, "cbProfileNew")->currentIndex(), 1);
    EXPECT_FALSE(form->SettingsModel().Current().Audio.DoNotCopyAudio);
    EXPECT_TRUE(Control<QComboBox>(*form, "cbAudioCodec")->isEnabled());
    EXPECT_EQ(Control<QLabel>(*form, "lblAudioVolume")->text(), u"1.00x");
}

// The MP4 / MKV / WebM page: the container brings codecs it can hold, those it cannot and those
// the encoder lacks are greyed with the reason, the audio panel lists the page's audio codecs.
TEST_F(FormMainTest, TheModernPageFollowsTheContainerAndTheEncoder) {
    auto form = Open();
    // Reads a row of a combo's item model; every combo used here is expected to hold a
    // QStandardItemModel, which carries per-item enabled state and tooltips.
    const auto item = [](QComboBox* combo, int row) {
        return qobject_cast<QStandardItemModel*>(combo->model())->item(row);
    };
    auto* video = Control<QComboBox>(*form, "cbModernVideoCodec");
    auto* audio = Control<QComboBox>(*form, "cbModernAudioCodec");
    // Tab 2 holds MP4, MKV and WebM; turning to it selects MP4 first.
    Control<QTabWidget>(*form, "pcVideoFormat")->setCurrentIndex(2);
    EXPECT_EQ(form->SettingsModel().Current().OutputFormat, TOutputFormat::MP4);
    // On this page the audio panel's general codec list is hidden and the page's own list takes
    // its place.
    EXPECT_TRUE(Control<QComboBox>(*form, "cbAudioCodec")->isHidden());
    EXPECT_FALSE(audio->isHidden());
    // MP4 cannot hold VP9, so that row is greyed while H.265 stays selectable.
    EXPECT_TRUE(item(video, mvVP9)->isEnabled() == false);
    EXPECT_TRUE(item(video, mvH265)->isEnabled());

    // Switching to WebM replaces both codecs with ones WebM can hold, VP9 and Opus, and the lists
    // follow.
    Control<QComboBox>(*form, "cbModernContainer")->setCurrentIndex(2); // WebM
    // s refers to the live record, so every later check reads the current state without fetching
    // it again.
    const TEncoderSettings& s = form->SettingsModel().Current();
    EXPECT_EQ(s.OutputFormat, TOutputFormat::WEBM);
    EXPECT_EQ(s.Modern.VideoCodec, mvVP9);
    EXPECT_EQ(s.Modern.AudioCodec, maOpus);
    EXPECT_EQ(video->currentText(), u"VP9");
    EXPECT_EQ(audio->currentText(), u"Opus");
    EXPECT_FALSE(item(video, mvH264)->isEnabled());
    // The reason is given on the item's tooltip.
    EXPECT_EQ(item(video, mvH264)->toolTip(), u"This container cannot hold H.264 / AVC.");
    EXPECT_FALSE(item(audio, maAac)->isEnabled());
    auto* preset = Control<QComboBox>(*form, "cbModernPreset");
    // The preset list is rebuilt for the chosen codec; VP9's item 1 is the speed "5".
    EXPECT_EQ(preset->itemText(1), u"5"); // VP9's own speeds

    // A bit rate in place of constant quality; two passes with it.
    auto* quality = Control<QComboBox>(*form, "cbModernQuality");
    auto* bitrate = Control<QComboBox>(*form, "cbModernVideoBitrate");
    auto* twoPass = Control<QCheckBox>(*form, "chModernVideo2Pass");
    // In constant-quality mode the quality list shows, the bit rate is hidden, and two passes are
    // off.
    EXPECT_FALSE(quality->isHidden());
    EXPECT_TRUE(bitrate->isHidden());
    EXPECT_FALSE(twoPass->isEnabled());
    // Rate control 1 is a bit rate: ConstantQuality is cleared, the bit rate replaces the quality
    // list, and two passes become possible.
    Control<QComboBox>(*form, "cbModernRateControl")->setCurrentIndex(1);
    EXPECT_FALSE(s.Modern.ConstantQuality);
    EXPECT_TRUE(quality->isHidden());
    EXPECT_FALSE(bitrate->isHidden());
    EXPECT_TRUE(twoPass->isEnabled());
    // A quality target: a level by its stored name, or a typed score; one pass.
    auto* target = Control<QComboBox>(*form, "cbModernQualityTarget");
    EXPECT_TRUE(target->isHidden());
    // Rate control 2 is a quality target: both flags are set, only the target list shows, and two
    // passes are greyed again.
    Control<QComboBox>(*form, "cbModernRateControl")->setCurrentIndex(2);
    EXPECT_TRUE(s.Modern.ConstantQuality && s.Modern.TargetQuality);
    EXPECT_FALSE(target->isHidden());
    EXPECT_TRUE(quality->isHidden() && bitrate->isHidden());
    EXPECT_FALSE(twoPass->isEnabled());
    // The record keeps the level's stored name ("GOOD"), not its shown text; a typed score is kept
    // verbatim.
    target->setCurrentIndex(2);
    EXPECT_EQ(s.Modern.QualityTarget, u"GOOD");
    target->setEditText(u"0.985"_s);
    EXPECT_EQ(s.Modern.QualityTarget, u"0.985");
    // Back to bit-rate mode before the encoder check, so the saved profile below holds that mode.
    Control<QComboBox>(*form, "cbModernRateControl")->setCurrentIndex(1);

    // An encoder the program lacks is greyed, with its name.
    TEncoderList lacking;
    // Known marks the list as the installed encoders, so codecs whose encoder is absent get
    // greyed; only these three names are present.
    lacking.Known = true;
    lacking.Names = {u"libx264"_s, u"aac"_s, u"libopus"_s};
    form->SetEncoders(lacking);
    // Matroska holds VP9, so the codec stays; libx264 is listed, so H.264 is selectable, while
    // H.265 is greyed because libx265 is not.
    Control<QComboBox>(*form, "cbModernContainer")->setCurrentIndex(1); // Matroska
    EXPECT_EQ(s.Modern.VideoCodec, mvVP9);                              // Matroska holds it
    EXPECT_TRUE(item(video, mvH264)->isEnabled());
    EXPECT_FALSE(item(video, mvH265)->isEnabled());
    EXPECT_EQ(item(video, mvH265)->toolTip(), u"The installed FFmpeg has no libx265 encoder.");
    // setCurrentIndex still selects the greyed row; the preset list for H.265 starts at "Auto".
    video->setCurrentIndex(mvH265);
    EXPECT_EQ(preset->currentText(), u"Auto");
    preset->setCurrentIndex(preset->findText(u"slow"_s));
    EXPECT_EQ(s.Modern.Preset, u"slow");

    // A profile keeps the page; loading one shows it again.
    const QByteArray text = ProfileText(*form);
    EXPECT_TRUE(text.contains("OutputFormat=MKV")) << text.toStdString();
    EXPECT_TRUE(text.contains("[MODERN]\r\nVideoCodec=H265\r\n")) << text.toStdString();
    // The defaults go back to AVI, so the reload below has to restore both the format and the tab.
    form->findChild<QAction*>(u"actSetDefaultEncoderSettings"_s)->trigger();
    EXPECT_EQ(s.OutputFormat, TOutputFormat::AVI);
    // Saved still holds the number ProfileText just used, so this rebuilds that file's name.
    form->Profiles().LoadFrom(Dir.Path(u"profile%1.ini"_s.arg(Saved)));
    EXPECT_EQ(s.OutputFormat, TOutputFormat::MKV);
    // MKV shares tab 2 with MP4 and WebM.
    EXPECT_EQ(Control<QTabWidget>(*form, "pcVideoFormat")->currentIndex(), 2);
    EXPECT_EQ(preset->currentText(), u"slow");
}

// "Copy (no re-encoding)" copies the picture and the sound at once; off again, the container's
// own codecs; WebM, which holds no copy, has it greyed.
TEST_F(FormMainTest, CopyWithoutEncodingSetsBothCodecs) {
    auto form = Open();
    const TEncoderSettings& s = form->SettingsModel().Current();
    // The copy box lives on tab 2, with MP4 as the starting container.
    Control<QTabWidget>(*form, "pcVideoFormat")->setCurrentIndex(2);
    auto* copy = Control<QCheckBox>(*form, "chModernCopy");
    EXPECT_EQ(copy->text(), u"Copy (no re-encoding)");
    EXPECT_FALSE(copy->isChecked());
    // One click sets both codecs to copy, moves both lists to match, and greys the preset.
    copy->click();
    EXPECT_EQ(s.Modern.VideoCodec, mvCopy);
    EXPECT_EQ(s.Modern.AudioCodec, maCopy);
    EXPECT_EQ(Control<QComboBox>(*form, "cbModernVideoCodec")->currentIndex(), int(mvCopy));
    EXPECT_EQ(Control<QComboBox>(*form, "cbModernAudioCodec")->currentIndex(), int(maCopy));
    EXPECT_FALSE(Control<QComboBox>(*form, "cbModernPreset")->isEnabled());
    // Another codec chosen by hand: no longer a copy of both.
    Control<QComboBox>(*form, "cbModernAudioCodec")->setCurrentIndex(maAac);
    EXPECT_FALSE(copy->isChecked());
    // Checking and then unchecking it gives the container's own codecs: H.264 and AAC for MP4, not
    // the hand-chosen ones.
    copy->click();
    EXPECT_TRUE(copy->isChecked());
    copy->click();
    EXPECT_EQ(s.Modern.VideoCodec, mvH264);
    EXPECT_EQ(s.Modern.AudioCodec, maAac);
    // WebM holds no copied streams, so the box is greyed.
    Control<QComboBox>(*form, "cbModernContainer")->setCurrentIndex(2); // WebM
    EXPECT_FALSE(copy->isEnabled());
}

// The sound-only page: its format is the output's, the audio panel names the codec it writes
// and offers what that codec takes; "Copy" leaves nothing to set and no volume.
TEST_F(FormMainTest, TheSoundOnlyPageSetsTheFormatAndTheAudioPanel) {
    auto form = Open();
    const TEncoderSettings& s = form->SettingsModel().Current();
    auto* pages = Control<QTabWidget>(*form, "pcVideoFormat");
    EXPECT_EQ(pages->tabText(3), u"Audio only");
    // Tab 3 selects MP3 first.
    pages->setCurrentIndex(3);
    EXPECT_EQ(s.OutputFormat, TOutputFormat::MP3);
    // The label names the codec the output format implies; both codec lists are hidden because
    // there is no choice to make.
    auto* codec = Control<QLabel>(*form, "lblSoundOnlyCodec");
    EXPECT_FALSE(codec->isHidden());
    EXPECT_TRUE(Control<QComboBox>(*form, "cbAudioCodec")->isHidden());
    EXPECT_TRUE(Control<QComboBox>(*form, "cbModernAudioCodec")->isHidden());
    // With no picture there is no audio copy choice here; the page has its own copy box.
    EXPECT_FALSE(Control<QCheckBox>(*form, "chAudioDontCopy")->isEnabled());
    auto* bitrate = Control<QComboBox>(*form, "cbAudioBitrate");
    EXPECT_TRUE(bitrate->isEnabled());

    // Format index 3 is FLAC. A lossless codec takes no bit rate, yet the volume still applies.
    Control<QComboBox>(*form, "cbSoundOnlyFormat")->setCurrentIndex(3); // FLAC
    EXPECT_EQ(s.OutputFormat, TOutputFormat::FLAC);
    EXPECT_EQ(codec->text(), u"FLAC");
    EXPECT_FALSE(bitrate->isEnabled()); // lossless: no bit rate
    EXPECT_TRUE(Control<QSlider>(*form, "tbAudioVolume")->isEnabled());

    // Copying the sound leaves nothing to resample or scale, so volume and sampling are greyed.
    Control<QCheckBox>(*form, "chSoundOnlyCopy")->click();
    EXPECT_TRUE(s.SoundOnly.CopyAudio);
    EXPECT_FALSE(Control<QSlider>(*form, "tbAudioVolume")->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(*form, "cbAudioSampling")->isEnabled());

    // A profile keeps the page; loading one shows it again.
    const QByteArray text = ProfileText(*form);
    EXPECT_TRUE(text.contains("OutputFormat=FLAC")) << text.toStdString();
    EXPECT_TRUE(text.contains("[SOUNDONLY]\r\nCopyAudio=1")) << text.toStdString();
    // The defaults leave the page, so the codec label is hidden again.
    form->findChild<QAction*>(u"actSetDefaultEncoderSettings"_s)->trigger();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(codec->isHidden());
    // Loading the saved profile must turn back to tab 3 and tick the copy box again.
    form->Profiles().LoadFrom(Dir.Path(u"profile%1.ini"_s.arg(Saved)));
    EXPECT_EQ(s.OutputFormat, TOutputFormat::FLAC);
    EXPECT_EQ(pages->currentIndex(), 3);
    EXPECT_TRUE(Control<QCheckBox>(*form, "chSoundOnlyCopy")->isChecked());
}

// With no files listed, only actions that need neither files nor a selection are enabled.
TEST_F(FormMainTest, ActionsOnAnEmptyList) {
    auto form = Open();
    // A missing action counts as disabled and is also recorded as a failure with its name.
    const auto enabled = [&](const char* name) {
        QAction* action = form->Action(QLatin1StringView(name));
        EXPECT_TRUE(action) << name;
        return action && action->isEnabled();
    };
    // These work on an empty list.
    for (const char* name : {"actAddFiles", "actAddFolder", "actLoadFileList", "actLoadProfile",
                             "actSaveProfile", "actAbout", "actShowOptions", "actExit"})
        EXPECT_TRUE(enabled(name)) << name;
    // These need files, a selection or a chosen output folder.
    for (const char* name :
         {"actConvert", "actSaveBat", "actRemoveChecked", "actClearFileList", "actCheckAll",
          "actUncheckAll", "actInvertSelection", "actCheckSelected", "actUncheckSelected",
          "actSaveFileList", "actExploreDirectory", "actShowHideFileInfo", "actBrowseOutDir"})
        EXPECT_FALSE(enabled(name)) << name;
    // The folder part of the caption is empty when no file is selected.
    EXPECT_EQ(form->Action(u"actExploreDirectory"_s)->text(), u"Open directory \"\"");
    EXPECT_EQ(form->Action(u"actConvert"_s)->shortcut(), QKeySequence(u"Ctrl+E"_s));
    EXPECT_EQ(form->Action(u"actAbout"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+F1"_s));
    EXPECT_EQ(form->Action(u"actConvert"_s)->iconText(), u"Convert");
    EXPECT_EQ(form->Action(u"actHelp"_s)->text(), u"Help");
    EXPECT_EQ(form->Action(u"actColVideoBitrateVisible"_s)->text(), u"Video bitrate");
    EXPECT_FALSE(form->Action(u"actColVideoBitrateVisible"_s)->isChecked());
    EXPECT_TRUE(form->Action(u"actColStatusVisible"_s)->isChecked());
    // The typed table and the objects agree: the language files and the settings file know the
    // actions by their object names.
    QSet<QString> names;
    // Every action in the typed table must be the first child found by its object name, since
    // language and settings files refer to actions by those names.
    for (QAction* action : form->Actions().All()) {
        EXPECT_EQ(form->findChild<QAction*>(action->objectName()), action);
        // actEsc is only a shortcut and shows in no menu, so it alone may have no text.
        const bool shown = action != form->Actions().actEsc; // a shortcut only, in no menu
        EXPECT_TRUE(!shown || !action->text().isEmpty()) << action->objectName().toStdString();
        names.insert(action->objectName());
    }
    // The set equals the table's size, so no two actions share a name; it also equals the number
    // of actions the window holds directly, so the two counts agree.
    EXPECT_EQ(names.size(), form->Actions().All().size());
    EXPECT_EQ(names.size(), form->findChildren<QAction*>(Qt::FindDirectChildrenOnly).size());

    // Choosing the output folder enables its buttons.
    form->findChild<QWidget*>(u"rbOutDir"_s)->setProperty("checked", true);
    EXPECT_TRUE(enabled("actBrowseOutDir"));
    EXPECT_TRUE(form->findChild<QWidget*>(u"edOutDir"_s)->isEnabled());

    // Locked while a batch runs; profiles are then only shown, never loaded.
    form->SetLocked(true);
    EXPECT_FALSE(enabled("actAddFiles"));
    EXPECT_FALSE(enabled("actEsc"));
    EXPECT_FALSE(form->findChild<QWidget*>(u"pnAudio"_s)->isEnabled());
    Control<QComboBox>(*form, "cbAudioCodec"); // still there
    // The chooser can still be changed while locked; per the comment above, this shows a profile
    // without loading it.
    Control<QComboBox>(*form, "cbProfileNew")->setCurrentIndex(1);
    // Unlocking restores each action's own state rather than enabling everything: Convert stays
    // off with no files, and Browse stays on.
    form->SetLocked(false);
    EXPECT_TRUE(enabled("actAddFiles"));
    EXPECT_FALSE(enabled("actConvert"));
    EXPECT_TRUE(enabled("actBrowseOutDir"));
}

TEST_F(FormMainTest, ProfileChooserOrderColoursAndLoading) {
    // Writes a profile in the profiles folder with the [MAIN] header the chooser expects, then the
    // test's extra main keys, then any other sections.
    const auto profile = [&](const char* file, const QByteArray& main, const QByteArray& rest) {
        WriteFile(AppFile(u"profiles/"_s + QLatin1StringView(file)),
                  "[MAIN]\r\nAppName=Zorvane\r\nAppVer=1.14\r\n" + main + rest);
    };
    // b sorts second and raises the volume to 250.
    profile("b.ini", "SortIndex=2\r\n", "[AUDIO]\r\nVolume=250\r\n");
    // a sorts first, has its own colours, and names its codec by text rather than by index.
    profile("a.ini", "SortIndex=1\r\nBgColor=#102030\r\nFontColor=#F0F0F0\r\n",
            "[AVI]\r\nVideoCodec=H.264\r\n");
    // c has no SortIndex. The escaped \n in its display name becomes a CR LF pair in the item's
    // text.
    profile("c.ini", "DisplayName=Two\\nlines\r\n", "");
    // A profile of another application, by its AppName, is left out of the chooser.
    WriteFile(AppFile(u"profiles/other.ini"_s), "[MAIN]\r\nAppName=Else\r\n");
    auto form = Open();
    auto* chooser = Control<QComboBox>(*form, "cbProfileNew");
    QStringList items;
    for (int i = 0; i < chooser->count(); ++i)
        items << chooser->itemText(i);
    // The two fixed entries come first; then c, which has no SortIndex, ahead of a (1) and b (2).
    // Items without a DisplayName show the file's base name.
    EXPECT_EQ(items, (QStringList{u"The last session settings"_s, u"Encoder default settings"_s,
                                  u"Two\r\nlines"_s, u"a"_s, u"b"_s}));

    // The closed box is drawn in its item's background (the style may shade it a little).
    const auto near = [&](const QColor& expected) {
        // Samples the centre of the rendered closed box, one row down. Each channel may differ by
        // less than 24 from the expected colour, since the style can shade it.
        const QImage image = chooser->grab().toImage();
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2 + 1);
        return std::abs(c.red() - expected.red()) < 24 &&
               std::abs(c.green() - expected.green()) < 24 &&
               std::abs(c.blue() - expected.blue()) < 24;
    };
    form->show();
    // Item 3 is a: its "H.264" is stored as index 2, the index used for H.264 elsewhere in these
    // tests.
    chooser->setCurrentIndex(3); // a: H.264, with its own colours on the closed box
    EXPECT_EQ(form->SettingsModel().Current().Avi.VideoCodec, 2);
    EXPECT_TRUE(near(QColor(0x10, 0x20, 0x30)));
    // b has no colours of its own, so the box is compared with a fixed colour.
    chooser->setCurrentIndex(4);
    EXPECT_EQ(form->SettingsModel().Current().Audio.Volume, 250);
    EXPECT_TRUE(near(QColor(242, 235, 243)));
    // Back to the encoder defaults: volume 100, AVI codec 0.
    chooser->setCurrentIndex(1);
    EXPECT_EQ(form->SettingsModel().Current().Audio.Volume, 100);
    EXPECT_EQ(form->SettingsModel().Current().Avi.VideoCodec, 0);

    // Saved into the profiles folder: listed and selected; elsewhere: the list stays.
    Control<QSlider>(*form, "tbAudioVolume")->setValue(77);
    // A save into the profiles folder adds the file to the chooser (5 items become 6) and selects
    // it.
    form->Profiles().SaveTo(AppFile(u"profiles/mine.ini"_s));
    EXPECT_EQ(TIniFile(AppFile(u"profiles/mine.ini"_s)).ReadString(u"AUDIO"_s, u"Volume"_s, {}),
              u"77");
    ASSERT_EQ(chooser->count(), 6);
    EXPECT_EQ(chooser->currentText(), u"mine");
    // A save elsewhere writes the file but leaves the list and the selection unchanged.
    form->Profiles().SaveTo(Dir.Path(u"elsewhere.ini"_s));
    EXPECT_TRUE(QFileInfo::exists(Dir.Path(u"elsewhere.ini"_s)));
    EXPECT_EQ(chooser->count(), 6);
    EXPECT_EQ(chooser->currentText(), u"mine");

    // A save that fails reaches the user as a warning from the action, never as a crash.
    WriteFile(Dir.Path(u"blocker"_s), "x");
    Guarded(form.get(), [&] { form->Profiles().SaveTo(Dir.Path(u"blocker/p.ini"_s)); });
    // Exactly one warning is expected for the failed save.
    EXPECT_EQ(Warnings.size(), 1);
}

TEST_F(FormMainTest, EscClosesOnlyWhenAllowed) {
    {
        // Esc is enabled on the very first start, when no settings file exists yet; closing then
        // writes zorvane.ini.
        auto form = Open(); // no settings file: Esc closes
        Activate(form.get());
        EXPECT_TRUE(form->Action(u"actEsc"_s)->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    }
    ASSERT_TRUE(QFileInfo::exists(AppFile(u"zorvane.ini"_s)));
    {
        // Once a settings file exists without EscExit, Esc is disabled and the window stays open.
        auto form = Open(); // a settings file without EscExit: Esc does nothing
        Activate(form.get());
        EXPECT_FALSE(form->Action(u"actEsc"_s)->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        form->close();
    }
    TIniFile ini(AppFile(u"zorvane.ini"_s));
    // Setting EscExit in the file turns Esc back on for the next start.
    ini.WriteBool(u"MAIN"_s, u"EscExit"_s, true);
    ASSERT_TRUE(ini.Save());
    auto form = Open();
    Activate(form.get());
    // While locked, Esc is ignored even with EscExit set.
    form->SetLocked(true); // never during a conversion
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    form->SetLocked(false);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormMainTest, ASecondStartFindsEverythingAsLeft) {
    QByteArray before;
    {
        // Each change below must survive a close and a new start; closing writes both the settings
        // file and the last-session profile.
        auto form = Open();
        form->show();
        form->move(40, 50);
        form->resize(800, 600);
        Control<QTabWidget>(*form, "pcVideoFormat")->setCurrentIndex(1);
        Control<QComboBox>(*form, "cbAviVideoCodec")->setCurrentIndex(2);
        Control<QComboBox>(*form, "cbAudioBitrate")->setCurrentText(u"192"_s);
        Control<QSpinBox>(*form, "edCropLeft")->setValue(16);
        Control<QCheckBox>(*form, "chRotate")->click();
        Control<QComboBox>(*form, "cbRotate")->setCurrentText(u"90"_s);
        Control<QPlainTextEdit>(*form, "meParams")->setPlainText(u"-metadata title=\"x\""_s);
        // cbOutputExists and chKeepDates are window settings, kept in zorvane.ini rather than in a
        // profile.
        Control<QComboBox>(*form, "cbOutputExists")->setCurrentIndex(2);
        Control<QCheckBox>(*form, "chKeepDates")->click();
        form->Action(u"actColVideoCodecVisible"_s)->trigger();
        before = ProfileText(*form);
        form->close();
    }
    ASSERT_TRUE(QFileInfo::exists(AppFile(u"zorvane.ini"_s)));
    ASSERT_TRUE(QFileInfo::exists(AppFile(u"profiles/__Last.ini"_s)));
    auto form = Open();
    // The encoder settings must come back byte for byte, as the same profile text.
    EXPECT_EQ(ProfileText(*form), before);
    EXPECT_EQ(form->pos(), QPoint(40, 50));
    EXPECT_EQ(form->size(), QSize(800, 600));
    EXPECT_EQ(Control<QTabWidget>(*form, "pcVideoFormat")->currentIndex(), 1);
    EXPECT_EQ(Control<QComboBox>(*form, "cbRotate")->currentText(), u"90");
    EXPECT_EQ(Control<QComboBox>(*form, "cbOutputExists")->currentIndex(), 2);
    EXPECT_TRUE(Control<QCheckBox>(*form, "chKeepDates")->isChecked());
    EXPECT_TRUE(form->Action(u"actColVideoCodecVisible"_s)->isChecked());
    // Choosing "the last session settings" reloads what the previous close saved.
    Control<QComboBox>(*form, "cbProfileNew")->setCurrentIndex(1);
    Control<QComboBox>(*form, "cbProfileNew")->setCurrentIndex(0);
    EXPECT_EQ(ProfileText(*form), before);
}

TEST_F(FormMainTest, DamagedFilesStartWithDefaultsQuietly) {
    // A valid line followed by 50 MiB of filler: large enough that the program will not rewrite
    // it.
    const QByteArray huge = "[MAIN]\r\nRowHeight=30\r\n" + QByteArray(50 * 1024 * 1024, 'x');
    // Each case writes one damaged file into a fresh app folder and starts a window over it.
    const struct {
        const char* What;
        const char* File;
        QByteArray Bytes;
    } cases[] = {
        {"empty settings", "zorvane.ini", {}},
        {"NUL-filled settings", "zorvane.ini", QByteArray(1000, '\0')},
        {"random settings", "zorvane.ini", RandomBytes(20000, 3)},
        {"huge settings", "zorvane.ini", huge},
        {"out of range", "zorvane.ini",
         "[MAIN]\r\nLeft=-99999\r\nTop=-5\r\ncbOutputExists=9\r\ncbAfterConversion=-2\r\n"
         "RowHeight=1000\r\nOutputFormat=xyz\r\nffmpeg=/no/such/ffmpeg\r\nMine=1\r\n"},
        {"empty last session", "profiles/__Last.ini", {}},
        {"random last session", "profiles/__Last.ini", RandomBytes(20000, 4)},
        {"last session out of range", "profiles/__Last.ini",
         "[AVI]\r\nVideoCodec=77\r\n[AUDIO]\r\nAudioCodec=-3\r\nVolume=9999\r\nAudioChannels=12\r\n"
         "[MPG]\r\nVideoFormat=7\r\n[ADVANCED]\r\nResolution=300\r\nResWidth=-1\r\nInterlacing="
         "5\r\n"},
        {"profiles folder is a file", "profiles", "not a folder"},
    };
    TAppStrings strings;
    for (const auto& c : cases) {
        // A separate scratch folder per case, so no file is carried over from one case to the
        // next; the fixture's Dir is not used here.
        TScratchDir dir;
        const QString app = dir.Path(u"app"_s);
        WriteFile(app + u'/' + QLatin1StringView(c.File), c.Bytes);
        // Built directly instead of through Open, over the case's own folder.
        TFormMain form(TFormMainOptions{app, {}, NoDesktopBuses()});
        form.show();
        const TEncoderSettings& s = form.SettingsModel().Current();
        // Whatever the file held, the codec index lies in 0 to 9 and the volume is at most 300.
        EXPECT_GE(s.Avi.VideoCodec, 0) << c.What;
        EXPECT_LT(s.Avi.VideoCodec, 10) << c.What;
        EXPECT_LE(s.Audio.Volume, 300) << c.What;
        // The lists hold valid selections, and the AVI codec list shows a name.
        EXPECT_GE(form.findChild<QComboBox*>(u"cbOutputExists"_s)->currentIndex(), 0) << c.What;
        EXPECT_GE(form.findChild<QComboBox*>(u"cbMpgVideo"_s)->currentIndex(), 0) << c.What;
        EXPECT_FALSE(form.findChild<QComboBox*>(u"cbAviVideoCodec"_s)->currentText().isEmpty())
            << c.What;
        // The unusable ffmpeg path gives way to the one found on the system.
        EXPECT_EQ(AppParams.ffmpeg, SystemFFmpeg()) << c.What;
        // Nothing is reported while starting, however damaged the files are.
        EXPECT_TRUE(Warnings.isEmpty()) << c.What; // the start is quiet
        form.close();
        // What cannot be saved at the end is told, once: a file too large to rewrite safely, a
        // profiles "folder" that is a file.
        const bool unsaved = QByteArray(c.What) == "huge settings" ||
                             QByteArray(c.What) == "profiles folder is a file";
        EXPECT_EQ(Warnings.size(), unsaved ? 1 : 0) << c.What;
        Warnings.clear();
        // A key the program does not know survives its rewrite of the file.
        if (QByteArray(c.What) == "out of range") {
            EXPECT_EQ(TIniFile(app + u"/zorvane.ini"_s).ReadString(u"MAIN"_s, u"Mine"_s, {}), u"1");
        }
        // The huge file is left untouched, so its size is unchanged.
        if (QByteArray(c.What) == "huge settings") {
            EXPECT_EQ(QFileInfo(app + u"/zorvane.ini"_s).size(), huge.size()); // never rewritten
        }
    }
}

// Stay-on-top is a toggle on the main window; the secondary windows keep the flag in both states
// and stay children of the main window.
TEST_F(FormMainTest, StayOnTopKeepsSecondaryWindowsOnTop) {
    auto form = Open();
    form->show();
    // The About action creates the dialog as a child of the window and registers it among the
    // secondary windows.
    form->Action(u"actAbout"_s)->trigger();
    QWidget* about = form->findChild<QDialog*>(u"FormAbout"_s);
    ASSERT_TRUE(about);
    ASSERT_TRUE(form->SecondaryWindows().contains(about));
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->parentWidget(), form.get());
    // The first trigger turns the mode on and the second turns it off; the action's check state
    // must not be changed by updating the secondary windows.
    for (bool expected : {true, false}) {
        form->Action(u"actStayOnTop"_s)->trigger();
        EXPECT_EQ(form->Action(u"actStayOnTop"_s)->isChecked(), expected);
        EXPECT_EQ(bool(form->windowFlags() & Qt::WindowStaysOnTopHint), expected);
        for (QWidget* window : form->SecondaryWindows()) {
            EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_EQ(window->parentWidget(), form.get());
        }
        EXPECT_EQ(form->Action(u"actStayOnTop"_s)->isChecked(), expected);
    }
    // The key that opens the about window closes it.
    Activate(about);
    // Ctrl+Shift+F1 is actAbout's shortcut (checked above); pressed in the dialog, it closes it.
    QTest::keyClick(about, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(FormMainTest, MinimizingToATrayThatDoesNotExistMinimizes) {
    auto form = Open();
    form->show();
    form->Action(u"actMinimizeToTray"_s)->trigger();
    // With a tray the window hides and the show/hide action brings it back; without one it is
    // minimized instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(form->isVisible());
        form->Action(u"actShowHideMainWindow"_s)->trigger();
        EXPECT_TRUE(form->isVisible());
    } else {
        EXPECT_TRUE(form->isMinimized());
    }
}

// The real program, told to end by the system, saves like its close button.
TEST(Program, EndingSignalSavesSettingsAndTheLastProfile) {
    // The built executable is copied into the test's own app folder, and its files are checked
    // there.
    TScratchDir dir;
    const QString app = dir.Path(u"app"_s);
    QDir().mkpath(app);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORVANE_GUI), app + u"/zorvane"_s));
    // Both files are removed before each signal, so finding them afterwards shows that this run
    // wrote them.
    for (const int signal : {SIGTERM, SIGHUP}) {
        QFile::remove(app + u"/zorvane.ini"_s);
        QFile::remove(app + u"/profiles/__Last.ini"_s);
        TTestProcess program;
        ASSERT_TRUE(
            program.Start(app + u"/zorvane"_s, {}, {{}, {}, {u"QT_QPA_PLATFORM=offscreen"_s}}));
        // The signal is sent only once the process has a handler for it; by POSIX default, SIGTERM
        // and SIGHUP end a process outright, which would save nothing.
        ASSERT_TRUE(WaitUntilItCatches(program.Pid(), signal, 20000));
        ::kill(program.Pid(), signal);
        ASSERT_TRUE(program.WaitForFinished(20000));
        // A signal of 0 and exit code 0 mean the program returned normally from its own handling;
        // the settings file must hold a [PROGRESS] section and the profile an [ADVANCED] one.
        EXPECT_EQ(program.Signal(), 0) << signal;
        EXPECT_EQ(program.ExitCode(), 0) << program.Err().toStdString();
        EXPECT_TRUE(TIniFile(app + u"/zorvane.ini"_s).SectionExists(u"PROGRESS"_s)) << signal;
        EXPECT_TRUE(TIniFile(app + u"/profiles/__Last.ini"_s).SectionExists(u"ADVANCED"_s));
    }
}

// The program runs natively under a Wayland compositor (Debian's weston, headless): started with
// a file, ended by SIGTERM, it has written its settings; X11 is not needed for any of it.
TEST(Program, RunsUnderWayland) {
    // SKIP_UNLESS_REQUIRED skips when weston is absent, unless the environment requires the test.
    if (QStandardPaths::findExecutable(u"weston"_s).isEmpty())
        SKIP_UNLESS_REQUIRED("weston is not installed (./setup.sh installs it)");
    TScratchDir dir;
    const QString runtime = dir.Path(u"runtime"_s);
    ASSERT_TRUE(QDir().mkpath(runtime));
    // Wayland clients and compositors expect XDG_RUNTIME_DIR to be a folder only its owner can
    // read, write and enter.
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString runtimeEntry = u"XDG_RUNTIME_DIR="_s + runtime;
    TTestProcess weston;
    // A headless weston with a named socket; idle time 0 turns off its idle timeout.
    ASSERT_TRUE(weston.Start(
        u"weston"_s,
        {u"--backend=headless-backend.so"_s, u"--socket=zorvane-test"_s, u"--idle-time=0"_s},
        {{}, {}, {runtimeEntry}}));
    // The compositor is ready once its socket file appears in the runtime folder; its error output
    // is shown if it never does.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(runtime + u"/zorvane-test"_s); }, 10000))
        << weston.Err().toStdString();
    const QString app = dir.Path(u"app"_s);
    QDir().mkpath(app);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORVANE_GUI), app + u"/zorvane"_s));
    const QString clip = dir.Path(u"clip.flv"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"clip.flv"_s), clip));
    TTestProcess program;
    // DISPLAY is emptied so the program cannot fall back to X11, and the Wayland platform is
    // requested explicitly.
    ASSERT_TRUE(program.Start(app + u"/zorvane"_s, {clip},
                              {{},
                               {},
                               {runtimeEntry, u"WAYLAND_DISPLAY=zorvane-test"_s,
                                u"QT_QPA_PLATFORM=wayland"_s, u"DISPLAY="_s}}));
    ASSERT_TRUE(WaitUntilItCatches(program.Pid(), SIGTERM, 20000));
    ::kill(program.Pid(), SIGTERM);
    ASSERT_TRUE(program.WaitForFinished(20000));
    EXPECT_EQ(program.Signal(), 0);
    EXPECT_EQ(program.ExitCode(), 0) << program.Err().toStdString();
    EXPECT_TRUE(TIniFile(app + u"/zorvane.ini"_s).SectionExists(u"MAIN"_s))
        << program.Err().toStdString();
    // Any complaint about the platform plugin would mean Wayland did not load.
    EXPECT_FALSE(program.Err().contains("platform plugin")) << program.Err().toStdString();
}

TEST_F(FormMainTest, EncoderHelpShowsTheEncodersOwnOptions) {
    // A test language that translates only the caption later used as the dialog's title.
    WriteFile(AppFile(u"lang/Testish.ini"_s),
              "[INFO]\r\nLangName_InEnglish=Testish\r\nLangName_Native=Testisch\r\n"
              "[MAIN]\r\ngbFFmpegParams=Kodierer-Parameter\r\n");
    auto form = Open();
    form->show();
    form->findChild<QPushButton*>(u"btnFFParams"_s)->click();
    // The dialog object exists right after the click, but it shows only once the encoder has
    // answered.
    auto* view = form->findChild<QDialog*>(u"FormTextView"_s);
    ASSERT_TRUE(view);
    // The encoder answers off the window's thread; the window shows when it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 20000));
    auto* text = view->findChild<QPlainTextEdit*>(u"me"_s);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->window()->isVisible());
    // The text is the encoder's option list, so it contains "-codec".
    EXPECT_TRUE(text->toPlainText().contains(u"-codec"_s))
        << text->toPlainText().left(200).toStdString();
    EXPECT_TRUE(text->isReadOnly());
    const QFontMetrics metrics(text->font());
    // In a fixed-pitch font 'i' and 'W' are equally wide; on failure the family in use is printed.
    EXPECT_EQ(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'))
        << QFontInfo(text->font()).family().toStdString();
    // It follows the language like every other window.
    form->SwitchLanguage(u"Testisch"_s);
    EXPECT_EQ(view->windowTitle(), u"Kodierer-Parameter");
}

TEST_F(FormMainTest, SwitchingLanguageKeepsWhatTheUserTyped) {
    WriteFile(AppFile(u"lang/Testish.ini"_s),
              "[INFO]\r\nLangName_InEnglish=Testish\r\nLangName_Native=Testisch\r\n"
              "[MAIN]\r\nAuto=Selbst\r\nlblProfile=Profil:\r\nactConvert=Umwandeln\r\n"
              "[Progress]\r\nlblStatus=Zustand:\r\n");
    auto form = Open();
    // The lang folder holds only the test language.
    ASSERT_EQ(form->Languages().Items().size(), 1);
    auto* aspect = Control<QComboBox>(*form, "cbAviVideoAspect");
    // A typed value not in the list, which a language switch must not replace.
    aspect->setCurrentText(u"2.35"_s);
    auto* bitrate = Control<QComboBox>(*form, "cbAviVideoBitrate");
    // Index 0 is the list's "Auto" item, whose text is translated.
    ASSERT_EQ(bitrate->currentIndex(), 0);
    // The name matches in a different case, and the file's name becomes the stored choice.
    form->SwitchLanguage(u"testisch"_s);
    EXPECT_EQ(AppParams.LanguageIni, u"Testish.ini");
    EXPECT_EQ(Control<QLabel>(*form, "lblProfile")->text(), u"Profil:");
    EXPECT_EQ(form->Action(u"actConvert"_s)->text(), u"Umwandeln");
    EXPECT_EQ(aspect->currentText(), u"2.35");
    // The selected "Auto" item is retranslated, and the record holds the shown text, "Selbst".
    EXPECT_EQ(bitrate->currentText(), u"Selbst");
    EXPECT_EQ(form->SettingsModel().Current().Avi.VideoBitrate, u"Selbst");
    // The progress dialog's status caption comes from lblStatus in [Progress], even though its
    // object name is lblStatusDesc.
    EXPECT_EQ(form->findChild<QDialog*>(u"FormProgress"_s)
                  ->findChild<QLabel*>(u"lblStatusDesc"_s)
                  ->text(),
              u"Zustand:");
    // An unknown language name leaves the texts as they are.
    form->SwitchLanguage(u"Nobody"_s); // no such language: nothing changes
    EXPECT_EQ(Control<QLabel>(*form, "lblProfile")->text(), u"Profil:");
    form->close();

    // The saved choice is the language of the next start.
    auto again = Open();
    EXPECT_EQ(Control<QLabel>(*again, "lblProfile")->text(), u"Profil:");
    EXPECT_EQ(again->Strings().Main.Auto, u"Selbst");
    again->close();

    // Its file gone (removed, or on a share not mounted yet): English texts, and the choice is
    // kept for when the file is back rather than replaced at the next save.
    ASSERT_TRUE(QFile::remove(AppFile(u"lang/Testish.ini"_s)));
    // With the language file gone the start falls back to the built-in English strings, yet keeps
    // LanguageIni both in memory and in the file it saves.
    auto without = Open();
    EXPECT_EQ(without->Strings().Main.Auto, TAppStrings().Main.Auto);
    EXPECT_EQ(AppParams.LanguageIni, u"Testish.ini");
    without->close();
    EXPECT_EQ(TIniFile(AppFile(u"zorvane.ini"_s)).ReadString(u"MAIN"_s, u"LanguageIni"_s, {}),
              u"Testish.ini");
}

// Qt's own texts (standard buttons, file dialogs) and the window's messages follow the language.
TEST_F(FormMainTest, QtsOwnTextsAndTheMessagesFollowTheLanguage) {
    // The shipped language files beside the built executable are copied into the test's program
    // folder.
    const QString shipped = QFileInfo(QStringLiteral(ZORVANE_GUI)).path() + u"/lang/"_s;
    for (const QString& file : {u"German.ini"_s, u"English.ini"_s})
        WriteFile(AppFile(u"lang/"_s + file), ReadFile(shipped + file));
    const QString folder = Dir.Path(u"gone"_s);
    const QString clip = folder + u"/clip.flv"_s;
    // The clip sits in a folder that is deleted after the clip is added, so opening its folder
    // must fail.
    WriteFile(clip, ReadFile(MediaFile(u"clip.flv"_s)));
    auto form = Open();
    form->SwitchLanguage(u"Deutsch"_s);
    // Qt's own standard texts are translated too: "Cancel" becomes "Abbrechen".
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen");
    form->FileList()->AddFiles({clip});
    form->FileList()->View()->selectRow(0);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QAction* explore = form->Action(u"actExploreDirectory"_s);
    // The action is enabled only once the list has taken the selection, which can come later, so
    // the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return explore->isEnabled(); }));
    explore->trigger();
    // The warning is in German and names the missing folder.
    EXPECT_EQ(Warnings, QStringList{u"Der Ordner „%1“ existiert nicht!"_s.arg(folder)});
    form->SwitchLanguage(u"English"_s);
    // Switching back restores Qt's English texts.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel");
}

// Under a dark palette the texts the program colours itself stay readable.
TEST_F(FormMainTest, ColouredTextsReadOnADarkPalette) {
    // The application palette is global, so it is saved here and restored at the end.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    for (const auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, Qt::white);
    QApplication::setPalette(dark);
    // The resolution list is read from data/resolutions.txt, so the shipped file is copied in.
    WriteFile(AppFile(u"data/resolutions.txt"_s),
              ReadFile(QFileInfo(QStringLiteral(ZORVANE_GUI)).path() + u"/data/resolutions.txt"_s));
    // Takes the first six-digit color: value; the lookbehind skips background-color.
    const auto colourIn = [](const QString& text) {
        const QRegularExpressionMatch m =
            QRegularExpression(u"(?<!-)color:\\s*(#[0-9a-fA-F]{6})"_s).match(text);
        const QColor c(m.captured(1));
        return TRgb{c.red(), c.green(), c.blue()};
    };
    {
        auto form = Open();
        auto* progress = form->findChild<TFormProgress*>(u"FormProgress"_s);
        ASSERT_TRUE(progress);
        // Sets the status in the given colour, which must be lightened on a dark window to stay
        // readable.
        progress->SetStatus(u"Error"_s, 0x000000C0); // dark red
        const QString status = progress->findChild<QLabel*>(u"lblStatus"_s)->text();
        // 4.5:1 is the WCAG contrast minimum for normal text; it is measured against the dark
        // window colour.
        EXPECT_GE(ContrastRatio(colourIn(status), {53, 53, 53}), 4.5) << status.toStdString();
        auto* resolution = Control<QComboBox>(*form, "cbResolution");
        // Any item containing "16:9" is chosen; the combo is then coloured for it through its
        // style sheet.
        const int hd = resolution->findText(u"16:9"_s, Qt::MatchContains);
        ASSERT_GE(hd, 0);
        resolution->setCurrentIndex(hd);
        const QString sheet = resolution->styleSheet();
        const QColor background(
            QRegularExpression(u"background:\\s*(#[0-9a-fA-F]{6})"_s).match(sheet).captured(1));
        // The text colour must reach 4.5:1 against the background the same style sheet sets.
        EXPECT_GE(ContrastRatio(colourIn(sheet),
                                {background.red(), background.green(), background.blue()}),
                  4.5)
            << sheet.toStdString();
    }
    QApplication::setPalette(before);
}

// Every control the keyboard reaches has a name for screen readers, in every window, and the
// names follow the language.
TEST_F(FormMainTest, EveryControlHasAnAccessibleName) {
    // A test language giving the volume label, the stay-on-top action and the overflow button
    // their own texts.
    WriteFile(AppFile(u"lang/Testish.ini"_s),
              "[INFO]\r\nLangName_InEnglish=Testish\r\nLangName_Native=Testisch\r\n"
              "[MAIN]\r\nlblAudioVolume=Lautstaerke:\r\nactStayOnTop=Oben bleiben\r\n"
              "btnMoreTools=Weitere\r\n");
    auto form = Open();
    form->show();
    // The tool bar's buttons that show only their picture say their action's name.
    const auto pictureButtons = [&] {
        QList<QToolButton*> buttons;
        for (auto* button : form->findChild<QToolBar*>(u"tbMain"_s)->findChildren<QToolButton*>())
            if (button->toolButtonStyle() == Qt::ToolButtonIconOnly && button->defaultAction())
                buttons.append(button);
        return buttons;
    };
    // Exactly three such buttons are expected.
    ASSERT_EQ(pictureButtons().size(), 3);
    // So does the arrow of the buttons a narrow window has no room for.
    auto* more = form->findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->accessibleName(), u"More tools");
    for (QToolButton* button : pictureButtons()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(a);
        // Each icon-only button's accessible name is its action's icon text, which must not be
        // empty.
        EXPECT_EQ(a->text(QAccessible::Name), button->defaultAction()->iconText());
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << button->objectName().toStdString();
    }
    // Opening these creates the secondary windows, so they are checked as well.
    for (const char* action : {"actShowOptions", "actShowHideFileInfo", "actAbout"})
        form->Action(QLatin1StringView(action))->trigger();
    QStringList windows{form->objectName()};
    QStringList unnamed;
    QList<QWidget*> roots{form.get()};
    roots += form->SecondaryWindows();
    // The page is turned for every root because each page shows different controls in the shared
    // panels.
    for (const int page : {2, 3, 0}) // the MP4 / MKV / WebM page, the sound-only one, then AVI
        for (QWidget* root : roots) {
            Control<QTabWidget>(*form, "pcVideoFormat")->setCurrentIndex(page);
            for (QWidget* w : root->findChildren<QWidget*>()) {
                // Only focusable controls visible in that window are checked. Item views and
                // scroll bars are skipped, as are widgets belonging to another window.
                if (!w->isVisibleTo(root) || w->focusPolicy() == Qt::NoFocus ||
                    w->inherits("QAbstractItemView") || w->inherits("QScrollBar") ||
                    w->window() != root)
                    continue;
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
                if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed.append(root->objectName() + u'.' + w->objectName() + u'(' +
                                   QLatin1StringView(w->metaObject()->className()) + u')');
            }
        }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", "_s).toStdString();
    auto* volume = Control<QSlider>(*form, "tbAudioVolume");
    ASSERT_TRUE(volume);
    const QString english = volume->accessibleName();
    EXPECT_FALSE(english.isEmpty());
    form->SwitchLanguage(u"Testisch"_s);
    // The accessible name follows the label's translated text, without its trailing colon.
    EXPECT_EQ(volume->accessibleName(), u"Lautstaerke");
    EXPECT_EQ(form->findChild<QToolButton*>(u"btnStayOnTop"_s)->accessibleName(), u"Oben bleiben");
    // The overflow arrow takes its name from btnMoreTools in the language file.
    EXPECT_EQ(more->accessibleName(), u"Weitere");
}

// At the window's first size, 934 x 712, every caption and list fits in every shipped language,
// on every kind of output format page:
// no label, check box, button or closed list narrower than what it shows, and the advanced
// settings reflow instead of scrolling sideways.
TEST_F(FormMainTest, EveryCaptionFitsInEveryLanguage) {
    const QString shipped = QFileInfo(QStringLiteral(ZORVANE_GUI)).path();
    // Every shipped language and data file is copied, so all languages and their lists are
    // measured.
    for (const QString& folder : {u"lang"_s, u"data"_s})
        for (const QFileInfo& file : QDir(shipped + u'/' + folder).entryInfoList(QDir::Files))
            WriteFile(AppFile(folder + u'/' + file.fileName()), ReadFile(file.filePath()));
    auto form = Open();
    form->resize(934, 712);
    form->show();
    // The options dialog is measured alongside the main window.
    form->Action(u"actShowOptions"_s)->trigger();
    QWidget* options = form->findChild<QDialog*>(u"FormOptions"_s);
    ASSERT_TRUE(options);
    // All eight shipped languages must be found.
    ASSERT_EQ(form->Languages().Items().size(), 8);
    QStringList cut;
    // The AVI page, the MP4 / MKV / WebM page with the audio panel's list of its codecs, then
    // the sound-only page; each page turned to after the language, as a user does (a page first
    // shown then has not been measured as it is).
    for (const int page : {0, 2, 3})
        for (const TLangIniListItem& language : form->Languages().Items()) {
            // The language is switched first and the page turned afterwards, the order a user
            // follows.
            form->SwitchLanguage(language.LangName_Native);
            Control<QTabWidget>(*form, "pcVideoFormat")->setCurrentIndex(page);
            // Layouts settle: a reflow asks for another one, however busy the machine is.
            for (int pass = 0; pass < 5; ++pass) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            QTest::qWait(20);
            for (QWidget* root : {static_cast<QWidget*>(form.get()), options}) {
                for (QWidget* w : root->findChildren<QWidget*>()) {
                    if (!w->isVisibleTo(root) || w->window() != root)
                        continue;
                    // What the control shows needs this width: a label's or check box's own size
                    // hint; a push button's text (its size hint adds the style's least width); the
                    // current item of a closed list.
                    int needed = 0;
                    const auto* label = qobject_cast<QLabel*>(w);
                    const auto* combo = qobject_cast<QComboBox*>(w);
                    // Word-wrapping labels may grow taller instead, so they are not measured by
                    // width.
                    if (label && !label->wordWrap() && !label->text().isEmpty()) {
                        needed = w->sizeHint().width();
                    } else if (const auto* button = qobject_cast<QPushButton*>(w)) {
                        // The & of a mnemonic takes no space; 8 pixels are added for the frame.
                        needed =
                            w->fontMetrics().horizontalAdvance(button->text().remove(u'&')) + 8;
                    } else if (qobject_cast<QAbstractButton*>(w) && !w->inherits("QToolButton")) {
                        needed = w->sizeHint().width();
                    } else if (combo && !combo->isEditable() && combo->currentIndex() >= 0) {
                        // For a closed list the style's size for its current text gives the width
                        // it needs, independent of the longest item.
                        QStyleOptionComboBox option;
                        option.initFrom(combo);
                        option.frame = combo->hasFrame();
                        option.iconSize = combo->iconSize();
                        option.currentText = combo->currentText();
                        const QSize text(
                            combo->fontMetrics().horizontalAdvance(combo->currentText()),
                            combo->fontMetrics().height());
                        needed = combo->style()
                                     ->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo)
                                     .width();
                        // A list sized to its items measures them itself.
                        if (combo->sizeAdjustPolicy() == QComboBox::AdjustToContents)
                            needed = combo->sizeHint().width();
                    }
                    // Each shortfall is reported as language: object (width < needed).
                    if (w->width() < needed)
                        cut.append(language.LangName_InEnglish + u": "_s + w->objectName() +
                                   u" ("_s + QString::number(w->width()) + u" < "_s +
                                   QString::number(needed) + u')');
                }
            }
            // The advanced settings must reflow within their width, so a visible horizontal scroll
            // bar counts as a failure.
            const auto* advanced = Control<QScrollArea>(*form, "sbAdvanced");
            if (advanced->horizontalScrollBar()->isVisible())
                cut.append(language.LangName_InEnglish +
                           u": the advanced settings scroll sideways"_s);
        }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u"\n"_s).toStdString();
}

TEST_F(FormMainTest, OptionsChangeTheListAndTheProgramAtOnce) {
    // A test language that names the options window, and an English file so the language list has
    // two entries.
    WriteFile(AppFile(u"lang/Testish.ini"_s),
              "[INFO]\r\nLangName_InEnglish=Testish\r\nLangName_Native=Testisch\r\n"
              "[Options]\r\nCaption=Einstellungen\r\n");
    WriteFile(AppFile(u"lang/English.ini"_s),
              "[INFO]\r\nLangName_InEnglish=English\r\nLangName_Native=English\r\n");
    auto form = Open();
    Activate(form.get());
    // F12 opens the options.
    QTest::keyClick(form.get(), Qt::Key_F12);
    auto* options = form->findChild<QDialog*>(u"FormOptions"_s);
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible());
    auto* header = form->findChild<QTableView*>(u"ng"_s)->horizontalHeader();
    // The file list header follows the font size at once: 34 pixels at 14, 22 at 13.
    options->findChild<QSpinBox*>(u"edFileListFontSize"_s)->setValue(14);
    EXPECT_EQ(header->height(), 34);
    options->findChild<QSpinBox*>(u"edFileListFontSize"_s)->setValue(13);
    EXPECT_EQ(header->height(), 22);
    // Option 2 sets file analysis to none at once, with no confirmation step.
    options->findChild<QComboBox*>(u"cbFileListFileAnalysis"_s)->setCurrentIndex(2);
    EXPECT_EQ(AppParams.FileAnalysis, TFileAnalysis::faNone);
    // Index 0 of the options' codec list is H.264; a start from the defaults then gives AVI codec
    // 2, so the two lists number the codecs differently.
    options->findChild<QComboBox*>(u"cbDefaultVideoCodec"_s)->setCurrentIndex(0); // H.264
    auto* atOnce = options->findChild<QComboBox*>(u"cbSimultaneousConversions"_s);
    EXPECT_EQ(atOnce->currentText(), u"Auto");
    // "Auto" first, then one entry for each processor core.
    EXPECT_EQ(atOnce->count(), 1 + GetProcessorCount()); // Auto, 1 .. the cores
    atOnce->setCurrentIndex(1);
    auto* split = options->findChild<QComboBox*>(u"cbSplitFiles"_s);
    EXPECT_EQ(split->currentText(), u"Auto");
    split->setCurrentIndex(1); // Never
    auto* language = options->findChild<QComboBox*>(u"cbLanguage"_s);
    ASSERT_EQ(language->count(), 2);
    // The options window retranslates immediately.
    language->setCurrentIndex(language->findText(u"Testisch"_s));
    EXPECT_EQ(options->windowTitle(), u"Einstellungen");
    // A screenshot is saved only when the variable names a folder.
    if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        options->grab().save(shots + u"/options.png"_s);
    Activate(options);
    // F12 in the options window closes it.
    QTest::keyClick(options, Qt::Key_F12); // the key that opens it closes it
    EXPECT_FALSE(options->isVisible());
    form->close();

    // Every choice made in the options must survive the close and the new start.
    auto again = Open();
    again->findChild<QAction*>(u"actSetDefaultEncoderSettings"_s)->trigger();
    EXPECT_EQ(again->SettingsModel().Current().Avi.VideoCodec, 2);
    EXPECT_EQ(AppParams.FileAnalysis, TFileAnalysis::faNone);
    again->findChild<QAction*>(u"actShowOptions"_s)->trigger();
    auto* reopened = again->findChild<QDialog*>(u"FormOptions"_s);
    EXPECT_EQ(reopened->findChild<QComboBox*>(u"cbFileListFileAnalysis"_s)->currentIndex(), 2);
    EXPECT_EQ(reopened->findChild<QComboBox*>(u"cbLanguage"_s)->currentText(), u"Testisch");
    EXPECT_EQ(reopened->findChild<QComboBox*>(u"cbSimultaneousConversions"_s)->currentIndex(), 1);
    EXPECT_EQ(reopened->findChild<QComboBox*>(u"cbSplitFiles"_s)->currentIndex(), 1);
}

TEST_F(FormMainTest, ToolsInfoReportsBothTools) {
    auto form = Open();
    form->show();
    form->findChild<QAction*>(u"actToolsInfo"_s)->trigger();
    auto* window = form->findChild<QDialog*>(u"FormToolsInfo"_s);
    ASSERT_TRUE(window);
    // The dialog shows only once both tools have answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 20000));
    EXPECT_TRUE(window->isVisible());
    const QString text = window->findChild<QPlainTextEdit*>(u"me"_s)->toPlainText();
    // FFmpeg's section comes first, and MediaInfo's starts on a line of its own.
    EXPECT_TRUE(text.startsWith(u"FFmpeg\n"_s));
    EXPECT_TRUE(text.contains(u"\nMediaInfo\n"_s));
    // The report describes the FFmpeg executable in use, expected here to be a 64-bit x86-64 ELF.
    EXPECT_TRUE(text.contains(u"      Binary type: 64-bit Executable / ELF64 / AMD64"_s));
    if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        window->grab().save(shots + u"/tools-info.png"_s);
}

TEST_F(FormMainTest, InstalledWindowListsShippedProfilesAndSavesInTheUserFolder) {
    // An installed layout: the program folder is prefix/bin, and shipped profiles live in
    // prefix/share/zorvane/profiles.
    const QString prefix = Dir.Path(u"prefix"_s);
    QDir().mkpath(prefix + u"/bin"_s);
    WriteFile(prefix + u"/share/zorvane/profiles/Loud.ini"_s,
              "[MAIN]\r\nAppName=Zorvane\r\nAppVer=1.14\r\n[AUDIO]\r\nVolume=300\r\n");
    // XDG_CONFIG_HOME is saved, pointed at the scratch folder, and restored at the end.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", Dir.Path(u"config"_s).toUtf8());
    {
        TFormMain form(TFormMainOptions{prefix + u"/bin"_s, {}, NoDesktopBuses()});
        auto* chooser = Control<QComboBox>(form, "cbProfileNew");
        // The shipped profile follows the two fixed entries.
        ASSERT_EQ(chooser->count(), 3);
        EXPECT_EQ(chooser->itemText(2), u"Loud");
        chooser->setCurrentIndex(2);
        EXPECT_EQ(form.SettingsModel().Current().Audio.Volume, 300);
        form.close();
    }
    // Settings and the last session are written under the config folder.
    EXPECT_TRUE(QFileInfo::exists(Dir.Path(u"config/zorvane/zorvane.ini"_s)));
    EXPECT_TRUE(QFileInfo::exists(Dir.Path(u"config/zorvane/profiles/__Last.ini"_s)));
    // The bin folder itself stays empty.
    EXPECT_EQ(QDir(prefix + u"/bin"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST_F(FormMainTest, AnUnwritableSettingsFolderIsToldOnceAndLosesNothing) {
    // A first start and close write the files that must survive the failed save below.
    auto form = Open();
    form->close();
    const QByteArray settings = ReadFile(AppFile(u"zorvane.ini"_s));
    const QByteArray last = ReadFile(AppFile(u"profiles/__Last.ini"_s));
    ASSERT_FALSE(settings.isEmpty());
    ASSERT_FALSE(last.isEmpty());

    form = Open();
    // A size change gives the next close something to save.
    form->resize(form->width() + 37, form->height()); // something to save
    {
        // While readOnly and profiles exist, the app and profiles folders are read-only; the test
        // skips if this cannot be done.
        const TReadOnlyFolder readOnly(Dir.Path(u"app"_s));
        if (!readOnly.Error.isEmpty())
            SKIP_UNLESS_REQUIRED(readOnly.Error.toStdString());
        const TReadOnlyFolder profiles(AppFile(u"profiles"_s));
        form->close();
        // Both saves fail, yet only one warning is shown.
        ASSERT_EQ(Warnings.size(), 1) << Warnings.join(u'|').toStdString();
        EXPECT_TRUE(Warnings.first().startsWith(u"The settings could not be saved in \""_s))
            << Warnings.first().toStdString();
    }
    // The old files are whole, and no temporary file is left beside them.
    EXPECT_EQ(ReadFile(AppFile(u"zorvane.ini"_s)), settings);
    EXPECT_EQ(ReadFile(AppFile(u"profiles/__Last.ini"_s)), last);
    // The Files filter leaves out the profiles folder, so only zorvane.ini may remain and no
    // temporary file is left beside it.
    EXPECT_EQ(QDir(Dir.Path(u"app"_s)).entryList(QDir::Files), QStringList{u"zorvane.ini"_s});
}

// Tab walks the main window as it reads: the list, the output options, then each settings panel
// from top to bottom (the audio bit rate's Info button right after the bit rate), and out of the
// free-text box of encoder options again.
TEST_F(FormMainTest, TabFollowsTheReadingOrder) {
    auto form = Open();
    form->show();
    QStringList order;
    // Walks the whole focus chain once, from the window back to the window.
    for (QWidget* w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form.get()) && w->isEnabled() &&
            !w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s))
            order.append(w->objectName());
    const QStringList expected = {
        u"ng"_s,
        u"cbOutputExists"_s,
        u"cbAfterConversion"_s,
        u"chKeepDates"_s,
        u"rbOutDirIsInDir"_s,
        u"rbOutDir"_s,
        u"pnConversionSettings"_s,
        u"cbProfileNew"_s,
        u"pcVideoFormat"_s,
        u"cbAviVideoCodec"_s,
        u"cbAviVideoBitrate"_s,
        u"cbAviVideoFPS"_s,
        u"cbAviVideoAspect"_s,
        u"chAviVideo2Pass"_s,
        u"chAviVideoDontCopy"_s,
        u"cbAudioCodec"_s,
        u"cbAudioBitrate"_s,
        u"btnInfoAudioBitrates"_s,
        u"cbAudioSampling"_s,
        u"cbAudioChannels"_s,
        u"tbAudioVolume"_s,
        u"cbLoudness"_s,
        u"chAudioDontCopy"_s,
        u"edCropTop"_s,
        u"edCropBottom"_s,
        u"edCropLeft"_s,
        u"edCropRight"_s,
        u"cbResolution"_s,
        u"cbInterlacing"_s,
        u"cbHdr"_s,
        u"chVideoFourcc"_s,
        u"btnInfoFourcc"_s,
        u"cbAudioTrackNo"_s,
        u"chAllAudioTracks"_s,
        u"chBurnSubtitles"_s,
        u"chConvertColors"_s,
        u"chBrightness"_s,
        u"chSaturation"_s,
        u"chFlipHorizontal"_s,
        u"chFlipVertical"_s,
        u"chNegative"_s,
        u"chRotate"_s,
        u"btnFFParams"_s,
        u"meParams"_s,
    };
    EXPECT_EQ(order, expected);
    // With tabChangesFocus set, Tab leaves the box instead of inserting a tab character.
    EXPECT_TRUE(Control<QPlainTextEdit>(*form, "meParams")->tabChangesFocus());
}
