#include "WindowTestSupport.h"
#include "windows/dialogs/FormPreview.h"
#include "windows/panels/FileListModel.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PreviewCrop, DraggedEdgesStayEvenAndApart) {
    const QSize picture(320, 240);
    TCropEdges crop;
    crop = DragCropEdge(crop, 0, {100, 23}, picture); // top, to y = 23
    EXPECT_EQ(crop, (TCropEdges{22, 0, 0, 0}));
    crop = DragCropEdge(crop, 3, {301, 100}, picture); // right edge to x = 301
    EXPECT_EQ(crop.Right, 18);
    crop = DragCropEdge(crop, 1, {5, 10}, picture); // bottom dragged above the top: stops
    EXPECT_EQ(crop.Bottom, 240 - 22 - 2);
    crop = DragCropEdge(crop, 2, {-40, 5}, picture); // outside the picture
    EXPECT_EQ(crop.Left, 0);
    EXPECT_EQ(CropEdgeNear(TCropEdges{22, 0, 0, 18}, {150, 25}, picture, 4), 0);
    EXPECT_EQ(CropEdgeNear(TCropEdges{22, 0, 0, 18}, {300, 120}, picture, 4), 3);
    EXPECT_EQ(CropEdgeNear(TCropEdges{22, 0, 0, 18}, {150, 120}, picture, 4), -1);
}

namespace {

class PreviewWindowTest : public TMainWindowTest {
protected:
    TFormPreview* Preview() const { return Form->findChild<TFormPreview*>(); }
    // Lets the window run until every render asked for has ended.
    void WaitRendered(int renders) {
        for (int i = 0; i < 200 && (!Preview() || Preview()->RendersStarted() < renders || Busy());
             ++i)
            QTest::qWait(25);
        QTest::qWait(50);
    }
    bool Busy() const {
        return Preview()->RendersStarted() > Rendered; // counted through the signal
    }
    int Rendered = 0;
};

} // namespace

// F6 shows the selected file twice; a change of the settings renders the result only, once,
// after a short pause; dragging a crop edge sets the crop boxes.
TEST_F(PreviewWindowTest, FollowsTheSettingsAndSetsTheCrop) {
    const QString clip = CopyMedia(u"clip.flv"_s, u"clip.flv"_s);
    Form->FileList()->AddFiles({clip});
    WaitIdle();
    Form->FileList()->View()->selectRow(0);
    Form->Action(u"actPreview"_s)->trigger();
    ASSERT_TRUE(Preview());
    QObject::connect(Preview(), &TFormPreview::Rendered, Preview(), [this] { ++Rendered; });
    WaitRendered(2);
    EXPECT_EQ(Preview()->RendersStarted(), 2); // the source and the result
    EXPECT_EQ(Preview()->SourceImage().size(), QSize(320, 240));
    EXPECT_EQ(Preview()->ResultImage().size(), QSize(320, 240));
    EXPECT_TRUE(Preview()->StatusText().isEmpty()) << Preview()->StatusText().toStdString();

    auto* top = Form->findChild<QSpinBox*>(u"edCropTop"_s);
    top->setValue(16);
    top->setValue(32); // within the pause: one render for both
    WaitRendered(3);
    EXPECT_EQ(Preview()->RendersStarted(), 3);
    EXPECT_EQ(Preview()->ResultImage().size(), QSize(320, 208));
    EXPECT_EQ(Preview()->SourceImage().size(), QSize(320, 240)); // kept, not made again

    // Dragging the top edge down on the source picture.
    auto* picture = Preview()->findChild<QWidget*>(u"imgSource"_s);
    Preview()->resize(900, 420);
    QTest::qWait(50);
    const QRect area = picture->rect();
    // The picture fits the widget's height or width; its top edge at 32 of 240 lines.
    const QSize shown = QSize(320, 240).scaled(area.size(), Qt::KeepAspectRatio);
    const QPoint origin((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2);
    const auto at = [&](double x, double y) {
        return origin + QPoint(int(x * shown.width() / 320), int(y * shown.height() / 240));
    };
    QTest::mousePress(picture, Qt::LeftButton, {}, at(160, 32));
    QTest::mouseMove(picture, at(160, 64));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, at(160, 64));
    EXPECT_NEAR(top->value(), 64, 2);
    EXPECT_EQ(top->value() % 2, 0);
}

TEST_F(PreviewWindowTest, AFileWithoutVideoIsSaidSo) {
    const QString sound = CopyMedia(u"audio.mp3"_s, u"sound.mp3"_s);
    Form->FileList()->AddFiles({sound});
    WaitIdle();
    Form->FileList()->View()->selectRow(0);
    Form->Action(u"actPreview"_s)->trigger();
    for (int i = 0; i < 40 && Preview()->StatusText().isEmpty(); ++i)
        QTest::qWait(25);
    EXPECT_EQ(Preview()->StatusText(), u"The file has no video stream.");
    EXPECT_EQ(Preview()->RendersStarted(), 0);
}

// I and O mark the part at the moment shown: the selected row keeps it, the list shows it, the
// slider and the label say it, and a batch converts that part; "Whole file" takes it back.
TEST_F(PreviewWindowTest, MarksThePartOfTheSelectedFile) {
    const QString clip = CopyMedia(u"detail.flv"_s, u"clip.flv"_s);
    const QString other = CopyMedia(u"detail.flv"_s, u"other.flv"_s);
    Form->FileList()->AddFiles({clip, other});
    WaitIdle();
    Form->FileList()->View()->selectRow(0);
    Form->Action(u"actPreview"_s)->trigger();
    ASSERT_TRUE(Preview());
    QTest::qWait(50);
    auto* slider = Preview()->findChild<QSlider*>(u"tbMoment"_s);
    auto* model = Form->FileList()->Model();
    slider->setValue(1000);
    QTest::keyClick(Preview(), Qt::Key_I);
    slider->setValue(2500);
    QTest::keyClick(Preview(), Qt::Key_O);
    const TMediaPart marked{1000, 2500};
    EXPECT_EQ(model->Rows()[0].Part, marked);
    EXPECT_TRUE(model->Rows()[1].Part.IsWhole());
    EXPECT_EQ(model->headerData(int(ListColumn::Part), Qt::Horizontal, Qt::DisplayRole).toString(),
              u"Part");
    EXPECT_EQ(model->index(0, int(ListColumn::Part)).data().toString(),
              u"00:00:01.000 - 00:00:02.500");
    EXPECT_EQ(Preview()->findChild<QLabel*>(u"lblPart"_s)->text(),
              u"Part: 00:00:01.000 to 00:00:02.500");

    // Another row shows its own part (none); back on the first, its marks.
    Form->FileList()->View()->selectRow(1);
    QTest::qWait(20);
    EXPECT_TRUE(Preview()->Part().IsWhole());
    Form->FileList()->View()->selectRow(0);
    QTest::qWait(20);
    EXPECT_EQ(Preview()->Part(), marked);

    // The batch takes the part: its output lasts a second and a half.
    RunBatch();
    const QString output = QFileInfo(clip).path() + u"/clip.avi"_s;
    ASSERT_TRUE(QFileInfo::exists(output));
    EXPECT_NEAR(MediaDuration(output), 1.5, 0.1);

    Preview()->findChild<QPushButton*>(u"btnWholeFile"_s)->click();
    EXPECT_TRUE(model->Rows()[0].Part.IsWhole());
    EXPECT_TRUE(model->index(0, int(ListColumn::Part)).data().toString().isEmpty());
    EXPECT_TRUE(Preview()->findChild<QLabel*>(u"lblPart"_s)->text().isEmpty());
}
