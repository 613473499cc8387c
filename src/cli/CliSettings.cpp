// zorvane-cli's settings options: the profile, the format and the declared options, the part.

#include "cli/Cli.h"
#include "core/AppParams.h"
#include "core/Numbers.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"
#include "settings/Options.h"
#include "settings/Profiles.h"

#include <QFileInfo>
#include <algorithm>

// Builds the parser entry from the option's own CLI name and value name, so the flag a user types
// is the same name that DeclaredChoice and DeclaredFromOptions later look up. An empty help text
// falls back to the option's standard help.
QCommandLineOption DeclaredOption(const TListOption& option, const QString& help) {
    return {option.CliName.toString(), help.isEmpty() ? CliHelpText(option) : help,
            option.CliValueName.toString()};
}

// Returns true and leaves value untouched when the option is absent. When it is set, the text goes
// through ValueOfCli. Text that matches no word prints the accepted words and returns false, and
// value is still unchanged then too.
bool DeclaredChoice(const QCommandLineParser& parser, const QString& command,
                    const TListOption& option, int& value) {
    const QString name = option.CliName.toString();
    if (!parser.isSet(name))
        return true;
    const std::optional<int> chosen = ValueOfCli(option, parser.value(name));
    if (!chosen) {
        Err() << "zorvane-cli " << command << ": --" << name << " takes " << CliValuesText(option)
              << '\n';
        return false;
    }
    value = *chosen;
    return true;
}

// Registers every option that SettingsFromOptions reads. With scriptFormats, the --format help
// also lists the script kinds, because FormatFromOptions lets a `script` command's --format value
// be either a format or a script kind.
void AddSettingsOptions(QCommandLineParser& p, bool scriptFormats) {
    p.addOption({QStringLiteral("profile"),
                 QStringLiteral("Load these encoder settings over the defaults (a file, or the "
                                "name of a saved or shipped profile)."),
                 QStringLiteral("FILE")});
    p.addOption(DeclaredOption(
        FormatOption,
        scriptFormats ? CliHelpText(FormatOption) +
                            QStringLiteral(" And the script's kind: %1 (by default as the name "
                                           "ends; parallel: a job file for GNU parallel with one "
                                           "line per file). May be given twice.")
                                .arg(CliValuesText(ScriptKindOption))
                      : CliHelpText(FormatOption)));
    p.addOption({QStringLiteral("copy"),
                 QStringLiteral("Copy the picture and the sound as they are, without encoding "
                                "them again (MP4, MKV or WebM; MKV unless --format says); a part "
                                "then starts at the key frame at or before --start. With a "
                                "sound-only format: the sound as it is (AAC into m4a, MP3 into "
                                "mp3, Opus into opus, FLAC into flac, PCM into wav).")});
    // Uses the same list that DeclaredFromOptions walks, so each declared name added here has a
    // reader there.
    for (const TListOption* option : CliSettingsOptions())
        p.addOption(DeclaredOption(*option));
    p.addOption(DeclaredOption(SubtitlesCliOption));
    p.addOption({QStringLiteral("start"),
                 QStringLiteral("Convert from this time on (seconds, or HH:MM:SS.mmm)."),
                 QStringLiteral("TIME")});
    p.addOption({QStringLiteral("end"),
                 QStringLiteral("Convert up to this time (default: the end of the file)."),
                 QStringLiteral("TIME")});
    p.addOption({QStringLiteral("duration"),
                 QStringLiteral("Convert this long from the start (instead of --end)."),
                 QStringLiteral("TIME")});
}

// Resets part and then fills it from --start, --end and --duration. It returns 2 after printing
// the first problem, or 0. For example, if ParseTimeMs gives 10000 for --start and 5000 for
// --duration, then StartMs is 10000 and EndMs is 15000.
int PartFromOptions(const QCommandLineParser& parser, const QString& command, TMediaPart& part,
                    const TAppStrings& strings) {
    part = {};
    // Leaves ms as it was when the option is absent, so part.StartMs keeps its reset value.
    const auto time = [&](const char* name, qint64& ms) {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option))
            return true;
        const std::optional<qint64> value = ParseTimeMs(parser.value(option));
        if (!value) {
            Err() << "zorvane-cli " << command << ": --" << option
                  << " takes seconds (12.5) or HH:MM:SS.mmm\n";
            return false;
        }
        ms = *value;
        return true;
    };
    // -1 marks "not given". A given 0 still counts, because the tests below are >= 0.
    qint64 end = -1, duration = -1;
    // The || chain stops at the first bad time, so only that option is reported.
    if (!time("start", part.StartMs) || !time("end", end) || !time("duration", duration))
        return 2;
    if (end >= 0 && duration >= 0) {
        Err() << "zorvane-cli " << command << ": give --end or --duration, not both\n";
        return 2;
    }
    if (end >= 0)
        part.EndMs = end;
    // Duration counts from StartMs, which was read first. Without --start it counts from the reset
    // value.
    if (duration >= 0)
        part.EndMs = part.StartMs + duration;
    // Any further rule on the part is PartProblem's. Non-empty text is the error, printed in
    // terminal form.
    if (const QString problem = PartProblem(part, 0, strings); !problem.isEmpty()) {
        Err() << "zorvane-cli " << command << ": " << TerminalText(problem) << '\n';
        return 2;
    }
    return 0;
}

