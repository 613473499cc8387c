/*
 * Hosts the file list: a TFileListModel behind a QSortFilterProxyModel, shown by a QTableView with
 * a footer bar below it. Small adds are turned into rows at once. Larger ones and folder scans are
 * made on a private thread pool and inserted in the order they were asked for, kept in order by
 * the turn counters NextAdd and NextInsert and the Prepared map. Inserted rows are queued on
 * TAnalysisScheduler, whose results fill their cells. Idle is emitted once no analysis is pending
 * and every add is inserted. A shared Alive flag lets work still running after the panel is gone
 * end without touching it.
 */
#include "windows/panels/FileListPanel.h"

#include "core/AppParams.h"
#include "core/CallRelay.h"
#include "filelist/AnalysisCache.h"
#include "filelist/AnalysisScheduler.h"
#include "localisation/AppStrings.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FooterBar.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

// With an ideal count of 8 the private pool may run 9 threads, and never fewer than 3.
TFileListPanel::TFileListPanel(const TAppStrings& strings, TAnalysisCache& cache, QWidget* parent)
    : QWidget(parent), Strings(&strings), Cache(cache), Workers(new QThreadPool(this)),
      Calls(new TCallRelay(this)), Alive(std::make_shared<std::atomic_bool>(true)) {
    // Long work gets threads of its own: Qt's painting borrows the global pool's threads and
    // would wait for an analysis to end.
    Workers->setMaxThreadCount(std::max(2, QThread::idealThreadCount()) + 1);
    setObjectName(QStringLiteral("pnGridBg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(0);
    ListModel = new TFileListModel(strings, this);
    Analyses = new TAnalysisScheduler(cache, *Workers, this);
    // Gives the scheduler a way to ask whether an id still has a row.
    Analyses->StillListed = [this](quint64 id) { return ListModel->RowById(id) != nullptr; };
    // Skipped rows are marked analysed without new cells.
    connect(Analyses, &TAnalysisScheduler::Skipped, this,
            [this](const QList<quint64>& ids) { ListModel->SetRowAnalyses(ids); });
    connect(Analyses, &TAnalysisScheduler::Analysed, this,
            [this](const QList<quint64>& ids, const QList<TVideoFileInfo>& infos) {
                ListModel->SetRowAnalyses(ids, infos);
                Q_EMIT ListChanged();
            });
    connect(Analyses, &TAnalysisScheduler::Settled, this, &TFileListPanel::CheckIdle);
    // Unchecked rows take the button background and the disabled text colour of the palette at the
    // time the panel is built.
    ListModel->SetUncheckedColors(palette().color(QPalette::Button),
                                  palette().color(QPalette::Disabled, QPalette::WindowText));
    Proxy = new QSortFilterProxyModel(this);
    Proxy->setSourceModel(ListModel);
    Proxy->setSortRole(TFileListModel::SortRole);
    // The proxy does not re-sort when cells change; rows move only when a header is clicked.
    Proxy->setDynamicSortFilter(false);
    MakeGrid();
    // Needs the table, so it must come after MakeGrid.
    Footer = new TFooterBar(ng, this);
    layout->addWidget(ng, 1);
    layout->addWidget(Footer);

    // Needs the table's selection model, which exists only once MakeGrid has set the model.
    ConnectGrid();

    // The file type icons need the desktop's type database, which takes a good part of a second
    // to load the first time: load it now, off the window's thread, not when the first rows show.
    Workers->start([] {
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.flv"), QMimeDatabase::MatchExtension);
    });
}

// The list's table: its columns at their default widths, sorting, menus.
void TFileListPanel::MakeGrid() {
    ng = new QTableView(this);
    ng->setObjectName(QStringLiteral("ng"));
    ng->setModel(Proxy);
    ng->setSelectionBehavior(QAbstractItemView::SelectRows);
    ng->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ng->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ng->setContextMenuPolicy(Qt::CustomContextMenu);
    ng->setSortingEnabled(true);
    ng->horizontalHeader()->setSortIndicatorShown(true);
    // No column is sorted at first, so rows show in the order they were added.
    ng->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ng->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    ng->horizontalHeader()->setHighlightSections(false);
    ng->verticalHeader()->setFixedWidth(14);
    ng->setWordWrap(false);
    // The header's own minimum follows the style (25 px here): the icon column is narrower.
    ng->horizontalHeader()->setMinimumSectionSize(
        std::min(ng->horizontalHeader()->minimumSectionSize(),
                 ListColumns[size_t(ListColumn::Icon)].DefaultWidth));
    // Widths mirrors each column's width so the settings can read it even while the column is
    // hidden.
    for (int c = 0; c < ListColumnCount; ++c) {
        Widths[size_t(c)] = ListColumns[size_t(c)].DefaultWidth;
        ng->setColumnWidth(c, Widths[size_t(c)]);
        ng->setColumnHidden(c, !ListColumns[size_t(c)].DefaultVisible);
    }
    // A hidden column keeps the width it had when it was last shown.
    connect(ng->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                if (size > 0 && column >= 0 && column < ListColumnCount)
                    Widths[size_t(column)] = size;
            });
}

// What the list's changes, selection, clicks and header tell the window.
void TFileListPanel::ConnectGrid() {
    // Check, part, insert, reset and selection changes all reach ListChanged, and through it
    // CalcFooter.
    connect(ListModel, &TFileListModel::ChecksChanged, this, &TFileListPanel::ListChanged);
    connect(ListModel, &TFileListModel::PartChanged, this, &TFileListPanel::ListChanged);
    connect(ListModel, &QAbstractItemModel::rowsInserted, this, &TFileListPanel::ListChanged);
    connect(ListModel, &QAbstractItemModel::modelReset, this, &TFileListPanel::ListChanged);
    connect(ng->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFileListPanel::ListChanged);
    connect(ng->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFileListPanel::CurrentRowChanged);
    ng->installEventFilter(this);
    // Mapped through the proxy, so the row is the model's row whatever the sort order.
    connect(ng, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == int(ListColumn::Icon))
            Q_EMIT IconClicked(Proxy->mapToSource(index).row());
    });
    connect(ng->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                Q_EMIT HeaderMenuRequested(ng->horizontalHeader()->mapToGlobal(at));
            });
    connect(this, &TFileListPanel::ListChanged, this, &TFileListPanel::CalcFooter);
}

