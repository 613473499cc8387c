// The quality target: the search's steps on scores recorded from real sample encodes, and real
// searches by the encoder, scored with its own SSIM filter.

#include "TestSupport.h"
#include "batch/BatchDriver.h"
#include "commands/QualityTarget.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderSettings.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_quality_target {

namespace {

const QString Cli = QStringLiteral(ZORVANE_CLI);

// SSIM scores of x264 (medium preset) at five CRF values on 640x360 sources, as the encoder's
// filter gave them; between them the distance to 1 is taken as straight on a log scale.
struct TCurve {
    const char* Name;
    double Scores[5]; // at CRF 18, 23, 28, 33, 38
};
constexpr TCurve Curves[] = {
    {"zooming fractal", {0.992754, 0.987143, 0.974978, 0.953142, 0.923153}},
    {"test pattern", {0.998379, 0.995764, 0.987891, 0.977368, 0.965689}},
    {"noise", {0.997987, 0.993604, 0.979510, 0.930002, 0.623872}},
};

double ScoreAt(const TCurve& curve, int crf) {
    const double x = std::clamp((crf - 18) / 5.0, 0.0, 3.999);
    const int k = int(x);
    const double a = std::log(1 - curve.Scores[k]);
    const double b = std::log(1 - curve.Scores[k + 1]);
    const double distance = a + (b - a) * (x - k) + (crf < 18 ? (crf - 18) * 0.14 : 0) +
                            (crf > 38 ? (crf - 38) * 0.1 : 0);
    return 1 - std::exp(distance);
}

struct TSearched {
    TQualityStep Outcome;
    QList<int> Tried;
};
TSearched Search(const std::function<double(int)>& score, double target, TQualityScale scale) {
    QList<TQualityTrial> trials;
    TSearched searched;
    for (TQualityStep step = NextQualityStep(trials, target, scale);;
         step = NextQualityStep(trials, target, scale)) {
        if (step.Next.isEmpty()) {
            searched.Outcome = step;
            return searched;
        }
        for (const int value : step.Next) {
            searched.Tried.append(value);
            trials.append({value, score(value), 1000});
        }
        if (trials.size() > 20) // a search that never ends
            return searched;
    }
}

double OutputSsim(const QString& output, const QString& source) {
    const QString err =
        RunProgram(SystemFFmpeg(), {u"-i"_s, output, u"-i"_s, source, u"-lavfi"_s,
                                    u"[0:v][1:v]ssim"_s, u"-f"_s, u"null"_s, u"-"_s})
            .Err;
    const QRegularExpressionMatch m = QRegularExpression(u"All:([0-9.]+)"_s).match(err);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

} // namespace

// Each target on each recorded curve: the value found meets the target and the next does not,
// the first guess is the middle, and it takes few encodes.
TEST(QualityTarget, TheSearchOnRecordedScores) {
    const TQualityScale x264 = QualityScaleOf(mvH264);
    for (const TCurve& curve : Curves) {
        for (const double target : {0.995, 0.99, 0.98, 0.96}) {
            SCOPED_TRACE(std::string(curve.Name) + " " + std::to_string(target));
            const auto score = [&](int crf) { return ScoreAt(curve, crf); };
            const TSearched s = Search(score, target, x264);
            ASSERT_FALSE(s.Tried.isEmpty());
            EXPECT_EQ(s.Tried.first(), 25);
            EXPECT_TRUE(s.Outcome.Reached);
            EXPECT_GE(score(s.Outcome.Value), target);
            EXPECT_LT(score(s.Outcome.Value + 1), target);
            EXPECT_LE(s.Tried.size(), 5) << s.Tried.size();
        }
    }
    // Two results whose line crosses the target just above the larger value that meets it end
    // the search there: the encode that would show the next value failing is saved.
    TSearched straight =
        Search([](int crf) { return 1 - std::exp(-5 + 0.15 * (crf - 25)); }, 0.98, x264);
    EXPECT_EQ(straight.Tried, (QList<int>{25, 32}));
    EXPECT_EQ(straight.Outcome.Value, 32);
    // A source the line puts past the top of the scale (a cartoon) tries the top at once.
    const TSearched cartoon =
        Search([](int crf) { return 1 - std::exp(-9 + 0.05 * crf); }, 0.98, x264);
    EXPECT_EQ(cartoon.Tried, (QList<int>{25, 51}));
    EXPECT_TRUE(cartoon.Outcome.Reached);
    // A target no value reaches: the best value there is, said so; one every value reaches:
    // the top of the scale.
    const auto never = [](int crf) { return 0.95 - crf * 0.001; };
    TSearched s = Search(never, 0.99, x264);
    EXPECT_FALSE(s.Outcome.Reached);
    EXPECT_EQ(s.Outcome.Value, 0);
    EXPECT_LE(s.Tried.size(), QualityMaxTrials);
    s = Search([](int) { return 0.999; }, 0.96, QualityScaleOf(mvVP9));
    EXPECT_TRUE(s.Outcome.Reached);
    EXPECT_EQ(s.Outcome.Value, 63);
    // Scores out of step (noise in short samples) still end, with a value that met the target.
    s = Search([](int crf) { return crf % 2 ? 0.985 : 0.975; }, 0.98, x264);
    EXPECT_TRUE(s.Outcome.Reached);
    EXPECT_GE(s.Outcome.Value % 2, 1);
}

TEST(QualityTarget, TargetsSamplesAndScores) {
    const TAppStrings strings;
    EXPECT_EQ(QualityTargetScore(u"high"_s, strings), 0.99);
    EXPECT_EQ(QualityTargetScore(u"Visually lossless"_s, strings), 0.995);
    EXPECT_EQ(QualityTargetScore(u"0,985"_s, strings), 0.985);
    EXPECT_EQ(QualityTargetScore(QualityLevelItems(strings).at(3), strings), 0.96);
    for (const char* bad : {"", "1", "1.2", "0.5", "abc", "0.98x"})
        EXPECT_FALSE(QualityTargetScore(QString::fromLatin1(bad), strings)) << bad;

    // Samples spread over the part, inside it, about a twenty-fifth of it.
    TQualitySamples s = QualitySamplesOf(10, 60);
    ASSERT_EQ(s.Starts.size(), 5);
    EXPECT_NEAR(s.Seconds(), 2.4, 1e-9);
    EXPECT_GE(s.Starts.first(), 10);
    EXPECT_LE(s.Starts.last() + s.Length, 70);
    s = QualitySamplesOf(0, 0.6); // shorter than a second: all of it
    ASSERT_EQ(s.Starts.size(), 1);
    EXPECT_NEAR(s.Length, 0.6, 1e-9);

    // With key frames, each sample starts just past the one nearest to its share's middle, in
    // that share and after the sample before: x264's default ten seconds apart with a scene cut,
    // a key frame every half second, and one only at the start of a part that begins later.
    const struct {
        double PartStart;
        double PartSeconds;
        QList<double> Keys;
        QList<double> Starts;
    } placed[] = {
        {0, 30, {0, 9.96, 19.92, 21.16, 22.48}, {0.25, 10.21, 22.73}},
        {0, 30, {0, 0.5, 1, 4.5, 5, 14.5, 15, 24.5, 25, 29.5}, {4.75, 14.75, 24.75}},
        {10, 30, {0}, {14.8, 24.8, 34.8}},        // no key frame in the part: where they fall
        {0, 30, {0, 4.9, 5}, {4.95, 14.8, 24.8}}, // the next key frame close: halfway to it
    };
    for (const auto& c : placed) {
        s = QualitySamplesOf(c.PartStart, c.PartSeconds, c.Keys);
        ASSERT_EQ(s.Starts.size(), c.Starts.size());
        for (qsizetype k = 0; k < s.Starts.size(); ++k)
            EXPECT_NEAR(s.Starts.at(k), c.Starts.at(k), 1e-9) << k;
        EXPECT_NEAR(s.Seconds(), 1.2, 1e-9);
    }

    const QStringList lines = {
        u"[ssim@v27 @ 0x55d0] SSIM Y:0.981 (17.2) U:0.990 (20.1) V:0.989 (19.8) All:0.9843 (18.0)"_s,
        u"frame=   30 fps=0.0 q=-0.0 Lsize=N/A time=00:00:01.20"_s,
        u"[ssim@v28 @ 0x55d1] SSIM Y:0.975 (16.0) U:0.987 (18.9) V:0.986 (18.5) All:0.9790 (16.8)"_s};
    const QList<QPair<int, double>> scores = ParseSsimScores(lines);
    ASSERT_EQ(scores.size(), 2);
    EXPECT_EQ(scores.at(0), qMakePair(27, 0.9843));
    EXPECT_EQ(scores.at(1), qMakePair(28, 0.979));
}

// A real search: the output keeps the target against the source, the line of `command` has the
// value found, and the conversion says it.
TEST(QualityTarget, ARealSearchMeetsTheTarget) {
    TScratchDir dir;
    const QString source = dir.Path(u"pattern.mp4"_s);
    RunProgram(SystemFFmpeg(),
               {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                u"testsrc2=size=320x180:rate=25:duration=8"_s, u"-c:v"_s, u"libx264"_s, u"-crf"_s,
                u"10"_s, u"-preset"_s, u"veryfast"_s, u"-pix_fmt"_s, u"yuv420p"_s, source});
    // The samples live in the batch's own folder, gone with it.
    const QString temp = dir.Path(u"tmp"_s);
    QDir().mkpath(temp);
    const TProcessResult converted =
        RunProgram(Cli,
                   {u"convert"_s, u"--format"_s, u"mkv"_s, u"--quality-target"_s, u"0.98"_s,
                    u"--output-dir"_s, dir.Path(u"out"_s), u"--progress"_s, u"json"_s, source},
                   {}, {u"TMPDIR="_s + temp});
    ASSERT_EQ(converted.ExitCode, 0) << converted.Out.toStdString() << converted.Err.toStdString();
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    const QRegularExpressionMatch said =
        QRegularExpression(u"Quality target SSIM 0.98: CRF ([0-9]+) \\(SSIM 0\\.9[89][0-9]+ on the "
                           u"samples, about [0-9.]+ [KM]B\\)\\."_s)
            .match(converted.Out);
    ASSERT_TRUE(said.hasMatch()) << converted.Out.toStdString();
    // The output's size as the search predicted it, beside the real one: of the right order (each
    // one-second sample starts with a key frame, so a short file's prediction runs high).
    const qsizetype finish = converted.Out.indexOf(u"{\"bytes\""_s);
    ASSERT_GE(finish, 0) << converted.Out.toStdString();
    const QJsonObject finished =
        QJsonDocument::fromJson(converted.Out.mid(finish).section(u'\n', 0, 0).toUtf8()).object();
    const double bytes = finished[u"bytes"_s].toDouble();
    EXPECT_EQ(bytes, QFileInfo(dir.Path(u"out/pattern.mkv"_s)).size());
    EXPECT_GT(finished[u"predictedBytes"_s].toDouble(), bytes * 0.5);
    EXPECT_LT(finished[u"predictedBytes"_s].toDouble(), bytes * 2.0);
    const double ssim = OutputSsim(dir.Path(u"out/pattern.mkv"_s), source);
    EXPECT_GE(ssim, 0.978);
    EXPECT_LE(ssim, 0.99);

    const TProcessResult command = RunProgram(
        Cli, {u"command"_s, u"--format"_s, u"mkv"_s, u"--quality-target"_s, u"0.98"_s, source});
    ASSERT_EQ(command.ExitCode, 0) << command.Err.toStdString();
    EXPECT_TRUE(command.Out.contains(said.captured(0))) << command.Out.toStdString();
    EXPECT_TRUE(command.Out.contains(u"-crf "_s + said.captured(1) + u' '))
        << command.Out.toStdString();

    // H.265 at its best value still short of a target: the best value, said so.
    const QString profile = dir.Path(u"h265.ini"_s);
    WriteFile(profile, "[MAIN]\nOutputFormat=MKV\n[MODERN]\nVideoCodec=H265\nPreset=ultrafast\n");
    const TProcessResult unreached =
        RunProgram(Cli, {u"command"_s, u"--profile"_s, profile, u"--quality-target"_s, u"0.99999"_s,
                         u"--duration"_s, u"2"_s, source});
    ASSERT_EQ(unreached.ExitCode, 0) << unreached.Err.toStdString();
    EXPECT_TRUE(unreached.Out.contains(
        u"Quality target SSIM 0.99999 is not reached: CRF 0 is the best there is"_s))
        << unreached.Out.toStdString();
    EXPECT_TRUE(unreached.Out.contains(u"-crf 0 "_s)) << unreached.Out.toStdString();

    // A target that is no level nor score is refused before anything runs.
    EXPECT_EQ(RunProgram(Cli, {u"command"_s, u"--format"_s, u"mp4"_s, u"--quality-target"_s,
                               u"best"_s, source})
                  .ExitCode,
              2);
}

TEST(QualityTarget, TheBatchEstimateTakesEachPrediction) {
    QList<TBatchJob> jobs(4);
    for (int i = 0; i < jobs.size(); ++i)
        jobs[i].Job.Id = i + 1;
    jobs[1].PredictedBytes = 500;             // searched
    jobs[2].Job.Status = TJobStatus::Skipped; // its output exists: nothing written
    const QHash<int, qint64> planned{{1, 1000}, {2, 2000}, {3, 3000}}; // job 4: no analysis
    EXPECT_EQ(EstimatedBatchBytes(jobs, planned), 1000 + 500);
    jobs[3].PredictedBytes = 42;
    EXPECT_EQ(EstimatedBatchBytes(jobs, planned), 1000 + 500 + 42);
}

} // namespace test_quality_target
