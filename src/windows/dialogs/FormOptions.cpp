/*
 * Shows the program settings as controls and applies each change the moment it is made. The window
 * holds no settings of its own. Every change asks the host for the current settings, edits one
 * field and hands the whole set back to the host's Apply. InitControls and InitCbLanguage load the
 * controls from the host at construction and on every show, with UpdatingControls set so that the
 * change signals the loading fires are ignored. SetLang puts UpdatingControls back to its earlier
 * value, so it can run in the middle of a load without ending it.
 */
#include "windows/dialogs/FormOptions.h"

#include "commands/ArgumentBuilder.h"
#include "localisation/AppStrings.h"
#include "localisation/LangIniList.h"
#include "windows/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormOptions::TFormOptions(const TAppStrings& strings, TOptionsHost host,
                           const QKeySequence& closeKey, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      Host(std::move(host)) {
    setObjectName(QStringLiteral("FormOptions"));
    auto* layout = new QVBoxLayout(this);
    AddFileListGroup(layout);
    AddChoiceRows(layout);
    AddButtons(layout);
    ConnectControls();

    // The key that opens the window closes it as well; so does Esc.
    auto* actClose = Named(new QAction(this), "actClose");
    actClose->setShortcut(closeKey);
    connect(actClose, &QAction::triggered, this, &QDialog::hide);
    addAction(actClose);

    SetLang(strings);
    // The size is fixed at no less than 518 by 371, or larger if the translated captions need more
    // room.
    setFixedSize(sizeHint().expandedTo(QSize(518, 371)));
    // The controls are loaded after the captions are set, while UpdatingControls suppresses the
    // changes that loading fires.
    InitCbLanguage();
    InitControls();
}

