/*
 * Maps the program's settings file (an INI file with a MAIN and a PROGRESS section) to and from
 * TProgramSettings, and moves tool paths and running options between those settings and
 * TAppParams. ReadProgramSettingsFile starts from the current settings and runs
 * LoadProgramSettings and then LoadProgressSettings; both return at once when the file did not
 * exist, so every field keeps its value. Reading checks or clamps many values: window position,
 * list indices, row height, font size and the number of simultaneous conversions. Writing follows
 * a fixed key order. The newer keys (simultaneous conversions, splitting, columns past
 * StoredColumnCount) come after the older ones, and the split option and the newer columns are
 * written only when they differ from the defaults or the file already has them. The key spellings
 * live in MainKey and ProgressKey, so the reader and the writer always use the same text.
 */
#include "app/ProgramSettings.h"

#include "core/AppParams.h"
#include "core/IniFile.h"
#include "platform/Platform.h"
#include "settings/Options.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString Main = QStringLiteral("MAIN");
const QString Progress = QStringLiteral("PROGRESS");
// The keys of the settings file, spelt once for its reader and its writer.
namespace MainKey {
const QString EscExit = QStringLiteral("EscExit");
const QString MediaInfoDll = QStringLiteral("MediaInfoDll");
const QString ToolsDir = QStringLiteral("ToolsDir");
const QString LanguageIni = QStringLiteral("LanguageIni");
const QString ffmpeg = QStringLiteral("ffmpeg");
const QString OutputFormat = QStringLiteral("OutputFormat");
const QString Left = QStringLiteral("Left");
const QString Top = QStringLiteral("Top");
const QString Width = QStringLiteral("Width");
const QString Height = QStringLiteral("Height");
const QString Maximized = QStringLiteral("Maximized");
const QString OutIn = QStringLiteral("OutIn");
const QString OutDir = QStringLiteral("OutDir");
const QString KeepFileDates = QStringLiteral("KeepFileDates");
const QString FileAnalysis = QStringLiteral("FileAnalysis");
const QString RowHeight = QStringLiteral("RowHeight");
const QString ListFontName = QStringLiteral("ListFontName");
const QString ListFontSize = QStringLiteral("ListFontSize");
const QString GridLines = QStringLiteral("GridLines");
const QString RowIndicator = QStringLiteral("RowIndicator");
const QString GridFooter = QStringLiteral("GridFooter");
const QString AllowRowMoving = QStringLiteral("AllowRowMoving");
const QString AllowColumnMoving = QStringLiteral("AllowColumnMoving");
const QString LastDir = QStringLiteral("LastDir");
const QString pnConversionSettingsExpanded = QStringLiteral("pnConversionSettingsExpanded");
const QString OpenFileAfterIconClick = QStringLiteral("OpenFileAfterIconClick");
const QString DefaultVideoCodec = QStringLiteral("DefaultVideoCodec");
const QString DragAcceptDirectories = QStringLiteral("DragAcceptDirectories");
const QString SimultaneousConversions = QStringLiteral("SimultaneousConversions");
const QString cbAfterConversion = QStringLiteral("cbAfterConversion");
} // namespace MainKey
namespace ProgressKey {
const QString DontShowEncoderOutput = QStringLiteral("DontShowEncoderOutput");
const QString Width = QStringLiteral("Width");
const QString Height = QStringLiteral("Height");
const QString CloseAfterConversion = QStringLiteral("CloseAfterConversion");
const QString AutoScrollMemoToBottom = QStringLiteral("AutoScrollMemoToBottom");
const QString Left = QStringLiteral("Left");
const QString Top = QStringLiteral("Top");
} // namespace ProgressKey

// Builds a column's key from its name plus a suffix such as "_Width", so each column's width,
// position and visibility sit under keys of their own.
QString Key(const TListColumn& column, const char* suffix) {
    return QString::fromUtf16(column.Name) + QLatin1StringView(suffix);
}

// Every value other than Quick and None is written as "Full", which matches what
// FileAnalysisFromText falls back to.
QString FileAnalysisText(TFileAnalysis analysis) {
    switch (analysis) {
    case TFileAnalysis::faQuick:
        return QStringLiteral("Quick");
    case TFileAnalysis::faNone:
        return QStringLiteral("None");
    default:
        return QStringLiteral("Full");
    }
}

// Case-insensitive through toUpper: "quick" gives faQuick, while an empty or unknown text gives
// faFull.
TFileAnalysis FileAnalysisFromText(const QString& text) {
    const QString t = text.toUpper();
    if (t == u"NONE")
        return TFileAnalysis::faNone;
    if (t == u"QUICK")
        return TFileAnalysis::faQuick;
    return TFileAnalysis::faFull;
}

