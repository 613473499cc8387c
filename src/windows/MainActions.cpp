/*
 * Builds the main window's actions from one table and keeps their captions, enabled states and
 * check marks up to date. Each table row pairs an object name with the TMainActions member it
 * fills, its shortcut and whether it is checkable. Create, All, SetLang and the other methods walk
 * the same table, so a row added there reaches all of them. After the table, Create adds one
 * checkable action for each hideable list column. SetLang and ApplyStates use the members that
 * Create fills, so Create must run first.
 */
#include "windows/MainActions.h"

#include "app/MainWindowRules.h"
#include "app/ProgramSettings.h"
#include "localisation/AppStrings.h"

#include <QAction>
#include <QWidget>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Member points to a data member of TMainActions, so one loop can fill or read any named action
// through this->*Member. An empty Key means no shortcut. Checkable defaults to false, so only a
// row with a fourth value is checkable; in this table that is only actStayOnTop.
struct TActionEntry {
    const char* Name;
    QAction* TMainActions::*Member;
    std::optional<QKeyCombination> Key;
    bool Checkable = false;
};

// Every action but the column ones, in the order they are made.
const TActionEntry Entries[] = {
    {"actConvert", &TMainActions::actConvert, Qt::CTRL | Qt::Key_E},
    {"actSaveBat", &TMainActions::actSaveBat, {}},
    {"actShowOptions", &TMainActions::actShowOptions, Qt::Key_F12},
    {"actStayOnTop", &TMainActions::actStayOnTop, {}, true},
    {"actMinimizeToTray", &TMainActions::actMinimizeToTray, Qt::CTRL | Qt::SHIFT | Qt::Key_M},
    {"actExit", &TMainActions::actExit, {}},
    {"actShowProgressWindow", &TMainActions::actShowProgressWindow, Qt::Key_F8},
    {"actShowHideFileInfo", &TMainActions::actShowHideFileInfo, Qt::Key_F10},
    {"actShowHideFormErrors", &TMainActions::actShowHideFormErrors, Qt::Key_F11},
    {"actAddFiles", &TMainActions::actAddFiles, Qt::CTRL | Qt::Key_O},
    {"actAddFolder", &TMainActions::actAddFolder, Qt::CTRL | Qt::Key_F},
    {"actRemoveChecked", &TMainActions::actRemoveChecked, {}},
    {"actClearFileList", &TMainActions::actClearFileList, {}},
    {"actCheckAll", &TMainActions::actCheckAll, Qt::CTRL | Qt::Key_A},
    {"actUncheckAll", &TMainActions::actUncheckAll, {}},
    {"actInvertSelection", &TMainActions::actInvertSelection, Qt::CTRL | Qt::Key_I},
    {"actCheckSelected", &TMainActions::actCheckSelected, {}},
    {"actUncheckSelected", &TMainActions::actUncheckSelected, {}},
    {"actLoadFileList", &TMainActions::actLoadFileList, Qt::CTRL | Qt::SHIFT | Qt::Key_O},
    {"actSaveFileList", &TMainActions::actSaveFileList, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
    {"actExploreDirectory", &TMainActions::actExploreDirectory, {}},
    {"actLoadProfile", &TMainActions::actLoadProfile, Qt::CTRL | Qt::Key_P},
    {"actSaveProfile", &TMainActions::actSaveProfile, Qt::CTRL | Qt::Key_S},
    {"actLoadSelectedProfile", &TMainActions::actLoadSelectedProfile, {}},
    {"actSetDefaultEncoderSettings", &TMainActions::actSetDefaultEncoderSettings, {}},
    {"actShowCmdLine", &TMainActions::actShowCmdLine, Qt::Key_F2},
    {"actPreview", &TMainActions::actPreview, Qt::Key_F6},
    {"actToolsInfo", &TMainActions::actToolsInfo, Qt::CTRL | Qt::SHIFT | Qt::Key_I},
    {"actHelp", &TMainActions::actHelp, Qt::Key_F1},
    {"actGoToHomePage", &TMainActions::actGoToHomePage, {}},
    {"actGoToDonation", &TMainActions::actGoToDonation, {}},
    {"actGoToFacebook", &TMainActions::actGoToFacebook, {}},
    {"actGoToTwitter", &TMainActions::actGoToTwitter, {}},
    {"actCheckUpdate", &TMainActions::actCheckUpdate, Qt::CTRL | Qt::SHIFT | Qt::Key_U},
    {"actAbout", &TMainActions::actAbout, Qt::CTRL | Qt::SHIFT | Qt::Key_F1},
    {"actShowHideMainWindow", &TMainActions::actShowHideMainWindow, {}},
    {"actBrowseOutDir", &TMainActions::actBrowseOutDir, {}},
    {"actExploreOutDir", &TMainActions::actExploreOutDir, {}},
    {"actEsc", &TMainActions::actEsc, Qt::Key_Escape},
};

// The columns menus: the columns by name, a separator as null.
const char16_t* const ColumnMenuOrder[] = {u"colNo",
                                           u"colIcon",
                                           u"colDirectory",
                                           u"colSize",
                                           u"colDuration",
                                           nullptr,
                                           u"colVideo",
                                           u"colVideoCodec",
                                           u"colVideoCodecID",
                                           u"colVideoProfile",
                                           u"colVideoBitrate",
                                           u"colVideoWidth",
                                           u"colVideoHeight",
                                           u"colVideoResolution",
                                           u"colVideoDisplayAspect",
                                           u"colVideoFPS",
                                           u"colVideoScanType",
                                           u"colVideoBpp",
                                           u"colVideoStreamSize",
                                           nullptr,
                                           u"colAudio",
                                           u"colAudioCodec",
                                           u"colAudioCodecID",
                                           u"colAudioProfile",
                                           u"colAudioBitrate",
                                           u"colAudioChannels",
                                           u"colAudioSampling",
                                           u"colAudioStreamSize",
                                           nullptr,
                                           u"colStatus",
                                           u"colPart"};

// "colVideoCodec" has the action "actColVideoCodecVisible".
QString ColumnActionName(int column) {
    // mid(3) drops the first three characters of the column's name, so this only fits names with a
    // three-character prefix such as "col".
    return u"actCol"_s + QString::fromUtf16(ListColumns[size_t(column)].Name).mid(3) + u"Visible"_s;
}

// The tool tip always repeats the caption, so menus and tool bar buttons show the same text.
void SetCaption(QAction* action, const QString& caption) {
    action->setText(caption);
    action->setToolTip(caption);
}

} // namespace