void TFormOptions::AddFileListGroup(QVBoxLayout* layout) {
    auto* list = pnFileList = Named(new QGroupBox(this), "pnFileList");
    auto* grid = new QGridLayout(list);
    cbFileListFont = Named(new QFontComboBox(list), "cbFileListFont");
    edFileListFontSize = NewUpDown(list, "edFileListFontSize", 6, 20, 1, 8);
    edFileListRowHeight = NewUpDown(list, "edFileListRowHeight", 12, 50, 1, 20);
    lblFileListFontName = NewLabel(list, "lblFileListFontName");
    lblFileListFontSize = NewLabel(list, "lblFileListFontSize");
    lblFileListRowHeight = NewLabel(list, "lblFileListRowHeight");
    grid->addWidget(lblFileListFontName, 0, 0);
    grid->addWidget(cbFileListFont, 0, 1, 1, 2);
    grid->addWidget(lblFileListFontSize, 1, 0);
    grid->addWidget(edFileListFontSize, 1, 1);
    grid->addWidget(lblFileListRowHeight, 2, 0);
    grid->addWidget(edFileListRowHeight, 2, 1);
    int row = 3;
    // The six boxes each take a full row below the spin boxes, in the order listed, starting at
    // row 3. The loop leaves row pointing at the analysis row.
    for (QCheckBox** box :
         {&chFileListAllowRowMoving, &chFileListAllowColumnMoving, &chFileListGridLines,
          &chFileListFooter, &chFileListRowIndicator, &chFileListIconClickOpen}) {
        *box = new QCheckBox(list);
        grid->addWidget(*box, row++, 0, 1, 3);
    }
    chFileListAllowRowMoving->setObjectName(QStringLiteral("chFileListAllowRowMoving"));
    chFileListAllowColumnMoving->setObjectName(QStringLiteral("chFileListAllowColumnMoving"));
    chFileListGridLines->setObjectName(QStringLiteral("chFileListGridLines"));
    chFileListFooter->setObjectName(QStringLiteral("chFileListFooter"));
    chFileListRowIndicator->setObjectName(QStringLiteral("chFileListRowIndicator"));
    chFileListIconClickOpen->setObjectName(QStringLiteral("chFileListIconClickOpen"));
    cbFileListFileAnalysis = WideEnough(NewCombo(list, "cbFileListFileAnalysis"));
    // Three empty items whose captions SetLang fills with full, quick and none, at indexes 0, 1
    // and 2.
    cbFileListFileAnalysis->addItems({QString(), QString(), QString()});
    lblFileListAnalysis = NewLabel(list, "lblFileListAnalysis");
    grid->addWidget(lblFileListAnalysis, row, 0);
    grid->addWidget(cbFileListFileAnalysis, row, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(list);
}

// The language, the default video codec, the files at once and the split.
void TFormOptions::AddChoiceRows(QVBoxLayout* layout) {
    auto* language = gbLanguage = Named(new QGroupBox(this), "gbLanguage");
    cbLanguage = NewCombo(language, "cbLanguage");
    (new QVBoxLayout(language))->addWidget(cbLanguage);
    layout->addWidget(language);

    auto* codecRow = new QHBoxLayout;
    cbDefaultVideoCodec = WideEnough(NewCombo(this, "cbDefaultVideoCodec"));
    cbDefaultVideoCodec->addItems({QStringLiteral("H.264"), QStringLiteral("Xvid")});
    lblDefaultVideoCodec = NewLabel(this, "lblDefaultVideoCodec");
    codecRow->addWidget(lblDefaultVideoCodec);
    codecRow->addWidget(cbDefaultVideoCodec, 1);
    layout->addLayout(codecRow);

    // Auto, then 1 up to the number of cores.
    auto* jobsRow = new QHBoxLayout;
    cbSimultaneousConversions = WideEnough(NewCombo(this, "cbSimultaneousConversions"));
    cbSimultaneousConversions->addItem(QString());
    // There is at least one numbered entry even if no processor count is reported. With 8 cores
    // the items are Auto at 0, then 1 to 8 at indexes 1 to 8, so each index equals its number.
    for (int n = 1; n <= std::max(GetProcessorCount(), 1); ++n)
        cbSimultaneousConversions->addItem(QString::number(n));
    lblSimultaneousConversions = NewLabel(this, "lblSimultaneousConversions");
    lblSimultaneousConversions->setBuddy(cbSimultaneousConversions);
    jobsRow->addWidget(lblSimultaneousConversions);
    jobsRow->addWidget(cbSimultaneousConversions, 1);
    layout->addLayout(jobsRow);
    // Auto, Never.
    auto* splitRow = new QHBoxLayout;
    cbSplitFiles = WideEnough(NewCombo(this, "cbSplitFiles"));
    cbSplitFiles->addItems({QString(), QString()});
    lblSplitFiles = NewLabel(this, "lblSplitFiles");
    lblSplitFiles->setBuddy(cbSplitFiles);
    splitRow->addWidget(lblSplitFiles);
    splitRow->addWidget(cbSplitFiles, 1);
    layout->addLayout(splitRow);
}

void TFormOptions::AddButtons(QVBoxLayout* layout) {
    auto* pnBottom = Named(new QWidget(this), "pnBottom");
    auto* bottom = new QHBoxLayout(pnBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* shortcut = btnCreateShortcutOnDesktop =
        Named(new QPushButton(pnBottom), "btnCreateShortcutOnDesktop");
    auto* ok = btnOK = Named(new QPushButton(pnBottom), "btnOK");
    bottom->addWidget(shortcut);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    layout->addWidget(pnBottom);
}

void TFormOptions::ConnectControls() {
    // Each check box writes one bool field through a member pointer. The change goes through
    // Change, which ignores it while the controls are being loaded.
    const auto onCheck = [this](QCheckBox* box, bool TProgramSettings::*field) {
        connect(box, &QCheckBox::toggled, this,
                [this, field](bool on) { Change([&](TProgramSettings& s) { s.*field = on; }); });
    };
    onCheck(chFileListAllowRowMoving, &TProgramSettings::AllowRowMoving);
    onCheck(chFileListAllowColumnMoving, &TProgramSettings::AllowColumnMoving);
    onCheck(chFileListGridLines, &TProgramSettings::GridLines);
    onCheck(chFileListFooter, &TProgramSettings::GridFooter);
    onCheck(chFileListRowIndicator, &TProgramSettings::RowIndicator);
    onCheck(chFileListIconClickOpen, &TProgramSettings::OpenFileAfterIconClick);
    connect(cbFileListFont, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        Change([&](TProgramSettings& s) { s.ListFontName = font.family(); });
    });
    connect(edFileListFontSize, &QSpinBox::valueChanged, this,
            [this](int size) { Change([&](TProgramSettings& s) { s.ListFontSize = size; }); });
    connect(edFileListRowHeight, &QSpinBox::valueChanged, this,
            [this](int height) { Change([&](TProgramSettings& s) { s.RowHeight = height; }); });
    connect(cbFileListFileAnalysis, &QComboBox::currentIndexChanged, this, [this](int item) {
        Change([&](TProgramSettings& s) {
            // Index to mode: 0 is full, 1 is quick and 2 is none, the same order as the captions.
            s.FileAnalysis = item == 2   ? TFileAnalysis::faNone
                             : item == 1 ? TFileAnalysis::faQuick
                                         : TFileAnalysis::faFull;
        });
    });
    connect(cbDefaultVideoCodec, &QComboBox::currentIndexChanged, this, [this](int item) {
        // Any item other than the first means Xvid.
        Change(
            [&](TProgramSettings& s) { s.DefaultVideoCodecIndex = item == 0 ? vcH264 : vcXvid; });
    });
    connect(cbSimultaneousConversions, &QComboBox::currentIndexChanged, this, [this](int item) {
        // The index is the number of simultaneous conversions, with 0 meaning Auto; a cleared
        // combo's -1 becomes 0.
        Change([&](TProgramSettings& s) { s.SimultaneousConversions = std::max(item, 0); });
    });
    connect(cbSplitFiles, &QComboBox::currentIndexChanged, this,
            [this](int item) { Change([&](TProgramSettings& s) { s.SplitFiles = item != 1; }); });
    connect(cbLanguage, &QComboBox::currentIndexChanged, this, [this] {
        // The language switch is skipped while the list is being rebuilt, because clearing and
        // refilling it fires this signal.
        if (!UpdatingControls)
            Guarded(this, [this] { Host.SwitchLanguage(cbLanguage->currentText()); });
    });
    connect(btnCreateShortcutOnDesktop, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { Host.CreateShortcut(); }); });
    // OK only hides the window. Every change has already been applied, so there is nothing to
    // confirm or cancel.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::hide);
}