// A list index read from the file; one outside the list would select nothing, which the batch
// would take for its second choice, so it reads as the first item.
int ListIndex(const TIniFile& ini, const QString& key, int current, int count) {
    // Example with count 3: a stored 5 or -1 reads as 0, a stored 2 stays 2. A missing key falls
    // back to current, which is also checked against the range.
    const int value = ini.ReadInteger(Main, key, current);
    return value >= 0 && value < count ? value : 0;
}

} // namespace

// Each column gets its default width, a position equal to its own index, and its default
// visibility.
std::array<TColumnSettings, ListColumnCount> TProgramSettings::DefaultColumnSettings() {
    std::array<TColumnSettings, ListColumnCount> columns;
    for (int i = 0; i < ListColumnCount; ++i)
        columns[size_t(i)] = {ListColumns[size_t(i)].DefaultWidth, i,
                              ListColumns[size_t(i)].DefaultVisible};
    return columns;
}

namespace {

void LoadColumnSettings(TProgramSettings& s, const TIniFile& ini) {
    // The columns newer than the settings file come after those it always had.
    std::array<int, ListColumnCount> keyOrder{};
    // The slots from StoredColumnCount onwards are then overwritten with the newer columns in
    // index order, so these are read after the ones the file has always held.
    std::copy(ListColumnKeyOrder.cbegin(), ListColumnKeyOrder.cend(), keyOrder.begin());
    for (int i = StoredColumnCount; i < ListColumnCount; ++i)
        keyOrder[size_t(i)] = i;
    // Widths are taken as stored with no range check. A missing key keeps the width already in s.
    for (const int i : keyOrder)
        s.Columns[size_t(i)].Width = ini.ReadInteger(Main, Key(ListColumns[size_t(i)], "_Width"),
                                                     s.Columns[size_t(i)].Width);
    // A stored position is clamped to 0..ListColumnCount-1; with 10 columns, a stored 25 reads as
    // 9. A missing key gives KeepPosition, which StoreProgramSettings writes back as the column's
    // own index.
    for (const int i : keyOrder) {
        const QString key = Key(ListColumns[size_t(i)], "_Position");
        s.Columns[size_t(i)].Position =
            ini.ValueExists(Main, key)
                ? std::clamp(ini.ReadInteger(Main, key, s.Columns[size_t(i)].Position), 0,
                             ListColumnCount - 1)
                : KeepPosition;
    }
    // Only hideable columns read a visibility; the others keep whatever s holds.
    for (const int i : keyOrder)
        if (ListColumns[size_t(i)].Hideable)
            s.Columns[size_t(i)].Visible = ini.ReadBool(
                Main, Key(ListColumns[size_t(i)], "_Visible"), s.Columns[size_t(i)].Visible);
}

} // namespace

