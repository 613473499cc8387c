#include "windows/SettingsFileController.h"

#include "app/Startup.h"
#include "core/AppParams.h"
#include "core/IniFile.h"
#include "filelist/MediaInfoHelper.h"
#include "localisation/AppStrings.h"
#include "localisation/LangIniList.h"
#include "platform/Platform.h"
#include "settings/Profiles.h"
#include "windows/Widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

TSettingsFileController::TSettingsFileController(TAppStrings& strings, THost host, QWidget* window)
    : Strings(strings), Host(std::move(host)), Window(window) {}

bool TSettingsFileController::StartUp(const QString& appDir) {
    ::StartUp(AppParams, appDir);
    // Media files are read by MediaInfo in helper processes when the helper is there: a file
    // that crashes the library must not take the user's list with it.
    const QString helper = Platform::ExecutableDir() + u"/zorvane-cli"_s;
    UseMediaInfoHelper(Platform::IsExecutableFile(helper) ? helper : QString());
    AppParams.ScrollProgressToBottom = true;
    return CheckIniFile(AppParams);
}

void TSettingsFileController::ChooseLanguage(TLangIniList& languages, bool systemLanguageFirst) {
    languages = TLangIniList();
    languages.AddIniFilesFromDir(AppParams.LangDir, u"ini"_s);
    const QString saved = TIniFile(AppParams.IniName).ReadString(u"MAIN"_s, u"LanguageIni"_s, {});
    const QString chosen =
        ChooseLanguageIni(systemLanguageFirst, saved, QLocale::system(), AppParams.LangDir);
    // The saved choice is kept even while its file is missing (English texts are shown); one
    // taken from the system's language comes only with its file.
    if (!chosen.isEmpty()) {
        AppParams.LanguageIni = chosen;
        Strings.LoadFromFile(AppParams.LangDir + u'/' + chosen);
    }
}

void TSettingsFileController::Load(const QSize& screenSize) {
    TProgramSettings current = Current();
    current.Maximized = false;
    bool existed = false;
    Program_ = ReadProgramSettingsFile(AppParams.IniName, current, screenSize, &existed);
    if (!existed)
        return;
    ApplyToolSettings(Program_, AppParams);
    // The saved choice wins; a missing file leaves the English texts and the choice as it is.
    if (!Program_.LanguageIni.isEmpty()) {
        AppParams.LanguageIni = Program_.LanguageIni;
        Strings.SetEN();
        Strings.LoadFromFile(AppParams.LangDir + u'/' + Program_.LanguageIni);
    }
    ApplyRunningOptions(Program_, AppParams);
    Host.ShowWindow(Program_);
}

TProgramSettings TSettingsFileController::Current() const {
    TProgramSettings s = Program_;
    s.LanguageIni = AppParams.LanguageIni;
    RunningOptionsInto(AppParams, s);
    Host.ReadWindow(s);
    return s;
}

void TSettingsFileController::Save() {
    const TEncoderSettings& settings = Host.ReadEncoderSettings();
    Program_ = Current();
    // Both files are written through a temporary file: a failure leaves the old ones whole.
    QDir().mkpath(QFileInfo(AppParams.IniName).absolutePath());
    const bool settingsSaved = SaveProgramSettingsFile(Program_, AppParams.IniName);
    QDir().mkpath(AppParams.ProfilesDir);
    const bool profileSaved = SaveProfile(settings, AppParams.LastProfileFile, Strings);
    if (!settingsSaved || !profileSaved) {
        // Told once, whatever failed.
        const QString folder = QDir::toNativeSeparators(
            QFileInfo(settingsSaved ? AppParams.LastProfileFile : AppParams.IniName)
                .absolutePath());
        ::ShowWarning(Window, FormatCatalogText(Strings.Main.CantSaveSettings, folder));
    }
}
