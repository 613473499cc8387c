#pragma once

#include "batch/BatchJob.h"
#include "commands/ArgumentBuilder.h"
#include "commands/QualityTarget.h"
#include "commands/SizeEstimate.h"
#include "filelist/VideoFileInfo.h"
#include "settings/EncoderSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TAppStrings;

// What a batch decides before its first encoder starts: the jobs with their output names, and
// for each analysed file the encoder runs it takes. Nothing here writes a file or starts a
// program; the batch engine and the script writers carry the plan out.

struct TBatchRow {
    TBatchRow() = default;
    TBatchRow(QString path, bool checked, TMediaPart part = {})
        : Path(std::move(path)), Checked(checked), Part(part) {}
    QString Path;
    bool Checked = true;
    TMediaPart Part; // of the file to convert
};

enum TOutputExists { oeRename = 0, oeOverwrite = 1, oeSkip = 2 };
enum TAfterConversion { acDoNothing = 0, acCloseApplication = 1, acCloseWindows = 2 };

struct TBatchOptions {
    bool OutDirIsInDir = true; // outputs beside their inputs
    QString OutDir;
    int OutputExists = oeRename;
    int AfterConversion = acDoNothing;
    bool KeepFileDates = false;
    bool SplitFiles = true; // a long file with encoders to spare is encoded as pieces at once
    QString WorkFolder;     // a batch that goes on: its working folder of before
};

// How outputs are named: a .sh or .bat script runs its lines one after the other and names its
// outputs from what exists now; a conversion or a job file for GNU parallel writes them at once,
// so a name another file of the batch will write counts as taken.
enum class TNaming { Reserve, AsTheyExist };

struct TBatchPlan {
    QList<TJob> Jobs; // one per checked row, in the rows' order
    QString Problem;  // set when an output cannot be named: the batch cannot run
};

// The jobs of the checked rows, with ids from `queued`'s largest on (1 for a new queue) and the
// settings shared by all of them. The outputs of `queued` count as taken, their inputs as inputs
// that are never written over.
TBatchPlan PlanBatch(const QList<TBatchRow>& rows, const TEncoderSettings& settings,
                     const TBatchOptions& options, const TAppStrings& strings,
                     TNaming naming = TNaming::Reserve, const QList<TJob>& queued = {});

// Makes the folder the outputs go to when it is missing (`outDir` empty: beside their inputs,
// nothing to make); the warning to show when it cannot be made, else empty.
QString MakeOutputFolder(const QString& outDir, const TAppStrings& strings);

// The output path of an input: its name with the settings' extension, beside it or in `outDir`.
QString OutputPathFor(const QString& input, const TEncoderSettings& settings,
                      const QString& outDir);

// A job's encoder runs for its analysed input. Failed (with the builder's warnings saying why)
// when a value of the settings is rejected.
struct TComposedJob {
    bool Ok = false;
    TArgumentPieces Pieces;
    bool H264 = false;
    bool TwoPass = false;
    QStringList Warnings; // the builder's, in its order
    QList<TJobStep> Steps;
};
TComposedJob ComposeJob(const TJob& job, const TVideoFileInfo& info,
                        TBuilderEnvironment environment, const TAppStrings& strings);

// An even loudness, checked: the output's loudness and true peak are measured after the encode
// (the run that measures a file); where they are off the mark, the output's streams as they are
// but the sound, encoded again from the source with the environment's figures (the source's
// measure, the peak ceiling and loudness offset found), into SoundAgainFile (nothing where a
// value of the settings is rejected), which takes the output's place if it does better.
QString LoudnessCheckArguments(const QString& file);
std::optional<QString> SoundAgainArguments(const TJob& job, const TVideoFileInfo& info,
                                           const TBuilderEnvironment& environment,
                                           const TAppStrings& strings);
QString SoundAgainFile(const TJob& job);

// Whether the settings search each file's quality value for a quality target.
bool SearchesQuality(const TEncoderSettings& settings);
// The search of a job's quality target: its target, scale and samples, and where its files go.
struct TQualitySearchPlan {
    double Target = 0;
    TQualityScale Scale;
    TQualitySamples Samples;
    double PartSeconds = 0;
    QString Folder; // the job's own, for the samples and the sample encodes
};
// `keyFramesMs`: the source's key frames as KeyFramesOf() lists them, for the samples to start
// at (none known: where they fall).
std::optional<TQualitySearchPlan>
QualitySearchPlanFor(const TJob& job, const TVideoFileInfo& info, const TAppStrings& strings,
                     const QString& folder, const std::optional<QList<qint64>>& keyFramesMs = {});
// A round of the search: the samples encoded at `values` at once (made first, in the first
// round), and the encodes scored.
QList<TJobStep> QualityRoundSteps(const TJob& job, const TVideoFileInfo& info,
                                  TBuilderEnvironment environment, const TAppStrings& strings,
                                  const TQualitySearchPlan& plan, const QList<int>& values,
                                  bool first);
