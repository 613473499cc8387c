/*
 * Writes a batch's encoder runs as text instead of running them: a Windows batch file, a POSIX
 * shell script, or a job file for GNU parallel with one shell line per file. A script is built by
 * Begin, then for each file FileComment, SetPiece for every argument piece, SetInputs and Command
 * (or RunsInFolder), then End, and Text or Save. In .bat and .sh scripts the pieces become
 * variables that each command line refers to; in a job file they are kept in Pieces and spelled
 * out into every line, so Begin and the pieces must come before Command. UnsafeScriptPath and
 * UnsafeScriptPiece say beforehand what the chosen kind cannot hold.
 */
#include "batch/BatchScript.h"

#include "commands/ArgumentBuilder.h"
#include "execution/ConRun.h"

#include <QFile>
#include <QSaveFile>

namespace {

// The C0 range and DEL, so tab, CR and LF all count and any line break in a name is caught.
bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// A text inside double quotes of a batch file: only "%" still means something there.
QString BatQuotedText(const QString& text) {
    // Doubling keeps the command processor from reading a variable reference: "50%off" is written
    // "50%%off" and read back as "50%off".
    return QString(text).replace(u'%', QStringLiteral("%%"));
}

// A piece's value for "set": plain when it holds nothing the command processor reads, else in
// the quoted form with every special character escaped, which survives both the "set" line
// and the later expansion, inside or outside quotes.
QString BatSetLine(const QString& name, const QString& value) {
    static const QString special = QStringLiteral("&|<>^%\"");
    // Example: "-b:v 2M" holds none of these and becomes "set VParams=-b:v 2M"; "a&b" becomes set
    // "VParams=a^&b".
    if (std::none_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); }))
        return QStringLiteral("set ") + name + u'=' + value;
    QString escaped;
    for (const QChar c : value) {
        if (c == u'%')
            escaped += QStringLiteral("%%");
        else if (c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'^')
            escaped += u'^' + QString(c);
        else
            escaped += c;
    }
    // The quotes around the whole assignment are not part of the value; they bound it.
    return QStringLiteral("set \"") + name + u'=' + escaped + u'"';
}

} // namespace

TScriptKind ScriptKindFor(const QString& fileName) {
    // Any name not ending in ".sh" in any case is a batch file; Parallel is never chosen from a
    // name.
    return fileName.endsWith(QStringLiteral(".sh"), Qt::CaseInsensitive) ? TScriptKind::Sh
                                                                         : TScriptKind::Bat;
}

std::optional<QString> UnsafeScriptPath(TScriptKind kind, const QString& path) {
    // In a job file a line break would split one file's line in two, so control characters are
    // refused first.
    if (kind == TScriptKind::Parallel && std::any_of(path.cbegin(), path.cend(), IsControl))
        return QStringLiteral("a job file holds one line per file: a name with a line break or "
                              "another control character can not stand in it: ") +
               path;
    // A .sh path always passes because ShellQuote can put it in single quotes.
    if (kind != TScriptKind::Bat)
        return std::nullopt; // single quotes hold any character but NUL
    // A double quote in a name would close the quotes the command line puts around it.
    if (path.contains(u'"'))
        return QStringLiteral("a batch file can not quote a name that holds a double quote: ") +
               path;
    if (std::any_of(path.cbegin(), path.cend(), IsControl))
        return QStringLiteral("a batch file can not hold a name with a line break or another "
                              "control character: ") +
               path;
    return std::nullopt;
}

std::optional<QString> UnsafeScriptPiece(TScriptKind kind, const QString& piece) {
    // Example: a piece with one double quote is refused; with two it passes.
    if (kind == TScriptKind::Bat && piece.count(u'"') % 2 != 0)
        return QStringLiteral("a batch file can not hold parameters with unbalanced double "
                              "quotes: ") +
               piece;
    if (kind == TScriptKind::Bat && std::any_of(piece.cbegin(), piece.cend(), IsControl))
        return QStringLiteral("a batch file can not hold parameters with control characters: ") +
               piece;
    return std::nullopt;
}