// Read, modify, write: takes the host's current settings, changes one field and applies the whole
// set. Nothing happens while controls are being loaded.
void TFormOptions::Change(const std::function<void(TProgramSettings&)>& change) {
    if (UpdatingControls)
        return;
    TProgramSettings s = Host.Settings();
    change(s);
    Host.Apply(s);
}

// The language list and the controls are reloaded on each show, so the window shows the host's
// settings as they are when it opens.
void TFormOptions::showEvent(QShowEvent* event) {
    InitCbLanguage();
    InitControls();
    QDialog::showEvent(event);
}

void TFormOptions::InitControls() {
    UpdatingControls = true;
    const TProgramSettings s = Host.Settings();
    cbFileListFont->setCurrentFont(QFont(s.ListFontName));
    edFileListFontSize->setValue(s.ListFontSize);
    edFileListRowHeight->setValue(s.RowHeight);
    chFileListAllowRowMoving->setChecked(s.AllowRowMoving);
    chFileListAllowColumnMoving->setChecked(s.AllowColumnMoving);
    chFileListGridLines->setChecked(s.GridLines);
    chFileListFooter->setChecked(s.GridFooter);
    chFileListRowIndicator->setChecked(s.RowIndicator);
    chFileListIconClickOpen->setChecked(s.OpenFileAfterIconClick);
    // The list offers H.264 first, then Xvid.
    cbDefaultVideoCodec->setCurrentIndex(s.DefaultVideoCodecIndex != vcXvid ? 0 : 1);
    // The inverse of the mapping in ConnectControls: none gives 2, quick gives 1 and anything else
    // gives 0.
    cbFileListFileAnalysis->setCurrentIndex(s.FileAnalysis == TFileAnalysis::faNone    ? 2
                                            : s.FileAnalysis == TFileAnalysis::faQuick ? 1
                                                                                       : 0);
    // A number above this machine's cores (a settings file from a larger one) shows as the most.
    cbSimultaneousConversions->setCurrentIndex(
        std::min(s.SimultaneousConversions, cbSimultaneousConversions->count() - 1));
    cbSplitFiles->setCurrentIndex(s.SplitFiles ? 0 : 1);
    UpdatingControls = false;
}

