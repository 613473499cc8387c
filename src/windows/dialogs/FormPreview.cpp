/*
 * Shows one frame of a file twice: as it is, and as the current picture chain makes it. The crop
 * edges can be dragged on the source, and the part's ends can be marked on a slider. Changes to
 * the file, moment or chain restart a single-shot timer. When it fires, Render opens a new round,
 * reuses a kept source frame or queues its render, and always queues the result's, on a pool of
 * two threads. Each finished frame comes back through the call relay to Show, which drops frames
 * of older rounds and keeps good source frames by file and moment.
 */
#include "windows/dialogs/FormPreview.h"

#include "core/CallRelay.h"
#include "core/DisplayFormats.h"
#include "localisation/AppStrings.h"
#include "windows/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionSlider>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Rounds value toward zero to an even number, then clamps it to 0..most, with most itself rounded
// down to even; e.g. value 37 with most 100 gives 36, and value 37 with most 31 gives 30.
int EvenAtMost(int value, int most) {
    return std::clamp(value - value % 2, 0, std::max(0, most - most % 2));
}

} // namespace

// Bottom and right are measured as distances from the picture's far side. Each limit keeps at
// least two pixels between opposite edges; e.g. height 480, Bottom 100 and the pointer at y 401
// give 400, clamped to 378. Points outside the picture clamp to 0 or to the limit, and an unknown
// edge returns the crop unchanged.
TCropEdges DragCropEdge(TCropEdges crop, int edge, QPoint at, QSize picture) {
    const int w = picture.width();
    const int h = picture.height();
    switch (edge) {
    case 0:
        crop.Top = EvenAtMost(at.y(), h - crop.Bottom - 2);
        break;
    case 1:
        crop.Bottom = EvenAtMost(h - at.y(), h - crop.Top - 2);
        break;
    case 2:
        crop.Left = EvenAtMost(at.x(), w - crop.Right - 2);
        break;
    case 3:
        crop.Right = EvenAtMost(w - at.x(), w - crop.Left - 2);
        break;
    default:
        break;
    }
    return crop;
}

// Each distance runs along one axis only, so a point far beside the crop still counts as near an
// edge's line.
int CropEdgeNear(const TCropEdges& crop, QPoint at, QSize picture, int reach) {
    const int distances[] = {
        std::abs(at.y() - crop.Top), std::abs(at.y() - (picture.height() - crop.Bottom)),
        std::abs(at.x() - crop.Left), std::abs(at.x() - (picture.width() - crop.Right))};
    int nearest = -1;
    // Only a strictly smaller distance replaces the nearest, so ties go to the lower index: top
    // before bottom, left before right.
    for (int edge = 0; edge < 4; ++edge)
        if (distances[edge] <= reach && (nearest < 0 || distances[edge] < distances[nearest]))
            nearest = edge;
    return nearest;
}

TPreviewPicture::TPreviewPicture(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Tracking delivers mouseMoveEvent with no button held, which the resize cursor over an edge
    // needs.
    setMouseTracking(true);
}

void TPreviewPicture::SetFrame(const QImage& image, QSize displaySize) {
    Frame = image;
    // An invalid display size falls back to the image's own pixels, that is, square pixels.
    Display = displaySize.isValid() ? displaySize : image.size();
    update();
}

void TPreviewPicture::SetCrop(const TCropEdges& crop, bool shown) {
    Crop = crop;
    CropShown = shown;
    update();
}

