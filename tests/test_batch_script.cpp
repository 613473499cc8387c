/*
 * Tests the batch script writer for .bat and sh, and two helpers of the batch driver. A script is
 * built by Begin with the encoder path, SetPiece for each named parameter group, FileComment, then
 * one Command per encoder run and End; it is read back with Text or written with Save. The .bat
 * test compares exact text. The sh test runs the saved script under sh against a program that
 * prints each argument it gets, so quoting is judged by what the shell really passes.
 */
#include "TestSupport.h"
#include "batch/BatchDriver.h"
#include "batch/BatchScript.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_batch_script {

TEST(BatchScript, BatLayout) {
    // .bat output uses CRLF line ends and turns delayed expansion off, so a ! in a path stays
    // literal.
    TBatchScript bat(TScriptKind::Bat);
    bat.Begin(u"/usr/bin/ffmpeg"_s);
    bat.SetPiece(u"VCodec"_s, u"-c:v libxvid"_s);
    // This piece holds a quote, so its set line is written as set "AddParams=...". The & and | are
    // escaped with ^ and the % is doubled, so cmd neither splits the line nor expands a variable.
    bat.SetPiece(u"AddParams"_s, u"-metadata title=\"Tom & Jerry\" -x 100% a|b"_s);
    bat.FileComment(2);
    // Paths are quoted. Inside the quotes & ^ ! are left as they are, and only % is doubled.
    bat.Command(u"C:\\in 100%.flv"_s, u"C:\\out & ^go!.avi"_s, false, 0);
    // true adds -preset:v faster, and a pass number of 1 adds -pass 1 before %AddParams%. The call
    // above, with false and 0, adds neither.
    bat.Command(u"in"_s, u"out"_s, true, 1);
    bat.End();
    EXPECT_EQ(bat.Text(),
              u"@echo off\r\n"
              "setlocal DisableDelayedExpansion\r\n"
              "set ffmpeg=\"/usr/bin/ffmpeg\"\r\n"
              "set VCodec=-c:v libxvid\r\n"
              "set \"AddParams=-metadata title=\"Tom ^& Jerry\" -x 100%% a^|b\"\r\n"
              "\r\n"
              "rem ///////////////////////////////// file 2 /////////////////////////////////\r\n"
              "%ffmpeg% -y -i \"C:\\in 100%%.flv\" %VCodec% %VParams% %ACodec% %AParams% "
              "%AdvParams% %AddParams% \"C:\\out & ^go!.avi\"\r\n"
              "%ffmpeg% -y -i \"in\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% -preset:v "
              "faster -pass 1 %AddParams% \"out\"\r\n"
              "\r\n"
              "pause\r\n"_s);
    // A double quote or a newline in a path gives a reason for .bat, while &, %, ^ and ! are
    // accepted since the writer escapes them. The sh kind accepts all of these.
    EXPECT_TRUE(UnsafeScriptPath(TScriptKind::Bat, u"a\"b.flv"_s).has_value());
    EXPECT_TRUE(UnsafeScriptPath(TScriptKind::Bat, u"a\nb.flv"_s).has_value());
    EXPECT_FALSE(UnsafeScriptPath(TScriptKind::Bat, u"a&b%c^d!e.flv"_s).has_value());
    EXPECT_FALSE(UnsafeScriptPath(TScriptKind::Sh, u"a\"b\n$c.flv"_s).has_value());
    // A piece with an unbalanced quote is refused for .bat only.
    EXPECT_TRUE(UnsafeScriptPiece(TScriptKind::Bat, u"-metadata title=\"x"_s).has_value());
    EXPECT_FALSE(UnsafeScriptPiece(TScriptKind::Sh, u"-metadata title=\"x"_s).has_value());
    // The kind follows the extension regardless of case.
    EXPECT_EQ(ScriptKindFor(u"/x/a.SH"_s), TScriptKind::Sh);
    EXPECT_EQ(ScriptKindFor(u"/x/a.bat"_s), TScriptKind::Bat);
}

