#pragma once

#include "batch/BatchJob.h"
#include "batch/BatchScript.h"
#include "commands/ArgumentBuilder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TAnalysisCache;
struct TAppStrings;
struct TBatchEngineConfig;

// A planned batch written as a script instead of run: each file is analysed, its encoder runs
// composed as a conversion would compose them, and written in the files' order. Nothing is
// converted.

struct TScriptRequest {
    QString FileName;
    TScriptKind Kind = TScriptKind::Sh;
    QString FFmpeg;    // the encoder the script calls
    QString MediaInfo; // the MediaInfo library; empty: none
    QString OutDir;    // made when missing; empty: outputs beside their inputs
    QStringList ResolutionEntries;
    int ProcessorCount = 2;
    TAnalysisCache* Cache = nullptr;
    // A job file's long files in this many pieces (0: whole), the joins in JoinsFileFor.
    int SplitPieces = 0;
};

// Where a job file's joins go: "jobs.txt" -> "jobs.joins.sh" beside it.
QString JoinsFileFor(const QString& jobFile);

struct TScriptResult {
    bool Saved = false;
    int Written = 0; // files written into the script
    int Skipped = 0; // files left out: their output exists, or the format cannot be made of them
    // Why the script was not written, or what the builder said about a value, in their order.
    QStringList Warnings;
    // What was found for the files (a quality target's value), "input: text".
    QStringList Notes;
};

// The request for a script of the batch that configuration would convert.
TScriptRequest ScriptRequestFor(const TBatchEngineConfig& config, const QString& fileName,
                                TScriptKind kind);

// A quality target's value searched here and now: the search's runs one after the other in a
// folder of their own (for a script and the command line, which show the line it gives). Nothing
// when the settings search none; `Text` then says why when the runs failed. `stopped`, asked
// before each run, ends the search early with nothing found and nothing said.
struct TQualityFound {
    std::optional<int> Value;
    QString Text; // the outcome, for the user
};
TQualityFound SearchQualityNow(const QString& ffmpeg, const TJob& job, const TVideoFileInfo& info,
                               const TBuilderEnvironment& environment, const TAppStrings& strings,
                               const std::function<bool()>& stopped = {});

// Runs the encoder to analyse the files: never on the window's thread.
TScriptResult WriteBatchScript(const QList<TJob>& jobs, const TScriptRequest& request,
                               const TAppStrings& strings);
