/*
 * Connects the main window's menu actions to the secondary windows and web pages they open. Each
 * window is made on its first request, registered with the host's secondary-window list, and kept
 * by pointer so later requests reuse it. Text that needs the encoder, such as the encoder help and
 * the tools report, is made by the host's background runner; the window gets it and shows itself
 * only when it arrives. The options and preview windows toggle, so a second trigger hides them.
 * UpdatePreview keeps the preview in step with the selected row and the current encoder settings,
 * and crop edges dragged or a part marked in the preview go back into the settings and the file
 * list.
 */
#include "windows/WindowLaunchers.h"

#include "app/DesktopEntry.h"
#include "app/ProgramSettings.h"
#include "app/ToolsInfo.h"
#include "commands/AudioBitrateReference.h"
#include "core/AppParams.h"
#include "core/Product.h"
#include "filelist/AnalysisCache.h"
#include "localisation/AppStrings.h"
#include "localisation/LangIniList.h"
#include "settings/EncoderCaps.h"
#include "settings/EncoderSettingsModel.h"
#include "windows/Background.h"
#include "windows/MainActions.h"
#include "windows/SecondaryWindows.h"
#include "windows/SettingsFileController.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormAbout.h"
#include "windows/dialogs/FormCheckUpdate.h"
#include "windows/dialogs/FormOptions.h"
#include "windows/dialogs/FormPreview.h"
#include "windows/dialogs/FormTextView.h"
#include "windows/dialogs/FormToolsInfo.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The text `make` gives (it asks the encoder, which may take long: made off the window's thread)
// into `window`, which shows then.
template <class TWindow>
void ShowTextWhenMade(const TBackground& work, QWidget* owner, TWindow* window,
                      std::function<QString()> make) {
    // Both the owner and the window go to Run with the work. The finishing callback sets the text
    // before it shows and raises the window, so a newly made window first appears with its text
    // already in place.
    work.Run<QString>({owner, window}, std::move(make), [window](const QString& text) {
        window->SetText(text);
        window->show();
        window->raise();
    });
}

} // namespace

TWindowLaunchers::TWindowLaunchers(const TAppStrings& strings, const TMainActions& actions,
                                   THost host, QObject* parent)
    : QObject(parent), Strings(strings), Actions(actions), Host(std::move(host)) {
    // Each trigger calls its handler inside Guarded with the main window. The member pointer lets
    // this one helper connect all five window actions.
    const auto on = [this](QAction* action, void (TWindowLaunchers::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded(Host.Window, [this, handler] { (this->*handler)(); }); });
    };
    on(actions.actAbout, &TWindowLaunchers::ShowAbout);
    on(actions.actToolsInfo, &TWindowLaunchers::ShowToolsInfo);
    on(actions.actCheckUpdate, &TWindowLaunchers::CheckUpdate);
    on(actions.actShowOptions, &TWindowLaunchers::ShowHideOptions);
    on(actions.actPreview, &TWindowLaunchers::ShowHidePreview);
    // Each pair ties a help-menu action to one of the fixed address constants, which the action
    // opens with OpenUrl.
    const std::pair<QAction*, const char16_t*> links[] = {{actions.actHelp, QuickStartUrl},
                                                          {actions.actGoToHomePage, HomePageUrl},
                                                          {actions.actGoToDonation, DonationUrl},
                                                          {actions.actGoToFacebook, FacebookUrl},
                                                          {actions.actGoToTwitter, TwitterUrl}};
    for (const auto& [action, address] : links) {
        // The address becomes a QString once, here, and is copied into the lambda, so every click
        // reuses it.
        const QString url = QString::fromUtf16(address);
        connect(action, &QAction::triggered, this, [url] { OpenUrl(url); });
    }
}

// Hands the address to the desktop's default handler. It is used for web pages and, as file URLs,
// for the local text files below.
void TWindowLaunchers::OpenUrl(const QString& address) {
    QDesktopServices::openUrl(QUrl(address)); // the result is not checked
}

// Made once with the About action's shortcut. Later triggers only show and raise the same window.
void TWindowLaunchers::ShowAbout() {
    if (!FormAbout)
        FormAbout = Host.Secondaries->Add(
            new TFormAbout(Strings, Actions.actAbout->shortcut(), Host.Window), true);
    FormAbout->show();
    FormAbout->raise();
}

