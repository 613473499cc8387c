#pragma once

#include "encoding/BatchJob.h"
#include "encoding/BatchScript.h"

#include <QList>
#include <QString>
#include <QStringList>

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
};

struct TScriptResult {
    bool Saved = false;
    int Written = 0; // files written into the script
    int Skipped = 0; // files left out: their output exists, or the format cannot be made of them
    // Why the script was not written, or what the builder said about a value, in their order.
    QStringList Warnings;
};

// The request for a script of the batch that configuration would convert.
TScriptRequest ScriptRequestFor(const TBatchEngineConfig& config, const QString& fileName,
                                TScriptKind kind);

// Runs the encoder to analyse the files: never on the window's thread.
TScriptResult WriteBatchScript(const QList<TJob>& jobs, const TScriptRequest& request,
                               const TAppStrings& strings);
