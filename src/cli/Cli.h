#pragma once

// Pieces of zorvane-cli shared by its command files.

#include "batch/BatchPlan.h"
#include "batch/BatchPreflight.h"
#include "filelist/MediaPart.h"
#include "settings/EncoderSettings.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

struct TAppStrings;
struct TListOption;
class TBatchEngine;
class TErrorLog;

QTextStream& Out();
QTextStream& Err();
// A text of the program (CR LF line ends) as a terminal and pipes want it: LF only.
QString TerminalText(QString text);

// --profile FILE, --format avi|mpg|mp4|mkv|webm, and the part of the files: --start TIME,
// --end TIME or --duration TIME.
void AddSettingsOptions(QCommandLineParser& parser, bool scriptFormats = false);
// A declared option on the command line, its help with its values (or `help`).
QCommandLineOption DeclaredOption(const TListOption& option, const QString& help = {});
// The value a declared option's word names; `value` stays where the option is not given. False
// (told on standard error) for a word of no value.
bool DeclaredChoice(const QCommandLineParser& parser, const QString& command,
                    const TListOption& option, int& value);
// sh, bat or parallel: a kind of script that `script --format` takes besides avi and mpg.
bool ScriptFormatOption(const QString& value);
// The encoder settings the options ask for; 0, or the exit status of a mistake (told on
// standard error).
int SettingsFromOptions(const QCommandLineParser& parser, const QString& command,
                        const TAppStrings& strings, const QStringList& resolutions,
                        TEncoderSettings& settings);

// The part of the files the options ask for (the whole file without them); 0, or the exit
// status of a mistake (told).
int PartFromOptions(const QCommandLineParser& parser, const QString& command, TMediaPart& part,
                    const TAppStrings& strings);

// The batch's options from the command line: where outputs go, what happens to existing ones,
// the script's name and kind, the files at once. Non-zero: the status to end with.
struct TCliBatch {
    TBatchOptions Options;
    int Jobs = 0; // Auto
    QString ScriptFileName;
    bool ParallelJobFile = false;
    int SplitPieces = 0; // a job file's long files in this many pieces
    QString QueueFile;
    // Outputs larger than the free space: told, told and nothing converted, or not measured.
    enum { SpaceWarn = 0, SpaceStrict = 1, SpaceOff = 2 };
    int SpaceCheck = SpaceWarn;
};

int BatchOptionsFromOptions(const QCommandLineParser& parser, bool script, TCliBatch& batch);
// The batch as the engine and the checks see it.
class TAnalysisCache;
TBatchRequest RequestFor(const QList<TBatchRow>& rows, const TEncoderSettings& settings,
                         const TCliBatch& batch, const QStringList& resolutions,
                         TAnalysisCache* cache);

// zorvane-cli convert / script.
void AddConvertOptions(QCommandLineParser& parser, bool script);
int RunConvert(const QCommandLineParser& parser);
int RunScript(const QCommandLineParser& parser);

// zorvane-cli resume QUEUE: goes on with a batch that did not finish.
void AddResumeOptions(QCommandLineParser& parser);
int RunResume(const QCommandLineParser& parser);

// How a batch shows itself on the terminal: a progress line and a line per file (text), one JSON
// object per line (json), or only a line per file as it ends (a watcher's log).
enum class TProgressForm { Text, Json, FileLines };
// --progress text|json; false (told) for anything else.
bool ProgressFormFromOptions(const QCommandLineParser& parser, const QString& command,
                             TProgressForm& form);
void AddProgressOption(QCommandLineParser& parser);
// The local time at the start of a log line: "2026-12-13 21:25:07".
QString LogStamp();
// The terminal as the batch's window, for as long as the engine lives; with `signals`, Ctrl+C and
// the system's end abort the batch and Ctrl+Z pauses it.
void ShowBatchOnTerminal(TBatchEngine& engine, const TErrorLog& log, TProgressForm form,
                         bool signals);

// zorvane-cli watch DIR...: converts the files that arrive in folders.
void AddWatchOptions(QCommandLineParser& parser);
int RunWatch(const QCommandLineParser& parser);