// Each action is parented to owner, so they live and die with it. Column actions are made only for
// hideable columns; the other slots of actColVisible stay null.
void TMainActions::Create(QWidget* owner) {
    const auto make = [owner](const QString& name) {
        auto* action = new QAction(owner);
        action->setObjectName(name);
        owner->addAction(action); // shortcuts work whatever menu or button shows the action
        return action;
    };
    for (const TActionEntry& entry : Entries) {
        QAction* action = make(QLatin1StringView(entry.Name));
        if (entry.Key)
            action->setShortcut(QKeySequence(*entry.Key));
        action->setCheckable(entry.Checkable);
        // Stores the new action in its member; for the first row, this fills actConvert.
        this->*entry.Member = action;
    }
    // These two have fixed captions here. SetLang replaces them only if the catalogue holds text
    // under their object names.
    actGoToFacebook->setText(u"Facebook"_s);
    actGoToTwitter->setText(u"Twitter"_s);
    // Columns that are not hideable get no action. All, SetLang and ShowColumnStates skip their
    // null slots.
    for (int i = 0; i < ListColumnCount; ++i)
        if (ListColumns[size_t(i)].Hideable) {
            actColVisible[size_t(i)] = make(ColumnActionName(i));
            actColVisible[size_t(i)]->setCheckable(true);
        }
}