QString ShellQuote(const QString& word) {
    static const QString safe = QStringLiteral("_@%+=:,./-");
    // An empty word is quoted so that it stays an argument; only ASCII letters and digits count as
    // plain, so an accented letter is quoted.
    const bool plain = !word.isEmpty() && std::all_of(word.cbegin(), word.cend(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || safe.contains(c);
    });
    if (plain)
        return word;
    // Each single quote becomes '\'' (close, escaped quote, reopen): "it's" is written 'it'\''s'.
    return u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

QString ShellQuoteAlways(const QString& word) {
    return u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

QString ShellWords(const QString& arguments) {
    QStringList words;
    for (const QString& arg : SplitCommandLine(arguments))
        words << ShellQuote(arg);
    return words.join(u' ');
}

void TBatchScript::Begin(const QString& ffmpegExe) {
    // A job file gets no lines here; the encoder's path is kept for each line Command builds.
    if (Kind == TScriptKind::Parallel) {
        Encoder = ffmpegExe;
        return;
    }
    if (Kind == TScriptKind::Bat) {
        Lines << QStringLiteral("@echo off");
        // "!" in a name must stay a "!" even where delayed expansion is on by default.
        Lines << QStringLiteral("setlocal DisableDelayedExpansion");
        // The quotes stay in the value, so %ffmpeg% expands to the path already quoted.
        Lines << QStringLiteral("set ffmpeg=\"") + BatQuotedText(ffmpegExe) + u'"';
    } else {
        Lines << QStringLiteral("#!/bin/sh") << QStringLiteral("ffmpeg=") + ShellQuote(ffmpegExe);
    }
}

void TBatchScript::SetPiece(const QString& name, const QString& value) {
    if (Kind == TScriptKind::Parallel) {
        Pieces.insert(name, value);
        return;
    }
    if (Kind == TScriptKind::Bat) {
        Lines << BatSetLine(name, value);
        return;
    }
    // The value holds shell words, each quoted, for the eval of the command lines.
    Lines << name + u'=' + ShellQuote(ShellWords(value));
}

void TBatchScript::FileComment(int fileNo) {
    if (Kind == TScriptKind::Parallel)
        return;
    // Thirty-three slashes on each side of " file N ".
    const QString bar(33, u'/');
    Lines << QString()
          << (Kind == TScriptKind::Bat ? QStringLiteral("rem ") : QStringLiteral("# ")) + bar +
                 QStringLiteral(" file %1 ").arg(fileNo) + bar;
}

void TBatchScript::SetInputs(const QStringList& inputs) {
    // Replaced for each file, not added to; Command reads it.
    Inputs = inputs;
}

void TBatchScript::Command(const QString& input, const QString& output, bool h264, int pass,
                           const TMediaPart& part) {
    if (Kind == TScriptKind::Parallel) {
        // The very arguments a conversion runs, each quoted for the shell.
        TArgumentPieces pieces;
        // A piece never set reads as an empty string.
        pieces.VCodec = Pieces.value(QStringLiteral("VCodec"));
        pieces.VParams = Pieces.value(QStringLiteral("VParams"));
        pieces.ACodec = Pieces.value(QStringLiteral("ACodec"));
        pieces.AParams = Pieces.value(QStringLiteral("AParams"));
        pieces.AdvParams = Pieces.value(QStringLiteral("AdvParams"));
        pieces.AddParams = Pieces.value(QStringLiteral("AddParams"));
        pieces.Inputs = Inputs;
        // Every name in quotes, the options as they are when they need none.
        QStringList words{ShellQuoteAlways(Encoder)};
        for (const QString& arg :
             SplitCommandLine(ArgumentString(pieces, input, output, h264, pass, part)))
            words << (arg == input || arg == output ? ShellQuoteAlways(arg) : ShellQuote(arg));
        Runs << words.join(u' ');
        // A first pass is held in Runs until its second pass arrives; a one-pass run (0) or a
        // second pass writes the line with all runs held, joined by "&&".
        if (pass == 1)
            return;
        // Two passes run at once on one machine must not share a pass log: each line works in
        // a folder of its own, removed when the line ends, and hands on the encoder's status.
        const QString inner = QStringLiteral("d=$(mktemp -d) && cd \"$d\" && { ") +
                              Runs.join(QStringLiteral(" && ")) +
                              QStringLiteral("; s=$?; cd /; rm -rf \"$d\"; exit $s; }");
        // Through sh, whatever shell the user's parallel starts.
        Lines << QStringLiteral("sh -c ") + ShellQuote(inner);
        Runs.clear();
        return;
    }
    const QString middle = RunOptionsBetweenPieces(h264, pass);
    // Files without further inputs keep the lines they always had.
    TArgumentPieces inputs;
    inputs.Inputs = Inputs;
    const QString further = FurtherInputArguments(inputs, part);
    if (Kind == TScriptKind::Bat) {
        // Further inputs go into an Inputs variable set just before the line, so the line refers
        // to %Inputs% as to the other pieces.
        if (!further.isEmpty())
            Lines << BatSetLine(QStringLiteral("Inputs"), further.trimmed());
        // The piece variables stand outside quotes, so each expands to its several arguments.
        Lines << QStringLiteral("%ffmpeg% -y ") + PartSeekArguments(part) +
                     QStringLiteral("-i \"") + BatQuotedText(input) + QStringLiteral("\" ") +
                     (further.isEmpty() ? QString() : QStringLiteral("%Inputs% ")) +
                     PartLengthArguments(part) +
                     QStringLiteral("%VCodec% %VParams% %ACodec% %AParams% %AdvParams%") + middle +
                     QStringLiteral("%AddParams% \"") + BatQuotedText(output) + u'"';
        return;
    }
    // A second pass reuses the IN, OUT and Inputs that its first pass set.
    if (pass <= 1) {
        Lines << QStringLiteral("IN=") + ShellQuote(input)
              << QStringLiteral("OUT=") + ShellQuote(output);
        if (!further.isEmpty())
            Lines << QStringLiteral("Inputs=") + ShellQuote(ShellWords(further));
    }
    // Inside the outer double quotes \"\$ffmpeg\" reaches eval as "$ffmpeg", so the path stays one
    // word, while $VCodec and the other pieces expand first and eval then splits their quoted
    // words.
    Lines << QStringLiteral("eval \"\\\"\\$ffmpeg\\\" -y ") + PartSeekArguments(part) +
                 QStringLiteral("-i \\\"\\$IN\\\" ") +
                 (further.isEmpty() ? QString() : QStringLiteral("$Inputs ")) +
                 PartLengthArguments(part) +
                 QStringLiteral("$VCodec $VParams $ACodec $AParams $AdvParams") + middle +
                 QStringLiteral("$AddParams \\\"\\$OUT\\\"\"");
}

void TBatchScript::RunsInFolder(const QStringList& arguments, const QString& folder) {
    QStringList runs;
    for (const QString& line : arguments)
        runs << ShellQuoteAlways(Encoder) + u' ' + ShellWords(line);
    // The folder is made, then the runs follow in order; the first run that fails stops those
    // after it.
    Lines << QStringLiteral("sh -c ") +
                 ShellQuote(QStringLiteral("mkdir -p ") + ShellQuoteAlways(folder) +
                            QStringLiteral(" && ") + runs.join(QStringLiteral(" && ")));
}

void TBatchScript::End() {
    if (Kind == TScriptKind::Parallel)
        return;
    Lines << QString();
    // In the .sh form "|| :" keeps the end of input from ending the script with a failing status.
    if (Kind == TScriptKind::Bat)
        Lines << QStringLiteral("pause");
    else
        Lines << QStringLiteral("printf '%s' 'Press Enter to continue . . . '; read -r _ || :");
}

QString TBatchScript::Text() const {
    // A job file with no lines gives empty text rather than a lone line break.
    if (Kind == TScriptKind::Parallel && Lines.isEmpty())
        return {};
    // Every line, the last included, ends with the terminator.
    const QString end = Kind == TScriptKind::Bat ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return Lines.join(end) + end;
}

bool TBatchScript::Save(const QString& fileName, QString* error) const {
    QSaveFile file(fileName);
    const QByteArray bytes = Text().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves the old file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        // Execute bits for owner, group and others go only to .sh scripts, after the commit; .bat
        // and job files get none.
        if (Kind == TScriptKind::Sh)
            QFile::setPermissions(fileName, QFile::permissions(fileName) | QFile::ExeOwner |
                                                QFile::ExeGroup | QFile::ExeOther);
        return true;
    }
    if (error != nullptr)
        *error = file.errorString();
    return false;
}