// The reference is written afresh on each request and opened only if a file then exists at that
// path. A write that left no file opens nothing, but an older file still at that path is opened
// even when this write failed.
void TWindowLaunchers::ShowAudioBitrateReference() {
    WriteAudioBitrateReference(AppParams.AudioBitratesTxt); // a failure is silent
    if (QFileInfo(AppParams.AudioBitratesTxt).isFile())
        OpenUrl(QUrl::fromLocalFile(AppParams.AudioBitratesTxt).toString());
}

void TWindowLaunchers::ShowEncoderHelp() {
    const QString ffmpeg = GetFFmpegExe(AppParams);
    // An empty path means no encoder executable was found, and the warning is all that happens.
    if (ffmpeg.isEmpty()) {
        ShowWarning(Host.Window, FFmpegNotFoundText(Strings));
        return;
    }
    // If a text file with this name sits beside the executable, the desktop handler opens it and
    // the encoder is not run.
    const QString helpFile =
        QFileInfo(ffmpeg).absolutePath() + QStringLiteral("/ffmpeg_HELP_long.txt");
    if (QFileInfo(helpFile).isFile()) {
        OpenUrl(QUrl::fromLocalFile(helpFile).toString());
        return;
    }
    // The text window is made once. The callback registered with it retitles it on a language
    // switch, because the title it was made with is a catalogue string.
    if (!FormEncoderHelp)
        FormEncoderHelp = Host.Secondaries->Add(
            new TFormTextView(Strings.Main.gbFFmpegParams, AppParams.MonospaceFont, Host.Window),
            false, [this](const TAppStrings& strings) {
                FormEncoderHelp->setWindowTitle(strings.Main.gbFFmpegParams);
            });
    // The executable path is read here, on the window's thread, and copied into the work that runs
    // in the background.
    ShowTextWhenMade(*Host.Work, Host.Window, FormEncoderHelp,
                     [ffmpeg] { return EncoderLongHelp(ffmpeg); });
}

// Both tool paths are read when the request is made and copied into the work. The report is
// rebuilt on every request, even when the window already exists.
void TWindowLaunchers::ShowToolsInfo() {
    if (!FormToolsInfo)
        FormToolsInfo = Host.Secondaries->Add(
            new TFormToolsInfo(Strings, AppParams.MonospaceFont, Host.Window), true);
    ShowTextWhenMade(*Host.Work, Host.Window, FormToolsInfo,
                     [ffmpeg = GetFFmpegExe(AppParams), mediaInfo = GetMediaInfoDll(AppParams)] {
                         return ToolsReport(ffmpeg, mediaInfo, 18);
                     });
}

// The update window is made once; Open is called on every request.
void TWindowLaunchers::CheckUpdate() {
    if (!FormCheckUpdate)
        FormCheckUpdate = Host.Secondaries->Add(
            new TFormCheckUpdate(Strings, AppParams.MonospaceFont, Host.Window), false);
    FormCheckUpdate->Open();
}

// Makes a desktop shortcut to the running executable. Only a missing desktop folder is reported to
// the user; no other result is acted on here.
void TWindowLaunchers::CreateShortcut() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A portable copy's own picture, else the icon an installed program put in the icon theme.
    QString icon = AppDir + u"/zorvane.png"_s;
    // Worked case: with no picture beside the program, an installed copy gets the theme icon name
    // and a portable copy gets an empty icon.
    if (!QFileInfo(icon).isFile())
        icon = AppParams.Installed ? u"net.zorvane.zorvane"_s : QString();
    if (CreateDesktopShortcut(desktop, QCoreApplication::applicationFilePath(), ProductTitle(),
                              icon) == TShortcutResult::NoDesktopFolder)
        ShowWarning(Host.Window, Strings.Main.NoDesktopFolder);
}