QRect TPreviewPicture::Target() const {
    if (Frame.isNull() || Display.isEmpty())
        return {};
    // Fits the display size, not the image's, so non-square pixels are stretched to their true
    // aspect; e.g. 1920x1080 in a 400x300 widget gives 400x225 placed at (0, 37).
    const QSize fitted = Display.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPoint TPreviewPicture::ToPicture(QPoint at) const {
    const QRect target = Target();
    // With no frame drawn, every point maps to the origin.
    if (target.isEmpty())
        return {};
    // Results are in image pixels whatever the display aspect; points outside the target come out
    // negative or past the frame, and DragCropEdge clamps them.
    return {int((at.x() - target.left()) * double(Frame.width()) / target.width()),
            int((at.y() - target.top()) * double(Frame.height()) / target.height())};
}

void TPreviewPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRect target = Target();
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, Frame);
    if (!CropShown)
        return;
    // The inverse of ToPicture's scale, so the overlay lines up with the points a drag measures.
    const double sx = double(target.width()) / Frame.width();
    const double sy = double(target.height()) / Frame.height();
    const QRectF kept(target.left() + Crop.Left * sx, target.top() + Crop.Top * sy,
                      (Frame.width() - Crop.Left - Crop.Right) * sx,
                      (Frame.height() - Crop.Top - Crop.Bottom) * sy);
    // What the crop takes away is dimmed; the edges are drawn to be dragged.
    QPainterPath outside;
    outside.addRect(target);
    QPainterPath inside;
    inside.addRect(kept);
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 120));
    painter.setPen(QPen(QColor(255, 210, 0), 2, Qt::DashLine));
    painter.drawRect(kept);
}

void TPreviewPicture::mousePressEvent(QMouseEvent* event) {
    if (!CropShown || Frame.isNull())
        return;
    const QRect target = Target();
    // Eight widget pixels expressed in frame pixels, at least four; e.g. a 1920-wide frame drawn
    // 480 wide gives 32. The max(1, ...) keeps a zero-width target from dividing by zero.
    const int reach = std::max(4, int(8.0 * Frame.width() / std::max(1, target.width())));
    // A press away from every edge leaves Dragging at -1, so moves only set the cursor.
    Dragging = CropEdgeNear(Crop, ToPicture(event->position().toPoint()), Frame.size(), reach);
}

void TPreviewPicture::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = ToPicture(event->position().toPoint());
    if (Dragging < 0) {
        // Hovering uses a fixed reach of six frame pixels, whatever the scale.
        const int edge =
            CropShown && !Frame.isNull() ? CropEdgeNear(Crop, at, Frame.size(), 6) : -1;
        // Edges 0 and 1 (top, bottom) move up and down; 2 and 3 move sideways.
        setCursor(edge < 0 ? Qt::ArrowCursor : edge < 2 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        return;
    }
    const TCropEdges dragged = DragCropEdge(Crop, Dragging, at, Frame.size());
    // A move that changes nothing, such as one held at a clamp, neither repaints nor signals.
    if (dragged == Crop)
        return;
    Crop = dragged;
    update();
    Q_EMIT CropDragged(Crop);
}

void TPreviewPicture::mouseReleaseEvent(QMouseEvent*) {
    Dragging = -1;
}

