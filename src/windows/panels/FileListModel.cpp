/*
 * Presents the file list as a Qt table model over a vector of TFileListRow. Each row has an Id
 * that never changes, and IndexById maps it to the row's current place in the vector. Keys holds
 * every listed file's key, so the same file is not added twice. data() turns a row into cell text,
 * tooltips, the check box, a cached file-type icon, alignment, bold file names, colours for
 * unchecked rows and sort values. Every change goes through methods that send the matching Qt
 * model signals (row insert, reset, dataChanged), plus ChecksChanged and PartChanged for the
 * panel.
 */
#include "windows/panels/FileListModel.h"

#include "localisation/AppStrings.h"
#include "platform/Platform.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>

namespace {

// Columns 1 and 2 fall to the default and get no header text; the file and folder captions start
// with a space.
QString HeaderText(int column, const TAppStrings& s) {
    const TMainModuleStrings& m = s.Main;
    switch (column) {
    case 0:
        return m.colNo;
    case 3:
        return u' ' + m.colFile;
    case 4:
        return u' ' + m.colDirectory;
    case 5:
        return m.colSize;
    case 6:
        return m.colDuration;
    case 7:
        return m.colVideo;
    case 8:
        return m.colVideoCodec;
    case 9:
        return m.colVideoCodecID;
    case 10:
        return m.colVideoProfile;
    case 11:
        return m.colVideoBitrate + QStringLiteral(" [kbit/s]");
    case 12:
        return m.colVideoWidth;
    case 13:
        return m.colVideoHeight;
    case 14:
        return m.colVideoResolution;
    case 15:
        return m.colVideoDisplayAspect;
    case 16:
        return m.colVideoFPS;
    case 17:
        return m.colVideoBpp;
    case 18:
        return m.colVideoScanType;
    case 19:
        return m.colVideoStreamSize;
    case 20:
        return m.colAudio;
    case 21:
        return m.colAudioCodec;
    case 22:
        return m.colAudioCodecID;
    case 23:
        return m.colAudioProfile;
    case 24:
        return m.colAudioBitrate + QStringLiteral(" [kbit/s]");
    case 25:
        return m.colAudioChannels;
    case 26:
        return m.colAudioSampling + QStringLiteral(" [Hz]");
    case 27:
        return m.colAudioStreamSize;
    case 28:
        return m.colStatus;
    case int(ListColumn::Part):
        return m.colPart;
    default:
        return {};
    }
}

// Used for both the cells and the headers, so a column's header lines up like its cells.
bool LeftAligned(int column) {
    return column == int(ListColumn::FileName) || column == int(ListColumn::Directory) ||
           column == int(ListColumn::Video) || column == int(ListColumn::Audio);
}

} // namespace

