/*
 * Builds the main window's menu bar, tool bar, context menus and tray icon from the shared
 * TMainActions. Every menu and button holds the same action objects, so enabling, checking or
 * renaming an action changes it everywhere it shows. The actions must already be created, since
 * their pointers are read here. TTrayControl links the stay-on-top, minimize-to-tray and show/hide
 * actions to its handlers. It calls the refresh callback after the window is shown or hidden, and
 * before the tray menu opens, so action states follow.
 */
#include "windows/MainChrome.h"

#include "core/Product.h"
#include "localisation/AppStrings.h"
#include "windows/MainActions.h"
#include "windows/SecondaryWindows.h"
#include "windows/Widgets.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The menu entries of a list of actions; null is a separator.
void AddActions(QMenu* menu, const QList<QAction*>& actions) {
    for (QAction* action : actions)
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
}

// Declared here so BuildMenus can call it; it is defined after BuildMenus.
QToolBar* BuildToolbar(QMainWindow& window, const TMainActions& actions);

} // namespace

// Each top-level menu is added with an empty title and only an object name. The popups are
// parented to the window, and the returned struct holds pointers to widgets the window owns.
TMainMenus BuildMenus(QMainWindow& window, const TMainActions& a) {
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(u"tbMainMenu"_s);
    const auto menu = [&](const char* name) {
        QMenu* m = bar->addMenu(QString());
        m->setObjectName(QLatin1StringView(name));
        return m;
    };
    // Each call makes a new menu, so the View submenu, the list's submenu and the header menu are
    // three menus sharing the same checkable column actions. A check made in one shows in all.
    const auto columnsMenu = [&](QWidget* parent, const char* name) {
        auto* m = Named(new QMenu(parent), name);
        AddActions(m, a.ColumnMenu());
        return m;
    };
    // In each list, a nullptr marks a separator between groups.
    AddActions(menu("mnuFile"), {a.actConvert, nullptr, a.actSaveBat, nullptr, a.actShowOptions,
                                 a.actStayOnTop, nullptr, a.actMinimizeToTray, a.actExit});
    QMenu* view = menu("mnuView");
    AddActions(view, {a.actShowProgressWindow, a.actShowHideFileInfo, nullptr,
                      a.actShowHideFormErrors, nullptr});
    view->addMenu(columnsMenu(view, "mnuColumns"));
    AddActions(menu("mnuFileList"),
               {a.actAddFiles, a.actAddFolder, a.actRemoveChecked, a.actClearFileList, nullptr,
                a.actCheckAll, a.actUncheckAll, a.actInvertSelection, a.actCheckSelected,
                a.actUncheckSelected, nullptr, a.actLoadFileList, a.actSaveFileList, nullptr,
                a.actExploreDirectory});
    AddActions(menu("mnuEncoder"),
               {a.actLoadProfile, a.actSaveProfile, nullptr, a.actSetDefaultEncoderSettings,
                nullptr, a.actShowCmdLine, a.actPreview, nullptr, a.actToolsInfo});
    AddActions(menu("mnuHelp"),
               {a.actHelp, nullptr, a.actGoToHomePage, a.actGoToDonation, a.actGoToFacebook,
                a.actGoToTwitter, nullptr, a.actCheckUpdate, nullptr, a.actAbout});

    TMainMenus menus;
    // Kept in the result so the caller can open it over the list; it is not attached to any widget
    // here.
    QMenu* popLv = menus.ListMenu = Named(new QMenu(&window), "popLv");
    AddActions(popLv, {a.actConvert,
                       nullptr,
                       a.actAddFiles,
                       a.actAddFolder,
                       a.actRemoveChecked,
                       a.actClearFileList,
                       nullptr,
                       a.actCheckAll,
                       a.actUncheckAll,
                       a.actInvertSelection,
                       a.actCheckSelected,
                       a.actUncheckSelected,
                       nullptr,
                       a.actLoadFileList,
                       a.actSaveFileList,
                       nullptr,
                       a.actShowHideFileInfo,
                       a.actPreview,
                       nullptr,
                       a.actExploreDirectory,
                       nullptr});
    popLv->addMenu(columnsMenu(popLv, "popColumnsSubmenu"));
    // The header's menu is a separate top-level popup, not a submenu.
    menus.ColumnsMenu = columnsMenu(&window, "popColumns");
    menus.ToolBar = BuildToolbar(window, a);
    return menus;
}