void LoadProgramSettings(TProgramSettings& s, const TIniFile& ini, QSize screen) {
    if (!ini.FileExisted())
        return;
    // Some keys fall back to fixed values rather than to the current field: EscExit to false,
    // OutputFormat to AVI, FileAnalysis to Full, GridLines and ConversionSettingsExpanded to true.
    s.EscExit = ini.ReadBool(Main, MainKey::EscExit, false);
    // The optional tool fields are set only when their key exists, and an empty value is kept as
    // an empty string. ApplyToolSettings then treats it as "no path given" and locates the tool
    // itself.
    if (ini.ValueExists(Main, MainKey::MediaInfoDll))
        s.MediaInfoDll = ini.ReadString(Main, MainKey::MediaInfoDll, {});
    if (ini.ValueExists(Main, MainKey::ToolsDir))
        s.ToolsDir = ini.ReadString(Main, MainKey::ToolsDir, {});
    s.LanguageIni = ini.ReadString(Main, MainKey::LanguageIni, s.LanguageIni);
    if (ini.ValueExists(Main, MainKey::ffmpeg))
        s.ffmpeg = ini.ReadString(Main, MainKey::ffmpeg, {});
    s.OutputFormat = OutputFormatFromIniName(
        ini.ReadString(Main, MainKey::OutputFormat, QStringLiteral("AVI")), TOutputFormat::AVI);

    s.Left = ini.ReadInteger(Main, MainKey::Left, s.Left);
    // Example with a screen 1920 wide: Left 2500 becomes 0, Left -1900 is kept. Top is accepted
    // only from 0 to the screen height, so any negative Top becomes 0.
    if (s.Left > screen.width() || s.Left < -screen.width())
        s.Left = 0;
    s.Top = ini.ReadInteger(Main, MainKey::Top, s.Top);
    if (s.Top < 0 || s.Top > screen.height())
        s.Top = 0;
    // Width and height are taken as stored, with no check against the screen.
    s.Width = ini.ReadInteger(Main, MainKey::Width, s.Width);
    s.Height = ini.ReadInteger(Main, MainKey::Height, s.Height);
    s.Maximized = ini.ReadBool(Main, MainKey::Maximized, s.Maximized);

    s.OutputExists = ReadOptionValue(ini, IfExistsOption, s.OutputExists);
    s.AfterConversion =
        ListIndex(ini, MainKey::cbAfterConversion, s.AfterConversion, AfterConversionItemCount);
    s.OutIn = ini.ReadBool(Main, MainKey::OutIn, s.OutIn);
    s.OutDir = ini.ReadString(Main, MainKey::OutDir, s.OutDir);
    s.KeepFileDates = ini.ReadBool(Main, MainKey::KeepFileDates, s.KeepFileDates);
    s.FileAnalysis =
        FileAnalysisFromText(ini.ReadString(Main, MainKey::FileAnalysis, QStringLiteral("FULL")));

    LoadColumnSettings(s, ini);
    // Out-of-range values are pulled to the nearest limit: a row height of 60 reads as 50, a font
    // size of 4 reads as 6.
    s.RowHeight = std::clamp(ini.ReadInteger(Main, MainKey::RowHeight, s.RowHeight), 12, 50);
    s.ListFontName = ini.ReadString(Main, MainKey::ListFontName, s.ListFontName);
    s.ListFontSize =
        std::clamp(ini.ReadInteger(Main, MainKey::ListFontSize, s.ListFontSize), 6, 20);
    s.GridLines = ini.ReadBool(Main, MainKey::GridLines, true);
    s.RowIndicator = ini.ReadBool(Main, MainKey::RowIndicator, s.RowIndicator);
    s.GridFooter = ini.ReadBool(Main, MainKey::GridFooter, s.GridFooter);
    s.AllowRowMoving = ini.ReadBool(Main, MainKey::AllowRowMoving, s.AllowRowMoving);
    s.AllowColumnMoving = ini.ReadBool(Main, MainKey::AllowColumnMoving, s.AllowColumnMoving);
    s.LastDir = ini.ReadString(Main, MainKey::LastDir, s.LastDir);
    s.ConversionSettingsExpanded = ini.ReadBool(Main, MainKey::pnConversionSettingsExpanded, true);
    s.OpenFileAfterIconClick =
        ini.ReadBool(Main, MainKey::OpenFileAfterIconClick, s.OpenFileAfterIconClick);
    // The codec text is trimmed and compared case-insensitively: " h.264 " gives vcH264, and any
    // other text gives vcXvid.
    s.DefaultVideoCodecIndex =
        ini.ReadString(Main, MainKey::DefaultVideoCodec, QStringLiteral("Xvid"))
                    .trimmed()
                    .toUpper() == u"H.264"
            ? vcH264
            : vcXvid;
    s.DragAcceptDirectories =
        ini.ReadBool(Main, MainKey::DragAcceptDirectories, s.DragAcceptDirectories);
    // "Auto" or a number of files at once; anything else is Auto.
    bool number = false;
    const int jobs =
        ini.ReadString(Main, MainKey::SimultaneousConversions, QString()).toInt(&number);
    // Examples: "Auto" fails toInt and gives 0 (Auto), "4" gives 4, "100" is capped at 64, and "0"
    // or "-2" give 0.
    s.SimultaneousConversions = number && jobs >= 1 ? std::min(jobs, 64) : 0;
    // Splitting is on when the option's value is 0, which is also its fallback when the file lacks
    // it.
    s.SplitFiles = ReadOptionValue(ini, SplitOption, 0) == 0;
}

void LoadProgressSettings(TProgramSettings& s, const TIniFile& ini) {
    if (!ini.FileExisted())
        return;
    TProgressWindowSettings& p = s.Progress;
    p.DontShowEncoderOutput =
        ini.ReadBool(Progress, ProgressKey::DontShowEncoderOutput, p.DontShowEncoderOutput);
    p.Width = ini.ReadInteger(Progress, ProgressKey::Width, p.Width);
    p.Height = ini.ReadInteger(Progress, ProgressKey::Height, p.Height);
    p.CloseAfterConversion =
        ini.ReadBool(Progress, ProgressKey::CloseAfterConversion, p.CloseAfterConversion);
    p.AutoScrollMemoToBottom =
        ini.ReadBool(Progress, ProgressKey::AutoScrollMemoToBottom, p.AutoScrollMemoToBottom);
}

