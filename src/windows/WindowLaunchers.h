#pragma once

#include "commands/ArgumentBuilder.h"
#include "settings/EncoderSettings.h"
#include "windows/MainParts.h"

#include <QObject>
#include <QString>
#include <functional>

class QWidget;
class TBackground;
class TFileListPanel;
class TFormAbout;
class TFormCheckUpdate;
class TFormOptions;
class TFormPreview;
class TAnalysisCache;
class TEncoderSettingsModel;
class TFormTextView;
class TFormToolsInfo;
class TLangIniList;
class TSecondaryWindows;
class TSettingsFileController;
struct TAppStrings;
struct TMainActions;

// The windows the main window opens on request (about, options, tools, update check, the
// encoder's own help, the audio bit rate reference, the preview) and the web pages of the help
// menu. Each
// window is made when first asked for; whatever needs the encoder is asked off the window's
// thread.
class TWindowLaunchers : public QObject {
    Q_OBJECT

public:
    struct THost : TMainParts {
        const TLangIniList* Languages = nullptr;
        std::function<void(const QString& nativeName)> SwitchLanguage;
        // The preview's picture chain: the settings, what the builder needs, the analyses; crop
        // edges dragged there become settings.
        const TEncoderSettingsModel* Model = nullptr;
        std::function<TBuilderEnvironment()> Environment;
        std::function<void(const TEncoderSettings&)> ApplySettings;
    };

    TWindowLaunchers(const TAppStrings& strings, const TMainActions& actions, THost host,
                     QObject* parent);

    void ShowEncoderHelp();
    void ShowAudioBitrateReference();
    static void OpenUrl(const QString& address);
    // The preview, when shown, follows the selected file and the settings.
    void UpdatePreview();

private:
    void ShowAbout();
    void ShowToolsInfo();
    void CheckUpdate();
    void ShowHideOptions();
    void CreateShortcut();
    void ShowHidePreview();

    const TAppStrings& Strings;
    const TMainActions& Actions;
    THost Host;
    TFormAbout* FormAbout = nullptr;
    TFormTextView* FormEncoderHelp = nullptr;
    TFormToolsInfo* FormToolsInfo = nullptr;
    TFormCheckUpdate* FormCheckUpdate = nullptr;
    TFormOptions* FormOptions = nullptr;
    TFormPreview* FormPreview = nullptr;
};
