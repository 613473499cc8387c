/*
 * Builds a file-properties dialog of caption and value label pairs plus a data-stream table, and
 * fills it from one file's analysis. ShowFile uses a cached analysis at once or has the background
 * runner make one. It keeps only the newest request in Pending, so an older analysis that arrives
 * late is dropped. UpdateList clears every value, refills the two stream choosers while Updating
 * blocks their change signal, then fills the general, video, audio and data-stream parts from the
 * report views. Choosing another stream number runs UpdateList again on the kept analysis, and the
 * copy and save buttons both use the text report of that same analysis.
 */
#include "windows/dialogs/FormFileInfo.h"

#include "core/AppParams.h"
#include "filelist/AnalysisCache.h"
#include "filelist/FileInfoReport.h"
#include "localisation/AppStrings.h"
#include "windows/Background.h"
#include "windows/Widgets.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Description label name, catalogue field; the value label drops "Desc".
const std::pair<const char*, const char*> GeneralRows[] = {
    {"lblFileSize", "lblFileSize"},
    {"lblDuration", "lblDuration"},
    {"lblOverallBitrate", "lblOverallBitrate"},
    {"lblFormat", "lblFormat"},
    {"lblEncodedApplication", "lblEncodedApplication"},
    {"lblNumberOfDataStreams", "lblNumberOfDataStreams"},
    {"lblNumberOfVideoStreams", "lblNumberOfVideoStreams"},
    {"lblNumberOfAudioStreams", "lblNumberOfAudioStreams"}};
// Label names of the video rows, in the order UpdateList fills VideoValues. Both the header's
// array size and a static_assert in UpdateList hold this list at fourteen.
const char* const VideoRows[] = {"lblVideoCodec",
                                 "lblVideoProfile",
                                 "lblVideoBitrate",
                                 "lblResolution",
                                 "lblDisplayAspectRatio",
                                 "lblFPS",
                                 "lblScanType",
                                 "lblPixelFormat",
                                 "lblHdrFormat",
                                 "lblBitsPerPixel",
                                 "lblVideoFrames",
                                 "lblVideoStreamSize",
                                 "lblVideoEncodedLibrary",
                                 "lblVideoStreamIndex"};
// Label names of the audio rows, twelve to match AudioValues. lblVideoDelay belongs here because
// it is filled from the audio stream's view.
const char* const AudioRows[] = {
    "lblAudioCodec",    "lblAudioProfile",    "lblAudioBitrate",        "lblChannels",
    "lblSamplingRate",  "lblBitsPerSample",   "lblAudioFrames",         "lblVideoDelay",
    "lblAudioLanguage", "lblAudioStreamSize", "lblAudioEncodedLibrary", "lblAudioStreamIndex"};

// A link whose text is shown as it is, whatever characters the name holds.
QString LinkHtml(const QString& path, const QString& text) {
    // The href is the fully encoded file URL. Both it and the shown text are HTML-escaped, so a
    // name containing &, < or quotes neither breaks the markup nor becomes a tag.
    return u"<a href=\"%1\">%2</a>"_s.arg(
        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped(),
        text.toHtmlEscaped());
}

} // namespace