// The options window gets accessors rather than copies, so each time it asks, it reads the current
// settings, the language list and the language file through the host.
void TWindowLaunchers::ShowHideOptions() {
    if (!FormOptions) {
        TOptionsHost host;
        host.Settings = [this] { return Host.SettingsFile->Current(); };
        // Applying writes the settings into the settings file's program part, then passes them to
        // the file list and to the running options in AppParams, in that order.
        host.Apply = [this](const TProgramSettings& s) {
            Host.SettingsFile->Program() = s;
            Host.List->ApplySettings(s);
            ApplyRunningOptions(s, AppParams);
        };
        host.Languages = [this]() -> const TLangIniList& { return *Host.Languages; };
        host.LanguageIni = [] { return AppParams.LanguageIni; };
        host.SwitchLanguage = Host.SwitchLanguage;
        // The window's shortcut button comes back here, so a missing desktop folder is warned
        // about over the main window.
        host.CreateShortcut = [this] { CreateShortcut(); };
        FormOptions =
            Host.Secondaries->Add(new TFormOptions(Strings, std::move(host),
                                                   Actions.actShowOptions->shortcut(), Host.Window),
                                  true);
    }
    // A second trigger of the same action hides the window instead of raising it.
    if (FormOptions->isVisible()) {
        FormOptions->hide();
        return;
    }
    FormOptions->show();
    FormOptions->raise();
}

void TWindowLaunchers::ShowHidePreview() {
    if (!FormPreview) {
        // Made once. Its two signals are connected only at creation, so they are not connected
        // again on later requests.
        FormPreview = Host.Secondaries->Add(new TFormPreview(Strings, Host.Window), false);
        // A dragged crop replaces only the four crop fields of a copy of the current settings; the
        // whole copy then goes back through the host's ApplySettings.
        connect(FormPreview, &TFormPreview::CropDragged, this, [this](const TCropEdges& crop) {
            TEncoderSettings settings = Host.Model->Current();
            settings.Advanced.CropTop = crop.Top;
            settings.Advanced.CropBottom = crop.Bottom;
            settings.Advanced.CropLeft = crop.Left;
            settings.Advanced.CropRight = crop.Right;
            Host.ApplySettings(settings);
        });
        // The part marked belongs to the file the preview shows: the selected row.
        connect(FormPreview, &TFormPreview::PartMarked, this, [this](const TMediaPart& part) {
            Host.List->Model()->SetPart(Host.List->CurrentRow(), part);
        });
    }
    if (FormPreview->isVisible()) {
        FormPreview->hide();
        return;
    }
    // If rows exist but none is selected, the first row is selected so the preview has a file to
    // show. An empty list leaves it with none.
    if (Host.List->CurrentRow() < 0 && Host.List->Model()->rowCount() > 0)
        Host.List->View()->selectRow(0);
    FormPreview->show();
    FormPreview->raise();
    // UpdatePreview returns at once unless the window is visible, so it is called only after show.
    UpdatePreview();
}

// The selected file as far as it is known: its analysis comes when it is made (the audio track
// chooser asks for it), and the preview follows then.
void TWindowLaunchers::UpdatePreview() {
    // Nothing is done while the preview is hidden; ShowHidePreview calls this again once the
    // preview is shown.
    if (!FormPreview || !FormPreview->isVisible())
        return;
    const QString path = Host.List->CurrentPath();
    // An empty path skips the cache lookup. With no analysis found, the preview is cleared.
    const std::optional<TVideoFileInfo> info =
        path.isEmpty() ? std::nullopt : Host.Cache->Find(path);
    // The encoder path is set on every update, before the file is shown.
    FormPreview->FFmpeg = GetFFmpegExe(AppParams);
    if (!info) {
        FormPreview->ShowFile(QString(), 0, false);
        return;
    }
    FormPreview->ShowFile(path, info->DurationSeconds(), info->NumberOfVideoStreams > 0);
    // The row's marked part is sent only when a row is selected.
    if (const int row = Host.List->CurrentRow(); row >= 0)
        FormPreview->SetPart(Host.List->Model()->Rows()[size_t(row)].Part);
    const TEncoderSettings& settings = Host.Model->Current();
    // The picture's filter chain comes from TArgumentBuilder, using the current settings, this
    // file's analysis and the host's environment. It is built afresh on each update.
    FormPreview->SetChain(
        TArgumentBuilder(settings, *info, Strings, Host.Environment()).PictureChain());
    const TAdvancedSettings& a = settings.Advanced;
    // The crop overlay gets the settings' current edges together with GeometryEnabled's result for
    // these settings.
    FormPreview->SetCrop({a.CropTop, a.CropBottom, a.CropLeft, a.CropRight},
                         GeometryEnabled(settings));
}
