#pragma once

class QWidget;
class TAnalysisCache;
class TBackground;
class TFileListPanel;
class TSecondaryWindows;
class TSettingsFileController;

// The parts of the main window its controllers work with.
struct TMainParts {
    QWidget* Window = nullptr; // questions stand on it
    TFileListPanel* List = nullptr;
    TAnalysisCache* Cache = nullptr;
    TSettingsFileController* SettingsFile = nullptr;
    TSecondaryWindows* Secondaries = nullptr;
    const TBackground* Work = nullptr; // runs off the window's thread
};
