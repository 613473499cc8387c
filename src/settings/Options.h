#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

struct TAppStrings;
struct TMainModuleStrings;
struct TEncoderSettings;
class TIniFile;

// Each option that takes one of a list of values, declared once: where a profile (or the
// program's settings file) keeps it, its values with their stored word, command-line word and
// caption, its default, and the command-line option with its help. The profile reader and
// writer, the command line's options, checks and help, the lists of the window and the shell's
// completion all read these declarations.

// One value: its word in the files, its word on the command line, and what the window's list
// shows (a catalogue text, else `Label` as it stands).
struct TOptionValue {
    QStringView Stored;
    QStringView Cli;
    QString TMainModuleStrings::*Caption = nullptr;
    QStringView Label = {};
};

// How the files keep a value: its stored word, or its place in the list as a number.
enum class TStoredAs { Word, Index };
// What a missing (or, by index, not numeric) entry, or a word or number of no listed value,
// gives: the option as it stood before loading, or its default.
enum class TOnRead { KeepsCurrent, GivesDefault };
// Whether a profile always has the entry, or only one that uses the option (not at its default)
// or had the entry already, so that the files of those that never use it stay as they were.
enum class TWritten { Always, WhenUsed };

struct TListOption {
    QStringView Section = {}; // empty: not kept in profiles
    QStringView Key = {};
    TStoredAs StoredAs = TStoredAs::Word;
    TWritten Written = TWritten::Always;
    TOnRead Missing = TOnRead::KeepsCurrent;
    TOnRead Unlisted = TOnRead::KeepsCurrent;
    // A profile that describes this section (it has this key there) but not the option gives
    // the default, whatever `Missing` says: the option belongs to that page.
    QStringView PageSection = {};
    QStringView PageKey = {};

    QStringView CliName = {}; // empty: no option of its own on the command line
    QStringView CliValueName = {};
    QStringView CliHelp = {}; // %1: the list of values ("off, -23, -16 or -14")

    std::span<const TOptionValue> Values;
    int Default = 0;

    // The encoder setting it stands for, by value (index into Values); a free text (a stored
    // word no value lists) goes to SetText where the option takes one. Null for the program's
    // own options, which their settings read by index.
    int (*Get)(const TEncoderSettings&) = nullptr;
    void (*Set)(TEncoderSettings&, int) = nullptr;
    // Options that also take a text of their own (a score, a file): its stored word, or empty
    // where the settings hold a listed value; and the setting from a stored or typed text.
    QString (*GetText)(const TEncoderSettings&) = nullptr;
    void (*SetText)(TEncoderSettings&, const QString&, const TAppStrings&) = nullptr;
    // Which texts the command line takes besides the listed words.
    bool (*AcceptsText)(const QString&, const TAppStrings&) = nullptr;
    QStringView CliFreeText = {}; // how the help names the free text ("an SSIM score ...")

    // Its list in the window: the combo box's name (its label is "lbl" and the rest of it, as
    // the catalogue names them), and when it is in force; empty: no list of its own.
    QStringView Control = {};
    bool (*Enabled)(const TEncoderSettings&) = nullptr;
};

// Words and captions.
QString StoredWord(const TListOption& option, int value);
QStringList CliWords(const TListOption& option);
// The place of a value by its stored or its command-line word (letter case and spaces around
// ignored); nothing for a word of no value.
std::optional<int> ValueOfStored(const TListOption& option, const QString& word);
std::optional<int> ValueOfCli(const TListOption& option, const QString& word);
// The window's list.
QStringList OptionCaptions(const TListOption& option, const TAppStrings& strings);
// "rename, overwrite or skip": the command-line words, then `more`, then the free text the
// option takes.
QString CliValuesText(const TListOption& option, const QStringList& more = {});
// The option's help on the command line, its values filled in.
QString CliHelpText(const TListOption& option);

// Profiles.
void WriteOption(TIniFile& ini, const TListOption& option, const TEncoderSettings& s);
void ReadOption(const TIniFile& ini, const TListOption& option, TEncoderSettings& s,
                const TAppStrings& strings);
// By value, for the program's own settings: the value read (`current` where the rules say).
int ReadOptionValue(const TIniFile& ini, const TListOption& option, int current);
void WriteOptionValue(TIniFile& ini, const TListOption& option, int value);

// The encoder settings' options.
extern const TListOption FormatOption;
extern const TListOption InterlacingOption;
extern const TListOption LoudnessOption;
extern const TListOption AudioTracksOption;
extern const TListOption BurnSubtitlesOption;
extern const TListOption SubtitlesOption;
extern const TListOption QualityTargetOption;
extern const TListOption HdrOption;
// The command line's --subtitles: keep, none, or burn with what to burn.
extern const TListOption SubtitlesCliOption;
// What a profile keeps after its pages, in the order written; an option added later goes last.
std::span<const TListOption* const> ProfileTailOptions();
// The option whose list in the window is the control of that name; null for none.
const TListOption* OptionOfControl(QStringView control);
// The settings options of the command line that it reads alike (a word, or a text of their
// own), in the order of their help.
std::span<const TListOption* const> CliSettingsOptions();

// The batch's and the program's own options.
extern const TListOption IfExistsOption;
extern const TListOption SplitOption;
extern const TListOption SpaceCheckOption;
extern const TListOption ProgressOption;
extern const TListOption ScriptKindOption;

// The command-line words an option of a command takes, for the shell's completion: empty for an
// option that takes no listed words.
QStringList CompletionWords(const QString& command, const QString& option);
