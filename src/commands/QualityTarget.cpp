#include "commands/QualityTarget.h"

#include "core/DisplayFormats.h"
#include "execution/ConRun.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderSettings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// How far past a key frame a sample starts (seconds).
constexpr double KeyFrameMargin = 0.25;

// The distance of a score to a perfect 1, on a log scale: it grows almost in step with the
// quality value. A perfect score counts as a tiny distance.
// How far above the largest value that meets the target the line through two results may cross
// it for the search to end there (of a step of the scale).
constexpr double ConfidentStep = 0.6;

double Distance(double score) {
    return std::log(std::max(1.0 - score, 1e-7));
}

QString ScoreText(double score) {
    return QString::number(score, 'f', 4);
}

} // namespace

TQualityStep NextQualityStep(const QList<TQualityTrial>& trials, double target,
                             const TQualityScale& scale) {
    if (trials.isEmpty())
        return {{QualitySearchStart(scale)}, 0, false};
    // The largest value that meets the target, and the smallest above it that does not (a
    // score out of step with its neighbours below the pass is passed over).
    const TQualityTrial* pass = nullptr;
    for (const TQualityTrial& t : trials)
        if (t.Score >= target && (!pass || t.Value > pass->Value))
            pass = &t;
    const TQualityTrial* fail = nullptr;
    for (const TQualityTrial& t : trials)
        if (t.Score < target && (!pass || t.Value > pass->Value) &&
            (!fail || t.Value < fail->Value))
            fail = &t;
    // Nothing meets the target: the best score there is.
    const auto best = [&] {
        const TQualityTrial* b = &trials.constFirst();
        for (const TQualityTrial& t : trials)
            if (t.Score > b->Score || (t.Score == b->Score && t.Value > b->Value))
                b = &t;
        return b;
    };
    if (pass && (pass->Value >= scale.Highest || (fail && fail->Value == pass->Value + 1)))
        return {{}, pass->Value, true};
    if (!pass && fail && fail->Value <= scale.Lowest)
        return {{}, best()->Value, false};
    if (trials.size() >= QualityMaxTrials)
        return pass ? TQualityStep{{}, pass->Value, true} : TQualityStep{{}, best()->Value, false};

    const double goal = Distance(target);
    // The two results the line is drawn through: both sides when known, else the nearest to
    // the target on the one side there is, with the one after it.
    const TQualityTrial* a = pass;
    const TQualityTrial* b = fail;
    if (!a || !b) {
        QList<const TQualityTrial*> side;
        for (const TQualityTrial& t : trials)
            if ((t.Score >= target) == (pass != nullptr))
                side.append(&t);
        std::sort(side.begin(), side.end(), [&](const TQualityTrial* x, const TQualityTrial* y) {
            return pass ? x->Value > y->Value : x->Value < y->Value;
        });
        a = side.value(0);
        b = side.value(1);
    }
    // The usual slope: the distance doubles every five steps. Two results give their own, within
    // reason (neighbours' scores are close, a little noise tilts them far).
    const double usual = std::log(2.0) / 5.0;
    double slope = usual;
    if (a && b && a->Value != b->Value)
        slope = std::clamp((Distance(b->Score) - Distance(a->Score)) / (b->Value - a->Value),
                           usual / 3, usual * 3);
    // Two results drew the line, and it crosses the target less than 0.6 of a step above the
    // largest value that meets it: the next value would not meet it, and the encode that would
    // say so is saved.
    if (pass && b && a->Value != b->Value &&
        pass->Value + (goal - Distance(pass->Score)) / slope < pass->Value + ConfidentStep)
        return {{}, pass->Value, true};
    const double guess = a->Value + (goal - Distance(a->Score)) / slope;
    // The value below the crossing, so that the next one up tells whether it is the last to
    // meet the target; always a new value between the bounds known, at most a dozen steps from
    // the nearest result within the scale.
    const int low = pass ? pass->Value + 1 : scale.Lowest;
    const int high = fail ? fail->Value - 1 : scale.Highest;
    const int from = (pass ? pass : fail)->Value;
    // A line that puts the crossing beyond an end of the scale (a cartoon meets the target at
    // every value) tries that end at once: it ends the search, or bounds it from there.
    int next = int(std::floor(guess));
    if (guess > scale.Highest)
        next = scale.Highest;
    else if (guess < scale.Lowest)
        next = scale.Lowest;
    else
        next = std::clamp(next, from - 12, from + 12);
    next = std::clamp(next, low, std::max(low, high));
    return {{next}, 0, false};
}

