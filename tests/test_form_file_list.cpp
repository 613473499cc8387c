#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "core/AppParams.h"
#include "core/IniFile.h"
#include "filelist/AnalysisCache.h"
#include "filelist/FileList.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderSettings.h"
#include "settings/EncoderSettingsModel.h"
#include "windows/FormMain.h"
#include "windows/Widgets.h"
#include "windows/dialogs/FormCmdLine.h"
#include "windows/dialogs/FormFileInfo.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"
#include "windows/panels/FooterBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class FileListWindowTest : public TMainWindowTest {
protected:
    TFileListPanel* List() const { return Form->FileList(); }
    const std::vector<TFileListRow>& Rows() const { return List()->Model()->Rows(); }
    QStringList Names() const {
        QStringList names;
        for (const TFileListRow& row : Rows())
            names.append(row.FileName());
        return names;
    }
};

} // namespace

TEST_F(FileListWindowTest, ADozenFilesAreAddedAnalysedAndTotalled) {
    const char* media[] = {"clip.flv",  "clip15.flv",    "clip640.flv", "clip.mp4",
                           "clip.mkv",  "interlaced.ts", "odd.avi",     "audio.mp3",
                           "audio.wav", "videoonly.mp4"};
    QStringList files;
    for (const char* m : media)
        files.append(CopyMedia(QString::fromLatin1(m), u"videos/"_s + QString::fromLatin1(m)));
    files.append(CopyMedia(u"clip.flv"_s, u"videos/<img src=x>.flv"_s));
    WriteFile(Dir.Path(u"videos/notes.txt"_s), "not media");
    WriteFile(Dir.Path(u"videos/empty.mp4"_s), {});
    Form->AddDropped({Dir.Path(u"videos"_s)});
    WaitIdle();
    ASSERT_EQ(Rows().size(), 12u);
    for (const TFileListRow& row : Rows()) {
        EXPECT_EQ(row.Analysis, TRowAnalysis::Done) << row.Path.toStdString();
        EXPECT_EQ(row.Status, row.FileName() == u"empty.mp4" ? u"Unreadable" : u"Ready");
    }
    const auto row = [&](const QString& name) {
        for (const TFileListRow& r : Rows())
            if (r.FileName() == name)
                return r;
        ADD_FAILURE() << name.toStdString();
        return TFileListRow{};
    };
    EXPECT_EQ(row(u"clip.flv"_s).VideoResolution, u"320 x 240");
    EXPECT_FALSE(row(u"clip.flv"_s).Audio.isEmpty());
    EXPECT_GT(row(u"videoonly.mp4"_s).DurationMs, 0); // the full analysis gives video its time
    EXPECT_TRUE(row(u"empty.mp4"_s).Video.isEmpty()); // "Ready" with empty cells
    const TGridInfo g = Form->FileList()->GridInfo();
    EXPECT_EQ(g.RowCount, 12);
    EXPECT_EQ(g.CheckedCount, 12);
    EXPECT_TRUE(Form->Action(u"actConvert"_s)->isEnabled());
    EXPECT_FALSE(Form->Action(u"actCheckAll"_s)->isEnabled());
    EXPECT_TRUE(Form->Action(u"actUncheckAll"_s)->isEnabled());
    const auto footer = List()->findChild<TFooterBar*>()->Texts();
    EXPECT_EQ(footer[0], u"12");
    EXPECT_FALSE(footer[5].isEmpty());
    EXPECT_FALSE(footer[6].isEmpty());
    EXPECT_EQ(Form->AnalysisCache().Size(), 12);

    // Sorting by size is numeric.
    QTableView* view = List()->View();
    view->sortByColumn(5, Qt::AscendingOrder);
    qint64 previous = -1;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const qint64 size = view->model()->index(r, 5).data(TFileListModel::SortRole).toLongLong();
        EXPECT_GE(size, previous);
        previous = size;
    }

    // Unchecking a row changes the counts and the actions.
    List()->Model()->SetChecked({0}, false);
    EXPECT_TRUE(Form->Action(u"actCheckAll"_s)->isEnabled());
    EXPECT_EQ(List()->findChild<TFooterBar*>()->Texts()[1], u"11");

    // The properties of a file whose name looks like markup show that name as text.
    int rowOfTag = -1;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 3).data().toString() == u"<img src=x>.flv")
            rowOfTag = r;
    ASSERT_GE(rowOfTag, 0);
    view->selectRow(rowOfTag);
    Form->Action(u"actShowHideFileInfo"_s)->trigger();
    auto* info = Form->findChild<TFormFileInfo*>();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisible());
    auto* name = info->findChild<QLabel*>(u"lblFileName"_s);
    EXPECT_TRUE(name->text().contains(u"&lt;img src=x&gt;.flv"_s)) << name->text().toStdString();
    EXPECT_FALSE(info->findChild<QLabel*>(u"lblVideoCodec"_s)->text().isEmpty());
    EXPECT_TRUE(info->ReportText().contains(u"<img src=x>.flv"_s));
    EXPECT_TRUE(Warnings.isEmpty());

    if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR"); !shots.isEmpty()) {
        Form->resize(1270, 860);
        QTest::qWait(200);
        Form->grab().save(shots + u"/file-list.png"_s);
        info->grab().save(shots + u"/file-properties.png"_s);
    }
}

