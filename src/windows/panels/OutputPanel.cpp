/*
 * Builds the output strip: what to do when an output file exists, what to do after conversion,
 * whether to keep file dates, and where outputs go (beside each input or in one chosen folder).
 * ShowSettings and ReadSettings copy these between the controls and TProgramSettings. SetLang
 * applies the translated texts and refills both lists. Checking the folder radio enables the
 * folder edit and emits OutDirChoiceChanged, and the browse action opens a folder dialog that
 * fills that edit.
 */
#include "windows/panels/OutputPanel.h"

#include "app/ProgramSettings.h"
#include "core/AppParams.h"
#include "localisation/AppStrings.h"
#include "settings/SettingsControls.h"
#include "windows/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

TOutputPanel::TOutputPanel(const TAppStrings& strings, QAction* browse, QAction* explore,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pnMid"));
    connect(browse, &QAction::triggered, this, [this] {
        // The dialog starts in the folder typed in the edit when it exists, otherwise in AppDir.
        const QString start = QFileInfo(OutDir()).isDir() ? OutDir() : AppDir;
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), start);
        // A cancelled dialog returns an empty string and leaves the edit as it was.
        if (!dir.isEmpty())
            SetOutDir(dir);
    });
    setFixedHeight(82);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);

    auto* options = new QGridLayout;
    cbOutputExists = NewCombo(this, "cbOutputExists");
    cbOutputExists->addItems(OutputExistsItems(strings));
    cbAfterConversion = NewCombo(this, "cbAfterConversion");
    cbAfterConversion->addItems(AfterConversionItems(strings));
    chKeepDates = NewCheck(this, "chKeepDates");
    // These two lists show their whole texts, whatever the language.
    for (QComboBox* combo : {cbOutputExists, cbAfterConversion})
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    options->addWidget(NewLabel(this, "lblIfOutputExists"), 0, 0);
    options->addWidget(cbOutputExists, 0, 1);
    options->addWidget(NewLabel(this, "lblAfterConversion"), 1, 0);
    options->addWidget(cbAfterConversion, 1, 1);
    options->addWidget(chKeepDates, 2, 0, 1, 2);
    layout->addLayout(options);
    layout->addStretch(1);

    auto* pnOutputDir = Named(new QWidget(this), "pnOutputDir");
    auto* outer = new QHBoxLayout(pnOutputDir);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = Named(new QGroupBox(pnOutputDir), "gbOutputDir");
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 2);
    rbOutDirIsInDir = Named(new QRadioButton(group), "rbOutDirIsInDir");
    rbOutDir = Named(new QRadioButton(group), "rbOutDir");
    // This is the default choice. It is checked before the toggled connection below exists, so the
    // edit is disabled by hand at the end.
    rbOutDirIsInDir->setChecked(true);
    edOutDir = Named(new QLineEdit(group), "edOutDir");
    edOutDir->setMinimumWidth(260);
    auto* btnBrowseOutDir = Named(new QToolButton(group), "btnBrowseOutDir");
    btnBrowseOutDir->setDefaultAction(browse);
    auto* btnExplore = Named(new QToolButton(group), "btnExplore");
    btnExplore->setDefaultAction(explore);
    // The explore button stays in its grid cell but is hidden.
    btnExplore->hide();
    grid->addWidget(rbOutDirIsInDir, 0, 0, 1, 3);
    grid->addWidget(rbOutDir, 1, 0);
    grid->addWidget(edOutDir, 1, 1);
    grid->addWidget(btnBrowseOutDir, 1, 2);
    grid->addWidget(btnExplore, 1, 3);
    layout->addWidget(pnOutputDir);

    connect(rbOutDir, &QRadioButton::toggled, this, [this](bool on) {
        edOutDir->setEnabled(on);
        Q_EMIT OutDirChoiceChanged();
    });
    edOutDir->setEnabled(false);
}

void TOutputPanel::ShowSettings(const TProgramSettings& s) {
    cbOutputExists->setCurrentIndex(s.OutputExists);
    cbAfterConversion->setCurrentIndex(s.AfterConversion);
    chKeepDates->setChecked(s.KeepFileDates);
    (s.OutIn ? rbOutDirIsInDir : rbOutDir)->setChecked(true);
    edOutDir->setText(s.OutDir);
}

void TOutputPanel::ReadSettings(TProgramSettings& s) const {
    // An empty list reports index -1, so both indices are clamped to 0 before they are stored.
    s.OutputExists = std::max(0, cbOutputExists->currentIndex());
    s.AfterConversion = std::max(0, cbAfterConversion->currentIndex());
    s.KeepFileDates = chKeepDates->isChecked();
    s.OutIn = rbOutDirIsInDir->isChecked();
    s.OutDir = edOutDir->text();
}

void TOutputPanel::SetLang(const TAppStrings& strings) {
    ApplyMainTexts(this, strings);
    chKeepDates->setToolTip(strings.Main.KeepDates);
    FillCombo(cbOutputExists, OutputExistsItems(strings));
    FillCombo(cbAfterConversion, AfterConversionItems(strings));
}

bool TOutputPanel::OutDirChosen() const {
    return rbOutDir->isChecked();
}

QString TOutputPanel::OutDir() const {
    return edOutDir->text();
}

void TOutputPanel::SetOutDir(const QString& dir) {
    edOutDir->setText(dir);
}