TFormPreview::TFormPreview(const TAppStrings& strings, QWidget* owner)
    : QDialog(owner, Qt::Window), Strings(&strings), Pause(new QTimer(this)),
      Pool(new QThreadPool(this)), Calls(new TCallRelay(this)) {
    setObjectName(u"FormPreview"_s);
    Pool->setMaxThreadCount(2); // the source and the result side by side
    // Restarting this single-shot timer on every change renders once, 150 ms after the last
    // change, not at each slider step.
    Pause->setSingleShot(true);
    Pause->setInterval(150);
    connect(Pause, &QTimer::timeout, this, &TFormPreview::Render);

    auto* layout = new QVBoxLayout(this);
    auto* pictures = new QHBoxLayout;
    // Builds one column, the picture above its size caption, and hands both widgets back through
    // the reference arguments.
    const auto side = [&](const char* picture, TPreviewPicture*& image, const char* caption,
                          QLabel*& label) {
        auto* column = new QVBoxLayout;
        image = Named(new TPreviewPicture(this), picture);
        label = NewLabel(this, caption);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(image, 1);
        column->addWidget(label);
        pictures->addLayout(column, 1);
    };
    side("imgSource", imgSource, "lblSourceSize", lblSourceSize);
    side("imgResult", imgResult, "lblResultSize", lblResultSize);
    layout->addLayout(pictures, 1);
    auto* moment = new QHBoxLayout;
    tbMoment = Named(new TPartSlider(this), "tbMoment");
    tbMoment->setSingleStep(1000); // arrow keys: a second
    tbMoment->setPageStep(10000);  // Page Up and Down: ten
    lblMoment = NewLabel(this, "lblMoment");
    lblMoment->setTextFormat(Qt::PlainText);
    moment->addWidget(tbMoment, 1);
    moment->addWidget(lblMoment);
    layout->addLayout(moment);
    // The part, as video editors mark it: I the start, O the end.
    auto* marks = new QHBoxLayout;
    btnMarkStart = Named(new QPushButton(this), "btnMarkStart");
    btnMarkEnd = Named(new QPushButton(this), "btnMarkEnd");
    btnWholeFile = Named(new QPushButton(this), "btnWholeFile");
    lblPart = NewLabel(this, "lblPart");
    lblPart->setTextFormat(Qt::PlainText);
    marks->addWidget(btnMarkStart);
    marks->addWidget(btnMarkEnd);
    marks->addWidget(btnWholeFile);
    marks->addWidget(lblPart, 1);
    layout->addLayout(marks);
    // Without auto-default, Enter could press whichever mark button has focus.
    for (QPushButton* button : {btnMarkStart, btnMarkEnd, btnWholeFile})
        button->setAutoDefault(false);
    connect(btnMarkStart, &QPushButton::clicked, this,
            [this] { Mark(MarkPartStart(FilePart, tbMoment->value())); });
    connect(btnMarkEnd, &QPushButton::clicked, this, [this] {
        // The slider's last moment is the file's end.
        const qint64 at = tbMoment->value() == tbMoment->maximum() ? FileMs : tbMoment->value();
        Mark(MarkPartEnd(FilePart, at, FileMs));
    });
    connect(btnWholeFile, &QPushButton::clicked, this, [this] { Mark({}); });
    connect(new QShortcut(QKeySequence(Qt::Key_I), this), &QShortcut::activated, btnMarkStart,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::Key_O), this), &QShortcut::activated, btnMarkEnd,
            &QPushButton::click);
    lblPreviewStatus = NewLabel(this, "lblPreviewStatus");
    lblPreviewStatus->setTextFormat(Qt::PlainText);
    lblPreviewStatus->setWordWrap(true);
    layout->addWidget(lblPreviewStatus);
    connect(tbMoment, &QSlider::valueChanged, this, [this](int ms) {
        lblMoment->setText(MsToTimeStr(ms, true));
        Schedule();
    });
    connect(imgSource, &TPreviewPicture::CropDragged, this, &TFormPreview::CropDragged);
    resize(900, 420);
    // Comes last because its ShowPart uses the slider, label and button made above.
    SetLang(strings);
    tbMoment->setFocus();
}

TFormPreview::~TFormPreview() {
    ++Round; // every render still running stops
    // Tasks hold this, so they must finish before the members they read are destroyed.
    Pool->waitForDone();
}

void TFormPreview::ShowFile(const QString& path, double seconds, bool hasVideo) {
    // A new duration alone, with the same path and video flag, is ignored.
    if (path == Path && HasVideo == hasVideo)
        return;
    Path = path;
    HasVideo = hasVideo;
    FileMs = qint64(seconds * 1000);
    for (QPushButton* button : {btnMarkStart, btnMarkEnd, btnWholeFile})
        button->setEnabled(!path.isEmpty());
    // Keeps the range and value changes from scheduling through valueChanged; the single Schedule
    // below covers them.
    const QSignalBlocker quiet(tbMoment);
    // The slider ends one millisecond before the file; e.g. 90.5 s gives 0..90499, and a
    // zero-length file gives 0..0.
    tbMoment->setRange(0, std::max(0, int(seconds * 1000) - 1));
    // The moment carries over to the new file when it fits; otherwise it moves to the new end.
    tbMoment->setValue(std::min(tbMoment->value(), tbMoment->maximum()));
    lblMoment->setText(MsToTimeStr(tbMoment->value(), true));
    Schedule();
}