// Table actions come first, in table order, then the column actions by column index. Before
// Create, the table part holds nulls.
QList<QAction*> TMainActions::All() const {
    QList<QAction*> all;
    for (const TActionEntry& entry : Entries)
        all.append(this->*entry.Member);
    for (QAction* action : actColVisible)
        if (action)
            all.append(action);
    return all;
}

// Builds the full list on each call and searches it in order, so the first action with that name
// wins. Null is returned for an unknown name, and before Create, when every member is still null.
QAction* TMainActions::ByName(QStringView name) const {
    for (QAction* action : All())
        if (action && action->objectName() == name)
            return action;
    return nullptr;
}

// ListColumnIndex maps each name to its column's slot. A null entry in the order, or a column with
// no action, yields null, which the menu builders turn into a separator.
QList<QAction*> TMainActions::ColumnMenu() const {
    QList<QAction*> menu;
    for (const char16_t* name : ColumnMenuOrder)
        menu.append(name ? actColVisible[size_t(ListColumnIndex(name))] : nullptr);
    return menu;
}

// An action with no catalogue text under "Main." plus its object name keeps the caption it had.
void TMainActions::SetLang(const TAppStrings& strings) {
    for (const TActionEntry& entry : Entries) {
        QAction* action = this->*entry.Member;
        if (const QString* text = FindCatalogText(strings, u"Main."_s + action->objectName()))
            SetCaption(action, *text);
    }
    // These three take text kept under other keys. Because they run after the loop, they win over
    // any text found under the action's own name.
    SetCaption(actSaveBat, strings.Main.actSaveBAT);
    SetCaption(actHelp, strings.Main.mnuHelp);
    SetCaption(actGoToDonation, strings.About.Donation);
    // A column action takes its column's header text.
    for (int i = 0; i < ListColumnCount; ++i)
        if (QAction* action = actColVisible[size_t(i)])
            if (const QString* text = FindCatalogText(
                    strings, u"Main."_s + QString::fromUtf16(ListColumns[size_t(i)].Name)))
                SetCaption(action, *text);
    // These are the tool bar's short labels beside the icons. The picture-only buttons get no icon
    // text here, so their actions fall back to their caption, which NamePictureButtons reads
    // afterwards.
    actAddFiles->setIconText(strings.Main.btnAdd);
    actAddFolder->setIconText(strings.Main.btnAddFolder);
    actRemoveChecked->setIconText(strings.Main.btnRemove);
    actConvert->setIconText(strings.Main.btnConvert);
    actShowHideFileInfo->setIconText(strings.Main.btnFileInfo);
    actShowOptions->setIconText(strings.Main.btnOptions);
}

// Actions not listed here keep their enabled state as it is.
void TMainActions::ApplyStates(const TMainActionStates& on) {
    const std::pair<QAction*, bool> states[] = {
        {actConvert, on.Convert},
        {actSaveBat, on.SaveBat},
        {actRemoveChecked, on.RemoveChecked},
        {actShowHideFileInfo, on.ShowHideFileInfo},
        {actPreview, on.ShowHideFileInfo}, // both want a row
        {actClearFileList, on.ClearFileList},
        {actInvertSelection, on.InvertSelection},
        {actSaveFileList, on.SaveFileList},
        {actCheckAll, on.CheckAll},
        {actUncheckAll, on.UncheckAll},
        {actCheckSelected, on.CheckSelected},
        {actUncheckSelected, on.UncheckSelected},
        {actExploreDirectory, on.ExploreDirectory},
        {actBrowseOutDir, on.BrowseOutDir},
        {actExploreOutDir, on.ExploreOutDir},
    };
    for (const auto& [action, enabled] : states)
        action->setEnabled(enabled);
}

// settings.Columns is indexed by list column, so it must hold at least ListColumnCount entries.
// Only columns that have an action are touched.
void TMainActions::ShowColumnStates(const TProgramSettings& settings) const {
    for (int i = 0; i < ListColumnCount; ++i)
        if (QAction* action = actColVisible[size_t(i)])
            action->setChecked(settings.Columns[size_t(i)].Visible);
}
