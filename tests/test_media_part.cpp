// A part of a file: times as users type them, the encoder's options, and real cuts with the real
// encoder, checked frame by frame.

#include "TestSupport.h"
#include "commands/ArgumentBuilder.h"
#include "filelist/MediaPart.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>
#include <string_view>

using namespace Qt::StringLiterals;

namespace test_media_part {

namespace {

const QString Cli = QStringLiteral(ZORVANE_CLI);

// The last value of `pattern`'s first group in the encoder's output for these arguments.
QString EncoderSays(const QStringList& args, const QString& pattern) {
    const TProcessResult r = RunProgram(SystemFFmpeg(), args);
    QString last;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(r.Err);
    while (it.hasNext())
        last = it.next().captured(1);
    return last;
}

// The number of pictures the file holds, counted by decoding it.
int FrameCount(const QString& file, const QStringList& readOptions = {}) {
    return EncoderSays(readOptions + QStringList{u"-i"_s, file, u"-map"_s, u"0:v:0"_s, u"-f"_s,
                                                 u"null"_s, u"-"_s},
                       u"frame=\\s*(\\d+)"_s)
        .toInt();
}

// Picture `n` of the file as a PNG in `folder`.
QString Picture(const QString& file, int n, const QString& png) {
    RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, file, u"-vf"_s,
                                u"select=eq(n\\,%1)"_s.arg(n), u"-frames:v"_s, u"1"_s, png});
    return png;
}

// A source made by the encoder from its test picture and tone, with these further options.
void MakeSource(const QString& path, const QString& picture, const QString& tone,
                const QStringList& options) {
    RunProgram(SystemFFmpeg(), QStringList{u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                           picture, u"-f"_s, u"lavfi"_s, u"-i"_s, tone} +
                                   options + QStringList{path});
}

} // namespace

