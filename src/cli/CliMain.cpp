// zorvane-cli: the program's logic without windows, for scripts, servers and tests.

#include "app/Startup.h"
#include "batch/BatchPreflight.h"
#include "batch/JobPreparation.h"
#include "batch/ScriptWriter.h"
#include "cli/Cli.h"
#include "commands/ArgumentBuilder.h"
#include "commands/AudioBitrateReference.h"
#include "commands/QualityTarget.h"
#include "core/AppParams.h"
#include "core/IniFile.h"
#include "core/Numbers.h"
#include "execution/ConRun.h"
#include "filelist/AnalysisCache.h"
#include "filelist/FileInfoReport.h"
#include "filelist/MediaInfoHelper.h"
#include "filelist/ProbeParser.h"
#include "localisation/AppStrings.h"
#include "platform/ChildProcess.h"
#include "platform/Platform.h"
#include "settings/EncoderCaps.h"
#include "settings/Options.h"
#include "settings/Profiles.h"
#include "settings/ReferenceLists.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <functional>

// A single stream on standard output, made on its first use and shared by every command. It
// buffers, which is why main flushes it at the end.
QTextStream& Out() {
    static QTextStream stream(stdout);
    return stream;
}

// The same for standard error. Main flushes standard output before it writes an error here, so the
// two appear in order.
QTextStream& Err() {
    static QTextStream stream(stderr);
    return stream;
}

