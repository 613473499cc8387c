/*
 * Drives profile reading and writing, list captions and command-line text from tables: each
 * TListOption ties a choice to a section and key of the profile file, a row table of TOptionValue
 * entries and accessors that turn TEncoderSettings into a row and back, with GetText and SetText
 * where the choice can be free text. StoredWord and ValueOfStored map rows to file words,
 * WriteOption and ReadOption apply the Written, Missing and Unlisted rules, and the help and
 * completion functions build their words from the same rows. Tables read through enum casts have
 * to keep the enum's order.
 */
#include "settings/Options.h"

#include "core/IniFile.h"
#include "core/Numbers.h"
#include "localisation/AppStrings.h"
#include "settings/EncoderSettings.h"
#include "settings/LoudnessTarget.h"
#include "settings/QualityLevels.h"

using namespace Qt::StringLiterals;

namespace {

using M = TMainModuleStrings;

bool Exists(const TIniFile& ini, QStringView section, QStringView key) {
    return ini.ValueExists(section.toString(), key.toString());
}

// The stored word of what the settings hold: their own text where the option has one.
QString StoredWordOf(const TListOption& option, const TEncoderSettings& s) {
    // A non-empty free text wins, e.g. a burn track "2"; an empty one means the option sits on a
    // listed row, whose word is taken from Get's index.
    if (option.GetText)
        if (const QString text = option.GetText(s); !text.isEmpty())
            return text;
    return StoredWord(option, option.Get(s));
}

// True for BurnSubtitlesValues, whose off row is stored as an empty word; ReadListed then reads an
// empty entry as that row rather than as a missing entry.
bool HasEmptyStoredWord(const TListOption& option) {
    return std::any_of(option.Values.begin(), option.Values.end(),
                       [](const TOptionValue& v) { return v.Stored.isEmpty(); });
}

} // namespace

QString StoredWord(const TListOption& option, int value) {
    // An index outside the table falls back to Default's row, e.g. FormatOption with 12 gives row
    // 0, "AVI"; the option's Default must itself be a valid row.
    const int at = value >= 0 && value < int(option.Values.size()) ? value : option.Default;
    return option.Values[at].Stored.toString();
}

QStringList CliWords(const TListOption& option) {
    // Rows with no command-line word are skipped, so BurnSubtitlesValues contributes none and
    // FormatOption gives its ten words in table order.
    QStringList words;
    for (const TOptionValue& value : option.Values)
        if (!value.Cli.isEmpty())
            words.append(value.Cli.toString());
    return words;
}