TEST(MediaPart, TimesAsUsersTypeThem) {
    const struct {
        const char* Text;
        std::optional<qint64> Ms;
    } cases[] = {
        {"12", 12000},
        {"2.5", 2500},
        {"0.04", 40},
        {"1:02", 62000},
        {"01:02:03.250", 3723250},
        {"02:03.5", 123500},
        {" 7 ", 7000},
        {"1.23456", 1234},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1:75", std::nullopt},
        {"1:60:00", std::nullopt},
        {"abc", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimeMs(QString::fromLatin1(c.Text)), c.Ms) << c.Text;
    EXPECT_EQ(TimeText(3723250), u"01:02:03.250");
    const TAppStrings strings;
    EXPECT_FALSE(PartProblem({2500, 1000}, 0, strings).isEmpty());
    EXPECT_FALSE(PartProblem({2500, 2500}, 0, strings).isEmpty());
    EXPECT_EQ(PartProblem({7000, std::nullopt}, 6.0, strings),
              u"The part reaches 00:00:07.000, past the end of the file (00:00:06.000).");
    EXPECT_FALSE(PartProblem({0, 6500}, 6.0, strings).isEmpty());
    EXPECT_TRUE(PartProblem({1300, 4100}, 6.0, strings).isEmpty());
    EXPECT_DOUBLE_EQ(PartSeconds({1300, 4100}, 6.0), 2.8);
    EXPECT_DOUBLE_EQ(PartSeconds({1500, std::nullopt}, 6.0), 4.5);
}

// The whole file keeps the line it always had; a part seeks before the input and limits the
// length after it, in every pass.
// Marks as a video editor sets them: a mark that would put the end before the start moves the
// other one away; an end at the file's end is the file's end.
TEST(MediaPart, MarksAndTheirText) {
    const qint64 file = 10000;
    const struct {
        const char* Case;
        TMediaPart Before;
        char Mark; // 'I' start, 'O' end
        qint64 At;
        TMediaPart After;
        const char* Text;
    } cases[] = {
        {"a start", {}, 'I', 2500, {2500, {}}, "00:00:02.500 - 00:00:10.000"},
        {"an end", {2500, {}}, 'O', 7000, {2500, 7000}, "00:00:02.500 - 00:00:07.000"},
        {"a start after the end drops the end",
         {2500, 7000},
         'I',
         8000,
         {8000, {}},
         "00:00:08.000 - 00:00:10.000"},
        {"an end before the start drops the start",
         {2500, 7000},
         'O',
         1000,
         {0, 1000},
         "00:00:00.000 - 00:00:01.000"},
        {"an end at the file's end is open",
         {2500, 7000},
         'O',
         10000,
         {2500, {}},
         "00:00:02.500 - 00:00:10.000"},
        {"a start at zero with no end is the whole file", {2500, {}}, 'I', 0, {}, ""},
        {"an end at zero marks nothing", {}, 'O', 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const TMediaPart after =
            c.Mark == 'I' ? MarkPartStart(c.Before, c.At) : MarkPartEnd(c.Before, c.At, file);
        EXPECT_EQ(after, c.After);
        EXPECT_EQ(PartText(after, file), QString::fromLatin1(c.Text));
    }
    EXPECT_EQ(PartText({1500, {}}, 0), u"00:00:01.500 - "); // the file's length not known yet
    const TAppStrings strings;
    EXPECT_EQ(PartCaption({1500, 4000}, file, strings), u"Part: 00:00:01.500 to 00:00:04.000");
    EXPECT_EQ(PartCaption({1500, {}}, file, strings), u"Part: 00:00:01.500 to 00:00:10.000");
    EXPECT_EQ(PartCaption({}, file, strings), QString());
}

TEST(MediaPart, ThePartStandsAroundTheInput) {
    TArgumentPieces p;
    p.VCodec = u"-c:v libxvid"_s;
    p.VParams = u"-q:v 3"_s;
    p.ACodec = u"-c:a libmp3lame"_s;
    const QString whole = ArgumentString(p, u"/in.flv"_s, u"/out.avi"_s, false, 0);
    EXPECT_TRUE(whole.startsWith(u"-y -i \"/in.flv\" -c:v libxvid"_s)) << whole.toStdString();
    EXPECT_EQ(ArgumentString(p, u"/in.flv"_s, u"/out.avi"_s, false, 0, {}), whole);
    EXPECT_TRUE(ArgumentString(p, u"/in.flv"_s, u"/out.avi"_s, false, 1, {2500, 4000})
                    .startsWith(u"-y -ss 2.5 -i \"/in.flv\" -t 1.5 -c:v libxvid"_s));
    EXPECT_TRUE(ArgumentString(p, u"/in.flv"_s, u"/out.avi"_s, false, 2, {0, 1040})
                    .startsWith(u"-y -i \"/in.flv\" -t 1.04 -c:v"_s));
    EXPECT_TRUE(ArgumentString(p, u"/in.flv"_s, u"/out.avi"_s, false, 0, {61000, std::nullopt})
                    .startsWith(u"-y -ss 61 -i \"/in.flv\" -c:v"_s));

    // An input without an index of its key frames is sought earlier and decoded the rest of the
    // way: its seek can land between key frames, and the pictures up to the next would be lost.
    const TAppStrings strings;
    const TEncoderSettings s = DefaultEncoderSettings(strings);
    TVideoFileInfo ts;
    ts.FileName = u"/in.mts"_s;
    const TMediaPart late{20000, 24000};
    EXPECT_EQ(PartLeadMs(s, ts, late), 15000);
    ts.Format = u"MPEG-4"_s;
    EXPECT_EQ(PartLeadMs(s, ts, late), 0); // MediaInfo's word over the name
    ts.Format = u"MPEG-PS"_s;
    EXPECT_EQ(PartLeadMs(s, ts, {3000, {}}), 3000);
    EXPECT_EQ(PartLeadMs(s, ts, {0, 5000}), 0);
    TMediaPart led = late;
    led.LeadMs = PartLeadMs(s, ts, late);
    EXPECT_TRUE(ArgumentString(p, u"/in.mts"_s, u"/out.avi"_s, false, 0, led)
                    .startsWith(u"-y -ss 5 -i \"/in.mts\" -ss 15 -t 4 -c:v"_s));
    led = {3000, {}, 3000};
    EXPECT_TRUE(ArgumentString(p, u"/in.mts"_s, u"/out.avi"_s, false, 0, led)
                    .startsWith(u"-y -i \"/in.mts\" -ss 3 -c:v"_s));
    TEncoderSettings copy = s;
    copy.OutputFormat = TOutputFormat::MKV;
    copy.Modern.VideoCodec = mvCopy;
    EXPECT_EQ(PartLeadMs(copy, ts, late), 0); // a copy starts at a key frame anyway
}

// Parts starting and ending off a whole second, of a 25 and a 29.97 fps source, in AVI (two
// passes) and MP4: the frame count exact to one frame, the first picture the source's at the
// start (above 40 dB against it, and far from its neighbours), sound and picture starting
// together.
TEST(MediaPart, APartOffWholeSecondsIsCutToTheFrame) {
    TScratchDir dir;
    const struct {
        const char* Rate;
        double Fps;
        const char* Format;
        bool TwoPass;
        bool Ts; // an MPEG transport stream, whose times start at 1.4 s, not 0
    } cases[] = {{"25", 25.0, "mp4", false, false},
                 {"30000/1001", 30000.0 / 1001, "mp4", false, false},
                 {"25", 25.0, "avi", true, false},
                 {"25", 25.0, "mp4", false, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Rate) + " " + c.Format);
        const QString folder = dir.Path(QString::number(++n));
        QDir().mkpath(folder);
        const QString source = folder + (c.Ts ? u"/source.ts"_s : u"/source.mkv"_s);
        // Each picture a flat grey of its own (37 levels from its neighbours): a picture tells
        // which of the source's it is.
        MakeSource(
            source,
            u"color=c=gray:size=320x240:rate=%1:duration=6,"
            u"geq=lum=mod(N*37\\,256):cb=128:cr=128"_s.arg(QLatin1StringView(c.Rate)),
            u"sine=frequency=500:duration=6"_s,
            c.Ts ? QStringList{u"-c:v"_s, u"mpeg2video"_s, u"-q:v"_s, u"1"_s, u"-c:a"_s, u"mp2"_s}
                 : QStringList{u"-c:v"_s, u"ffv1"_s, u"-c:a"_s, u"flac"_s});
        QStringList args{u"convert"_s,
                         u"--format"_s,
                         QLatin1StringView(c.Format).toString(),
                         u"--start"_s,
                         u"1.3"_s,
                         u"--end"_s,
                         u"00:00:04.100"_s,
                         u"--output-dir"_s,
                         folder + u"/out"_s,
                         source};
        if (c.TwoPass) {
            const QString profile = folder + u"/two.ini"_s;
            WriteFile(profile, "[AVI]\nVideo2Pass=1\n");
            args << u"--profile"_s << profile;
        }
        const TProcessResult r = RunProgram(Cli, args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QString output = folder + u"/out/source."_s + QLatin1StringView(c.Format);
        // The first frame at or after 1.3 s up to 4.1 s.
        const int first = int(std::ceil(1.3 * c.Fps - 1e-6));
        const int expected = int(std::ceil(4.1 * c.Fps - 1e-6)) - first;
        EXPECT_NEAR(FrameCount(output), expected, 1);
        const QString out0 = Picture(output, 0, folder + u"/out0.png"_s);
        const double at = Psnr(out0, Picture(source, first, folder + u"/at.png"_s));
        const double before = Psnr(out0, Picture(source, first - 1, folder + u"/before.png"_s));
        const double after = Psnr(out0, Picture(source, first + 1, folder + u"/after.png"_s));
        std::printf(
            "%s %s%s: first picture %.1f dB against the source's at the start, %.1f before, "
            "%.1f after\n",
            c.Rate, c.Format, c.Ts ? " from a transport stream" : "", at, before, after);
        EXPECT_GT(at, 40.0);
        EXPECT_LT(before, at - 10);
        EXPECT_LT(after, at - 10);
        TVideoFileInfo info;
        GetVideoFileInfo(output, SystemFFmpeg(), SystemMediaInfo(), info);
        ASSERT_GE(info.AudioStreams.size(), 1u);
        EXPECT_LT(std::abs(info.AudioStreams[0].VideoDelay), 1000.0 / c.Fps)
            << info.AudioStreams[0].VideoDelay;
        EXPECT_NEAR(info.DurationSeconds(), 2.8, 2.0 / c.Fps);
    }
}

TEST(MediaPart, APartPastTheFileIsToldNotEncoded) {
    TScratchDir dir;
    const QString source = dir.Path(u"clip.flv"_s);
    QFile::copy(MediaFile(u"clip.flv"_s), source);
    TProcessResult r = RunProgram(
        Cli, {u"convert"_s, u"--start"_s, u"5"_s, u"--output-dir"_s, dir.Path(u"out"_s), source});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Out.contains(u"past the end of the file"_s) ||
                r.Err.contains(u"past the end of the file"_s))
        << r.Out.toStdString() << r.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.Path(u"out/clip.avi"_s)));
    r = RunProgram(Cli, {u"convert"_s, u"--start"_s, u"3"_s, u"--end"_s, u"2"_s, source});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.contains(u"is not after its start"_s)) << r.Err.toStdString();
    r = RunProgram(Cli, {u"command"_s, u"--start"_s, u"0.5"_s, u"--duration"_s, u"0.25"_s, source});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.startsWith(u"-y -ss 0.5 -i \""_s + source + u"\" -t 0.25 "_s))
        << r.Out.toStdString();
}