void StoreProgramSettings(const TProgramSettings& s, TIniFile& ini) {
    ini.WriteString(Main, MainKey::LanguageIni, s.LanguageIni);
    ini.WriteBool(Main, MainKey::Maximized, s.Maximized);
    // A maximized window's position and size are not written at all.
    if (!s.Maximized) {
        ini.WriteInteger(Main, MainKey::Left, s.Left);
        ini.WriteInteger(Main, MainKey::Top, s.Top);
        ini.WriteInteger(Main, MainKey::Width, s.Width);
        ini.WriteInteger(Main, MainKey::Height, s.Height);
    }
    WriteOptionValue(ini, IfExistsOption, s.OutputExists);
    // Stored as the plain index; ListIndex checks it against AfterConversionItemCount when it is
    // read back.
    ini.WriteInteger(Main, MainKey::cbAfterConversion, s.AfterConversion);
    ini.WriteBool(Main, MainKey::OutIn, s.OutIn);
    ini.WriteString(Main, MainKey::OutDir, s.OutDir);
    ini.WriteBool(Main, MainKey::KeepFileDates, s.KeepFileDates);
    ini.WriteBool(Main, MainKey::GridLines, s.GridLines);
    ini.WriteBool(Main, MainKey::RowIndicator, s.RowIndicator);
    ini.WriteBool(Main, MainKey::GridFooter, s.GridFooter);
    ini.WriteInteger(Main, MainKey::RowHeight, s.RowHeight);
    ini.WriteBool(Main, MainKey::AllowRowMoving, s.AllowRowMoving);
    ini.WriteBool(Main, MainKey::AllowColumnMoving, s.AllowColumnMoving);
    ini.WriteString(Main, MainKey::ListFontName, s.ListFontName);
    ini.WriteInteger(Main, MainKey::ListFontSize, s.ListFontSize);
    ini.WriteString(Main, MainKey::FileAnalysis, FileAnalysisText(s.FileAnalysis));
    ini.WriteBool(Main, MainKey::pnConversionSettingsExpanded, s.ConversionSettingsExpanded);
    ini.WriteBool(Main, MainKey::OpenFileAfterIconClick, s.OpenFileAfterIconClick);
    ini.WriteString(Main, MainKey::DefaultVideoCodec,
                    s.DefaultVideoCodecIndex == vcH264 ? QStringLiteral("H.264")
                                                       : QStringLiteral("Xvid"));
    ini.WriteString(Main, MainKey::OutputFormat, OutputFormatIniName(s.OutputFormat));
    ini.WriteString(Main, MainKey::LastDir, s.LastDir);
    ini.WriteBool(Main, MainKey::DragAcceptDirectories, s.DragAcceptDirectories);
    // Older columns are always written, in ListColumnKeyOrder.
    for (const int i : ListColumnKeyOrder)
        ini.WriteInteger(Main, Key(ListColumns[size_t(i)], "_Width"), s.Columns[size_t(i)].Width);
    // KeepPosition is replaced by the column's index, so the file only ever holds a real position.
    for (const int i : ListColumnKeyOrder)
        ini.WriteInteger(
            Main, Key(ListColumns[size_t(i)], "_Position"),
            s.Columns[size_t(i)].Position == KeepPosition ? i : s.Columns[size_t(i)].Position);
    for (const int i : ListColumnKeyOrder)
        if (ListColumns[size_t(i)].Hideable)
            ini.WriteBool(Main, Key(ListColumns[size_t(i)], "_Visible"),
                          s.Columns[size_t(i)].Visible);
    // Newer than the keys above: written after them, so that they keep their order.
    ini.WriteString(Main, MainKey::SimultaneousConversions,
                    s.SimultaneousConversions > 0 ? QString::number(s.SimultaneousConversions)
                                                  : QStringLiteral("Auto"));
    // Written once it is not the default (or the file has it): a file is written as before.
    WriteOptionValue(ini, SplitOption, s.SplitFiles ? 0 : 1);
    // The columns newer than the file: their keys once they differ from the defaults (or the
    // file has them), so that a file is written as before while they are left alone.
    const auto defaults = TProgramSettings::DefaultColumnSettings();
    // For newer columns, write skips a value equal to its default unless the key already exists.
    // Example: a new column at its default width with no key in the file gets no key; once the
    // file has the key, it is rewritten even at the default.
    for (int i = StoredColumnCount; i < ListColumnCount; ++i) {
        const TColumnSettings& column = s.Columns[size_t(i)];
        const auto write = [&](const char* suffix, int value, int def) {
            const QString key = Key(ListColumns[size_t(i)], suffix);
            if (value != def || ini.ValueExists(Main, key))
                ini.WriteInteger(Main, key, value);
        };
        write("_Width", column.Width, defaults[size_t(i)].Width);
        // A newer column's default position is its own index, matching DefaultColumnSettings.
        write("_Position", column.Position == KeepPosition ? i : column.Position, i);
        if (ListColumns[size_t(i)].Hideable)
            write("_Visible", int(column.Visible), int(defaults[size_t(i)].Visible));
    }

    const TProgressWindowSettings& p = s.Progress;
    ini.WriteBool(Progress, ProgressKey::DontShowEncoderOutput, p.DontShowEncoderOutput);
    ini.WriteInteger(Progress, ProgressKey::Left, p.Left);
    ini.WriteInteger(Progress, ProgressKey::Top, p.Top);
    ini.WriteInteger(Progress, ProgressKey::Width, p.Width);
    ini.WriteInteger(Progress, ProgressKey::Height, p.Height);
    ini.WriteBool(Progress, ProgressKey::CloseAfterConversion, p.CloseAfterConversion);
    ini.WriteBool(Progress, ProgressKey::AutoScrollMemoToBottom, p.AutoScrollMemoToBottom);
}