std::optional<int> ValueOfStored(const TListOption& option, const QString& word) {
    // Trimmed and compared without case, and the first matching row wins: " high " gives row 2 of
    // QualityTargetValues, and an empty word matches a row stored as empty, such as
    // BurnSubtitlesValues' row 0.
    const QString key = word.trimmed();
    for (int i = 0; i < int(option.Values.size()); ++i)
        if (key.compare(option.Values[i].Stored, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

std::optional<int> ValueOfCli(const TListOption& option, const QString& word) {
    const QString key = word.trimmed();
    // Rejected up front because rows without a command-line word would otherwise match an empty
    // word.
    if (key.isEmpty())
        return std::nullopt;
    for (int i = 0; i < int(option.Values.size()); ++i)
        if (key.compare(option.Values[i].Cli, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

QStringList OptionCaptions(const TListOption& option, const TAppStrings& strings) {
    // A row with a caption member reads it from the catalogue's Main strings; otherwise its fixed
    // label is used, as for every output format.
    QStringList items;
    for (const TOptionValue& value : option.Values)
        items.append(value.Caption ? strings.Main.*value.Caption : value.Label.toString());
    return items;
}

QString CliValuesText(const TListOption& option, const QStringList& more) {
    // Words from `more` follow the table's and the free-text hint goes last, e.g. "off, lossless,
    // high, good, small or an SSIM score over 0.5 and under 1"; a single word stands alone and no
    // words give an empty text.
    QStringList words = CliWords(option) + more;
    if (!option.CliFreeText.isEmpty())
        words.append(option.CliFreeText.toString());
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(u", "_s) + u" or "_s + words.last();
}

QString CliHelpText(const TListOption& option) {
    // Only a help text holding %1 gets the value list: SplitOption's help becomes "auto or never.
    // auto (the default): ...".
    const QString help = option.CliHelp.toString();
    return help.contains(u"%1"_s) ? help.arg(CliValuesText(option)) : help;
}

void WriteOptionValue(TIniFile& ini, const TListOption& option, int value) {
    const QString section = option.Section.toString();
    const QString key = option.Key.toString();
    // A WhenUsed option on its Default with no entry yet stays out of the file; an existing entry
    // is rewritten even with the Default, so an earlier value in it does not survive.
    if (option.Written == TWritten::WhenUsed && value == option.Default &&
        !ini.ValueExists(section, key))
        return;
    // Index options store the row number itself and the rest the row's stored word, so IfExists on
    // row 2 writes 2 while Format on row 2 writes "MP4".
    if (option.StoredAs == TStoredAs::Index)
        ini.WriteInteger(section, key, value);
    else
        ini.WriteString(section, key, StoredWord(option, value));
}

void WriteOption(TIniFile& ini, const TListOption& option, const TEncoderSettings& s) {
    // Without free text the row alone describes the choice; otherwise the word may be free text,
    // so the WhenUsed test below compares words rather than rows.
    if (option.StoredAs == TStoredAs::Index || !option.GetText) {
        WriteOptionValue(ini, option, option.Get(s));
        return;
    }
    const QString section = option.Section.toString();
    const QString key = option.Key.toString();
    // E.g. burning on with track "2" writes "2", burning on with no text writes "AUTO", and a
    // quality target of "0.985" writes that score.
    const QString word = StoredWordOf(option, s);
    if (option.Written == TWritten::WhenUsed && word == StoredWord(option, option.Default) &&
        !ini.ValueExists(section, key))
        return;
    ini.WriteString(section, key, word);
}

namespace {

// The value a profile gives the option; nothing where it keeps the option as it stood.
std::optional<int> ReadListed(const TIniFile& ini, const TListOption& option) {
    const QString section = option.Section.toString();
    const QString key = option.Key.toString();
    // When the option names a page key and that key is in the profile, the profile describes the
    // page, so a missing entry gives the Default even for a KeepsCurrent option.
    const bool page =
        !option.PageSection.isEmpty() && Exists(ini, option.PageSection, option.PageKey);
    // A nullopt in either result tells the caller to keep the current value.
    const std::optional<int> missing = option.Missing == TOnRead::GivesDefault || page
                                           ? std::optional<int>(option.Default)
                                           : std::nullopt;
    const std::optional<int> unlisted = option.Unlisted == TOnRead::GivesDefault
                                            ? std::optional<int>(option.Default)
                                            : std::nullopt;
    const QString word = ini.ReadString(section, key, QString());
    // An index entry must exist and parse as a whole number, else it counts as missing; a number
    // outside the rows is unlisted, e.g. Interlacing=5 gives row 0 because that option's unlisted
    // values give its Default.
    if (option.StoredAs == TStoredAs::Index) {
        int value = 0;
        if (!ini.ValueExists(section, key) || !TryStrToInt(word, &value))
            return missing;
        return value >= 0 && value < int(option.Values.size()) ? std::optional<int>(value)
                                                               : unlisted;
    }
    // An empty entry is a word of no value, except for an option with a text of its own, for
    // which it is none.
    if (!ini.ValueExists(section, key) ||
        (option.SetText && word.trimmed().isEmpty() && !HasEmptyStoredWord(option)))
        return missing;
    // An unknown word is unlisted: it gives the Default only where Unlisted is GivesDefault, and
    // otherwise keeps the current value.
    if (const std::optional<int> value = ValueOfStored(option, word))
        return value;
    return unlisted;
}

} // namespace

int ReadOptionValue(const TIniFile& ini, const TListOption& option, int current) {
    return ReadListed(ini, option).value_or(current);
}

void ReadOption(const TIniFile& ini, const TListOption& option, TEncoderSettings& s,
                const TAppStrings& strings) {
    const QString word =
        ini.ReadString(option.Section.toString(), option.Key.toString(), QString()).trimmed();
    // A non-empty word that matches no stored word goes to SetText as free text, e.g. "subs.srt"
    // for BurnSubtitles or "0.985" for QualityTarget; a listed word such as "HIGH" takes the row
    // path and Set.
    if (option.SetText && !word.isEmpty() && !ValueOfStored(option, word)) {
        option.SetText(s, word, strings);
        return;
    }
    // Empty entries and options without SetText take the row path, so an empty BurnSubtitles entry
    // reads as row 0, off.
    if (const std::optional<int> value = ReadListed(ini, option))
        option.Set(s, *value);
}

// The encoder settings' options.

namespace {

// LUFS per target; LoudnessLufs searches the table, so its order does not matter.
const struct {
    TLoudnessTarget Target;
    int Lufs;
} Targets[LoudnessTargetCount] = {{TLoudnessTarget::Off, 0},
                                  {TLoudnessTarget::Broadcast, -23},
                                  {TLoudnessTarget::Podcast, -16},
                                  {TLoudnessTarget::Music, -14}};

// Rows in TOutputFormat order, since FormatOption casts the row to the enum and back; each row
// holds its stored name, command-line word and list label.
constexpr TOptionValue FormatValues[] = {
    {u"AVI", u"avi", nullptr, u"AVI"},       {u"MPG", u"mpg", nullptr, u"MPG"},
    {u"MP4", u"mp4", nullptr, u"MP4"},       {u"MKV", u"mkv", nullptr, u"MKV"},
    {u"WEBM", u"webm", nullptr, u"WebM"},    {u"MP3", u"mp3", nullptr, u"MP3"},
    {u"M4A", u"m4a", nullptr, u"M4A (AAC)"}, {u"OPUS", u"opus", nullptr, u"Opus"},
    {u"FLAC", u"flac", nullptr, u"FLAC"},    {u"WAV", u"wav", nullptr, u"WAV"}};

// Rows 0 to 2 are the values of Advanced.Interlacing, which the option stores as the row number.
constexpr TOptionValue InterlacingValues[] = {
    {u"AUTO", u"auto", &M::Auto},
    {u"DEINTERLACE", u"deinterlace", &M::cbInterlacing_Deinterlace},
    {u"KEEP", u"keep", &M::cbInterlacing_KeepOriginal}};

constexpr TOptionValue LoudnessValues[] = {{u"OFF", u"off", &M::cbLoudness_Off},
                                           {u"-23", u"-23", &M::cbLoudness_Broadcast},
                                           {u"-16", u"-16", &M::cbLoudness_Podcast},
                                           {u"-14", u"-14", &M::cbLoudness_Music}};

constexpr TOptionValue HdrValues[] = {{u"AUTO", u"auto", &M::cbHdr_Auto},
                                      {u"KEEP", u"keep", &M::cbHdr_Keep}};

// Row 1 is all tracks, matching AudioTracksOption's mapping of AllAudioTracks to 0 or 1.
constexpr TOptionValue AudioTracksValues[] = {{u"CHOSEN", u"chosen"}, {u"ALL", u"all"}};

// Row 0, off, is stored as an empty word and row 1 as AUTO; neither has a command-line word, so
// the command line burns subtitles through SubtitlesCliOption instead.
constexpr TOptionValue BurnSubtitlesValues[] = {{u"", u""}, {u"AUTO", u""}};

constexpr TOptionValue SubtitlesValues[] = {{u"KEEP", u"keep"}, {u"NONE", u"none"}};

constexpr TOptionValue SubtitlesCliValues[] = {{u"", u"keep"}, {u"", u"none"}, {u"", u"burn"}};

// Row 0, off, has no caption; rows 1 to 4 are the levels, each with its caption.
constexpr TOptionValue QualityTargetValues[] = {
    {u"OFF", u"off"},
    {u"LOSSLESS", u"lossless", &M::QualityLevel_Lossless},
    {u"HIGH", u"high", &M::QualityLevel_High},
    {u"GOOD", u"good", &M::QualityLevel_Good},
    {u"SMALL", u"small", &M::QualityLevel_Small}};

} // namespace

int LoudnessLufs(TLoudnessTarget target) {
    for (const auto& t : Targets)
        if (t.Target == target)
            return t.Lufs;
    return 0;
}

QString LoudnessIniName(TLoudnessTarget target) {
    // The enum value is the row, and a value outside the rows gives the Default's word.
    return StoredWord(LoudnessOption, int(target));
}

TLoudnessTarget LoudnessFromIniName(const QString& name, TLoudnessTarget def) {
    // An unknown name gives the caller's `def`, not the option's Default; the match is trimmed and
    // ignores case.
    const std::optional<int> value = ValueOfStored(LoudnessOption, name);
    return value ? TLoudnessTarget(*value) : def;
}

// A profile without an OutputFormat entry leaves the current format.
const TListOption FormatOption = {
    .Section = u"MAIN",
    .Key = u"OutputFormat",
    .Missing = TOnRead::KeepsCurrent,
    .Unlisted = TOnRead::GivesDefault, // a name this version does not know is AVI
    .CliName = u"format",
    .CliValueName = u"FORMAT",
    .CliHelp = u"Output format: %1 (the last five the sound alone).",
    .Values = FormatValues,
    .Default = 0,
    .Get = [](const TEncoderSettings& s) { return int(s.OutputFormat); },
    .Set = [](TEncoderSettings& s, int v) { s.OutputFormat = TOutputFormat(v); },
};

// Stored as the row number; a missing or non-numeric entry keeps the current choice.
const TListOption InterlacingOption = {
    .Section = u"ADVANCED",
    .Key = u"Interlacing",
    .StoredAs = TStoredAs::Index,
    .Missing = TOnRead::KeepsCurrent,
    .Unlisted = TOnRead::GivesDefault,
    .Values = InterlacingValues,
    .Default = 0,
    .Get = [](const TEncoderSettings& s) { return s.Advanced.Interlacing; },
    .Set = [](TEncoderSettings& s, int v) { s.Advanced.Interlacing = v; },
    // A sound alone has no picture to deinterlace.
    .Control = u"cbInterlacing",
    .Enabled =
        [](const TEncoderSettings& s) { return AudioControlsEnabled(s) && !s.IsSoundOnly(); },
};

const TListOption LoudnessOption = {
    .Section = u"LOUDNESS",
    .Key = u"Target",
    .Written = TWritten::WhenUsed,
    .CliName = u"loudness",
    .CliValueName = u"LUFS",
    .CliHelp = u"Bring each file's sound to an even loudness (EBU R128, true peak at most -1 "
               u"dBTP), measured first: %1 (-23 broadcast, -16 podcasts and streaming, -14 "
               u"music services).",
    .Values = LoudnessValues,
    .Get = [](const TEncoderSettings& s) { return int(s.Loudness); },
    .Set = [](TEncoderSettings& s, int v) { s.Loudness = TLoudnessTarget(v); },
    // For an encoded sound; a copied one keeps its own loudness.
    .Control = u"cbLoudness",
    .Enabled = SoundIsEncoded,
};

const TListOption HdrOption = {
    .Section = u"PICTURE",
    .Key = u"HDR",
    .Written = TWritten::WhenUsed,
    .Missing = TOnRead::GivesDefault,
    .Unlisted = TOnRead::GivesDefault,
    .CliName = u"hdr",
    .CliValueName = u"HOW",
    .CliHelp = u"HDR and 10-bit pictures: %1 (auto: into SDR and 8 bits, tone mapped, where the "
               u"output plays only those, kept in 10 bits for H.265, AV1 and VP9; keep: colours "
               u"and bits as they are).",
    .Values = HdrValues,
    .Get = [](const TEncoderSettings& s) { return int(s.Hdr); },
    .Set = [](TEncoderSettings& s, int v) { s.Hdr = THdrHandling(v); },
    .Control = u"cbHdr",
    .Enabled = PictureFiltersEnabled, // an encoded picture
};

const TListOption AudioTracksOption = {
    .Section = u"TRACKS",
    .Key = u"AudioTracks",
    .Written = TWritten::WhenUsed,
    .Missing = TOnRead::GivesDefault,
    .Unlisted = TOnRead::GivesDefault,
    .CliName = u"audio-tracks",
    .CliValueName = u"WHICH",
    .CliHelp = u"Which sound tracks the outputs keep: %1 (chosen: the one of --track, or the "
               u"first; all: each with its language and title).",
    .Values = AudioTracksValues,
    .Get = [](const TEncoderSettings& s) { return s.AllAudioTracks ? 1 : 0; },
    .Set = [](TEncoderSettings& s, int v) { s.AllAudioTracks = v == 1; },
};

// Off, AUTO (a file beside the input, else the source's first text track), or what to burn: a
// track number of the source or a file.
const TListOption BurnSubtitlesOption = {
    .Section = u"TRACKS",
    .Key = u"BurnSubtitles",
    .Written = TWritten::WhenUsed,
    .Missing = TOnRead::GivesDefault,
    .Values = BurnSubtitlesValues,
    .Get = [](const TEncoderSettings& s) { return s.BurnSubtitles ? 1 : 0; },
    .Set =
        [](TEncoderSettings& s, int v) {
            // Choosing a row clears any track or file, so row 1 means the automatic choice with an
            // empty BurnSubtitle.
            s.BurnSubtitles = v == 1;
            s.BurnSubtitle.clear();
        },
    .GetText =
        [](const TEncoderSettings& s) {
            // Off, or on with no text, gives an empty text, so StoredWordOf writes the row's word:
            // empty for off, AUTO for on.
            return s.BurnSubtitles ? s.BurnSubtitle.trimmed() : QString();
        },
    .SetText =
        [](TEncoderSettings& s, const QString& text, const TAppStrings&) {
            // Any free text turns burning on, with that track number or file kept as written.
            s.BurnSubtitles = true;
            s.BurnSubtitle = text;
        },
};

const TListOption SubtitlesOption = {
    .Section = u"TRACKS",
    .Key = u"Subtitles",
    .Written = TWritten::WhenUsed,
    .Missing = TOnRead::GivesDefault,
    .Unlisted = TOnRead::GivesDefault,
    .Values = SubtitlesValues,
    .Get = [](const TEncoderSettings& s) { return s.KeepSubtitles ? 0 : 1; },
    .Set = [](TEncoderSettings& s, int v) { s.KeepSubtitles = v == 0; },
};

// It has no section or key: only the command-line words, the help and the burn:FILE hint come from
// it.
const TListOption SubtitlesCliOption = {
    .CliName = u"subtitles",
    .CliValueName = u"WHICH",
    .CliHelp = u"keep (the default): the source's subtitle tracks and the subtitle files beside "
               u"it go into MKV as they are, into MP4 and WebM as text (drawn ones are left "
               u"out, and said); none: no subtitles; burn: drawn into the picture (a file beside "
               u"the input, else the source's first text track; burn:N the source's track N, "
               u"burn:FILE that file).",
    .Values = SubtitlesCliValues,
    .CliFreeText = u"burn:FILE",
};

const TListOption QualityTargetOption = {
    .Section = u"QUALITY",
    .Key = u"Target",
    .Written = TWritten::WhenUsed,
    // A profile that describes the MP4 / MKV / WebM page without a target searches none; one
    // that does not describe the page leaves it as it was.
    .PageSection = u"MODERN",
    .PageKey = u"ConstantQuality",
    .CliName = u"quality-target",
    .CliValueName = u"LEVEL",
    .CliHelp = u"Search each file's quality value (CRF) for the smallest output whose picture "
               u"keeps this SSIM score against the source (H.264, H.265, AV1, VP9; MP4, MKV or "
               u"WebM): %1 (lossless 0.995, high 0.99, good 0.98, small 0.96).",
    .Values = QualityTargetValues,
    .Get =
        [](const TEncoderSettings& s) {
            // Off unless TargetQuality is set; a level name gives its row and a free score gives
            // 0, leaving the score to GetText.
            if (!s.Modern.TargetQuality)
                return 0;
            const std::optional<int> level =
                ValueOfStored(QualityTargetOption, s.Modern.QualityTarget);
            return level && *level > 0 ? *level : 0;
        },
    .Set =
        [](TEncoderSettings& s, int v) {
            // Row 0 turns the search off and puts QualityTarget back to the struct's initial
            // value, HIGH, so turning the search on again starts from a level.
            s.Modern.TargetQuality = v > 0;
            s.Modern.QualityTarget =
                v > 0 ? StoredWord(QualityTargetOption, v) : TModernSettings().QualityTarget;
        },
    .GetText =
        [](const TEncoderSettings& s) {
            // Off gives no text, so the row's word, OFF, is written; on gives the level name or
            // score as held.
            return s.Modern.TargetQuality ? s.Modern.QualityTarget.trimmed() : QString();
        },
    .SetText =
        [](TEncoderSettings& s, const QString& text, const TAppStrings& strings) {
            // A level named by its caption is kept by its stored word.
            const std::optional<TQualityLevel> level = QualityLevelFromText(text, strings);
            // Text that QualityLevelFromText recognises as a level is stored by QualityLevelName;
            // any other text, such as a score, is kept as written.
            s.Modern.TargetQuality = true;
            s.Modern.QualityTarget = level ? QualityLevelName(*level) : text;
        },
    .AcceptsText =
        [](const QString& text, const TAppStrings& strings) {
            return bool(QualityTargetScore(text, strings));
        },
    .CliFreeText = u"an SSIM score over 0.5 and under 1",
};

std::span<const TListOption* const> ProfileTailOptions() {
    static const TListOption* const options[] = {&LoudnessOption,      &AudioTracksOption,
                                                 &BurnSubtitlesOption, &SubtitlesOption,
                                                 &QualityTargetOption, &HdrOption};
    return options;
}

const TListOption* OptionOfControl(QStringView control) {
    // Format and Interlacing join the tail options; options with no Control name are skipped, so
    // an empty control name never matches, and the first match wins.
    std::vector<const TListOption*> options{&FormatOption, &InterlacingOption};
    for (const TListOption* option : ProfileTailOptions())
        options.push_back(option);
    for (const TListOption* option : options)
        if (!option->Control.isEmpty() && option->Control == control)
            return option;
    return nullptr;
}

// Encoder options that CompletionWords looks up by CliName; the static array keeps the returned
// span valid.
std::span<const TListOption* const> CliSettingsOptions() {
    static const TListOption* const options[] = {&LoudnessOption, &QualityTargetOption,
                                                 &AudioTracksOption, &HdrOption};
    return options;
}

// The batch's and the program's own options.

namespace {

// IfExistsOption is stored by row, so the file holds 0 for rename, 1 for overwrite or 2 for skip.
constexpr TOptionValue IfExistsValues[] = {{u"0", u"rename", &M::cbOutputExists_Rename},
                                           {u"1", u"overwrite", &M::cbOutputExists_Overwrite},
                                           {u"2", u"skip", &M::cbOutputExists_Skip}};
// Stored words are compared without case, so AUTO or auto also reads as row 0.
constexpr TOptionValue SplitValues[] = {{u"Auto", u"auto"}, {u"Never", u"never"}};
constexpr TOptionValue SpaceCheckValues[] = {{u"", u"warn"}, {u"", u"strict"}, {u"", u"off"}};
constexpr TOptionValue ProgressValues[] = {{u"", u"text"}, {u"", u"json"}};
constexpr TOptionValue ScriptKindValues[] = {{u"", u"sh"}, {u"", u"bat"}, {u"", u"parallel"}};

} // namespace

const TListOption IfExistsOption = {
    .Section = u"MAIN",
    .Key = u"cbOutputExists",
    .StoredAs = TStoredAs::Index,
    .Unlisted = TOnRead::GivesDefault,
    .CliName = u"if-exists",
    .CliValueName = u"WHAT",
    .CliHelp = u"When an output exists: %1 (rename, the default: the new one gets a free name).",
    .Values = IfExistsValues,
};

const TListOption SplitOption = {
    .Section = u"MAIN",
    .Key = u"SplitFiles",
    .Written = TWritten::WhenUsed,
    .Missing = TOnRead::GivesDefault,
    .Unlisted = TOnRead::GivesDefault,
    .CliName = u"split",
    .CliValueName = u"WHEN",
    .CliHelp = u"%1. auto (the default): a file of 20 s or more is encoded as pieces at once, "
               u"each of 10 s or more, when fewer files than encoders are left, and the pieces "
               u"joined without encoding again; never: each file by one encoder.",
    .Values = SplitValues,
};

const TListOption SpaceCheckOption = {
    .CliName = u"space-check",
    .CliValueName = u"HOW",
    .CliHelp = u"Outputs larger than the free space: %1 (warn, the default: warn and convert; "
               u"strict: convert nothing).",
    .Values = SpaceCheckValues,
};

const TListOption ProgressOption = {
    .CliName = u"progress",
    .CliValueName = u"FORM",
    .CliHelp = u"%1. text (the default): a progress line and a line per file; json: one JSON "
               u"object per line as files start, go on and finish, and when the batch ends.",
    .Values = ProgressValues,
};

// Shares the name format with FormatOption; CompletionWords adds its words to the output formats
// for the script command.
const TListOption ScriptKindOption = {
    .CliName = u"format",
    .Values = ScriptKindValues,
};

QStringList CompletionWords(const QString& command, const QString& option) {
    // For the script command, format also offers sh, bat and parallel, and split offers piece
    // counts instead of auto and never.
    const bool script = command == u"script";
    if (option == u"format")
        return CliWords(FormatOption) + (script ? CliWords(ScriptKindOption) : QStringList());
    if (option == u"split")
        return script ? QStringList{u"2"_s, u"3"_s, u"4"_s, u"8"_s} : CliWords(SplitOption);
    if (option == u"jobs")
        return {u"auto"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    // Only keep, none and burn: the burn:FILE hint is free text, which CliWords leaves out.
    if (option == u"subtitles")
        return CliWords(SubtitlesCliOption);
    // Then the encoder options and the batch options are matched by CliName; an unknown option
    // gives no words.
    for (const TListOption* o : CliSettingsOptions())
        if (o->CliName == option)
            return CliWords(*o);
    for (const TListOption* o : {&IfExistsOption, &SpaceCheckOption, &ProgressOption})
        if (o->CliName == option)
            return CliWords(*o);
    return {};
}