// The parts are stacked into one vertical layout in the order called. SetLang then sets every
// caption and ClearAll empties the values, so the window starts blank until ShowFile.
TFormFileInfo::TFormFileInfo(const TAppStrings& strings, TAnalysisCache& cache,
                             const TBackground& background, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      Strings(&strings), Cache(cache), Background(background) {
    setObjectName(u"FormFileInfo"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    AddFileNames(layout);
    AddGeneralGroup(layout);
    AddStreamGroups(layout);
    AddDataStreamsAndButtons(layout);
    // Width may grow to 300 pixels beyond the minimum; height has no upper limit.
    resize(693, 612);
    setMinimumSize(693, 612);
    setMaximumWidth(693 + 300);
    SetLang(strings);
    ClearAll();
}

// The value label takes the row's name and its caption takes that name plus "Desc". Values are
// plain, mouse-selectable text. The caption is filed under the row name so SetLang can find it by
// catalogue field.
QLabel* TFormFileInfo::AddPair(QGridLayout* grid, int row, const char* name) {
    auto* desc = NewLabel(this, (QByteArray(name) + "Desc").constData());
    auto* value = NewLabel(this, name);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(desc, row, 0);
    grid->addWidget(value, row, 1);
    AllValues.append(value);
    Descriptions.insert(QLatin1StringView(name), desc);
    return value;
}

// The file's name and folder, and the reason a file nothing could read is shown without more.
void TFormFileInfo::AddFileNames(QVBoxLayout* layout) {
    auto* top = new QGridLayout;
    lblFileName = NewLabel(this, "lblFileName");
    lblDirectory = NewLabel(this, "lblDirectory");
    // Both links render rich text and open in the system handler when clicked.
    for (QLabel* link : {lblFileName, lblDirectory}) {
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    lblFileNameDesc = NewLabel(this, "lblFileNameDesc");
    lblDirectoryDesc = NewLabel(this, "lblDirectoryDesc");
    top->addWidget(lblFileNameDesc, 0, 0);
    top->addWidget(lblFileName, 0, 1);
    top->addWidget(lblDirectoryDesc, 1, 0);
    top->addWidget(lblDirectory, 1, 1);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);
    // Shown only for a file nothing could read, with the reason.
    lblUnreadable = NewLabel(this, "lblUnreadable");
    lblUnreadable->setTextFormat(Qt::PlainText);
    lblUnreadable->setWordWrap(true);
    lblUnreadable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lblUnreadable->font();
    bold.setBold(true);
    lblUnreadable->setFont(bold);
    // Hidden until UpdateList finds a reason; ClearAll hides it again.
    lblUnreadable->hide();
    layout->addWidget(lblUnreadable);
}

void TFormFileInfo::AddGeneralGroup(QVBoxLayout* layout) {
    auto* general = pnGeneralInfo = Named(new QGroupBox(this), "pnGeneralInfo");
    auto* generalGrid = new QGridLayout(general);
    generalGrid->setContentsMargins(8, 4, 8, 4);
    generalGrid->setVerticalSpacing(0);
    // In the order of GeneralRows.
    QLabel** generalValues[] = {&lblFileSize,
                                &lblDuration,
                                &lblOverallBitrate,
                                &lblFormat,
                                &lblEncodedApplication,
                                &lblNumberOfDataStreams,
                                &lblNumberOfVideoStreams,
                                &lblNumberOfAudioStreams};
    // Keeps the pointer list and GeneralRows the same length at compile time. Matching their order
    // is left to whoever edits them.
    static_assert(std::size(generalValues) == std::size(GeneralRows));
    // Row i of the grid gets the pair for GeneralRows[i], and its value label is stored in the
    // member that generalValues[i] points to.
    for (size_t i = 0; i < std::size(GeneralRows); ++i)
        *generalValues[i] = AddPair(generalGrid, int(i), GeneralRows[i].first);
    generalGrid->setColumnStretch(1, 1);
    layout->addWidget(general);
}

void TFormFileInfo::AddStreamGroups(QVBoxLayout* layout) {
    auto* streams = new QHBoxLayout;
    // One builder serves both boxes. The chooser goes on row 0 and the value rows from row 1, and
    // a stretch after the last row keeps the rows at the top of the shorter box.
    const auto streamBox = [&](const char* name, QGroupBox*& box, QComboBox*& chooser,
                               const auto& rows, auto& values) {
        box = Named(new QGroupBox(this), name);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(8, 4, 8, 4);
        grid->setVerticalSpacing(0);
        // The chooser's name is chosen by comparing the box name as bytes, because name is a raw
        // char pointer.
        chooser = NewCombo(box, name == QByteArray("pnVideoStream") ? "cbVideoStreamNo"
                                                                    : "cbAudioStreamNo");
        grid->addWidget(chooser, 0, 1);
        int r = 1;
        for (size_t i = 0; i < std::size(rows); ++i)
            values[i] = AddPair(grid, r++, rows[i]);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(r, 1);
        streams->addWidget(box);
        // Every chooser change goes through StreamChosen, which ignores changes made while
        // UpdateList refills the chooser.
        connect(chooser, &QComboBox::currentIndexChanged, this, [this] { StreamChosen(); });
    };
    streamBox("pnVideoStream", pnVideoStream, cbVideoStreamNo, VideoRows, VideoValues);
    streamBox("pnAudioStream", pnAudioStream, cbAudioStreamNo, AudioRows, AudioValues);
    layout->addLayout(streams);
}

void TFormFileInfo::AddDataStreamsAndButtons(QVBoxLayout* layout) {
    lblDataStreams = NewLabel(this, "lblDataStreams");
    layout->addWidget(lblDataStreams);
    // Two read-only columns, the stream and its details. Whole rows are selected, the first column
    // starts 110 wide and the last one stretches.
    ng = Named(new QTableWidget(0, 2, this), "ng");
    ng->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ng->setSelectionBehavior(QAbstractItemView::SelectRows);
    ng->verticalHeader()->hide();
    ng->verticalHeader()->setDefaultSectionSize(18);
    ng->setColumnWidth(0, 110);
    ng->horizontalHeader()->setStretchLastSection(true);
    ng->setMinimumHeight(70);
    layout->addWidget(ng, 1);

    auto* buttons = new QHBoxLayout;
    btnCopy = Named(new QPushButton(this), "btnCopy");
    btnSave = Named(new QPushButton(this), "btnSave");
    btnClose = Named(new QPushButton(this), "btnClose");
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnSave);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // Copy and save run inside Guarded with this dialog. Save reports a failed write by throwing.
    connect(btnCopy, &QPushButton::clicked, this, [this] {
        Guarded(this, [this] { QGuiApplication::clipboard()->setText(ReportText()); });
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { Guarded(this, [this] { Save(); }); });
    // Close only hides the dialog, so its widgets and the shown analysis stay for the next
    // ShowFile.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::hide);
}

// Empties every value label, both links, the unreadable reason (which is also hidden) and the
// stream table. The choosers, Shown and Path are left as they are.
void TFormFileInfo::ClearAll() {
    for (QLabel* label : std::as_const(AllValues))
        label->clear();
    lblFileName->clear();
    lblDirectory->clear();
    lblUnreadable->clear();
    lblUnreadable->hide();
    ng->setRowCount(0);
}

void TFormFileInfo::ShowFile(const QString& path, int audioNo, int videoNo) {
    // Pending is set before the cache lookup, so a background result for an earlier path that
    // arrives later no longer matches it.
    Pending = path;
    // A cached analysis is shown at once and clears Pending, which also makes any older request
    // still running drop its result.
    if (std::optional<TVideoFileInfo> kept = Cache.Find(path)) {
        Pending.clear();
        Path = path;
        UpdateList(*kept, audioNo, videoNo);
        return;
    }
    // The encoder may take long on a damaged file, or hang until its run is stopped: the
    // analysis is made off the window's thread, and only the newest file asked for is shown.
    TAnalysisCache* cache = &Cache;
    // The work copies the cache pointer, the path and both tool paths, so it reads no member of
    // this dialog off the window's thread.
    Background.Run<TVideoFileInfo>(
        {this, parentWidget()},
        [cache, path, ffmpeg = GetFFmpegExe(AppParams), mediaInfo = AppParams.MediaInfoDll] {
            TVideoFileInfo info;
            GetVideoFileInfoCached(*cache, path, ffmpeg, mediaInfo, info);
            return info;
        },
        [this, path, audioNo, videoNo](TVideoFileInfo info) {
            // Only the newest request is shown. For example, asking for A and then B sets Pending
            // to B, so A's result is discarded here even if it arrives first.
            if (path != Pending)
                return;
            Pending.clear();
            Path = path;
            UpdateList(info, audioNo, videoNo);
        });
}

void TFormFileInfo::UpdateList(const TVideoFileInfo& info, int audioNo, int videoNo) {
    ClearAll();
    // Shown keeps a copy so a later stream choice can refill from it. Path is taken from the
    // analysis itself rather than from the caller.
    Shown = info;
    Path = info.FileName;
    // Stream numbers below 1 count as the first stream.
    audioNo = std::max(1, audioNo);
    videoNo = std::max(1, videoNo);
    // Updating blocks StreamChosen while the choosers are cleared and refilled, since each of
    // those changes fires currentIndexChanged.
    Updating = true;
    const auto fill = [](QComboBox* chooser, int count, int chosen) {
        chooser->clear();
        for (int i = 1; i <= count; ++i)
            chooser->addItem(QString::number(i));
        // A number past the end selects nothing. With 2 streams and audioNo 3, the index is -1 and
        // the audio rows below stay empty. A chooser with one stream or none is disabled.
        chooser->setCurrentIndex(chosen - 1 < count ? chosen - 1 : -1);
        chooser->setEnabled(count > 1);
    };
    fill(cbAudioStreamNo, DescribedAudioStreams(info), audioNo);
    fill(cbVideoStreamNo, DescribedVideoStreams(info), videoNo);
    Updating = false;

    const TFileInfoGeneralView g = FileInfoGeneral(info);
    lblFileName->setText(LinkHtml(info.FileName, g.FileName));
    lblDirectory->setText(LinkHtml(QFileInfo(info.FileName).path(), g.Directory));
    lblFileSize->setText(g.FileSize);
    lblDuration->setText(g.Duration);
    lblOverallBitrate->setText(g.OverallBitrate);
    lblFormat->setText(g.Format);
    lblEncodedApplication->setText(g.EncodedApplication);
    lblNumberOfDataStreams->setText(g.NumberOfDataStreams);
    lblNumberOfVideoStreams->setText(g.NumberOfVideoStreams);
    lblNumberOfAudioStreams->setText(g.NumberOfAudioStreams);
    // The reason line appears only when UnreadableReason gives text; ClearAll above has already
    // hidden it.
    if (const QString why = UnreadableReason(info, *Strings); !why.isEmpty()) {
        lblUnreadable->setText(FormatCatalogText(Strings->FileInfo.lblUnreadable, why));
        lblUnreadable->show();
    }

    // A stream is described only when its number is within the described count. With no video
    // streams the count is 0, so stream 1 fails the test and every video value stays blank.
    if (videoNo <= DescribedVideoStreams(info)) {
        const TFileInfoVideoView v =
            FileInfoVideo(info.VideoStreams[size_t(videoNo - 1)], *Strings);
        const QString texts[] = {v.Codec,          v.Profile,      v.Bitrate,  v.Resolution,
                                 v.DisplayAspect,  v.FPS,          v.ScanType, v.PixelFormat,
                                 v.HdrFormat,      v.BitsPerPixel, v.Frames,   v.StreamSize,
                                 v.EncodedLibrary, v.StreamIndex};
        static_assert(std::size(texts) == std::size(VideoRows));
        for (size_t i = 0; i < std::size(VideoRows); ++i)
            VideoValues[i]->setText(texts[i]);
    }
    if (audioNo <= DescribedAudioStreams(info)) {
        const TFileInfoAudioView a = FileInfoAudio(info.AudioStreams[size_t(audioNo - 1)]);
        const QString texts[] = {a.Codec,        a.Profile,       a.Bitrate,        a.Channels,
                                 a.SamplingRate, a.BitsPerSample, a.Samples,        a.VideoDelay,
                                 a.Language,     a.StreamSize,    a.EncodedLibrary, a.StreamIndex};
        static_assert(std::size(texts) == std::size(AudioRows));
        for (size_t i = 0; i < std::size(AudioRows); ++i)
            AudioValues[i]->setText(texts[i]);
    }
    const QList<TDataStreamRow> rows = DataStreamRows(info);
    // One table row per data-stream entry: the stream text is centred in the first column and the
    // details go in the second.
    ng->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto* stream = new QTableWidgetItem(rows.at(r).Stream);
        stream->setTextAlignment(Qt::AlignCenter);
        ng->setItem(r, 0, stream);
        ng->setItem(r, 1, new QTableWidgetItem(rows.at(r).Details));
    }
    // "Stream #0:12" whole in any font: the column grows to its widest entry.
    ng->resizeColumnToContents(0);
    // The first column is never narrower than the 110 it was given when the table was made.
    ng->setColumnWidth(0, std::max(ng->columnWidth(0), 110));
}

// Ignores the signals fired while UpdateList refills the choosers, and any choice made before a
// file is shown.
void TFormFileInfo::StreamChosen() {
    if (Updating || Path.isEmpty())
        return;
    const TVideoFileInfo shown = Shown; // the list is cleared before it is filled again
    // A chooser with no selection gives index -1, which becomes 0 here and then the first stream
    // in UpdateList.
    UpdateList(shown, cbAudioStreamNo->currentIndex() + 1, cbVideoStreamNo->currentIndex() + 1);
}

// The report of the analysis shown.
QString TFormFileInfo::ReportText() const {
    // Empty until a file has been shown.
    if (Path.isEmpty())
        return {};
    return GetInfoAsText(Shown, *Strings);
}

void TFormFileInfo::Save() {
    if (Path.isEmpty())
        return;
    // The suggested name is the file's full path with _info.txt appended, so clip.mp4 suggests
    // clip.mp4_info.txt in the same folder.
    QString file = QFileDialog::getSaveFileName(
        this, QString(), Path + u"_info.txt"_s,
        DialogFilter(Strings->FileInfo.dlgSaveFilter, u"*.txt *.TXT"_s));
    if (file.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit each throw with the file's error text.
    QSaveFile out(file);
    const QByteArray bytes = ReportText().toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error(out.errorString().toStdString());
}

void TFormFileInfo::SetLang(const TAppStrings& strings) {
    Strings = &strings;
    const TFileInfoModuleStrings& f = strings.FileInfo;
    setWindowTitle(f.Caption);
    // Value captions come from the catalogue. Each FileInfo entry whose field names a registered
    // caption sets that caption's text; entries from other sections, or with no matching caption,
    // are skipped.
    for (const TCatalogEntry& entry : CatalogEntries()) {
        if (QStringView(entry.Section) != u"FileInfo")
            continue;
        if (QLabel* desc = Descriptions.value(QString::fromUtf16(entry.Field)))
            desc->setText(CatalogValue(strings, entry));
    }
    lblFileNameDesc->setText(f.lblFileName);
    lblDirectoryDesc->setText(f.lblDirectory);
    // The reason is rebuilt in the new language only while a file is shown and the line is
    // visible.
    if (!Shown.FileName.isEmpty() && lblUnreadable->isVisibleTo(this))
        lblUnreadable->setText(
            FormatCatalogText(f.lblUnreadable, UnreadableReason(Shown, strings)));
    pnGeneralInfo->setTitle(f.gbGeneralInfo);
    pnVideoStream->setTitle(f.gbVideoStream);
    pnAudioStream->setTitle(f.gbAudioStream);
    // A trailing colon is dropped and the encoder's name is appended, so "Data streams:" becomes "
    // Data streams   (FFmpeg)".
    QString streams = f.lblDataStreams;
    if (streams.endsWith(u':'))
        streams.chop(1);
    lblDataStreams->setText(u"  "_s + streams + u"   (FFmpeg)"_s);
    ng->setHorizontalHeaderLabels({f.ColumnTitle_Stream, f.ColumnTitle_Details});
    btnCopy->setText(f.btnCopy);
    btnCopy->setToolTip(f.actCopy);
    btnSave->setText(f.actSave);
    btnClose->setText(f.actClose);
}