// True when the value is one of the script-kind words rather than an output format.
bool ScriptFormatOption(const QString& value) {
    return ValueOfCli(ScriptKindOption, value).has_value();
}

namespace {

// A profile by its file, or by the name of a saved or shipped one; 0 or the exit status.
int ProfileFromOptions(const QCommandLineParser& parser, const QString& command,
                       const TAppStrings& strings, const QStringList& resolutions,
                       TEncoderSettings& settings) {
    // Without --profile the settings stay as they came in, and the step succeeds.
    if (!parser.isSet(QStringLiteral("profile")))
        return 0;
    QString profile = parser.value(QStringLiteral("profile"));
    // A bare name is looked for among the user's profiles, then the shipped ones.
    if (!Platform::IsRegularFile(profile) && !profile.contains(u'/')) {
        // The user's folder comes before the shipped one, so a saved profile with the same name as
        // a shipped one is the one loaded. The loop breaks at the first hit.
        for (const QString& folder : {AppParams.ProfilesDir, AppParams.ShippedProfilesDir})
            if (Platform::IsRegularFile(folder + u'/' + profile)) {
                profile = folder + u'/' + profile;
                break;
            }
    }
    // This also catches a path given with a slash that does not exist. The status here is 1,
    // whereas malformed values elsewhere in this file give 2.
    if (!Platform::IsRegularFile(profile)) {
        Err() << "zorvane-cli " << command << ": " << profile << ": no such profile file\n";
        return 1;
    }
    LoadProfile(settings, profile, {strings, 0, int(resolutions.size()) + 2});
    return 0;
}

// Applies every --format occurrence in order, so a later value overrides an earlier one. For
// `script`, "--format mkv --format parallel" sets MKV and skips parallel as a script kind.
int FormatFromOptions(const QCommandLineParser& parser, const QString& command,
                      TEncoderSettings& settings) {
    // `script` takes the kind of script here too (--format parallel): each value is one or
    // the other.
    for (const QString& value : parser.values(QStringLiteral("format"))) {
        // Lowercasing lets "MKV" and "mkv" match the same word.
        const QString format = value.toLower();
        if (command == u"script" && ScriptFormatOption(format))
            continue;
        const std::optional<int> chosen = ValueOfCli(FormatOption, format);
        if (!chosen) {
            // For `script`, the message lists the script kinds next to the formats, because both
            // are accepted there.
            Err() << "zorvane-cli " << command << ": --format takes "
                  << (command == u"script" ? CliValuesText(FormatOption, CliWords(ScriptKindOption))
                                           : CliValuesText(FormatOption))
                  << '\n';
            return 2;
        }
        FormatOption.Set(settings, *chosen);
        // Codecs the container cannot hold give way to its own (WebM: VP9 and Opus).
        FitModernCodecsToContainer(settings);
    }
    return 0;
}

// The mode is the text before the first colon, lowercased. It must be a SubtitlesCliOption word.
// Anything after "burn:" is a source track number or a file path.
int SubtitlesFromOptions(const QCommandLineParser& parser, const QString& command,
                         TEncoderSettings& settings) {
    if (!parser.isSet(QStringLiteral("subtitles")))
        return 0;
    const QString value = parser.value(QStringLiteral("subtitles"));
    const QString mode = value.section(u':', 0, 0).toLower();
    if (!ValueOfCli(SubtitlesCliOption, mode)) {
        Err() << "zorvane-cli " << command << ": --subtitles takes "
              << CliValuesText(SubtitlesCliOption, {QStringLiteral("burn:N")}) << '\n';
        return 2;
    }
    // Both flags are set from the mode, so any accepted mode other than keep or burn clears both,
    // whatever the profile had.
    settings.KeepSubtitles = mode == u"keep";
    settings.BurnSubtitles = mode == u"burn";
    // burn:2 a track of the source, burn:FILE a file (its name may hold colons itself).
    settings.BurnSubtitle = mode == u"burn" ? value.mid(5) : QString();
    int number = 0;
    // "burn:2" parses as a number and is kept as a track. Non-numeric text must be an existing
    // file.
    if (settings.BurnSubtitles && !settings.BurnSubtitle.isEmpty() &&
        !TryStrToInt(settings.BurnSubtitle, &number)) {
        if (!Platform::IsRegularFile(settings.BurnSubtitle)) {
            Err() << "zorvane-cli " << command
                  << ": --subtitles burn: no such file: " << settings.BurnSubtitle << '\n';
            return 2;
        }
        // The path is made absolute, so it does not depend on the working directory when the
        // encode runs.
        settings.BurnSubtitle = QFileInfo(settings.BurnSubtitle).absoluteFilePath();
    }
    return 0;
}

// The settings' declared options, each a word of its list or a text of its own.
int DeclaredFromOptions(const QCommandLineParser& parser, const QString& command,
                        const TAppStrings& strings, TEncoderSettings& settings) {
    // For each option that is set, the trimmed value is tried first as a list word, then as free
    // text if the option has an AcceptsText that takes it. Otherwise the command fails with 2 at
    // the first bad option.
    for (const TListOption* option : CliSettingsOptions()) {
        const QString name = option->CliName.toString();
        if (!parser.isSet(name))
            continue;
        const QString value = parser.value(name).trimmed();
        if (const std::optional<int> chosen = ValueOfCli(*option, value)) {
            option->Set(settings, *chosen);
        } else if (option->AcceptsText && option->AcceptsText(value, strings)) {
            option->SetText(settings, value, strings);
        } else {
            Err() << "zorvane-cli " << command << ": --" << name << " takes "
                  << CliValuesText(*option) << '\n';
            return 2;
        }
    }
    // A quality target is one of the MP4 / MKV / WebM page's ways of constant quality.
    if (parser.isSet(QualityTargetOption.CliName.toString()) && settings.Modern.TargetQuality) {
        if (!settings.IsModern()) {
            Err() << "zorvane-cli " << command << ": --quality-target takes mp4, mkv or webm\n";
            return 2;
        }
        settings.Modern.ConstantQuality = true;
    }
    return 0;
}

// Does nothing without --copy. Sound-only formats only get CopyAudio and keep their format.
int CopyFromOptions(const QCommandLineParser& parser, const QString& command,
                    TEncoderSettings& settings) {
    if (!parser.isSet(QStringLiteral("copy")))
        return 0;
    if (settings.IsSoundOnly()) {
        settings.SoundOnly.CopyAudio = true; // the sound as it is, where the format holds it
        return 0;
    }
    // If no --format value names mp4, mkv or webm, the output becomes MKV, even over a profile's
    // format.
    const QStringList formats = parser.values(QStringLiteral("format"));
    if (std::none_of(formats.cbegin(), formats.cend(), [](const QString& f) {
            return f.toLower() == u"mp4" || f.toLower() == u"mkv" || f.toLower() == u"webm";
        }))
        settings.OutputFormat = TOutputFormat::MKV;
    // The check sees the format left after the step above. With no modern --format value, that
    // format is already MKV.
    if (settings.IsAvi() || settings.IsMpg()) {
        Err() << "zorvane-cli " << command << ": --copy takes mp4, mkv or webm\n";
        return 2;
    }
    // Both streams are copied, and the video is not dropped. Two-pass is switched off, because no
    // video is encoded.
    settings.Modern.VideoCodec = mvCopy;
    settings.Modern.AudioCodec = maCopy;
    settings.Modern.DoNotCopyVideo = false;
    settings.Modern.Video2Pass = false;
    return 0;
}

} // namespace

// Each call starts again from the defaults. The steps run as profile, format, subtitles, declared
// options, then copy, and the first non-zero status stops the chain. The format comes before the
// declared options so the quality-target check sees it. Copy comes last so it overrides any codecs
// the declared options chose, and sees the final format.
int SettingsFromOptions(const QCommandLineParser& parser, const QString& command,
                        const TAppStrings& strings, const QStringList& resolutions,
                        TEncoderSettings& settings) {
    settings = DefaultEncoderSettings(strings);
    if (const int status = ProfileFromOptions(parser, command, strings, resolutions, settings))
        return status;
    if (const int status = FormatFromOptions(parser, command, settings))
        return status;
    if (const int status = SubtitlesFromOptions(parser, command, settings))
        return status;
    if (const int status = DeclaredFromOptions(parser, command, strings, settings))
        return status;
    return CopyFromOptions(parser, command, settings);
}
