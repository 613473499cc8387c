#pragma once

#include "batch/BatchDriver.h"
#include "batch/BatchPlan.h"
#include "commands/ArgumentBuilder.h"
#include "commands/SizeEstimate.h"
#include "settings/EncoderCaps.h"

#include <QList>
#include <QString>
#include <QStringList>

class TAnalysisCache;
struct TAppStrings;

// A batch about to start, as the window or the command line has it.
struct TBatchRequest {
    QList<TBatchRow> Rows; // the list's rows, checked or not, in the order shown
    TEncoderSettings Settings;
    TBatchOptions Options;
    QString FFmpeg;    // the encoder executable
    QString MediaInfo; // the MediaInfo library; empty: none
    QStringList ResolutionEntries;
    int ProcessorCount = 2;
    TAnalysisCache* Cache = nullptr; // analyses kept for the size estimate and the batch
    // The encoder's list as already known; unknown: asked when the settings need it.
    TEncoderList Encoders;
    bool CheckEncoders = true; // say settings this encoder cannot carry out
    bool MeasureSpace = true;  // compare the outputs' estimate with the free space
    bool AnalyseFirst = false; // analyse the rows now; else the estimate uses what Cache holds
    int StartingAtOnce = 1;    // files the batch starts with (analysed in full first)
};

// What is found before anything starts.
struct TBatchPreflight {
    QString Problem; // why the batch cannot start (a catalogue text made whole); empty: it can
    TEncoderList Encoders;           // the encoder's list, when it was asked
    qint64 EstimatedBytes = 0;       // all the outputs together
    QList<qint64> OutputBytes;       // each checked row's output, in the rows' order
    QList<TSpaceShortage> Shortages; // where the outputs may not fit
};

// The builder's surroundings: the resolution list, the cores, and the encoder of the AAC row
// (empty keeps the builder's own choice).
TBuilderEnvironment MakeBuilderEnvironment(const QStringList& resolutionEntries, int processorCount,
                                           const QString& aacEncoder = {});

// The checks before a batch, one rule for the window and the command line: settings the encoder
// cannot carry out, then the outputs' estimate and the free space where they go. It may run the
// encoder (its list, the AAC encoder, analyses): the window calls it off its thread.
TBatchPreflight CheckBatch(const TBatchRequest& request, const TAppStrings& strings);

// The engine's set-up for the request; `simultaneousSetting` is the setting (0: Auto) and
// `queueFile` where the queue is kept (empty: nowhere).
TBatchEngineConfig EngineConfigFor(const TBatchRequest& request, int simultaneousSetting,
                                   const QString& queueFile);