// A phone video's recording date, its title and its chapters (cut to the part) stay with an
// MP4, MKV and WebM output; photo libraries sort by the date.
TEST(MediaPart, TheSourcesDateTitleAndChaptersAreKept) {
    TScratchDir dir;
    const QString meta = dir.Path(u"meta.txt"_s);
    WriteFile(meta, ";FFMETADATA1\ntitle=Holiday by the sea\n\n"
                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=Beach\n\n"
                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\ntitle=Boat\n\n"
                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=6000\ntitle=Harbour\n");
    const QString source = dir.Path(u"phone.mp4"_s);
    MakeSource(source, u"testsrc=size=160x120:rate=25:duration=6"_s, u"sine=duration=6"_s,
               {u"-i"_s, meta, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map_metadata"_s, u"2"_s,
                u"-map_chapters"_s, u"2"_s, u"-metadata"_s,
                u"creation_time=2021-06-01T10:00:00.000000Z"_s, u"-c:v"_s, u"libx264"_s,
                u"-preset"_s, u"ultrafast"_s, u"-c:a"_s, u"aac"_s});
    TVideoFileInfo info;
    GetVideoFileInfo(source, SystemFFmpeg(), SystemMediaInfo(), info);
    ASSERT_EQ(info.CreationTime, u"2021-06-01T10:00:00.000000Z");
    for (const char* format : {"mp4", "mkv", "webm"}) {
        SCOPED_TRACE(format);
        const TProcessResult r = RunProgram(
            Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format), u"--start"_s, u"1.5"_s,
                  u"--end"_s, u"5"_s, u"--output-dir"_s, dir.Path(u"out"_s), source});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QString output = dir.Path(u"out/phone."_s + QString::fromLatin1(format));
        TVideoFileInfo out;
        GetVideoFileInfo(output, SystemFFmpeg(), SystemMediaInfo(), out);
        EXPECT_TRUE(out.CreationTime.startsWith(u"2021-06-01T10:00:00"_s))
            << out.CreationTime.toStdString();
        const QString described =
            RunProgram(SystemFFmpeg(), {u"-hide_banner"_s, u"-i"_s, output}).Err;
        EXPECT_TRUE(described.contains(u"Holiday by the sea"_s));
        // The part's chapters from its start: the beach's last half second, then the boat
        // and the harbour.
        EXPECT_TRUE(described.contains(u"Chapter #0:0: start 0.000000, end 0.500000"_s))
            << described.toStdString();
        EXPECT_TRUE(described.contains(u"Chapter #0:1: start 0.500000, end 2.500000"_s));
    }
}

