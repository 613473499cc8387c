#pragma once

#include "settings/QualityLevels.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TAppStrings;

// The smallest file that still looks right: the quality value (the codec's CRF scale) is
// searched for each file by encoding short samples of it at a few values and scoring each
// against the same samples of the source with the encoder's SSIM filter.

// At most this many sample encodes per file.
inline constexpr int QualityMaxTrials = 6;

// One sample encode: its quality value, the SSIM score of the samples, the bytes written.
struct TQualityTrial {
    int Value = 0;
    double Score = 0;
    qint64 Bytes = 0;
};

// What the search does next: encode the samples at the values of `Next` (one run encodes them
// all), or stop with `Value` (`Reached`: it meets the target; else it is the best value there
// is).
struct TQualityStep {
    QList<int> Next;
    int Value = 0;
    bool Reached = false;
};
// The search, one value at a time (a second encode at once costs as much on two cores, as the
// encoder keeps both busy): the first guess in the middle, then interpolation (of the SSIM's
// distance to 1, on a log scale, over which it runs nearly straight) between the two nearest
// results, or beyond the nearest while all results lie on one side. It stops when a value
// meets the target and the next larger value does not, at the ends of the scale, or after
// QualityMaxTrials encodes (with the largest value that met the target).
TQualityStep NextQualityStep(const QList<TQualityTrial>& trials, double target,
                             const TQualityScale& scale);

// Where the samples are taken: `count` pieces of `length` seconds, spread over the part.
struct TQualitySamples {
    QList<double> Starts; // seconds in the file
    double Length = 0;
    double Seconds() const { return Length * double(Starts.size()); }
};
// About a twenty-fifth of the part (at least a second, at most 20 s), in one to five pieces.
// With the source's key frames (seconds from the start of its video), each piece starts just
// after the key frame nearest to where it would, within its own share of the part and after the
// piece before it: the encoder decodes from the key frame before a seek, and between key frames
// ten seconds apart (x264's default) it would decode up to ten seconds for each piece in vain.
TQualitySamples QualitySamplesOf(double partStart, double partSeconds,
                                 const QList<double>& keyFrames = {});

// The scores of a scoring run, by value: its SSIM filters, one per value, print their
// summaries ("[ssim@v27 @ 0x...] SSIM Y:0.99 U:0.99 V:0.99 All:0.991 (20.4)").
QList<QPair<int, double>> ParseSsimScores(const QStringList& lines);

// One sample encode of a run: the job's video pieces with the value set, and its file.
struct TQualityEncode {
    int Value = 0;
    QString VideoPieces;
    QString File;
};
// The first run of a search: the source's picture at each sample, through the picture chain of
// the job (its filters and size) at the frame rate it writes (`rate`, as "-r" takes it; empty:
// the source's), one after the other, kept losslessly in `samples`, and encoded at once at the
// first values. `streamIndex`: the video stream's index in the file.
QString QualityFirstRunArguments(const QString& input, int streamIndex,
                                 const TQualitySamples& samples, const QStringList& chain,
                                 const QString& rate, const QString& samplesFile,
                                 const QList<TQualityEncode>& encodes);
// A later run: the kept samples encoded at these values.
QString QualityTrialArguments(const QString& samplesFile, const QList<TQualityEncode>& encodes);
// The scores of the encodes against the samples, frame by frame.
QString QualityScoreArguments(const QList<TQualityEncode>& encodes, const QString& samplesFile);

// A search under way: the results so far and what comes next.
class TQualitySearch {
public:
    TQualitySearch(double target, TQualityScale scale, double sampleSeconds, double partSeconds)
        : Target(target), Scale(scale), SampleSeconds(sampleSeconds), PartSeconds(partSeconds) {}
    // The sample encodes scored by the run whose lines are these; `bytes` tells what a value's
    // encode wrote. How many scores there were (none: the run failed).
    int Record(const QStringList& scoreLines, const std::function<qint64(int)>& bytes);
    TQualityStep Next() const { return NextQualityStep(Trials, Target, Scale); }
    const QList<TQualityTrial>& Results() const { return Trials; }
    // The lines of the latest `count` results, and of the outcome (once Next() has none).
    QStringList LatestTexts(int count, const TAppStrings& strings) const;
    QString OutcomeText(const TAppStrings& strings) const;
    qint64 PredictedSize() const;

private:
    const TQualityTrial* Chosen() const;
    double Target;
    TQualityScale Scale;
    double SampleSeconds;
    double PartSeconds;
    QList<TQualityTrial> Trials;
};

// For the file's lines: a step's result, and the outcome.
QString QualityTrialText(int trialNo, int value, double score, const TAppStrings& strings);
QString QualityOutcomeText(double target, const TQualityTrial& chosen, bool reached,
                           qint64 predictedBytes, const TAppStrings& strings);
// What the output will weigh at the chosen value: the samples' bytes per second over the part.
qint64 PredictedBytes(const TQualityTrial& chosen, double sampleSeconds, double partSeconds);