TEST_F(FileListWindowTest, TwoTrackFileOffersThreeAudioItemsAndItsStreams) {
    const QString mkv = CopyMedia(u"clip.mkv"_s, u"two tracks.mkv"_s);
    List()->AddFiles({mkv});
    WaitIdle();
    List()->View()->selectRow(0);
    auto* tracks = Form->findChild<QComboBox*>(u"cbAudioTrackNo"_s);
    for (int i = 0; i < 100 && tracks->count() != 3; ++i)
        QTest::qWait(50);
    ASSERT_EQ(tracks->count(), 3);
    EXPECT_TRUE(tracks->itemText(1).startsWith(u"1: "_s));

    Form->Action(u"actShowHideFileInfo"_s)->trigger();
    auto* info = Form->findChild<TFormFileInfo*>();
    auto* audio = info->findChild<QComboBox*>(u"cbAudioStreamNo"_s);
    ASSERT_EQ(audio->count(), 2);
    EXPECT_TRUE(audio->isEnabled());
    EXPECT_FALSE(info->findChild<QComboBox*>(u"cbVideoStreamNo"_s)->isEnabled());
    const QString first = info->findChild<QLabel*>(u"lblSamplingRate"_s)->text();
    audio->setCurrentIndex(1);
    EXPECT_NE(info->findChild<QLabel*>(u"lblSamplingRate"_s)->text(), first);
    EXPECT_GE(info->findChild<QTableWidget*>(u"ng"_s)->rowCount(), 4);
    Form->Action(u"actShowHideFileInfo"_s)->trigger();
    EXPECT_FALSE(info->isVisible());
}

TEST_F(FileListWindowTest, EachFileOnceWhateverLeadsToIt) {
    const QString root = Dir.Path(u"tree"_s);
    const QString a = CopyMedia(u"clip.flv"_s, u"tree/Clip.flv"_s);
    CopyMedia(u"clip15.flv"_s, u"tree/clip.flv"_s); // differs only in letter case: another file
    CopyMedia(u"audio.mp3"_s, u"tree/sub/song.mp3"_s);
    ASSERT_TRUE(QFile::link(root, root + u"/sub/loop"_s));
    ASSERT_TRUE(QFile::link(a, root + u"/sub/again.flv"_s)); // the same file under two names
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + u"/pipe.flv"_s).constData(), 0600), 0);
    List()->AddFolder(root);
    WaitIdle();
    QStringList names = Names();
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Clip.flv"_s, u"clip.flv"_s, u"song.mp3"_s}));
    List()->AddFiles({a, root + u"/sub/again.flv"_s, root + u"/./Clip.flv"_s});
    EXPECT_EQ(Rows().size(), 3u);

    // Without folders on drop, a dropped folder adds nothing.
    List()->Clear();
    AppParams.DragAcceptDirectories = false;
    Form->AddDropped({root});
    WaitIdle();
    EXPECT_TRUE(Rows().empty());
    AppParams.DragAcceptDirectories = true;
}