TEST(BatchScript, ShellScriptRunsExactlyWhatItSays) {
    // The script is run by sh with an "encoder" that prints its arguments, so that every word
    // it receives can be checked; nothing else may run.
    TScratchDir dir;
    const QString printer = dir.Path(u"print args"_s);
    // Printing one [word] per line shows word boundaries, so a split or merged argument changes
    // the output.
    WriteFile(printer, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    QFile::setPermissions(printer, QFile::permissions(printer) | QFile::ExeOwner);
    // The input name holds command substitutions, backticks, an apostrophe, a backslash, a
    // semicolon and a newline. If sh interpreted any of them, PWNED or PWNED2 would appear or the
    // printed words would change.
    const QString in = dir.Path(u"$(touch PWNED) `touch PWNED2` it's \\ \"q\";\n.flv"_s);
    TBatchScript sh(TScriptKind::Sh);
    sh.Begin(printer);
    sh.SetPiece(u"VCodec"_s, u"-c:v libxvid"_s);
    sh.SetPiece(u"AddParams"_s, u"-metadata title=\"A $HOME `id` B\""_s);
    // An empty piece gives no words: nothing is printed between libxvid and -preset:v.
    sh.SetPiece(u"VParams"_s, QString());
    sh.FileComment(1);
    // true with pass 0 gives -preset:v faster and no -pass.
    sh.Command(in, dir.Path(u"out;rm -rf ~.avi"_s), true, 0);
    sh.End();
    const QString script = dir.Path(u"run.sh"_s);
    ASSERT_TRUE(sh.Save(script));
    const TProcessResult r = RunProgram(u"sh"_s, {script}, dir.Root());
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // AddParams is split into words at spaces with its double quotes honoured, yet $HOME and `id`
    // reach the program unexpanded. The pause prompt that End adds is printed last.
    EXPECT_EQ(r.Out, u"[-y]\n[-i]\n["_s + in +
                         u"]\n[-c:v]\n[libxvid]\n[-preset:v]\n[faster]\n"
                         "[-metadata]\n[title=A $HOME `id` B]\n["_s +
                         dir.Path(u"out;rm -rf ~.avi"_s) + u"]\nPress Enter to continue . . . "_s);
    EXPECT_FALSE(QFile::exists(dir.Path(u"PWNED"_s)));
    EXPECT_FALSE(QFile::exists(dir.Path(u"PWNED2"_s)));
    // ShellQuote leaves a word of letters, digits and -._/: bare. It closes and reopens the single
    // quotes around an apostrophe, and gives '' for empty text so it still counts as one word.
    EXPECT_EQ(ShellQuote(u"plain-1.0/a_b:c"_s), u"plain-1.0/a_b:c");
    EXPECT_EQ(ShellQuote(u"it's"_s), u"'it'\\''s'");
    EXPECT_EQ(ShellQuote(u""_s), u"''");
}

TEST(BatchDriverHelpers, UniqueFileNamesAndLogCleanup) {
    TScratchDir dir;
    const QString clip = dir.Path(u"clip.avi"_s);
    // GetUniqueFileName returns the path unchanged while it is free. Once it is taken, the stem
    // gets the separator and a counter padded to the given width, the first free one from 1: with
    // clip.avi taken it gives clip_001.avi, and with both taken clip_002.avi.
    EXPECT_EQ(GetUniqueFileName(clip, u"_"_s, 3), clip);
    WriteFile(clip, "x");
    EXPECT_EQ(GetUniqueFileName(clip, u"_"_s, 3), dir.Path(u"clip_001.avi"_s));
    WriteFile(dir.Path(u"clip_001.avi"_s), "x");
    EXPECT_EQ(GetUniqueFileName(clip, u"_"_s, 3), dir.Path(u"clip_002.avi"_s));
    WriteFile(dir.Path(u"noext"_s), "x");
    // Without an extension the counter goes at the end: "-" with width 2 gives noext-01.
    EXPECT_EQ(GetUniqueFileName(dir.Path(u"noext"_s), u"-"_s, 2), dir.Path(u"noext-01"_s));

    const QString logs = dir.Path(u"Ostrel_Zorvane_2018"_s);
    WriteFile(logs + u"/ffmpeg2pass-0.log"_s, "log");
    WriteFile(logs + u"/ffmpeg2pass-0.log.mbtree"_s, "tree");
    WriteFile(logs + u"/something else"_s, "x");
    // The log is made read-only for its owner, yet after ClearLogs the whole folder is gone, with
    // the log, its .mbtree and an unrelated file.
    QFile::setPermissions(logs + u"/ffmpeg2pass-0.log"_s, QFile::ReadOwner);
    ClearLogs(logs);
    EXPECT_FALSE(QFileInfo::exists(logs));
    ClearLogs(QString()); // nothing named, nothing removed
    EXPECT_TRUE(QFileInfo::exists(clip));
}

} // namespace test_batch_script