TQualitySamples QualitySamplesOf(double partStart, double partSeconds,
                                 const QList<double>& keyFrames) {
    TQualitySamples samples;
    if (partSeconds <= 0)
        return samples;
    const double total = std::min(std::clamp(partSeconds / 25.0, 1.0, 20.0), partSeconds);
    const int count = std::clamp(int(partSeconds / 10.0), 1, 5);
    samples.Length = total / count;
    const double lastStart = partStart + partSeconds - samples.Length;
    double earliest = partStart; // after the piece before
    for (int k = 0; k < count; ++k) {
        const double middle = partStart + partSeconds * (k + 0.5) / count;
        double start = middle - samples.Length / 2;
        const double latest =
            std::min(lastStart, partStart + partSeconds * (k + 1) / count - samples.Length);
        // A little past the key frame, at most halfway to the next one: where the file starts a
        // few frames before its video (the sound first), the seek still lands after the key frame.
        double nearest = std::numeric_limits<double>::infinity();
        for (qsizetype i = 0; i < keyFrames.size(); ++i) {
            const double gap = i + 1 < keyFrames.size() ? keyFrames.at(i + 1) - keyFrames.at(i)
                                                        : KeyFrameMargin * 2;
            const double at = keyFrames.at(i) + std::min(KeyFrameMargin, gap / 2);
            if (at >= earliest && at <= latest && std::abs(at - middle) < nearest) {
                nearest = std::abs(at - middle);
                start = at;
            }
        }
        start = std::clamp(start, partStart, lastStart);
        samples.Starts.append(start);
        earliest = start + samples.Length;
    }
    return samples;
}

QList<QPair<int, double>> ParseSsimScores(const QStringList& lines) {
    static const QRegularExpression summary(
        u"\\[ssim@v([0-9]+) @ [^\\]]*\\] SSIM Y:.* All:([0-9.]+)"_s);
    QList<QPair<int, double>> scores;
    for (const QString& line : lines)
        if (const QRegularExpressionMatch m = summary.match(line); m.hasMatch())
            scores.append({m.captured(1).toInt(), m.captured(2).toDouble()});
    return scores;
}

namespace {

// Each encode: its stream of the run's input, the job's video pieces, its file.
QString EncodeOutputs(const QList<TQualityEncode>& encodes, const QStringList& streams) {
    QString text;
    for (qsizetype k = 0; k < encodes.size(); ++k)
        text += u" -map "_s + streams.at(k) + u" -an -sn -dn "_s + encodes.at(k).VideoPieces +
                u' ' + QuoteArgument(encodes.at(k).File);
    return text;
}

} // namespace

QString QualityFirstRunArguments(const QString& input, int streamIndex,
                                 const TQualitySamples& samples, const QStringList& chain,
                                 const QString& rate, const QString& samplesFile,
                                 const QList<TQualityEncode>& encodes) {
    QString inputs;
    QString graph;
    QString joined;
    const QString filters =
        (chain + (rate.isEmpty() ? QStringList() : QStringList{u"fps="_s + rate})).join(u',');
    for (qsizetype k = 0; k < samples.Starts.size(); ++k) {
        inputs += u"-ss %1 -t %2 -i "_s.arg(samples.Starts.at(k), 0, 'f', 3)
                      .arg(samples.Length, 0, 'f', 3) +
                  QuoteArgument(input) + u' ';
        graph += u"[%1:%2]%3[s%1];"_s.arg(k)
                     .arg(streamIndex)
                     .arg(filters.isEmpty() ? u"null"_s : filters);
        joined += u"[s%1]"_s.arg(k);
    }
    // One frame after the other at the rate the encodes write, so that each encode has the
    // samples' frames, one for one; kept, and handed to the first encodes at once.
    QStringList streams;
    QString split;
    for (qsizetype k = 0; k < encodes.size(); ++k) {
        split += u"[e%1]"_s.arg(k);
        streams << u"[e%1]"_s.arg(k);
    }
    graph += joined + u"concat=n=%1:v=1:a=0,format=yuv420p"_s.arg(samples.Starts.size()) +
             (rate.isEmpty() ? QString() : u",setpts=N/(%1)/TB"_s.arg(rate)) +
             u",split=%1[kept]"_s.arg(encodes.size() + 1) + split;
    // Lossless H.264 at its fastest: decoded for each score in two thirds of FFV1's time.
    return u"-y -hide_banner "_s + inputs + u"-filter_complex "_s + QuoteArgument(graph) +
           u" -map [kept] -an -sn -dn -c:v libx264 -qp 0 -preset ultrafast "_s +
           QuoteArgument(samplesFile) + EncodeOutputs(encodes, streams);
}