// A phone video held upright stays upright: encoded, its picture is turned and then cut as the
// preview shows it; copied into MP4 its turn is kept; into MKV, which cannot keep it, it is said.
TEST(MediaPart, APhonesTurnedPictureStaysUpright) {
    TScratchDir dir;
    const QString stored = dir.Path(u"stored.mp4"_s);
    MakeSource(stored, u"testsrc=size=160x120:rate=25:duration=2"_s, u"sine=duration=2"_s,
               {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-c:a"_s, u"aac"_s});
    const QString phone = dir.Path(u"phone.mp4"_s);
    RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-i"_s, stored, u"-c"_s, u"copy"_s,
                                u"-metadata:s:v:0"_s, u"rotate=90"_s, phone});
    // The picture as a player shows it: the stored size, turned by the file's own turn.
    const auto shown = [](const QString& file) {
        const QString out = RunProgram(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-select_streams"_s,
                                                      u"v:0"_s, u"-show_entries"_s,
                                                      u"stream=width,height:stream_side_data="
                                                      u"rotation"_s,
                                                      u"-of"_s, u"default=nw=1"_s, file})
                                .Out;
        const auto value = [&](const QString& key) {
            const QRegularExpressionMatch m =
                QRegularExpression(u"^"_s + key + u"=(-?\\d+)"_s,
                                   QRegularExpression::MultilineOption)
                    .match(out);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        const QSize size(value(u"width"_s), value(u"height"_s));
        return std::abs(value(u"rotation"_s)) % 180 == 90 ? size.transposed() : size;
    };
    ASSERT_EQ(shown(phone), QSize(120, 160));
    const QString profile = dir.Path(u"crop.ini"_s);
    WriteFile(profile, "[ADVANCED]\nCropTop=16\n");
    for (const char* format : {"mp4", "mkv", "webm"}) {
        SCOPED_TRACE(format);
        const TProcessResult r = RunProgram(
            Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format), u"--profile"_s, profile,
                  u"--output-dir"_s, dir.Path(u"out"_s), phone});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_EQ(shown(dir.Path(u"out/phone."_s + QString::fromLatin1(format))), QSize(120, 144));
    }
    const TProcessResult mp4 = RunProgram(Cli, {u"convert"_s, u"--copy"_s, u"--format"_s, u"mp4"_s,
                                                u"--output-dir"_s, dir.Path(u"copy"_s), phone});
    ASSERT_EQ(mp4.ExitCode, 0) << mp4.Err.toStdString();
    EXPECT_EQ(shown(dir.Path(u"copy/phone.mp4"_s)), QSize(120, 160));
    EXPECT_FALSE(mp4.Err.contains(u"degrees"_s));
    const TProcessResult mkv =
        RunProgram(Cli, {u"convert"_s, u"--copy"_s, u"--output-dir"_s, dir.Path(u"copy"_s), phone});
    ASSERT_EQ(mkv.ExitCode, 0) << mkv.Err.toStdString();
    EXPECT_TRUE(mkv.Err.contains(u"Players turn its picture by 90 degrees; MKV cannot keep that"_s))
        << mkv.Err.toStdString();
}

