/*
 * Builds and drives the progress dialog of a conversion. The constructor stacks three parts: the
 * output options on top, then the job list with the encoder output pane, then the status grid and
 * buttons. It then applies the language texts. Callers push state in through the setters. Encoder
 * output is held in PendingOutput and written to the pane by a single-shot 150 ms timer, so a
 * burst of updates costs one redraw. The Running flag decides whether Abort and closing the window
 * emit AbortClicked or only hide the window, and whether SetLang recaptions Abort. The getters
 * read back what the widgets show.
 */
#include "windows/dialogs/FormProgress.h"

#include "app/ProgramSettings.h"
#include "core/AppParams.h"
#include "execution/ProgressMonitor.h"
#include "localisation/AppStrings.h"
#include "settings/ListItemColors.h"
#include "windows/Widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormProgress::TFormProgress(const TAppStrings& strings, const TFontParams& font, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      Strings(&strings) {
    setObjectName(QStringLiteral("FormProgress"));
    auto* layout = new QVBoxLayout(this);
    AddTop(layout);
    AddJobsAndOutput(layout, font);
    AddBottom(layout);
    OutputTimer = new QTimer(this);
    // Single-shot, so ShowEncoderOutput starts it only when it is idle. The first update of a
    // quiet spell shows up to 150 ms later, and updates arriving in the meantime only replace
    // PendingOutput, so a burst is drawn once.
    OutputTimer->setSingleShot(true);
    OutputTimer->setInterval(150);
    connect(OutputTimer, &QTimer::timeout, this, &TFormProgress::FlushEncoderOutput);

    // Default size; LoadSettings resizes to the saved size afterwards.
    resize(774, 383);
    setMinimumSize(600, 300);
    // Must come after every Add* call, because it writes the texts of the widgets they create.
    // With Running still false, it also gives Abort the Main.Close caption.
    SetLang(strings);
}

// The encoder output's caption and the two choices beside it.
void TFormProgress::AddTop(QVBoxLayout* layout) {
    auto* pnTop = Named(new QWidget(this), "pnTop");
    auto* top = new QHBoxLayout(pnTop);
    top->setContentsMargins(0, 0, 0, 0);
    lblEncoderOutput = NewLabel(pnTop, "lblEncoderOutput");
    top->addWidget(lblEncoderOutput);
    top->addStretch(1);
    chHideEncoderOutput = NewCheck(pnTop, "chHideEncoderOutput");
    chCloseAfterConversion = NewCheck(pnTop, "chCloseAfterConversion");
    // Checked by default; LoadSettings then sets it from the saved settings.
    chCloseAfterConversion->setChecked(true);
    top->addWidget(chHideEncoderOutput);
    top->addWidget(chCloseAfterConversion);
    layout->addWidget(pnTop);
}

void TFormProgress::AddJobsAndOutput(QVBoxLayout* layout, const TFontParams& font) {
    // The files under way when several are converted at once; choosing one shows it below.
    lvJobs = Named(new QTreeWidget(this), "lvJobs");
    lvJobs->setColumnCount(3);
    lvJobs->setRootIsDecorated(false);
    lvJobs->setUniformRowHeights(true);
    lvJobs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvJobs->header()->setStretchLastSection(false);
    lvJobs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvJobs->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lvJobs->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Caps the list at about seven text lines, so the output pane, which has the stretch, keeps
    // the height.
    lvJobs->setMaximumHeight(fontMetrics().height() * 7);
    lvJobs->hide();
    layout->addWidget(lvJobs);
    // Emits the job id that SetJob stored in column 0's UserRole, not the row index, so removing
    // rows never shifts the ids reported.
    connect(lvJobs, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        Q_EMIT JobSelected(item->data(0, Qt::UserRole).toInt());
    });
    lblOverall = NewLabel(this, "lblOverall");
    // Plain text, so a name containing '<' is shown as typed and not parsed as markup.
    lblOverall->setTextFormat(Qt::PlainText);
    lblOverall->hide();
    layout->addWidget(lblOverall);
    lblEstimate = NewLabel(this, "lblEstimate");
    lblEstimate->setTextFormat(Qt::PlainText);
    lblEstimate->hide();
    layout->addWidget(lblEstimate);

    me = Named(new QPlainTextEdit(this), "me");
    me->setReadOnly(true);
    me->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    me->setFont(MonospaceFont(font));
    me->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: rgb(53, 53, 53); color: rgb(218, 215, 205); }"));
    layout->addWidget(me, 1);
}