// A long add is looked at off the window's thread; what is added after it, however short,
// waits for its turn.
TEST_F(FileListWindowTest, LongAddsKeepTheirTurn) {
    AppParams.FileAnalysis = TFileAnalysis::faNone;
    const QString first = CopyMedia(u"clip.flv"_s, u"folder/a.flv"_s);
    CopyMedia(u"audio.mp3"_s, u"folder/b.mp3"_s);
    QStringList many;
    for (int i = 0; i < 250; ++i) {
        many.append(Dir.Path(u"many/f%1.flv"_s.arg(249 - i, 3, 10, QChar(u'0'))));
        WriteFile(many.last(), "x");
    }
    many.insert(100, first); // already on the list by then
    const QString last = CopyMedia(u"clip.mp4"_s, u"last.mp4"_s);
    List()->AddFolder(Dir.Path(u"folder"_s));
    List()->AddFiles(many);
    List()->AddFiles({last});
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(List()->Busy());
    WaitIdle();
    const QStringList names = Names();
    ASSERT_EQ(names.size(), 253);
    EXPECT_EQ(names.mid(0, 3), (QStringList{u"a.flv"_s, u"b.mp3"_s, u"f249.flv"_s}));
    EXPECT_EQ(names.at(251), u"f000.flv"_s);
    EXPECT_EQ(names.last(), u"last.mp4"_s);
    EXPECT_EQ(Rows().back().Number, 253);
}

// The keyboard does what the mouse does: Alt+Down and Alt+Up move the current row, Enter opens
// its file as a click on its icon does.
TEST_F(FileListWindowTest, TheKeyboardMovesRowsAndOpensFiles) {
    AppParams.FileAnalysis = TFileAnalysis::faNone;
    List()->AddFiles(
        {CopyMedia(u"clip.flv"_s, u"k/a.flv"_s), CopyMedia(u"audio.mp3"_s, u"k/b.mp3"_s)});
    QTableView* view = List()->View();
    view->setCurrentIndex(view->model()->index(0, 3));
    QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(List()->DisplayOrder(), (QList<int>{1, 0}));
    QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier); // already last
    EXPECT_EQ(List()->DisplayOrder(), (QList<int>{1, 0}));
    QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(List()->DisplayOrder(), (QList<int>{0, 1}));
    QSignalSpy opened(List(), &TFileListPanel::IconClicked);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toInt(), 0);
}

TEST_F(FileListWindowTest, RowsRemovedDuringAnalysisTakeNoResults) {
    // Forty files that differ in their width, made by one encoder run: a result handed to the
    // wrong row shows as a wrong width.
    QDir().mkpath(Dir.Path(u"many"_s));
    QStringList args{u"-v"_s,
                     u"error"_s,
                     u"-y"_s,
                     u"-f"_s,
                     u"lavfi"_s,
                     u"-i"_s,
                     u"testsrc=size=320x120:rate=10:duration=1"_s};
    QStringList files;
    QHash<QString, int> widths;
    for (int i = 0; i < 40; ++i) {
        files.append(Dir.Path(u"many/clip%1.mp4"_s.arg(i)));
        widths.insert(files.last(), 160 + 2 * i);
        args << u"-vf"_s << u"scale=%1:120"_s.arg(160 + 2 * i) << u"-c:v"_s << u"mpeg4"_s
             << files.last();
    }
    ASSERT_EQ(RunProgram(SystemFFmpeg(), args).ExitCode, 0);
    List()->AddFiles(files);
    ASSERT_EQ(Rows().size(), 40u);
    List()->CheckAll(false);
    List()->Model()->SetChecked({3, 5}, true);
    List()->RemoveChecked();
    EXPECT_EQ(Rows().size(), 38u);
    EXPECT_EQ(Rows().at(3).Number, 4);
    WaitIdle();
    ASSERT_EQ(Rows().size(), 38u);
    for (const TFileListRow& row : Rows()) {
        EXPECT_NE(row.Path, files.at(3));
        EXPECT_NE(row.Path, files.at(5));
        EXPECT_EQ(row.Analysis, TRowAnalysis::Done) << row.Path.toStdString();
        EXPECT_EQ(row.VideoWidth, widths.value(row.Path)) << row.Path.toStdString();
    }
    List()->Clear();
    WaitIdle();
    EXPECT_TRUE(Rows().empty());
    List()->AddFiles(files.mid(0, 2));
    WaitIdle();
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows().at(0).Analysis, TRowAnalysis::Done);
    EXPECT_EQ(Rows().at(1).VideoWidth, 162);
}