TFileListModel::TFileListModel(const TAppStrings& strings, QObject* parent)
    : QAbstractTableModel(parent), Strings(&strings) {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the root index has rows.
    return parent.isValid() ? 0 : int(Rows_.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ListColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(Rows_.size()))
        return {};
    const TFileListRow& row = Rows_[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The check and icon columns show no text; their content comes from the check state and
        // decoration roles.
        return column == int(ListColumn::Active) || column == int(ListColumn::Icon)
                   ? QVariant()
                   : QVariant(CellText(row, column, row.Number));
    case Qt::ToolTipRole:
        if (column == int(ListColumn::FileName) || column == int(ListColumn::Directory))
            return row.Path;
        // The status cell's tooltip is the reason a file could not be read, and only when there is
        // one.
        return column == int(ListColumn::Status) && !row.Unreadable.isEmpty()
                   ? QVariant(row.Unreadable)
                   : QVariant();
    case Qt::CheckStateRole:
        return column == int(ListColumn::Active)
                   ? QVariant(row.Checked ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    case Qt::DecorationRole:
        return column == int(ListColumn::Icon) ? QVariant(IconFor(row.Path)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(LeftAligned(column) ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    case Qt::FontRole:
        if (column == int(ListColumn::FileName)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
        // Colours stay invalid until SetUncheckedColors is called, so until then unchecked rows
        // keep the view's own colours.
        return !row.Checked && UncheckedBackground.isValid() ? QVariant(UncheckedBackground)
                                                             : QVariant();
    case Qt::ForegroundRole:
        return !row.Checked && UncheckedText.isValid() ? QVariant(UncheckedText) : QVariant();
    case SortRole:
        // Read by the proxy for sorting, which the panel sets to sort by this role.
        return CellSortValue(row, column, row.Number);
    default:
        return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole)
        return HeaderText(section, *Strings);
    if (role == Qt::TextAlignmentRole)
        return int(LeftAligned(section) ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the check column can be toggled; no column is editable.
    if (index.column() == int(ListColumn::Active))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only a check state on the check column is accepted; anything else returns false and changes
    // nothing.
    if (role != Qt::CheckStateRole || index.column() != int(ListColumn::Active) ||
        index.row() >= int(Rows_.size()))
        return false;
    // Goes through SetChecked, so a click sends the same signals as any other check change.
    SetChecked({index.row()}, value.toInt() == Qt::Checked);
    return true;
}

const TFileListRow* TFileListModel::RowById(quint64 id) const {
    const auto it = IndexById.constFind(id);
    // The pointer points into Rows_, so it is only good until Rows_ next changes.
    return it == IndexById.cend() ? nullptr : &Rows_[size_t(it.value())];
}

bool TFileListModel::Contains(const QString& path) const {
    const QString key = FileListKey(path);
    // A path whose key comes out empty is never reported as listed.
    return !key.isEmpty() && Keys.contains(key);
}

QList<quint64> TFileListModel::AddFiles(const QStringList& paths, bool checked) {
    return AddRows(NewFileRows(paths), checked);
}

// The first pass drops rows whose key is already listed, including a repeat inside the same batch,
// since each key is added as its row is taken. It also gives each row the next Id, the check state
// and the Ready status. The second pass appends the rows inside one insert notice: with 3 rows
// listed and 2 new ones, rows 3 to 4 are announced and numbered 4 and 5.
QList<quint64> TFileListModel::AddRows(std::vector<TFileListRow> rows, bool checked) {
    std::vector<TFileListRow> added;
    for (TFileListRow& row : rows) {
        if (Keys.contains(row.Key))
            continue;
        Keys.insert(row.Key);
        row.Id = NextId++;
        row.Checked = checked;
        row.Status = Strings->Main.Ready;
        added.push_back(std::move(row));
    }
    QList<quint64> ids;
    // Returning here avoids an insert notice with a last row before its first.
    if (added.empty())
        return ids;
    const int first = int(Rows_.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    Rows_.reserve(Rows_.size() + added.size());
    IndexById.reserve(qsizetype(Rows_.size() + added.size()));
    for (TFileListRow& row : added) {
        row.Number = int(Rows_.size()) + 1;
        IndexById.insert(row.Id, int(Rows_.size()));
        ids.append(row.Id);
        Rows_.push_back(std::move(row));
    }
    endInsertRows();
    return ids;
}

void TFileListModel::RemoveChecked() {
    // A reset is used because the checked rows may be anywhere in the list. Their keys are dropped
    // so the same files can be added again, and IndexById is rebuilt because the kept rows move
    // up. Renumber then closes the gaps: with rows 1 to 5 and rows 2 and 4 checked, rows 1, 3 and
    // 5 become 1, 2 and 3.
    beginResetModel();
    std::vector<TFileListRow> kept;
    for (TFileListRow& row : Rows_) {
        if (row.Checked)
            Keys.remove(row.Key);
        else
            kept.push_back(std::move(row));
    }
    Rows_ = std::move(kept);
    if (Rows_.empty())
        Icons.clear();
    IndexById.clear();
    for (int i = 0; i < int(Rows_.size()); ++i)
        IndexById.insert(Rows_[size_t(i)].Id, i);
    endResetModel();
    Renumber();
}

void TFileListModel::Clear() {
    // NextId is not reset, so an Id is never used twice in the model's life and late analysis
    // results for cleared rows match nothing.
    beginResetModel();
    Rows_.clear();
    IndexById.clear();
    Keys.clear();
    endResetModel();
}

void TFileListModel::SetChecked(const QList<int>& rows, bool checked) {
    for (const int r : rows) {
        // Rows out of range or already in the wanted state are skipped.
        if (r < 0 || r >= int(Rows_.size()) || Rows_[size_t(r)].Checked == checked)
            continue;
        Rows_[size_t(r)].Checked = checked;
        // The whole row is announced because its background and text colours depend on the check.
        Q_EMIT dataChanged(index(r, 0), index(r, ListColumnCount - 1));
    }
    // Sent once per call, even when no row changed.
    Q_EMIT ChecksChanged();
}

void TFileListModel::SetAllChecked(bool checked) {
    for (TFileListRow& row : Rows_)
        row.Checked = checked;
    if (!Rows_.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(Rows_.size()) - 1, ListColumnCount - 1));
    Q_EMIT ChecksChanged();
}

void TFileListModel::InvertChecked() {
    for (TFileListRow& row : Rows_)
        row.Checked = !row.Checked;
    if (!Rows_.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(Rows_.size()) - 1, ListColumnCount - 1));
    Q_EMIT ChecksChanged();
}

// Numbers follow the vector's order, and only the number column (column 0) is announced as
// changed.
void TFileListModel::Renumber() {
    for (int i = 0; i < int(Rows_.size()); ++i)
        Rows_[size_t(i)].Number = i + 1;
    if (!Rows_.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(Rows_.size()) - 1, 0));
}

void TFileListModel::SetRowAnalyses(const QList<quint64>& ids, const QList<TVideoFileInfo>& infos) {
    // The lowest and highest touched places are tracked so one change covers them all. For places
    // 7 and 2 that is rows 2 to 7, including the rows between them that did not change.
    int first = int(Rows_.size());
    int last = -1;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto it = IndexById.constFind(ids.at(i));
        if (it == IndexById.cend())
            continue; // removed while it was analysed
        TFileListRow& row = Rows_[size_t(it.value())];
        // An id without a matching info, as from a call with no infos, is marked done with its
        // cells left as they were.
        if (i < infos.size())
            FillRowCells(row, infos.at(i), *Strings);
        row.Analysis = TRowAnalysis::Done;
        first = std::min(first, it.value());
        last = std::max(last, it.value());
    }
    if (last >= 0)
        Q_EMIT dataChanged(index(first, 0), index(last, ListColumnCount - 1));
}

void TFileListModel::SetStatus(int r, const QString& status) {
    if (r < 0 || r >= int(Rows_.size()))
        return;
    Rows_[size_t(r)].Status = status;
    Q_EMIT dataChanged(index(r, int(ListColumn::Status)), index(r, int(ListColumn::Status)));
}

void TFileListModel::SetPart(int r, const TMediaPart& part) {
    // An unchanged part sends no signals, so PartChanged means the part really changed.
    if (r < 0 || r >= int(Rows_.size()) || Rows_[size_t(r)].Part == part)
        return;
    Rows_[size_t(r)].Part = part;
    Q_EMIT dataChanged(index(r, int(ListColumn::Part)), index(r, int(ListColumn::Part)));
    Q_EMIT PartChanged();
}

void TFileListModel::SetStrings(const TAppStrings& strings) {
    // Only a pointer is kept: the strings must outlive the model. The header is announced again so
    // the view asks for the new captions.
    Strings = &strings;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ListColumnCount - 1);
}

void TFileListModel::SetUncheckedColors(const QColor& background, const QColor& text) {
    UncheckedBackground = background;
    UncheckedText = text;
}

// Icons are cached by the lower-case extension, so every file of one type shows the icon found for
// the first of them, and files without an extension share one entry. The cache is mutable because
// data() is const, and the provider is made on the first call.
QIcon TFileListModel::IconFor(const QString& path) const {
    const QFileInfo file(path);
    const QString type = file.suffix().toLower();
    if (const auto it = Icons.constFind(type); it != Icons.cend())
        return it.value();
    static const QFileIconProvider provider;
    const QIcon icon = provider.icon(file);
    Icons.insert(type, icon);
    return icon;
}