QString QualityTrialArguments(const QString& samplesFile, const QList<TQualityEncode>& encodes) {
    return u"-y -hide_banner -i "_s + QuoteArgument(samplesFile) +
           EncodeOutputs(encodes, QStringList(encodes.size(), u"0:v:0"_s));
}

QString QualityScoreArguments(const QList<TQualityEncode>& encodes, const QString& samplesFile) {
    // Frame for frame by number, whatever times the containers gave them.
    QString inputs;
    QString graph = u"[%1:v]split=%2"_s.arg(encodes.size()).arg(encodes.size());
    for (qsizetype k = 0; k < encodes.size(); ++k)
        graph += u"[r%1]"_s.arg(k);
    graph += u';';
    QString outputs;
    for (qsizetype k = 0; k < encodes.size(); ++k) {
        inputs += u"-i "_s + QuoteArgument(encodes.at(k).File) + u' ';
        graph += u"[%1:v]settb=AVTB,setpts=N[a%1];[r%1]settb=AVTB,setpts=N[b%1];"
                 u"[a%1][b%1]ssim@v%2[o%1];"_s.arg(k)
                     .arg(encodes.at(k).Value);
        outputs += u" -map [o%1] -f null -"_s.arg(k);
    }
    graph.chop(1);
    return u"-hide_banner "_s + inputs + u"-i "_s + QuoteArgument(samplesFile) +
           u" -filter_complex "_s + QuoteArgument(graph) + outputs;
}

QString QualityTrialText(int trialNo, int value, double score, const TAppStrings& strings) {
    return FormatCatalogText(strings.Main.QualitySearchStep,
                             u"%1/%2"_s.arg(trialNo).arg(QualityMaxTrials),
                             QString::number(value)) +
           u": SSIM "_s + ScoreText(score);
}

QString QualityOutcomeText(double target, const TQualityTrial& chosen, bool reached,
                           qint64 predictedBytes, const TAppStrings& strings) {
    return FormatCatalogText(reached ? strings.Main.QualityFound : strings.Main.QualityNotReached,
                             QString::number(target, 'g', 6), QString::number(chosen.Value)) +
           u" ("_s +
           FormatCatalogText(strings.Main.QualityOnSamples, ScoreText(chosen.Score),
                             GetFileSizeString(predictedBytes).trimmed()) +
           u")."_s;
}

qint64 PredictedBytes(const TQualityTrial& chosen, double sampleSeconds, double partSeconds) {
    if (sampleSeconds <= 0)
        return 0;
    return qint64(std::llround(double(chosen.Bytes) * partSeconds / sampleSeconds));
}

int TQualitySearch::Record(const QStringList& scoreLines, const std::function<qint64(int)>& bytes) {
    const QList<QPair<int, double>> scores = ParseSsimScores(scoreLines);
    for (const auto& [value, score] : scores)
        Trials.append({value, score, bytes(value)});
    return int(scores.size());
}

const TQualityTrial* TQualitySearch::Chosen() const {
    const TQualityStep step = Next();
    for (const TQualityTrial& t : Trials)
        if (t.Value == step.Value)
            return &t;
    return nullptr;
}

QStringList TQualitySearch::LatestTexts(int count, const TAppStrings& strings) const {
    QStringList texts;
    for (qsizetype k = std::max<qsizetype>(0, Trials.size() - count); k < Trials.size(); ++k)
        texts << QualityTrialText(int(k) + 1, Trials.at(k).Value, Trials.at(k).Score, strings);
    return texts;
}

QString TQualitySearch::OutcomeText(const TAppStrings& strings) const {
    const TQualityTrial* chosen = Chosen();
    if (!chosen)
        return {};
    return QualityOutcomeText(Target, *chosen, Next().Reached, PredictedSize(), strings);
}

qint64 TQualitySearch::PredictedSize() const {
    const TQualityTrial* chosen = Chosen();
    return chosen ? PredictedBytes(*chosen, SampleSeconds, PartSeconds) : 0;
}