// The file under way, its progress, and the batch's controls.
void TFormProgress::AddBottom(QVBoxLayout* layout) {
    auto* pnBottom = Named(new QWidget(this), "pnBottom");
    pnBottom->setFixedHeight(128);
    auto* grid = new QGridLayout(pnBottom);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    lblStatus = NewLabel(pnBottom, "lblStatus");
    // Rich text, because ShowStatusLine and SetStatus pass HTML, with an optional colour span
    // around it.
    lblStatus->setTextFormat(Qt::RichText);
    lblInputFile = NewLabel(pnBottom, "lblInputFile");
    lblInputFile->setTextFormat(Qt::PlainText);
    lblOutputFile = NewLabel(pnBottom, "lblOutputFile");
    lblOutputFile->setTextFormat(Qt::RichText);
    lblProgress = NewLabel(pnBottom, "lblProgress");
    pbFile = Named(new QProgressBar(pnBottom), "pbFile");
    pbFile->setRange(0, 100);
    pbFile->setValue(0);
    btnAbort = Named(new QPushButton(pnBottom), "btnAbort");
    btnAbort->setMinimumWidth(100);
    lblStatusDesc = NewLabel(pnBottom, "lblStatusDesc");
    grid->addWidget(lblStatusDesc, 0, 0);
    // Status, input and output span columns 1 and 2. Row 3 splits them into the bar (column 1, the
    // one that stretches) and Abort (column 2).
    grid->addWidget(lblStatus, 0, 1, 1, 2);
    lblInputFileDesc = NewLabel(pnBottom, "lblInputFileDesc");
    grid->addWidget(lblInputFileDesc, 1, 0);
    grid->addWidget(lblInputFile, 1, 1, 1, 2);
    lblOutputFileDesc = NewLabel(pnBottom, "lblOutputFileDesc");
    grid->addWidget(lblOutputFileDesc, 2, 0);
    grid->addWidget(lblOutputFile, 2, 1, 1, 2);
    grid->addWidget(lblProgress, 3, 0);
    grid->addWidget(pbFile, 3, 1);
    grid->addWidget(btnAbort, 3, 2);
    auto* controls = new QHBoxLayout;
    btnPause = Named(new QPushButton(pnBottom), "btnPause");
    btnStopAfter = Named(new QPushButton(pnBottom), "btnStopAfter");
    btnAddFiles = Named(new QPushButton(pnBottom), "btnAddFiles");
    for (QPushButton* button : {btnPause, btnStopAfter, btnAddFiles}) {
        controls->addWidget(button);
        // Hidden until SetBatchControls shows them for a running batch.
        button->hide();
    }
    controls->addStretch(1);
    grid->addLayout(controls, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(pnBottom);
    connect(btnAbort, &QPushButton::clicked, this, [this] { actAbortExecute(); });
    connect(btnPause, &QPushButton::clicked, this, &TFormProgress::PauseClicked);
    connect(btnStopAfter, &QPushButton::clicked, this, &TFormProgress::StopAfterClicked);
    connect(btnAddFiles, &QPushButton::clicked, this, &TFormProgress::AddFilesClicked);
    connect(chHideEncoderOutput, &QCheckBox::toggled, this,
            &TFormProgress::EncoderOutputHiddenChanged);
}

void TFormProgress::actAbortExecute() {
    // The dialog is hidden rather than destroyed, so the same window serves the next run.
    if (Running)
        Q_EMIT AbortClicked(); // "q" now; the encoder is ended if it goes on past the grace period
    else
        hide();
}

void TFormProgress::closeEvent(QCloseEvent* event) {
    if (Running)
        actAbortExecute();
    // The close is always accepted. While a batch runs it has also asked for the abort, so closing
    // never leaves a batch running unseen.
    event->accept();
}

void TFormProgress::SetBatchRunning(bool running) {
    Running = running;
}

void TFormProgress::ShowJobList(bool visible) {
    lvJobs->setVisible(visible);
    if (!visible) {
        // Hiding also drops the rows and the overall line, so the next batch starts with no stale
        // entries.
        lvJobs->clear();
        SetOverall(QString());
    }
}

void TFormProgress::SetJob(int job, const QString& file, int percent, const QString& speed) {
    // Linear search by job id; the first matching row is used. A job not found gets a new row at
    // the end, with column 1 right-aligned for the percentages.
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < lvJobs->topLevelItemCount() && !item; ++i)
        if (lvJobs->topLevelItem(i)->data(0, Qt::UserRole).toInt() == job)
            item = lvJobs->topLevelItem(i);
    if (!item) {
        item = new QTreeWidgetItem(lvJobs);
        item->setData(0, Qt::UserRole, job);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // For example, percent 45 gives "45%".
    const QString percentText = QStringLiteral("%1%").arg(percent);
    // Each column is written only when its text differs, so a repeated identical update changes
    // nothing.
    if (item->text(0) != file)
        item->setText(0, file);
    if (item->text(1) != percentText)
        item->setText(1, percentText);
    if (item->text(2) != speed)
        item->setText(2, speed);
}

void TFormProgress::RemoveJob(int job) {
    for (int i = 0; i < lvJobs->topLevelItemCount(); ++i)
        if (lvJobs->topLevelItem(i)->data(0, Qt::UserRole).toInt() == job) {
            // takeTopLevelItem detaches the row and delete frees it. An unknown job leaves the
            // list as it was.
            delete lvJobs->takeTopLevelItem(i);
            return;
        }
}

int TFormProgress::SelectedJob() const {
    const QList<QTreeWidgetItem*> selected = lvJobs->selectedItems();
    // With SingleSelection at most one row is selected. The id comes from UserRole, as in SetJob.
    return selected.isEmpty() ? -1 : selected.first()->data(0, Qt::UserRole).toInt();
}

void TFormProgress::SetEstimate(const QString& text) {
    lblEstimate->setText(text);
    // An empty text hides the label, which EstimateText then reports as empty.
    lblEstimate->setVisible(!text.isEmpty());
}

QString TFormProgress::EstimateText() const {
    // Uses isHidden, the label's own flag, so the text is returned even while the dialog itself is
    // not shown. OverallText uses isVisible, which is also false whenever the dialog is hidden.
    return lblEstimate->isHidden() ? QString() : lblEstimate->text();
}

void TFormProgress::SetOverall(const QString& text) {
    if (lblOverall->text() != text)
        lblOverall->setText(text);
    lblOverall->setVisible(!text.isEmpty());
}

QString TFormProgress::OverallText() const {
    return lblOverall->isVisible() ? lblOverall->text() : QString();
}

int TFormProgress::JobRows() const {
    return lvJobs->topLevelItemCount();
}

bool TFormProgress::EncoderOutputHidden() const {
    return chHideEncoderOutput->isChecked();
}

void TFormProgress::ShowStatusLine(const QString& html) {
    // The converted text is what the label holds, so comparing it skips redundant setText calls on
    // each progress tick.
    const QString text = BadgesAsStyledSpans(html);
    if (lblStatus->text() != text)
        lblStatus->setText(text);
}

void TFormProgress::ShowProgress(int percent, const QString& caption) {
    pbFile->setValue(percent);
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TFormProgress::ShowEncoderOutput(const QString& text) {
    // Each call carries the whole output, not a delta. Only the latest text is kept, and the timer
    // is started only when it is not already counting.
    PendingOutput = text;
    OutputPending = true;
    if (!OutputTimer->isActive())
        OutputTimer->start();
}

void TFormProgress::FlushEncoderOutput() {
    // Stopping matters when this is called directly, as OutputText does: the waiting text goes
    // now, and a later timeout would find nothing pending.
    OutputTimer->stop();
    if (!OutputPending)
        return;
    OutputPending = false;
    // The last lines are what matters; a pane of endless warnings would slow everything down.
    constexpr int MaxPaneLines = 5000;
    QString text = PendingOutput;
    // The count check guarantees more than 5000 newlines, so lastIndexOf never returns -1 inside
    // the loop. Each pass steps back to the previous newline. With 6000 newlines, cut ends on the
    // 5000th newline from the end, and mid(cut + 1) keeps the text after it, which holds 4999
    // newlines.
    if (text.count(u'\n') > MaxPaneLines) {
        qsizetype cut = text.size();
        for (int i = 0; i < MaxPaneLines && cut > 0; ++i)
            cut = text.lastIndexOf(u'\n', cut - 1);
        text = text.mid(cut + 1);
    }
    // setPlainText lays out the whole text again, so it is skipped when the pane already shows the
    // same text.
    if (me->toPlainText() != text)
        me->setPlainText(text);
    // A process-wide flag, loaded from the settings by LoadSettings and read back by ReadSettings.
    if (AppParams.ScrollProgressToBottom)
        me->verticalScrollBar()->setValue(me->verticalScrollBar()->maximum());
}

void TFormProgress::SetBatchControls(bool running, bool paused, bool stopping) {
    // Remembered so that SetLang can caption the button Pause or Continue in a new language.
    PausedShown = paused;
    btnPause->setText(paused ? Strings->Progress.btnContinue : Strings->Progress.btnPause);
    btnPause->setVisible(running);
    btnStopAfter->setVisible(running);
    // While stopping, Pause stays usable, but Stop after and Add files are disabled.
    btnStopAfter->setEnabled(!stopping);
    btnAddFiles->setVisible(running);
    btnAddFiles->setEnabled(!stopping);
}

void TFormProgress::SetAbortCaption(const QString& caption) {
    btnAbort->setText(caption);
}

void TFormProgress::SetProgressBar(int percent) {
    pbFile->setValue(percent);
}

void TFormProgress::SetProgressBarVisible(bool visible) {
    pbFile->setVisible(visible);
    // The caption label goes with the bar.
    lblProgress->setVisible(visible);
}

void TFormProgress::SetInputFile(const QString& path) {
    lblInputFile->setText(path);
}

void TFormProgress::SetOutputLabel(const QString& html) {
    lblOutputFile->setText(BadgesAsStyledSpans(html));
}

void TFormProgress::SetStatus(const QString& html, std::optional<quint32> colour) {
    QString text = BadgesAsStyledSpans(html);
    if (colour) {
        // 0x00BBGGRR; on a dark palette made readable on the window's background.
        TRgb rgb{int(*colour & 0xFF), int((*colour >> 8) & 0xFF), int((*colour >> 16) & 0xFF)};
        const QColor window = palette().color(QPalette::Window);
        const TRgb background{window.red(), window.green(), window.blue()};
        // On a light background the colour is used unchanged.
        if (IsDark(background))
            rgb = ReadableText(rgb, background);
        // QColor::name() gives "#rrggbb", and the span colours the whole converted text.
        text = QStringLiteral("<span style=\"color:%1\">%2</span>")
                   .arg(QColor(rgb.R, rgb.G, rgb.B).name(), text);
    }
    // Unlike ShowStatusLine, the text is set even when unchanged.
    lblStatus->setText(text);
}

bool TFormProgress::CloseAfterConversion() const {
    return chCloseAfterConversion->isChecked();
}

void TFormProgress::LoadSettings(const TProgramSettings& s) {
    chHideEncoderOutput->setChecked(s.Progress.DontShowEncoderOutput);
    chCloseAfterConversion->setChecked(s.Progress.CloseAfterConversion);
    resize(s.Progress.Width, s.Progress.Height);
    // Takes effect at the next FlushEncoderOutput, which reads this flag.
    AppParams.ScrollProgressToBottom = s.Progress.AutoScrollMemoToBottom;
}

void TFormProgress::ReadSettings(TProgramSettings& s) const {
    s.Progress.DontShowEncoderOutput = chHideEncoderOutput->isChecked();
    s.Progress.CloseAfterConversion = chCloseAfterConversion->isChecked();
    s.Progress.Left = x();
    s.Progress.Top = y();
    s.Progress.Width = width();
    s.Progress.Height = height();
    s.Progress.AutoScrollMemoToBottom = AppParams.ScrollProgressToBottom;
}

void TFormProgress::SetLang(const TAppStrings& strings) {
    // Only the pointer is kept, for SetBatchControls to read later, so the strings object must
    // outlive the dialog.
    Strings = &strings;
    const TProgressModuleStrings& p = strings.Progress;
    setWindowTitle(p.Caption);
    lblEncoderOutput->setText(p.lblEncoderOutput);
    chHideEncoderOutput->setText(p.chHideEncoderOutput);
    chCloseAfterConversion->setText(p.chCloseAfterConversion);
    lblStatusDesc->setText(p.lblStatus);
    lblInputFileDesc->setText(p.lblInputFile);
    lblOutputFileDesc->setText(p.lblOutputFile);
    lblProgress->setText(p.lblProgress);
    lvJobs->setHeaderLabels({p.colFile, p.colPercent, p.colSpeed});
    btnPause->setText(PausedShown ? p.btnContinue : p.btnPause);
    btnStopAfter->setText(p.btnStopAfter);
    btnAddFiles->setText(p.btnAddFiles);
    // While a batch runs, the Abort caption is left to SetAbortCaption.
    if (!Running)
        btnAbort->setText(strings.Main.Close);
}

QString TFormProgress::StatusHtml() const {
    return lblStatus->text();
}

QString TFormProgress::OutputText() const {
    // Flushes first, so a caller gets the latest text passed to ShowEncoderOutput, trimmed as the
    // pane shows it, without waiting for the timer.
    const_cast<TFormProgress*>(this)->FlushEncoderOutput();
    return me->toPlainText();
}

int TFormProgress::Percent() const {
    return pbFile->value();
}