void TFormOptions::InitCbLanguage() {
    UpdatingControls = true;
    const TLangIniList& languages = Host.Languages();
    cbLanguage->clear();
    for (const TLangIniListItem& item : languages.Items())
        cbLanguage->addItem(item.LangName_Native);
    // The index is the found item's position in the list, taken by pointer difference from the
    // list's start. An unknown language file selects the first entry.
    const TLangIniListItem* current = languages.GetItemByShortFileName(Host.LanguageIni());
    cbLanguage->setCurrentIndex(current ? int(current - languages.Items().constData()) : 0);
    UpdatingControls = false;
}

void TFormOptions::SetLang(const TAppStrings& strings) {
    // The flag's earlier value is restored at the end rather than cleared, so a SetLang called
    // during a load leaves that load guarded.
    const bool updating = UpdatingControls;
    UpdatingControls = true;
    const TOptionsModuleStrings& o = strings.Options;
    setWindowTitle(o.Caption);
    pnFileList->setTitle(o.pnFileList);
    gbLanguage->setTitle(o.gbLanguage);
    lblFileListFontName->setText(o.lblFileListFontName);
    lblFileListFontSize->setText(o.lblFileListFontSize);
    lblFileListRowHeight->setText(o.lblFileListRowHeight);
    lblFileListAnalysis->setText(o.lblFileAnalysis);
    lblDefaultVideoCodec->setText(o.lblDefaultVideoCodec);
    lblSimultaneousConversions->setText(o.lblSimultaneousConversions);
    // Only item 0 is renamed; the numbers after it need no translation.
    cbSimultaneousConversions->setItemText(0, strings.Main.Auto);
    lblSplitFiles->setText(o.lblSplitFiles);
    cbSplitFiles->setItemText(0, strings.Main.Auto);
    cbSplitFiles->setItemText(1, o.SplitFiles_Never);
    chFileListAllowRowMoving->setText(o.chFileListAllowRowMoving);
    chFileListAllowColumnMoving->setText(o.chFileListAllowColumnMoving);
    chFileListGridLines->setText(o.chFileListGridLines);
    chFileListFooter->setText(o.chFileListFooter);
    chFileListRowIndicator->setText(o.chFileListRowIndicator);
    chFileListIconClickOpen->setText(o.chFileListIconClickOpen);
    // FillCombo gets the captions in index order: full, quick, none.
    FillCombo(cbFileListFileAnalysis,
              {o.FileAnalysis_Full, o.FileAnalysis_Quick, o.FileAnalysis_None});
    btnCreateShortcutOnDesktop->setText(o.btnCreateShortcutOnDesktop);
    // OK is captioned with the catalogue's Close text.
    btnOK->setText(strings.Main.Close);
    UpdatingControls = updating;
}