// The samples' file, and the file a sample encode at `value` writes.
QString QualitySamplesFile(const TQualitySearchPlan& plan);
// The frame rate a job's video pieces write at ("-r 25.000" gives "25.000"); empty without one.
QString OutputRateOf(const QString& videoPieces);
QString QualityTrialFile(const TJob& job, const TQualitySearchPlan& plan, int value);

// One long file encoded as pieces at once and joined without encoding again; its sound is
// encoded once, beside the pieces, so that no seam can be heard.
inline constexpr double SplitMinPieceSeconds = 10;
// Whether a file may be split: its picture encoded (not copied) into AVI, MP4, MKV or WebM from
// a file whose seek lands on the frame asked for, one sound track at most, no subtitle track or
// file kept, no loudness to measure, no additional parameters (they might be meant for either),
// and long enough for two pieces.
bool SplitPossible(const TEncoderSettings& settings, const TVideoFileInfo& info,
                   const TMediaPart& part);
// Whether the settings alone allow a split (the file may still not).
bool SplitSettingsAllow(const TEncoderSettings& settings);
// How many pieces with `slots` encoders free: as many, each at least SplitMinPieceSeconds long;
// fewer than two is none.
int SplitPieceCount(double seconds, int slots);
// The first frame of each piece (the first 0) of `frames` frames at `fps`: about equal, each cut
// moved to a key frame of the source within a quarter of a piece of it, where the source's
// encoder put them (at scene changes). `keyFramesMs` are times in the file, `startMs` the part's.
// Where pieces of a file cut by time start (ms): at the key frame nearest each ideal cut, the
// first at 0; fewer where no key frame is near enough.
QList<qint64> SplitTimes(qint64 durationMs, int pieces, const QList<qint64>& keyFramesMs);
QList<qint64> SplitFrames(qint64 frames, double fps, int pieces, const QList<qint64>& keyFramesMs,
                          qint64 startMs);
struct TSplitPlan {
    QString Folder; // the job's own
    // Where each piece starts: its first frame; or, for a variable rate kept as it is (ByTime),
    // the time of its first frame in ms, each piece then as long as the time to the next.
    QList<qint64> FirstFrames;
    qint64 Frames = 0;        // of the whole part
    bool FramesExact = false; // counted, not reckoned from the length
    double Fps = 25;
    bool ByTime = false;
    qint64 DurationMs = 0; // of the whole file, where ByTime
    // Each piece written under a name of its own until it is whole (the engine renames it then):
    // a resumed job keeps the pieces that were finished.
    bool Unfinished = false;
};
// The file of a piece (-1: the sound), whole or while it is written.
QString SplitPieceFile(const TJob& job, const TSplitPlan& plan, int piece, bool unfinished);
// The plan of a job's file in `pieces` pieces (cut near `keyFramesMs`), its pieces in `folder`;
// fewer than two first frames when it cannot be cut.
TSplitPlan SplitPlanFor(const TJob& job, const TVideoFileInfo& info, int pieces,
                        const TKeyFrames& keyFrames, const QString& folder,
                        const TAppStrings& strings);
// The job's runs as pieces: each piece (a run, or two for two passes), the sound, and the join.
TComposedJob ComposeSplitJob(const TJob& job, const TVideoFileInfo& info,
                             TBuilderEnvironment environment, const TAppStrings& strings,
                             const TSplitPlan& plan);
// The encoder's list of the pieces to join, and its text.
QString SplitListFile(const TSplitPlan& plan);
QString SplitListText(const TJob& job, const TSplitPlan& plan);

// The number of conversions at once that "Auto" stands for on a machine with `cores` cores.
int AutoSimultaneousConversions(int cores);
// The setting (0 = Auto) as a number of conversions at once, 1 to the cores.
int SimultaneousConversionsFor(int setting, int cores);

// The checked rows' outputs, each with its folder and estimated size; `analysis` gives a row's
// analysis where one is known (a row without one counts 0).
QList<TPlannedOutput>
PlanOutputSizes(const QList<TBatchRow>& rows, const TBatchOptions& options,
                const TEncoderSettings& settings, const TBuilderEnvironment& environment,
                const TAppStrings& strings,
                const std::function<std::optional<TVideoFileInfo>(const QString& path)>& analysis);

// The path itself when nothing exists there, else the first free "name_001.ext" (the separator
// and the digit count as given); empty when all 100000 are taken. `taken` tells a name in use
// besides the files that exist.
QString GetUniqueFileName(const QString& path, const QString& separator, int digits,
                          const std::function<bool(const QString&)>& taken = {});
// Removes the encoder's two-pass log files from the working folder, then the folder.
void ClearLogs(const QString& logDir);