TFileListPanel::~TFileListPanel() {
    *Alive = false;
    Analyses->Clear();
    // Analyses still running finish into nothing; wait so that none outlives the cache.
    Workers->clear();
    Workers->waitForDone();
}

void TFileListPanel::AddFiles(const QStringList& paths) {
    // A few files are looked at at once; many (a long list file, a large drop) would hold the
    // window for a moment, and so does anything that would overtake an add still being made.
    constexpr int SmallAdd = 200;
    // For example, 150 paths with no prepared add pending are inserted now. The same 150 while a
    // folder scan is being prepared wait their turn behind it.
    if (paths.size() <= SmallAdd && NextAdd == NextInsert)
        InsertRows(NewFileRows(paths));
    else
        PrepareAdd([paths] { return NewFileRows(paths); });
}

void TFileListPanel::AddFolder(const QString& folder) {
    // The scan gets its own copy of the flag and stops collecting once the panel is gone.
    const std::shared_ptr<std::atomic_bool> alive = Alive;
    PrepareAdd([alive, folder] {
        return NewFileRows(CollectFolderFiles(folder, [alive] { return alive->load(); }));
    });
}

void TFileListPanel::PrepareAdd(std::function<std::vector<TFileListRow>()> make) {
    // Each add takes the next turn number; the rows are inserted strictly in turn order.
    const int turn = NextAdd++;
    const std::shared_ptr<std::atomic_bool> alive = Alive;
    // Before the analyses waiting in the pool: the rows come first.
    Workers->start(
        [this, alive, turn, make = std::move(make)] {
            // A panel already gone makes no rows, and the posted call checks the flag again before
            // it touches anything.
            std::vector<TFileListRow> rows = *alive ? make() : std::vector<TFileListRow>{};
            Calls->Post([this, alive, turn, rows = std::move(rows)]() mutable {
                if (!*alive)
                    return;
                // Results that come early wait in Prepared. If turn 1 is done before turn 0, it
                // waits; when turn 0 arrives, both are inserted and NextInsert becomes 2.
                Prepared.emplace(turn, std::move(rows));
                for (auto it = Prepared.find(NextInsert); it != Prepared.end();
                     it = Prepared.find(NextInsert)) {
                    std::vector<TFileListRow> next = std::move(it->second);
                    Prepared.erase(it);
                    ++NextInsert;
                    InsertRows(std::move(next));
                }
                // An add that was holding off Idle may have been the last one.
                CheckIdle();
            });
        },
        1);
}