// Fields with no key in the file keep their values from current, apart from the keys that fall
// back to fixed values. existed may be null; when given, it reports whether the file was there.
TProgramSettings ReadProgramSettingsFile(const QString& fileName, const TProgramSettings& current,
                                         QSize screen, bool* existed) {
    TProgramSettings settings = current;
    const TIniFile ini(fileName);
    LoadProgramSettings(settings, ini, screen);
    LoadProgressSettings(settings, ini);
    if (existed)
        *existed = ini.FileExisted();
    return settings;
}

// The INI object is built from the file name before the store, and whether the save succeeded is
// the return value.
bool SaveProgramSettingsFile(const TProgramSettings& settings, const QString& fileName) {
    TIniFile ini(fileName);
    StoreProgramSettings(settings, ini);
    return ini.Save();
}

void ApplyToolSettings(const TProgramSettings& s, TAppParams& params) {
    // A configured tool that does not exist falls back to the default location, never to a
    // program of that name in whatever folder the window was started from.
    const auto apply = [&params](const std::optional<QString>& configured, QString& field,
                                 QString (*locate)(TAppParams&)) {
        // An unset optional leaves the parameter unchanged. A set one is made absolute with
        // QFileInfo, so a relative path resolves against the working directory.
        if (!configured)
            return;
        const QString path =
            configured->isEmpty() ? QString() : QFileInfo(*configured).absoluteFilePath();
        // Only an existing regular file is taken. Otherwise the field is cleared before locate
        // runs, so locate fills it from the default location.
        if (Platform::IsRegularFile(path)) {
            field = path;
        } else {
            field.clear();
            locate(params);
        }
    };
    apply(s.MediaInfoDll, params.MediaInfoDll, GetMediaInfoDll);
    // The tools folder is taken only when it is non-empty and an existing directory, with any
    // trailing slash removed. Otherwise params.ToolsDir keeps its value.
    if (s.ToolsDir && !s.ToolsDir->isEmpty()) {
        const QString dir = WithoutTrailingSlash(QFileInfo(*s.ToolsDir).absoluteFilePath());
        if (QFileInfo(dir).isDir())
            params.ToolsDir = dir;
    }
    apply(s.ffmpeg, params.ffmpeg, GetFFmpegExe);
}

// Copies the same three options into params that RunningOptionsInto copies back out, so the two
// calls mirror each other.
void ApplyRunningOptions(const TProgramSettings& s, TAppParams& params) {
    params.FileAnalysis = s.FileAnalysis;
    params.OpenFileAfterIconClick = s.OpenFileAfterIconClick;
    params.DragAcceptDirectories = s.DragAcceptDirectories;
}

void RunningOptionsInto(const TAppParams& params, TProgramSettings& s) {
    s.FileAnalysis = params.FileAnalysis;
    s.OpenFileAfterIconClick = params.OpenFileAfterIconClick;
    s.DragAcceptDirectories = params.DragAcceptDirectories;
}