TEST_F(FileListWindowTest, ListFilesAndColumnSettingsSurvive) {
    const QString a = CopyMedia(u"clip.flv"_s, u"l/a.flv"_s);
    const QString b = CopyMedia(u"audio.mp3"_s, u"l/b.mp3"_s);
    List()->AddFiles({a, b});
    const QString list = Dir.Path(u"saved.lst"_s);
    int leftOut = -1;
    ASSERT_TRUE(List()->SaveListFile(list, &leftOut, nullptr));
    EXPECT_EQ(leftOut, 0);
    List()->Clear();
    WriteFile(Dir.Path(u"garbage.lst"_s), RandomBytes(100000, 2));
    Form->AddDropped({list, Dir.Path(u"garbage.lst"_s)});
    WaitIdle();
    EXPECT_EQ(Names(), (QStringList{u"a.flv"_s, u"b.mp3"_s}));

    // A row dragged to another place is saved in its new place.
    QHeaderView* indicator = List()->View()->verticalHeader();
    EXPECT_TRUE(indicator->sectionsMovable());
    indicator->moveSection(1, 0);
    ASSERT_TRUE(List()->SaveListFile(list, &leftOut, nullptr));
    EXPECT_EQ(ReadFileListFile(list), (QStringList{b, a}));

    // A column hidden after a resize keeps its width in the settings file.
    QTableView* view = List()->View();
    EXPECT_EQ(view->columnWidth(2), 24); // the icon column, narrower than the header's minimum
    Form->Action(u"actColVideoCodecVisible"_s)->trigger(); // shown
    EXPECT_FALSE(view->isColumnHidden(8));
    view->setColumnWidth(8, 123);
    Form->Action(u"actColVideoCodecVisible"_s)->trigger(); // hidden again
    EXPECT_TRUE(view->isColumnHidden(8));
    view->horizontalHeader()->moveSection(view->horizontalHeader()->visualIndex(28), 0);
    Form->close();
    const TIniFile ini(Dir.Path(u"app/zorvane.ini"_s));
    EXPECT_EQ(ini.ReadInteger(u"MAIN"_s, u"colVideoCodec_Width"_s, 0), 123);
    EXPECT_EQ(ini.ReadString(u"MAIN"_s, u"colVideoCodec_Visible"_s, {}), u"0");
    EXPECT_EQ(ini.ReadInteger(u"MAIN"_s, u"colStatus_Position"_s, -1), 0);
    Form.reset();
    Form = std::make_unique<TFormMain>(TFormMainOptions{Dir.Path(u"app"_s), {}, NoDesktopBuses()});
    EXPECT_EQ(Form->FileList()->View()->horizontalHeader()->visualIndex(28), 0);
    EXPECT_TRUE(Form->FileList()->View()->isColumnHidden(8));

    // A column the file names no position for stays where it is: only the video codec moves
    // to the end, and the status and part columns, last before, move up by one.
    Form.reset();
    WriteFile(Dir.Path(u"app/zorvane.ini"_s), "[MAIN]\r\ncolVideoCodec_Position=99\r\n");
    Form = std::make_unique<TFormMain>(TFormMainOptions{Dir.Path(u"app"_s), {}, NoDesktopBuses()});
    const QHeaderView* header = Form->FileList()->View()->horizontalHeader();
    EXPECT_EQ(header->visualIndex(8), ListColumnCount - 1);
    EXPECT_EQ(header->visualIndex(int(ListColumn::Part)), 28);
    EXPECT_EQ(header->visualIndex(28), 27);
    EXPECT_EQ(header->visualIndex(27), 26);
    EXPECT_EQ(header->visualIndex(9), 8);
}