void TFileListPanel::InsertRows(std::vector<TFileListRow> rows) {
    // New rows come in checked, are scrolled into view and are queued for analysis.
    const QList<quint64> ids = ListModel->AddRows(std::move(rows), true);
    if (!ids.isEmpty()) {
        ng->scrollToBottom();
        Enqueue(ids);
    }
}

bool TFileListPanel::LoadListFile(const QString& fileName, QString* error) {
    const std::optional<QStringList> paths = ReadFileListFile(fileName);
    if (!paths) {
        // The error text is only written when the caller passes somewhere to put it.
        if (error)
            *error = FormatCatalogText(Strings->Main.CantReadFile, fileName);
        return false;
    }
    AddFiles(*paths);
    return true;
}

bool TFileListPanel::SaveListFile(const QString& fileName, int* leftOut, QString* error) const {
    QStringList paths;
    // Saved in the order the user sees, after sorting and row dragging, not in model order.
    for (const int r : DisplayOrder())
        paths.append(ListModel->Rows()[size_t(r)].Path);
    return WriteFileListFile(fileName, paths, leftOut, error);
}

void TFileListPanel::Enqueue(const QList<quint64>& ids) {
    QList<TAnalysisScheduler::TQueued> files;
    files.reserve(ids.size());
    for (const quint64 id : ids)
        if (const TFileListRow* row = ListModel->RowById(id))
            files.append({id, row->Path, AppParams.FileAnalysis});
    Analyses->Enqueue(files);
    CheckIdle();
}

void TFileListPanel::CheckIdle() {
    if (!Busy())
        Q_EMIT Idle();
}

bool TFileListPanel::Busy() const {
    // Busy while analyses run or an add has been asked for but not yet inserted.
    return Analyses->Busy() || NextInsert != NextAdd;
}

void TFileListPanel::RemoveChecked() {
    ListModel->RemoveChecked();
}

void TFileListPanel::Clear() {
    ListModel->Clear();
}

void TFileListPanel::CheckAll(bool checked) {
    ListModel->SetAllChecked(checked);
}

void TFileListPanel::InvertChecks() {
    ListModel->InvertChecked();
}

void TFileListPanel::CheckSelected(bool checked) {
    ListModel->SetChecked(SelectedRows(), checked);
}

QList<int> TFileListPanel::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : ng->selectionModel()->selectedRows())
        rows.append(Proxy->mapToSource(index).row());
    return rows;
}

bool TFileListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ng || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = ng->currentIndex();
    // With no current cell the key gets its normal handling.
    if (!current.isValid())
        return false;
    QHeaderView* indicator = ng->verticalHeader();
    const bool up = key->key() == Qt::Key_Up;
    // Alt+Up or Alt+Down moves the current row one place, only while row moving is allowed. A row
    // at place 3 with Alt+Up goes to place 2. At either end nothing moves, but the key is still
    // used up.
    if (key->modifiers() == Qt::AltModifier && (up || key->key() == Qt::Key_Down) &&
        indicator->sectionsMovable()) {
        const int from = indicator->visualIndex(current.row());
        const int to = from + (up ? -1 : 1);
        if (to >= 0 && to < indicator->count())
            indicator->moveSection(from, to);
        ng->scrollTo(current);
        return true;
    }
    if (key->modifiers() == Qt::NoModifier &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter acts like a click on the row's icon.
        Q_EMIT IconClicked(Proxy->mapToSource(current).row());
        return true;
    }
    return false;
}

QList<int> TFileListPanel::DisplayOrder() const {
    QList<int> rows;
    const QHeaderView* indicator = ng->verticalHeader();
    // Each place on screen is turned into the proxy row the row indicator shows there, then into
    // the model row.
    for (int visual = 0; visual < Proxy->rowCount(); ++visual) {
        const int logical = indicator->logicalIndex(visual);
        rows.append(Proxy->mapToSource(Proxy->index(logical, 0)).row());
    }
    return rows;
}