void TFormPreview::SetChain(const QStringList& chain) {
    if (chain == Chain)
        return;
    Chain = chain;
    Schedule();
}

void TFormPreview::SetCrop(const TCropEdges& crop, bool editable) {
    // The overlay, and with it the drag, appears only while the crop is editable.
    imgSource->SetCrop(crop, editable);
}

void TFormPreview::SetPart(const TMediaPart& part) {
    FilePart = part;
    ShowPart();
}

void TFormPreview::Mark(const TMediaPart& part) {
    // With no file, a mark neither changes the part nor signals.
    if (Path.isEmpty())
        return;
    FilePart = part;
    ShowPart();
    Q_EMIT PartMarked(part);
}

void TFormPreview::ShowPart() {
    tbMoment->SetPart(FilePart);
    lblPart->setText(PartCaption(FilePart, FileMs, *Strings));
    btnWholeFile->setEnabled(!Path.isEmpty() && !FilePart.IsWhole());
}

double TFormPreview::Moment() const {
    return tbMoment->value() / 1000.0;
}

QString TFormPreview::StatusText() const {
    return lblPreviewStatus->text();
}

const QImage& TFormPreview::SourceImage() const {
    return imgSource->Image();
}

const QImage& TFormPreview::ResultImage() const {
    return imgResult->Image();
}

void TFormPreview::Schedule() {
    Pause->start();
}

// A new round: renders of older ones stop; the source frame of a moment is kept, so a change of
// the settings alone renders the result only.
void TFormPreview::Render() {
    // The round advances before the early returns, so renders of the previous round stop and their
    // frames are dropped even when nothing new is rendered.
    const quint64 round = ++Round;
    if (Path.isEmpty())
        return;
    // The status reports the missing video, while the pictures keep their last frames.
    if (!HasVideo) {
        TPreviewFrame none;
        none.Failure = TPreviewFrame::TFailure::NoFrame;
        none.Error = Strings->Main.PreviewNoVideo;
        ShowStatus(none);
        return;
    }
    const double moment = Moment();
    const QString key = Path + u'|' + QString::number(tbMoment->value());
    // Each task copies the path and encoder when queued, so later changes don't reach it. Its stop
    // check runs on a pool thread and reads the atomic Round, stopping once a newer round begins.
    const auto start = [this, round, moment, key](bool source, const QStringList& chain) {
        ++Started;
        Pool->start([this, round, moment, key, source, chain, path = Path, ffmpeg = FFmpeg] {
            TPreviewFrame frame = RenderPreviewFrame(ffmpeg, path, moment, chain,
                                                     [this, round] { return Round != round; });
            // An empty key marks the result. Rendered follows every frame, whether shown, stopped
            // or dropped.
            Calls->Post([this, round, key, source, frame = std::move(frame)] {
                Show(round, source ? key : QString(), frame);
                Q_EMIT Rendered();
            });
        });
    };
    // A kept source frame is shown at once, so only the result renders; otherwise the source
    // renders with an empty chain, the file as it is. Started grows by one or two per round.
    if (const auto kept = SourceFrames.constFind(key); kept != SourceFrames.cend())
        Show(round, key, kept.value());
    else
        start(true, {});
    start(false, Chain);
}