// Only CR LF pairs become LF; a lone CR stays as it is.
QString TerminalText(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

namespace {

// One subcommand of the program. AddOptions may be null (version, paths), in which case only
// --help is declared; without TakesFiles, any positional argument is refused.
struct TCommand {
    QString Name;
    QString Summary;
    std::function<void(QCommandLineParser&)> AddOptions;
    std::function<int(const QCommandLineParser&)> Run;
    bool TakesFiles = false;
};

// Also answers a bare --version, handed an empty parser.
int RunVersion(const QCommandLineParser&) {
    Out() << ProductTitle() << '\n';
    return 0;
}

// StartUp must fill AppParams before any of the paths is printed.
int RunPaths(const QCommandLineParser&) {
    StartUp(AppParams);
    Out() << "ffmpeg: " << AppParams.ffmpeg << '\n';
    Out() << "mediainfo: " << AppParams.MediaInfoDll << '\n';
    Out() << "settings: " << AppParams.IniName << '\n';
    Out() << "profiles: " << AppParams.ProfilesDir << '\n';
    Out() << "shared: " << AppParams.ShareDir << '\n';
    return 0;
}

// Without --from, the catalogue's built-in texts and their language name are printed. With --from,
// the texts of that file are used, and its native name comes from the INFO section, empty when
// that key is missing there.
int RunLangTemplate(const QCommandLineParser& parser) {
    TAppStrings strings;
    QString nativeName = strings.LanguageName;
    if (parser.isSet(QStringLiteral("from"))) {
        const QString file = parser.value(QStringLiteral("from"));
        if (!QFileInfo(file).isFile()) {
            Err() << "zorvane-cli lang-template: " << file << ": no such file\n";
            return 1;
        }
        strings.LoadFromFile(file);
        nativeName = TIniFile(file).ReadString(QStringLiteral("INFO"),
                                               QStringLiteral("LangName_Native"), QString());
    }
    Out() << CatalogToLanguageFile(strings, nativeName, QStringLiteral("\n"));
    return 0;
}

// Prints a report for each file. With ffmpeg not found, nothing is analysed and the status is 1. A
// file that cannot be used is told, left out of the reports, and makes the status 1.
int RunInfo(const QCommandLineParser& parser) {
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        Err() << "zorvane-cli info: name at least one file\n";
        return 2;
    }
    StartUp(AppParams);
    const QString ffmpeg = AppParams.ffmpeg;
    const QString mediaInfo = AppParams.MediaInfoDll;
    const TAppStrings strings;
    if (ffmpeg.isEmpty()) {
        Err() << TerminalText(FFmpegNotFoundText(strings)) << '\n';
        return 1;
    }
    // Every file is checked first; the reports then come in the order given, the analyses
    // made side by side with the encoder describing many files per run.
    int status = 0;
    QStringList valid;
    for (const QString& name : files) {
        const QFileInfo file(name);
        if (const QString why = Platform::NotAFileReason(name); !why.isEmpty()) {
            Err() << "zorvane-cli info: " << name << ": " << why << '\n';
            status = 1;
        } else {
            valid.append(file.absoluteFilePath());
        }
    }
    // The analyses run on at least one thread, even when idealThreadCount returns less.
    const QList<TVideoFileInfo> infos =
        AnalyseFiles(valid, ffmpeg, mediaInfo, std::max(1, QThread::idealThreadCount()));
    // With --json, a single array is printed and flushed, and the text reports are never printed.
    if (parser.isSet(QStringLiteral("json"))) {
        // One array, a file each, in the order given.
        QJsonArray array;
        for (const TVideoFileInfo& info : infos)
            array.append(InfoAsJson(info, strings));
        Out() << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
        Out().flush();
        return status;
    }
    // A blank line separates two reports; there is none before the first or after the last.
    bool first = true;
    for (const TVideoFileInfo& info : infos) {
        if (!first)
            Out() << '\n';
        first = false;
        Out() << TerminalText(GetInfoAsText(info, strings));
    }
    Out().flush();
    return status;
}

// Warnings of rejected typed values go to standard error.
class TStderrWarnings : public IWarningSink {
public:
    // Shown stays true once any warning was told, and RunCommand then ends with 1.
    void ShowWarning(const QString& text) override {
        Err() << TerminalText(text) << '\n';
        Shown = true;
    }
    bool Shown = false;
};

// Prints the encoder command line. Usage mistakes give 2; an unusable file or a preparation
// problem gives 1; a warning told through the sink gives 1 as well.
int RunCommand(const QCommandLineParser& parser) {
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        Err() << "zorvane-cli command: name at most one file\n";
        return 2;
    }
    const TAppStrings strings;
    StartUp(AppParams);
    const QString ffmpeg = AppParams.ffmpeg;
    const QString mediaInfo = AppParams.MediaInfoDll;
    const QStringList resolutions = LoadResolutionEntries(AppParams.ResolutionTxt);
    TEncoderSettings settings;
    if (const int status =
            SettingsFromOptions(parser, QStringLiteral("command"), strings, resolutions, settings))
        return status;
    // --track takes 0 or more; a negative number or a word is refused with 2.
    if (parser.isSet(QStringLiteral("track"))) {
        bool ok = false;
        settings.AudioTrackNo = parser.value(QStringLiteral("track")).toInt(&ok);
        if (!ok || settings.AudioTrackNo < 0) {
            Err() << "zorvane-cli command: --track takes a track number (0 for the first)\n";
            return 2;
        }
    }
    TMediaPart part;
    if (const int status = PartFromOptions(parser, QStringLiteral("command"), part, strings))
        return status;
    TStderrWarnings warnings;
    TBuilderEnvironment environment = MakeBuilderEnvironment(
        resolutions, GetProcessorCount(), UsesAacRow(settings) ? AacEncoderFor(ffmpeg) : QString());
    TVideoFileInfo info;
    TJobPreparation prepared;
    prepared.Job.Settings = std::make_shared<const TEncoderSettings>(settings);
    // The output name is "output." followed by the format's ini name, since no real output is
    // written.
    prepared.Job.Output = QStringLiteral("output.") + OutputFormatIniName(settings.OutputFormat);
    prepared.Job.Part = part;
    // Without a file, info stays empty and nothing is prepared, so the command is built from the
    // settings alone.
    if (!files.isEmpty()) {
        const QFileInfo file(files.first());
        if (const QString why = Platform::NotAFileReason(file.filePath()); !why.isEmpty()) {
            Err() << "zorvane-cli command: " << files.first() << ": " << why << '\n';
            return 1;
        }
        prepared.Job.Input = file.absoluteFilePath();
        GetVideoFileInfo(prepared.Job.Input, ffmpeg, mediaInfo, info);
        // Prepared as a conversion prepares it: the same problems, warnings and cut.
        const std::optional<qint64> key =
            NeedsKeyFrameBefore(prepared.Job)
                ? KeyFrameAtOrBefore(ffmpeg, prepared.Job.Input, part.StartMs)
                : std::nullopt;
        prepared = PrepareJob(prepared.Job, info, key, environment, strings);
        if (!prepared.Problem.isEmpty()) {
            Err() << "zorvane-cli command: " << TerminalText(prepared.Problem) << '\n';
            return 1;
        }
        for (const QString& warning : std::as_const(prepared.Warnings))
            Err() << "zorvane-cli command: " << TerminalText(warning) << '\n';
    }
    // The sink is attached only after preparation. Preparation's own warnings are printed from
    // prepared.Warnings and do not change the status; only what the search and the command text
    // report through the sink gives 1.
    environment.Warnings = &warnings;
    // A quality target is searched as a conversion would search it; its outcome goes first.
    if (prepared.SearchFirst) {
        const TQualityFound found =
            SearchQualityNow(ffmpeg, prepared.Job, info, environment, strings);
        // The text goes to standard output when a value was found, and to standard error when none
        // was.
        prepared.Job.QualityValue = found.Value;
        if (!found.Text.isEmpty())
            (found.Value ? Out() : Err()) << TerminalText(found.Text) << '\n';
    }
    Out() << TerminalText(PreparedCommandText(prepared, info, environment, strings)) << '\n';
    return warnings.Shown ? 1 : 0;
}