TGridInfo TFileListPanel::GridInfo() const {
    // One flag per model row, set for the selected ones.
    std::vector<bool> selected(ListModel->Rows().size(), false);
    for (const int r : SelectedRows())
        selected[size_t(r)] = true;
    return GetGridInfo(ListModel->Rows(), selected);
}

int TFileListPanel::CurrentRow() const {
    const QModelIndex current = ng->selectionModel()->currentIndex();
    // -1 when there is no current row; CurrentPath and CurrentDirectory then return empty strings.
    return current.isValid() ? Proxy->mapToSource(current).row() : -1;
}

QString TFileListPanel::CurrentPath() const {
    const int row = CurrentRow();
    return row >= 0 ? ListModel->Rows()[size_t(row)].Path : QString();
}

QString TFileListPanel::CurrentDirectory() const {
    const int row = CurrentRow();
    return row >= 0 ? ListModel->Rows()[size_t(row)].Directory() : QString();
}

void TFileListPanel::CalcFooter() {
    // Calls the free function of the same name, not this member.
    std::array<QString, ListColumnCount> texts = ::CalcFooter(ListModel->Rows(), *Strings);
    // Under the folder column, which is near the left and has no total of its own.
    texts[ListColumnIndex(u"colDirectory")] = Estimate;
    Footer->SetTexts(texts);
}

void TFileListPanel::SetEstimateText(const QString& text) {
    // An unchanged text does not recompute the footer.
    if (Estimate == text)
        return;
    Estimate = text;
    CalcFooter();
}

void TFileListPanel::ApplySettings(const TProgramSettings& s) {
    QFont font(s.ListFontName, s.ListFontSize);
    ng->setFont(font);
    ng->horizontalHeader()->setFont(font);
    // A 22-pixel header for fonts below 14, a 34-pixel one otherwise.
    ng->horizontalHeader()->setFixedHeight(s.ListFontSize < 14 ? 22 : 34);
    // The minimum is lowered to the row height when that is under 12, so a row height of 10 can be
    // applied.
    ng->verticalHeader()->setMinimumSectionSize(std::min(12, s.RowHeight));
    ng->verticalHeader()->setDefaultSectionSize(s.RowHeight);
    ng->setShowGrid(s.GridLines);
    ng->verticalHeader()->setVisible(s.RowIndicator);
    Footer->setVisible(s.GridFooter);
    ng->horizontalHeader()->setSectionsMovable(s.AllowColumnMoving);
    // Rows are dragged by their indicator to another place.
    ng->verticalHeader()->setSectionsMovable(s.AllowRowMoving);
    QHeaderView* header = ng->horizontalHeader();
    for (int c = 0; c < ListColumnCount; ++c) {
        Widths[size_t(c)] = s.Columns[size_t(c)].Width;
        ng->setColumnWidth(c, s.Columns[size_t(c)].Width);
        // Columns that cannot be hidden stay visible whatever the settings say.
        ng->setColumnHidden(c, ListColumns[size_t(c)].Hideable && !s.Columns[size_t(c)].Visible);
    }
    // Positions are applied column by column in the file's order: a later move may shift an
    // earlier column, as the settings file's readers expect. A column the file names no
    // position for stays where it is.
    for (const int c : ListColumnKeyOrder)
        if (s.Columns[size_t(c)].Position != KeepPosition)
            header->moveSection(header->visualIndex(c), s.Columns[size_t(c)].Position);
}

void TFileListPanel::ReadSettings(TProgramSettings& s) const {
    const QHeaderView* header = ng->horizontalHeader();
    for (int c = 0; c < ListColumnCount; ++c) {
        TColumnSettings& column = s.Columns[size_t(c)];
        column.Visible = !header->isSectionHidden(c);
        // Taken from Widths, not the header, so a hidden column keeps the width it last had.
        column.Width = Widths[size_t(c)];
        column.Position = header->visualIndex(c);
    }
}

void TFileListPanel::SetColumnVisible(int column, bool visible) {
    // Out-of-range and non-hideable columns are ignored.
    if (column >= 0 && column < ListColumnCount && ListColumns[size_t(column)].Hideable)
        ng->setColumnHidden(column, !visible);
}

void TFileListPanel::SetLang(const TAppStrings& strings) {
    // Only a pointer is kept, so the strings must outlive the panel; the footer is rebuilt with
    // the new texts.
    Strings = &strings;
    ListModel->SetStrings(strings);
    CalcFooter();
}