// A cut without encoding again starts at the key frame at or before the start and says so; what
// the output holds is what it shows (read without its edit list it lasts no longer).
TEST(MediaPart, ACopyCutStartsAtTheKeyFrameAndHidesNothing) {
    TScratchDir dir;
    const QString source = dir.Path(u"gop.mp4"_s);
    MakeSource(source, u"testsrc=size=160x120:rate=25:duration=8"_s, u"sine=duration=8"_s,
               {u"-c:v"_s, u"libx264"_s, u"-g"_s, u"50"_s, u"-keyint_min"_s, u"50"_s,
                u"-sc_threshold"_s, u"0"_s, u"-preset"_s, u"ultrafast"_s, u"-c:a"_s, u"aac"_s});
    for (const char* format : {"mp4", "mkv"}) {
        SCOPED_TRACE(format);
        const TProcessResult r =
            RunProgram(Cli, {u"convert"_s, u"--copy"_s, u"--format"_s, QString::fromLatin1(format),
                             u"--start"_s, u"2.5"_s, u"--end"_s, u"6"_s, u"--if-exists"_s,
                             u"overwrite"_s, u"--output-dir"_s, dir.Path(u"out"_s), source});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(u"Starts at 00:00:02.000, the key frame before 00:00:02.500"_s))
            << r.Err.toStdString();
        const QString output = dir.Path(u"out/gop."_s + QString::fromLatin1(format));
        EXPECT_EQ(FrameCount(output), 100); // 2.0 s to 6.0 s at 25 fps
        EXPECT_NEAR(MediaDuration(output), 4.0, 0.1);
        if (std::string_view(format) != "mp4")
            continue; // only MP4 keeps footage behind an edit list
        // Read without its edit list it holds no more pictures than it shows (a cut at 2.5 s
        // that kept the key frame at 2.0 s would hide 13 of them).
        EXPECT_EQ(FrameCount(output, {u"-ignore_editlist"_s, u"1"_s}), 100);
    }
    // The AVI page's copy cuts at the key frame too, the sound with it: a sound that started at
    // 2.5 s under a picture from 2.0 s would run half a second early.
    const QString profile = dir.Path(u"copy.ini"_s);
    WriteFile(profile, "[AVI]\nVideoCodec=COPY\n");
    const TProcessResult avi =
        RunProgram(Cli, {u"convert"_s, u"--profile"_s, profile, u"--start"_s, u"2.5"_s, u"--end"_s,
                         u"6"_s, u"--output-dir"_s, dir.Path(u"avi"_s), source});
    ASSERT_EQ(avi.ExitCode, 0) << avi.Err.toStdString();
    EXPECT_TRUE(avi.Err.contains(u"Starts at 00:00:02.000, the key frame before 00:00:02.500"_s))
        << avi.Err.toStdString();
    const QString aviOut = dir.Path(u"avi/gop.avi"_s);
    EXPECT_EQ(FrameCount(aviOut), 100);
    EXPECT_NEAR(DecodedSeconds(aviOut, u"0:a:0"_s), 4.0, 0.06);

    // With no part it is a change of container: every frame, nothing said.
    const TProcessResult whole = RunProgram(
        Cli, {u"convert"_s, u"--copy"_s, u"--output-dir"_s, dir.Path(u"whole"_s), source});
    ASSERT_EQ(whole.ExitCode, 0) << whole.Err.toStdString();
    EXPECT_FALSE(whole.Err.contains(u"key frame"_s));
    EXPECT_EQ(FrameCount(dir.Path(u"whole/gop.mkv"_s)), 200);
}

} // namespace test_media_part