// With no PATH given, StartUp runs only to find the default path. Any failure to write gives 1
// with the error told, and the reference is printed only after it was written.
int RunBitrateReference(const QCommandLineParser& parser) {
    QString path = parser.positionalArguments().value(0);
    if (parser.positionalArguments().size() > 1) {
        Err() << "zorvane-cli bitrate-reference: name at most one file\n";
        return 2;
    }
    if (path.isEmpty()) {
        StartUp(AppParams);
        path = AppParams.AudioBitratesTxt;
    }
    QString error;
    if (!WriteAudioBitrateReference(path, &error)) {
        Err() << "zorvane-cli bitrate-reference: " << path << ": " << error << '\n';
        return 1;
    }
    Out() << TerminalText(AudioBitrateReferenceText());
    return 0;
}

// Built once, on first use. Its order is the order Usage lists the commands in.
const QList<TCommand>& Commands() {
    static const QList<TCommand> commands = {
        {QStringLiteral("version"), QStringLiteral("Print the product title."), nullptr,
         RunVersion},
        {QStringLiteral("paths"),
         QStringLiteral("Print the encoder and MediaInfo library the program would use."), nullptr,
         RunPaths},
        {QStringLiteral("lang-template"),
         QStringLiteral("Print a complete language file of the catalogue, to start a "
                        "translation from."),
         [](QCommandLineParser& p) {
             p.addOption({QStringLiteral("from"),
                          QStringLiteral("Start from the texts of this language file."),
                          QStringLiteral("FILE")});
         },
         RunLangTemplate},
        {QStringLiteral("info"), QStringLiteral("Print the properties report of each FILE."),
         [](QCommandLineParser& p) {
             p.addOption({QStringLiteral("json"),
                          QStringLiteral("Print the properties as one JSON array, an object per "
                                         "file: the file, each stream, which reader found what, "
                                         "and why it cannot be read (null when it can).")});
             p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A media file."),
                                     QStringLiteral("FILE..."));
         },
         RunInfo, true},
        {QStringLiteral("command"),
         QStringLiteral("Print the encoder command line the program would use for FILE, or for "
                        "<input_file> without one."),
         [](QCommandLineParser& p) {
             AddSettingsOptions(p);
             p.addOption({QStringLiteral("track"),
                          QStringLiteral("Audio track to convert, from 1 (0: the first)."),
                          QStringLiteral("N")});
             p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A media file."),
                                     QStringLiteral("[FILE]"));
         },
         RunCommand, true},
        {QStringLiteral("bitrate-reference"),
         QStringLiteral("Write the reference of valid audio bitrates to PATH (default: "
                        "audio_bitrates.txt in data/, or in the user's folder when installed) "
                        "and print it."),
         [](QCommandLineParser& p) {
             p.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("File to write."),
                                     QStringLiteral("[PATH]"));
         },
         RunBitrateReference, true},
        {QStringLiteral("convert"),
         QStringLiteral("Convert the files as one batch, with the default settings or a profile."),
         [](QCommandLineParser& p) { AddConvertOptions(p, false); }, RunConvert, true},
        {QStringLiteral("script"),
         QStringLiteral("Write the conversion of the files as a script (.sh or .bat) instead of "
                        "running it."),
         [](QCommandLineParser& p) { AddConvertOptions(p, true); }, RunScript, true},
        {QStringLiteral("watch"),
         QStringLiteral("Convert each media file that arrives in the folders DIR, once it has "
                        "settled, into --output-dir; runs until stopped (Ctrl+C, SIGTERM)."),
         AddWatchOptions, RunWatch, true},
        {QStringLiteral("resume"),
         QStringLiteral("Go on with the batch of a queue file (convert --queue) that did not "
                        "finish: done files stay as they are, interrupted ones start again."),
         AddResumeOptions, RunResume, true},
    };
    return commands;
}

