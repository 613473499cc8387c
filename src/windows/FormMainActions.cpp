// The main window's actions, menus, toolbar, tray icon and the commands that open other windows.

#include "app/MainWindowRules.h"
#include "core/AppParams.h"
#include "encoding/AudioBitrateReference.h"
#include "encoding/EncoderCaps.h"
#include "windows/Background.h"
#include "windows/FormMain.h"
#include "windows/SettingsFileController.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormAbout.h"
#include "windows/dialogs/FormCheckUpdate.h"
#include "windows/dialogs/FormCmdLine.h"
#include "windows/dialogs/FormErrors.h"
#include "windows/dialogs/FormFileInfo.h"
#include "windows/dialogs/FormOptions.h"
#include "windows/dialogs/FormProgress.h"
#include "windows/dialogs/FormTextView.h"
#include "windows/dialogs/FormToolsInfo.h"
#include "windows/panels/FileListPanel.h"
#include "windows/panels/OutputPanel.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

void TFormMain::OnAction(QAction* action, std::function<void()> handler) {
    connect(action, &QAction::triggered, this,
            [this, handler = std::move(handler)] { Guarded(this, handler); });
}

// The actions the window handles itself; the profiles, the list and the batch connect theirs.
void TFormMain::ConnectActions() {
    const auto run = [this](QAction* action, void (TFormMain::*handler)()) {
        OnAction(action, [this, handler] { (this->*handler)(); });
    };
    connect(Act.actExit, &QAction::triggered, this, &QWidget::close);
    run(Act.actEsc, &TFormMain::actEscExecute);
    // The column actions show and hide the list's columns; their states are kept in the
    // settings file until the list draws its columns.
    for (int i = 0; i < ListColumnCount; ++i)
        if (QAction* action = Act.actColVisible[size_t(i)])
            connect(action, &QAction::toggled, this, [this, i](bool on) {
                SettingsFile->Program().Columns[size_t(i)].Visible = on;
                if (List)
                    List->SetColumnVisible(i, on);
            });
}

void TFormMain::actEscExecute() {
    if (EscClosesWindow(SettingsFile->Program().EscExit, ConversionRunning))
        close();
}