namespace {

// Right-clicking the tool bar opens no menu, and it cannot be moved or floated. Buttons show text
// beside the icon unless changed below.
QToolBar* BuildToolbar(QMainWindow& window, const TMainActions& actions) {
    QToolBar* bar = window.addToolBar(QString());
    bar->setObjectName(u"tbMain"_s);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // QIcon::fromTheme returns the style's standard pixmap when the icon theme has no icon of that
    // name.
    const auto icon = [&window](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1StringView(theme), window.style()->standardIcon(fallback));
    };
    // Buttons are listed in tool bar order. Separator adds a separator after that button, for
    // example after btnRemove.
    const struct {
        const char* Button;
        QAction* Action;
        const char* Theme;
        QStyle::StandardPixmap Fallback;
        bool Separator;
    } buttons[] = {
        {"btnAdd", actions.actAddFiles, "list-add", QStyle::SP_FileIcon, false},
        {"btnAddFolder", actions.actAddFolder, "folder-new", QStyle::SP_DirIcon, false},
        {"btnRemove", actions.actRemoveChecked, "list-remove", QStyle::SP_TrashIcon, true},
        {"btnConvert", actions.actConvert, "media-playback-start", QStyle::SP_MediaPlay, true},
        {"btnFileInfo", actions.actShowHideFileInfo, "dialog-information",
         QStyle::SP_FileDialogInfoView, false},
        {"btnPreview", actions.actPreview, "video-display", QStyle::SP_FileDialogContentsView,
         false},
        {"btnOptions", actions.actShowOptions, "preferences-system",
         QStyle::SP_FileDialogDetailedView, true},
        {"btnHomePage", actions.actGoToHomePage, "go-home", QStyle::SP_DirHomeIcon, true},
        {"btnStayOnTop", actions.actStayOnTop, "go-top", QStyle::SP_TitleBarShadeButton, false},
    };
    for (const auto& b : buttons) {
        // The icon is set on the action itself, so menus showing the same action get the same
        // picture.
        b.Action->setIcon(icon(b.Theme, b.Fallback));
        bar->addAction(b.Action);
        // The cast holds because a tool bar makes a QToolButton for each action added to it.
        auto* button = static_cast<QToolButton*>(bar->widgetForAction(b.Action));
        button->setObjectName(QLatin1StringView(b.Button));
        // These show their image only; screen readers take their action's name.
        if (b.Action == actions.actGoToHomePage || b.Action == actions.actStayOnTop ||
            b.Action == actions.actPreview)
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Adding the separator after the button, not before, ends a group.
        if (b.Separator)
            bar->addSeparator();
    }
    return bar;
}

} // namespace

// Must run after SetLang, since it reads each action's current icon text. Buttons that show text
// are left alone.
void NamePictureButtons(QToolBar* bar, const TAppStrings& strings) {
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (button && button->toolButtonStyle() == Qt::ToolButtonIconOnly)
            button->setAccessibleName(action->iconText());
    }
    // The arrow that shows the buttons a narrow window has no room for.
    if (auto* more = bar->findChild<QToolButton*>(u"qt_toolbar_ext_button"_s)) {
        // findChild yields null when the tool bar has no such button, and then nothing is named.
        more->setAccessibleName(strings.Main.btnMoreTools);
        more->setToolTip(strings.Main.btnMoreTools);
    }
}

// The tray icon is a child of this object, which is a child of the window. The icon stays hidden
// until the window goes to the tray or a message is shown.
TTrayControl::TTrayControl(QMainWindow& window, const TMainActions& actions,
                           TSecondaryWindows& secondaries, std::function<void()> refresh)
    : QObject(&window), Window(window), Actions(actions), Secondaries(secondaries),
      Refresh(std::move(refresh)) {
    Icon = new QSystemTrayIcon(window.windowIcon(), this);
    Icon->setObjectName(u"ti"_s);
    Icon->setToolTip(QString::fromUtf16(ProductName));
    QMenu* menu = Named(new QMenu(&window), "popTi");
    AddActions(menu, {actions.actShowHideMainWindow, nullptr, actions.actExit});
    // The actions' states are renewed just before the tray menu opens, so it shows them current.
    connect(menu, &QMenu::aboutToShow, this, [this] { Refresh(); });
    Icon->setContextMenu(menu);
    // Only a single click while the window is hidden shows it again, through the same action the
    // menu uses. Clicks while it is visible, and other activation reasons, do nothing.
    connect(Icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger && !Window.isVisible())
            Actions.actShowHideMainWindow->trigger();
    });
    // The handler's member pointer is captured by value, so each connection calls its own handler
    // inside Guarded with the window.
    const auto on = [this](QAction* action, void (TTrayControl::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded(&Window, [this, handler] { (this->*handler)(); }); });
    };
    on(actions.actStayOnTop, &TTrayControl::ToggleStayOnTop);
    on(actions.actMinimizeToTray, &TTrayControl::MinimizeToTray);
    on(actions.actShowHideMainWindow, &TTrayControl::ShowHideMainWindow);
}

// Without a tray nothing happens. Otherwise the icon stays shown after the message until Hide.
void TTrayControl::Message(const QString& summary, const QString& body) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        Icon->show();
        Icon->showMessage(summary, body);
    }
}

void TTrayControl::Hide() {
    Icon->hide();
}

// Changing a window flag hides a top-level widget in Qt, so a window that was visible is shown
// again.
void TTrayControl::ToggleStayOnTop() {
    StayOnTop = !StayOnTop;
    const bool wasVisible = Window.isVisible();
    Window.setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTop);
    if (wasVisible)
        Window.show();
    Secondaries.RenewStayOnTop(); // they stay above this window
    // Keeps the action's check mark equal to StayOnTop.
    Actions.actStayOnTop->setChecked(StayOnTop);
}

void TTrayControl::MinimizeToTray() {
    // Without a tray the window could never come back: it is minimized instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Window.showMinimized();
        return;
    }
    // The icon is shown before the window is hidden, so there is always a way back.
    Icon->show();
    Window.hide();
    Refresh();
}

// Hiding without a tray falls back to minimizing and skips Refresh. Otherwise the secondary
// windows are hidden with the main one, and the tray icon is shown only while the main window is
// hidden.
void TTrayControl::ShowHideMainWindow() {
    if (Window.isVisible()) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            Window.showMinimized();
            return;
        }
        Secondaries.HideWithMain();
        Window.hide();
        Icon->show();
    } else {
        Window.show();
        Icon->hide();
    }
    Refresh();
}
