#pragma once

// Pieces of zorvane-cli shared by its command files.

#include "encoding/EncoderSettings.h"
#include "encoding/MediaPart.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

struct TAppStrings;

QTextStream& Out();
QTextStream& Err();
// A text of the program (CR LF line ends) as a terminal and pipes want it: LF only.
QString TerminalText(QString text);

// --profile FILE, --format avi|mpg|mp4|mkv|webm, and the part of the files: --start TIME,
// --end TIME or --duration TIME.
void AddSettingsOptions(QCommandLineParser& parser, bool scriptFormats = false);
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

// zorvane-cli convert / script.
void AddConvertOptions(QCommandLineParser& parser, bool script);
int RunConvert(const QCommandLineParser& parser);
int RunScript(const QCommandLineParser& parser);

// zorvane-cli resume QUEUE: goes on with a batch that did not finish.
void AddResumeOptions(QCommandLineParser& parser);
int RunResume(const QCommandLineParser& parser);