TEST_F(FileListWindowTest, BadFilesKeepEmptyCellsAndUnreadableOnesSayWhy) {
    const QString gone = CopyMedia(u"clip.flv"_s, u"bad/gone.flv"_s);
    QByteArray mkv = ReadFile(MediaFile(u"clip.mkv"_s));
    mkv.truncate(mkv.size() / 3);
    WriteFile(Dir.Path(u"bad/truncated.mkv"_s), mkv);
    WriteFile(Dir.Path(u"bad/zero.mp4"_s), {});
    List()->AddFiles({gone, Dir.Path(u"bad/truncated.mkv"_s), Dir.Path(u"bad/zero.mp4"_s)});
    QFile::remove(gone); // between adding and analysis
    WaitIdle();
    ASSERT_EQ(Rows().size(), 3u);
    for (const TFileListRow& row : Rows())
        EXPECT_EQ(row.Analysis, TRowAnalysis::Done) << row.Path.toStdString();
    EXPECT_TRUE(Rows().at(0).Video.isEmpty());
    // Gone before it was read: nothing is claimed of it. A third of a file still has streams.
    EXPECT_EQ(Rows().at(0).Status, u"Ready");
    EXPECT_EQ(Rows().at(1).Status, u"Ready");
    // An empty file cannot be read: its status says so and its tooltip why.
    EXPECT_EQ(Rows().at(2).Status, u"Unreadable");
    const QModelIndex status = List()->Model()->index(2, 28);
    EXPECT_EQ(status.data(Qt::ToolTipRole).toString(), u"Invalid data found when processing input");
    EXPECT_FALSE(List()->Model()->index(1, 28).data(Qt::ToolTipRole).isValid());
    // So does the properties window, and only for that file.
    List()->View()->selectRow(2);
    Form->Action(u"actShowHideFileInfo"_s)->trigger();
    auto* info = Form->findChild<TFormFileInfo*>();
    auto* why = info->findChild<QLabel*>(u"lblUnreadable"_s);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->isVisible());
    EXPECT_EQ(why->text(), u"This file cannot be read: Invalid data found when processing input");
    List()->View()->selectRow(1);
    EXPECT_FALSE(why->isVisible());
    Form->Action(u"actShowHideFileInfo"_s)->trigger();

    // 100,000 lines of missing paths add nothing and the list stays usable.
    QByteArray lines;
    for (int i = 0; i < 100000; ++i)
        lines += "/no/such/folder/clip" + QByteArray::number(i) + ".flv\r\n";
    WriteFile(Dir.Path(u"missing.lst"_s), lines);
    QString error;
    EXPECT_TRUE(List()->LoadListFile(Dir.Path(u"missing.lst"_s), &error));
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_FALSE(List()->LoadListFile(Dir.Path(u"none.lst"_s), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileListWindowTest, CommandPreviewFollowsTheSelectedRow) {
    Form->Action(u"actShowCmdLine"_s)->trigger();
    auto* preview = Form->findChild<TFormCmdLine*>();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    // Its text is composed off the window's thread.
    const auto waitFor = [&](const QString& piece) {
        return QTest::qWaitFor([&] { return preview->Text().contains(piece); }, 20000);
    };
    EXPECT_TRUE(waitFor(u"-c:v libxvid"_s));
    EXPECT_TRUE(preview->Text().startsWith(u"-y -i <input_file> -c:v libxvid"_s))
        << preview->Text().toStdString();
    const QString a = CopyMedia(u"clip.flv"_s, u"p/first clip.flv"_s);
    const QString b = CopyMedia(u"audio.mp3"_s, u"p/second.mp3"_s);
    List()->AddFiles({a, b});
    WaitIdle();
    List()->View()->selectRow(0);
    EXPECT_TRUE(waitFor(u"-i \""_s + a + u'"')) << preview->Text().toStdString();
    List()->View()->selectRow(1);
    EXPECT_TRUE(waitFor(b));
    EXPECT_TRUE(preview->Text().endsWith(u"<output_file>"_s));
    if (const QString shots = qEnvironmentVariable("ZORVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        preview->grab().save(shots + u"/command-preview.png"_s);
    Form->Action(u"actShowCmdLine"_s)->trigger();
    EXPECT_FALSE(preview->isVisible());
}

// With a quality target the line first shows the first guess, said to be one, then the value the
// search found for the selected file, after the search's outcome; another file is searched anew.
TEST_F(FileListWindowTest, CommandPreviewShowsTheQualityFoundForTheFile) {
    const QString a = CopyMedia(u"clip.mp4"_s, u"q/first.mp4"_s);
    const QString b = CopyMedia(u"detail.flv"_s, u"q/second.flv"_s);
    List()->AddFiles({a, b});
    WaitIdle();
    Form->findChild<QTabWidget*>(u"pcVideoFormat"_s)->setCurrentIndex(2);      // MP4
    Form->findChild<QComboBox*>(u"cbModernRateControl"_s)->setCurrentIndex(2); // quality target
    ASSERT_TRUE(Form->SettingsModel().Current().Modern.TargetQuality);
    List()->View()->selectRow(0);
    Form->Action(u"actShowCmdLine"_s)->trigger();
    auto* preview = Form->findChild<TFormCmdLine*>();
    ASSERT_TRUE(preview);
    const TAppStrings strings;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return preview->Text().startsWith(strings.Main.QualitySearching); }, 20000))
        << preview->Text().toStdString();
    EXPECT_TRUE(preview->Text().contains(u" -crf "_s));
    // The outcome names the value the line carries.
    static const QRegularExpression found(u"^Quality target SSIM [0-9.]+: CRF (\\d+)"_s);
    const auto searched = [&](const QString& file) {
        QRegularExpressionMatch m;
        const bool done = QTest::qWaitFor(
            [&] {
                m = found.match(preview->Text());
                return m.hasMatch() && preview->Text().contains(file);
            },
            60000);
        EXPECT_TRUE(done) << preview->Text().toStdString();
        return done && preview->Text().contains(u" -crf "_s + m.captured(1) + u' ');
    };
    EXPECT_TRUE(searched(a)) << preview->Text().toStdString();
    List()->View()->selectRow(1);
    EXPECT_TRUE(searched(b)) << preview->Text().toStdString();
    // Hidden in a search: nothing is left running.
    List()->View()->selectRow(0);
    Form->Action(u"actShowCmdLine"_s)->trigger();
    Form->Action(u"actShowCmdLine"_s)->trigger();
    Form->Action(u"actShowCmdLine"_s)->trigger();
    EXPECT_FALSE(preview->isVisible());
}

