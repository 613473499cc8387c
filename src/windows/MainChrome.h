#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class TSecondaryWindows;
struct TAppStrings;
struct TMainActions;

// The main window's menu bar, tool bar and context menus, made from its actions.
struct TMainMenus {
    QMenu* ListMenu = nullptr;    // the file list's context menu
    QMenu* ColumnsMenu = nullptr; // the list header's context menu
    QToolBar* ToolBar = nullptr;
};
TMainMenus BuildMenus(QMainWindow& window, const TMainActions& actions);

// The tool bar's buttons that show only their picture take their action's text as the name
// screen readers say, and its arrow for the buttons that do not fit a name of its own (again
// after a change of language).
void NamePictureButtons(QToolBar* bar, const TAppStrings& strings);

// The tray icon: the main window minimized to it and shown again from it, and the main window
// kept above others.
class TTrayControl : public QObject {
public:
    // `refresh` renews the actions' states after the window was shown or hidden.
    TTrayControl(QMainWindow& window, const TMainActions& actions, TSecondaryWindows& secondaries,
                 std::function<void()> refresh);
    // A message by the tray icon, where there is a tray.
    void Message(const QString& summary, const QString& body);
    void Hide();

private:
    void ToggleStayOnTop();
    void MinimizeToTray();
    void ShowHideMainWindow();

    QMainWindow& Window;
    const TMainActions& Actions;
    TSecondaryWindows& Secondaries;
    std::function<void()> Refresh;
    QSystemTrayIcon* Icon;
    bool StayOnTop = false;
};
