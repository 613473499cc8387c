#pragma once

#include "batch/BatchJob.h"
#include "batch/BatchPlan.h"
#include "filelist/VideoFileInfo.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct TAppStrings;

// What a file's analysis decides for its job before anything runs, the same for a conversion, a
// script, the command `zorvane-cli command` prints and the command-line window: why the file
// cannot be converted, what the user is told of it, the part as it is cut, and its encoder runs.
// Nothing here reads or runs anything: what was read of the file comes in.

// Whether the job cuts its picture without encoding it again from a start past the file's: such
// a cut starts at the key frame at or before the start, which the caller reads for it.
bool NeedsKeyFrameBefore(const TJob& job);

struct TJobPreparation {
    // Why the file cannot be converted (a part it does not hold, a sound-only output of a file
    // without sound): nothing runs, and this is the file's reason. Empty when it can.
    QString Problem;
    // What the user is told of the file (the turn a copy loses, a copy cut moved to its key
    // frame), without its name.
    QStringList Warnings;
    // The job as it is run: its part starting at the key frame of a copy cut, with the lead the
    // input needs before it.
    TJob Job;
    // How long the output plays: the part's length, else the file's.
    double Seconds = 0;
    // A quality target is searched before the runs; `Composed` holds its first guess until then.
    bool SearchFirst = false;
    // The runs (not Ok: a value of the settings was rejected, its warnings say which).
    TComposedJob Composed;
    // Once PrepareSplit() cut it: the pieces, which `Composed` runs at once and joins.
    std::optional<TSplitPlan> Split;
    // Once PrepareSearch() planned it: the search, whose first round `Composed` starts with.
    std::optional<TQualitySearchPlan> Search;
};

// `keyFrameMs`: the key frame at or before the start of a job that NeedsKeyFrameBefore(), as
// read from the file (none known: the start as it is).
TJobPreparation PrepareJob(const TJob& job, const TVideoFileInfo& info,
                           const std::optional<qint64>& keyFrameMs,
                           const TBuilderEnvironment& environment, const TAppStrings& strings);

// How many pieces a prepared file is encoded in with `encoders` free for it: 2 or more when it
// pays (a long file, its runs one encode, `keyFramesKnown` where to cut), else 0.
int SplitPiecesFor(const TJobPreparation& prepared, const TVideoFileInfo& info, int encoders,
                   bool keyFramesKnown);
// The file's runs as `pieces` encoded at once in `folder`, cut near the source's key frames, and
// their join; false (the runs as they were) when it cannot be cut so. `unfinished`: each piece
// is written under a name of its own until it is whole, which a batch that goes on tells apart.
bool PrepareSplit(TJobPreparation& prepared, const TVideoFileInfo& info, int pieces,
                  const TKeyFrames& keyFrames, const QString& folder,
                  const TBuilderEnvironment& environment, const TAppStrings& strings,
                  bool unfinished = true);
// The quality search of a prepared file that searches first, its samples and encodes in
// `folder` (at the source's key frames where known): its plan, the search, and its first round
// before the runs. Nothing (the runs as they were) when the file gives no samples.
std::shared_ptr<TQualitySearch> PrepareSearch(TJobPreparation& prepared, const TVideoFileInfo& info,
                                              const QString& folder,
                                              const std::optional<QList<qint64>>& keyFramesMs,
                                              const TBuilderEnvironment& environment,
                                              const TAppStrings& strings);

// The command line the prepared job runs as the command preview shows it (the input's path,
// "<output_file>"), with its part and quality value; a rejected value is told to the
// environment's warnings and its piece left out.
QString PreparedCommandText(const TJobPreparation& prepared, const TVideoFileInfo& info,
                            TBuilderEnvironment environment, const TAppStrings& strings);