// The encoders a search of the command-line window runs, children of this process.
static QList<pid_t> SearchEncoders() {
    QList<pid_t> encoders;
    for (const pid_t pid : ChildrenOf(::getpid()))
        if (QFileInfo(u"/proc/%1/exe"_s.arg(pid)).symLinkTarget().endsWith(u"/ffmpeg"_s))
            encoders.append(pid);
    return encoders;
}

// A search under way ends at once when a newer line is asked for, when the window is hidden and
// when the program closes: no encoder of it is left running.
TEST_F(FileListWindowTest, CommandPreviewSearchEndsOnANewerRequestOnHidingAndOnClosing) {
    const QString file = CopyMedia(u"long.mp4"_s, u"q/long.mp4"_s);
    List()->AddFiles({file});
    WaitIdle();
    Form->findChild<QTabWidget*>(u"pcVideoFormat"_s)->setCurrentIndex(2);      // MP4
    Form->findChild<QComboBox*>(u"cbModernRateControl"_s)->setCurrentIndex(2); // quality target
    auto* preview = static_cast<TFormCmdLine*>(nullptr);
    const auto searchUnderWay = [&] {
        List()->View()->selectRow(0);
        if (!preview || !preview->isVisible())
            Form->Action(u"actShowCmdLine"_s)->trigger();
        preview = Form->findChild<TFormCmdLine*>();
        return preview && QTest::qWaitFor([] { return !SearchEncoders().isEmpty(); }, 30000);
    };
    const auto noneLeft = [] {
        return QTest::qWaitFor([] { return SearchEncoders().isEmpty(); }, 10000);
    };
    // A newer request: the row's selection goes, and no line wants a search any more.
    ASSERT_TRUE(searchUnderWay());
    List()->View()->clearSelection();
    List()->View()->setCurrentIndex({});
    EXPECT_TRUE(noneLeft()) << SearchEncoders().size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Text().contains(u"<input_file>"_s); }))
        << preview->Text().toStdString();
    // Hidden.
    ASSERT_TRUE(searchUnderWay());
    Form->Action(u"actShowCmdLine"_s)->trigger();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(noneLeft()) << SearchEncoders().size();
    // The program closed.
    ASSERT_TRUE(searchUnderWay());
    Form->close();
    EXPECT_TRUE(noneLeft()) << SearchEncoders().size();
}