// `sourceKey`: the file and moment of a source frame; empty for the result.
void TFormPreview::Show(quint64 round, const QString& sourceKey, const TPreviewFrame& frame) {
    const bool source = !sourceKey.isEmpty();
    // Counted before the round check, whatever round they belong to.
    if (frame.Failure == TPreviewFrame::TFailure::Stopped) {
        ++Stopped;
        return;
    }
    if (round != Round)
        return; // a newer round is on its way
    // Failed source frames aren't kept, so they render again next time.
    if (source && frame.Failure == TPreviewFrame::TFailure::None)
        SourceFrames.insert(sourceKey, frame);
    ShowStatus(frame);
    // A failed frame leaves the last good picture and caption in place.
    if (frame.Failure == TPreviewFrame::TFailure::None) {
        // The picture takes the display size for its aspect, while the caption gives the frame's
        // Size.
        const QImage image = QImage::fromData(frame.Png, "PNG");
        (source ? imgSource : imgResult)->SetFrame(image, frame.DisplaySize());
        (source ? lblSourceSize : lblResultSize)
            ->setText(
                (source ? Strings->Main.PreviewSource : Strings->Main.PreviewResult) + u": "_s +
                FormatCatalogText(Strings->Main.PreviewSize, QString::number(frame.Size.width()),
                                  QString::number(frame.Size.height())));
    }
}

void TFormPreview::ShowStatus(const TPreviewFrame& frame) {
    switch (frame.Failure) {
    case TPreviewFrame::TFailure::NoEncoder:
        lblPreviewStatus->setText(FFmpegNotFoundText(*Strings));
        break;
    case TPreviewFrame::TFailure::NoFrame:
        lblPreviewStatus->setText(frame.Error);
        break;
    // A good frame, like any failure not named above, clears the status.
    default:
        lblPreviewStatus->clear();
    }
}

void TFormPreview::SetLang(const TAppStrings& strings) {
    // Only the pointer is kept, so the strings must outlive the dialog or be replaced through
    // SetLang.
    Strings = &strings;
    setWindowTitle(strings.Main.actPreview);
    imgSource->setToolTip(strings.Main.PreviewSource);
    imgResult->setToolTip(strings.Main.PreviewResult);
    imgSource->setAccessibleName(strings.Main.PreviewSource);
    imgResult->setAccessibleName(strings.Main.PreviewResult);
    tbMoment->setAccessibleName(strings.Main.PreviewMoment);
    btnMarkStart->setText(strings.Main.btnMarkStart + QStringLiteral(" (I)"));
    btnMarkEnd->setText(strings.Main.btnMarkEnd + QStringLiteral(" (O)"));
    btnWholeFile->setText(strings.Main.btnWholeFile);
    // Rewrites the part caption in the new language.
    ShowPart();
}

TPartSlider::TPartSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TPartSlider::SetPart(const TMediaPart& part) {
    // An unchanged part skips the repaint.
    if (part == Part)
        return;
    Part = part;
    update();
}

// The span of the part as a band along the groove, with a bar at each end.
void TPartSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    // Draws nothing for the whole file or for a slider with no range.
    if (Part.IsWhole() || maximum() <= minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // Positions run over the groove less the handle's width, offset by half a handle to sit under
    // its center; e.g. a groove from 0, 500 wide, a 20-wide handle, range 0..99999 and 50000 ms
    // give 240 + 10 = 250.
    const int span = groove.width() - handle.width();
    const auto x = [&](qint64 ms) {
        // Part ends outside the slider's range are drawn at its ends.
        const int value = int(std::clamp<qint64>(ms, minimum(), maximum()));
        return groove.left() + handle.width() / 2 +
               QStyle::sliderPositionFromValue(minimum(), maximum(), value, span);
    };
    const int from = x(Part.StartMs);
    // With no end, the band runs to the slider's end and only the start gets a bar.
    const int to = Part.EndMs ? x(*Part.EndMs) : x(maximum());
    QPainter painter(this);
    QColor band = palette().color(QPalette::Highlight);
    band.setAlpha(90);
    // The band is 6 pixels tall, centered on the widget's middle.
    const int top = rect().center().y() - 3;
    painter.fillRect(QRect(QPoint(from, top), QPoint(to, top + 6)), band);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(from, rect().top() + 1, from, rect().bottom() - 1);
    if (Part.EndMs)
        painter.drawLine(to, rect().top() + 1, to, rect().bottom() - 1);
}