QString Usage() {
    QString text = QStringLiteral("Usage: zorvane-cli COMMAND [OPTIONS]\n\nCommands:\n");
    for (const TCommand& command : Commands())
        text += QStringLiteral("  %1  %2\n").arg(command.Name, -14).arg(command.Summary);
    text += QStringLiteral("\nRun 'zorvane-cli COMMAND --help' for the options of a command.\n");
    return text;
}

int Main() {
    QStringList args = QCoreApplication::arguments();
    // With no command at all, the usage goes to standard error with status 2; asking for help
    // prints it to standard output with 0.
    if (args.size() < 2) {
        Err() << Usage();
        return 2;
    }
    const QString name = args.at(1);
    if (name == u"--help" || name == u"-h" || name == u"help") {
        Out() << Usage();
        return 0;
    }
    if (name == u"--version") {
        return RunVersion(QCommandLineParser());
    }
    // Not listed: the desktop program starts it to read media files with MediaInfo.
    if (name == u"mediainfo-helper" && args.size() == 3)
        return RunMediaInfoHelper(args.at(2));
    // Not listed either: the shell's completion asks it for the words an option takes.
    if (name == u"option-values" && args.size() == 4) {
        // The last argument loses its first two characters before the lookup, so a word such as
        // --format is looked up as format.
        for (const QString& word : CompletionWords(args.at(2), args.at(3).mid(2)))
            Out() << word << '\n';
        return 0;
    }
    for (const TCommand& command : Commands()) {
        if (command.Name != name)
            continue;
        // Each command gets a fresh parser, with --help and only its own options, so an option of
        // another command is a parse error with status 2.
        QCommandLineParser parser;
        parser.setApplicationDescription(command.Summary);
        const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Show this help."));
        parser.addOption(help);
        if (command.AddOptions)
            command.AddOptions(parser);
        // The command's name is removed so that the parser sees the program as its first argument
        // and what follows as options and files.
        args.removeAt(1);
        if (!parser.parse(args)) {
            Err() << "zorvane-cli " << name << ": " << parser.errorText() << '\n';
            return 2;
        }
        if (parser.isSet(help)) {
            // The parser names the executable by its path; the usage line names the command.
            QString text = parser.helpText();
            // Everything before " [options]" is dropped. For example, "Usage: PATH [options]
            // FILE..." becomes "Usage: zorvane-cli convert [options] FILE...".
            text = text.mid(text.indexOf(QStringLiteral(" [options]")));
            Out() << "Usage: zorvane-cli " << name << text;
            return 0;
        }
        // Only commands that take files may have positional arguments; for the others the first
        // extra word is named, with status 2.
        if (!command.TakesFiles && !parser.positionalArguments().isEmpty()) {
            Err() << "zorvane-cli " << name << ": unexpected argument '"
                  << parser.positionalArguments().first() << "'\n";
            return 2;
        }
        return command.Run(parser);
    }
    // A name that matches no command is told, followed by the usage, with status 2.
    Err() << "zorvane-cli: unknown command '" << name << "'\n\n" << Usage();
    return 2;
}
} // namespace

// Runs Main, and an EOSError ends the program with 1 and its message. Standard output is flushed
// before the message so that what was already printed comes first.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorvane-cli"));
    int status = 2;
    try {
        status = Main();
    } catch (const EOSError& error) {
        Out().flush();
        Err() << "zorvane-cli: " << error.Message() << '\n';
        status = 1;
    }
    // Whatever tool is still at work for a thread ends with the program, not after it.
    Platform::EndAllChildren();
    Out().flush();
    Err().flush();
    return status;
}