// The line is the one a conversion of the selected row runs: from the part marked on it, a copy
// cut moved to the key frame before its start and said so.
TEST_F(FileListWindowTest, CommandPreviewTakesThePartMarkedOnTheRow) {
    const QString file = CopyMedia(u"long.mp4"_s, u"p/long.mp4"_s);
    List()->AddFiles({file});
    WaitIdle();
    List()->Model()->SetPart(0, TMediaPart{1000, 2500});
    List()->View()->selectRow(0);
    Form->Action(u"actShowCmdLine"_s)->trigger();
    auto* preview = Form->findChild<TFormCmdLine*>();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return preview->Text().contains(u"-ss 1 -i \""_s + file + u"\" -t 1.5 "_s); }, 20000))
        << preview->Text().toStdString();
    // A copy into Matroska cuts at a key frame: the file's first, before 00:00:01.000.
    Form->findChild<QTabWidget*>(u"pcVideoFormat"_s)->setCurrentIndex(2);
    Form->findChild<QCheckBox*>(u"chModernCopy"_s)->click();
    ASSERT_TRUE(CopiesEveryStream(Form->SettingsModel().Current()));
    Form->Action(u"actShowCmdLine"_s)->trigger(); // hidden, and shown with the new settings
    Form->Action(u"actShowCmdLine"_s)->trigger();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return preview->Text().contains(u"-t 2.5 -c:v copy"_s); }, 20000))
        << preview->Text().toStdString();
    EXPECT_TRUE(preview->Text().startsWith(u"Starts at 00:00:00.000, the key frame before"_s))
        << preview->Text().toStdString();
}

TEST_F(FileListWindowTest, PropertiesOfAFileTheEncoderHangsOnLeaveTheWindowFree) {
    // A list of pieces whose piece is a pipe nobody writes to: the real encoder waits on it, as
    // long as no writer comes (its own interrupt does not end that wait).
    QDir().mkpath(Dir.Path(u"hang"_s));
    const QString pipe = Dir.Path(u"hang/piece.flv"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString file = Dir.Path(u"hang/pieces.flv"_s);
    WriteFile(file, "ffconcat version 1.0\nfile piece.flv\n");
    // Every reader waiting on the pipe gets its end.
    const auto release = [&] {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    };
    List()->AddFiles({file});
    List()->View()->selectRow(0);
    Form->Action(u"actShowHideFileInfo"_s)->trigger();
    auto* info = Form->findChild<TFormFileInfo*>();
    ASSERT_TRUE(info);
    // The action has returned while the encoder still waits, and says that it works.
    EXPECT_TRUE(info->Analysing());
    EXPECT_EQ(Form->cursor().shape(), Qt::BusyCursor);
    bool answered = false;
    QTimer::singleShot(10, Form.get(), [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_TRUE(info->Analysing());
    // Once the pipe ends, the encoder gives up on the piece and the file's properties show.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            release();
            return !info->Analysing();
        },
        30000));
    EXPECT_TRUE(info->findChild<QLabel*>(u"lblFileName"_s)->text().contains(u"pieces.flv"_s));
    EXPECT_NE(Form->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            release();
            return Rows().front().Analysis == TRowAnalysis::Done;
        },
        30000));
}

TEST_F(FileListWindowTest, AFileThatCrashesMediaInfoCostsOnlyItsOwnReport) {
    // MediaInfo reads in a helper process: the library crashing on one file leaves the window,
    // its list and the other files' analyses as they were.
    const QString good = CopyMedia(u"clip.flv"_s, u"good.flv"_s);
    const QString crash = CopyMedia(u"clip.flv"_s, u"crash.flv"_s);
    AppParams.MediaInfoDll = QStringLiteral(ZORVANE_MISBEHAVING_MEDIAINFO);
    List()->AddFiles({good, crash});
    WaitIdle();
    ASSERT_EQ(Names(), QStringList({u"good.flv"_s, u"crash.flv"_s}));
    for (const TFileListRow& row : Rows()) {
        EXPECT_EQ(row.Analysis, TRowAnalysis::Done);
        EXPECT_EQ(row.VideoResolution, u"320 x 240"); // the encoder's description still counts
    }
    const std::optional<TVideoFileInfo> info = Form->AnalysisCache().Find(crash);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->MediaInfoFailure, TMediaInfoFailure::Crashed);
    EXPECT_EQ(info->MediaInfoFailureValue, 11);
    EXPECT_EQ(Form->AnalysisCache().Find(good)->MediaInfoFailure, TMediaInfoFailure::None);
}
