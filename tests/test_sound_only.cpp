// The sound alone, made by the real encoder: each format, its tags, a part, a copy, and a file
// without sound; and a copied sound beside the picture.

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_sound_only {

namespace {

const QString Cli = QStringLiteral(ZORVANE_CLI);

// ffprobe's compact lines for these entries of the file.
QString Probe(const QString& file, const QString& entries) {
    return RunProgram(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, entries, u"-of"_s,
                                     u"compact"_s, file})
        .Out;
}

// The checksum of the file's first sound track's packets, as they are stored.
QString SoundPacketsMd5(const QString& file) {
    return RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-i"_s, file, u"-map"_s, u"0:a:0"_s,
                                       u"-c"_s, u"copy"_s, u"-f"_s, u"md5"_s, u"-"_s})
        .Out.trimmed();
}

// A 6-second video with AAC sound, a title, an artist, an album, a track, chapters and a
// recording date, as phones and download tools write them.
QString TaggedVideo(const TScratchDir& dir) {
    const QString meta = dir.Path(u"meta.txt"_s);
    WriteFile(meta, ";FFMETADATA1\ntitle=Evening song\nartist=The Harbour Band\nalbum=Live\n"
                    "track=4\n\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\ntitle=Verse\n\n"
                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=6000\ntitle=Chorus\n");
    const QString source = dir.Path(u"song.mp4"_s);
    RunProgram(SystemFFmpeg(), {u"-v"_s,
                                u"error"_s,
                                u"-f"_s,
                                u"lavfi"_s,
                                u"-i"_s,
                                u"testsrc=size=160x120:rate=25:duration=6"_s,
                                u"-f"_s,
                                u"lavfi"_s,
                                u"-i"_s,
                                u"sine=frequency=440:duration=6"_s,
                                u"-i"_s,
                                meta,
                                u"-map"_s,
                                u"0"_s,
                                u"-map"_s,
                                u"1"_s,
                                u"-map_metadata"_s,
                                u"2"_s,
                                u"-map_chapters"_s,
                                u"2"_s,
                                u"-metadata"_s,
                                u"creation_time=2021-06-01T10:00:00.000000Z"_s,
                                u"-c:v"_s,
                                u"libx264"_s,
                                u"-preset"_s,
                                u"ultrafast"_s,
                                u"-c:a"_s,
                                u"aac"_s,
                                source});
    return source;
}

} // namespace

// Each shipped sound-only profile writes one sound stream and no picture, as long as the input,
// with the source's tags and recording date (WAV's INFO list holds no date).
TEST(SoundOnly, EachFormatKeepsTheSoundAndItsTags) {
    TScratchDir dir;
    const QString source = TaggedVideo(dir);
    const double seconds = MediaDuration(source);
    ASSERT_GT(seconds, 5.9);
    const struct {
        const char* Profile;
        const char* Extension;
        const char* Codec;
        bool Date;
    } formats[] = {{"Sound_MP3.ini", "mp3", "mp3", true},
                   {"Sound_M4A_AAC.ini", "m4a", "aac", true},
                   {"Sound_Opus.ini", "opus", "opus", true},
                   {"Sound_FLAC.ini", "flac", "flac", true},
                   {"Sound_WAV.ini", "wav", "pcm_s16le", false}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.Profile);
        const TProcessResult r =
            RunProgram(Cli, {u"convert"_s, u"--profile"_s, QString::fromLatin1(f.Profile),
                             u"--output-dir"_s, dir.Path(u"out"_s), source});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        const QString output = dir.Path(u"out/song."_s + QString::fromLatin1(f.Extension));
        ASSERT_TRUE(QFile::exists(output));
        EXPECT_EQ(DecodeErrors(output), QString());
        const QStringList streams =
            Probe(output, u"stream=codec_type,codec_name"_s).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(streams.filter(u"codec_type=audio"_s).size(), 1)
            << streams.join(u' ').toStdString();
        EXPECT_TRUE(streams.filter(u"codec_type=video"_s).isEmpty())
            << streams.join(u' ').toStdString();
        EXPECT_TRUE(streams.first().contains(u"codec_name="_s + QString::fromLatin1(f.Codec)));
        EXPECT_NEAR(DecodedSeconds(output), seconds, seconds * 0.01);
        const QString tags = Probe(output, u"format_tags:stream_tags"_s);
        for (const QString& tag :
             {u"title=Evening song"_s, u"artist=The Harbour Band"_s, u"album=Live"_s, u"track=4"_s})
            EXPECT_TRUE(tags.contains(tag, Qt::CaseInsensitive)) << tags.toStdString();
        EXPECT_EQ(tags.contains(u"creation_time=2021-06-01T10:00:00"_s), f.Date)
            << tags.toStdString();
    }
}

// A part of the sound lasts the part; its chapters start at the part's start, and an Opus part
// keeps none rather than chapters at the source's times.
TEST(SoundOnly, APartOfTheSound) {
    TScratchDir dir;
    const QString source = TaggedVideo(dir);
    for (const char* format : {"mp3", "m4a", "opus"}) {
        SCOPED_TRACE(format);
        const TProcessResult r = RunProgram(
            Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format), u"--start"_s, u"1.5"_s,
                  u"--end"_s, u"4.5"_s, u"--output-dir"_s, dir.Path(u"out"_s), source});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QString output = dir.Path(u"out/song."_s + QString::fromLatin1(format));
        EXPECT_NEAR(DecodedSeconds(output), 3.0, 0.03);
        const QString chapters = Probe(output, u"chapter=start_time,end_time"_s);
        if (std::string_view(format) == "opus")
            EXPECT_FALSE(chapters.contains(u"chapter"_s)) << chapters.toStdString();
        else
            EXPECT_TRUE(chapters.contains(u"start_time=1.500000|end_time=3.000000"_s))
                << chapters.toStdString();
    }
}

// "Copy" keeps the sound's packets as they are where the format holds them; where it does not,
// and for a video without sound, the file's reason says why and the batch goes on.
TEST(SoundOnly, CopyWhereItFitsAndTheReasonWhereNot) {
    TScratchDir dir;
    const QString source = TaggedVideo(dir);
    const QString silent = dir.Path(u"silent.mp4"_s);
    RunProgram(SystemFFmpeg(), {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                u"testsrc=size=160x120:rate=25:duration=2"_s, u"-c:v"_s,
                                u"libx264"_s, u"-preset"_s, u"ultrafast"_s, silent});
    const TProcessResult copied =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"m4a"_s, u"--copy"_s, u"--output-dir"_s,
                         dir.Path(u"copy"_s), source, silent});
    EXPECT_EQ(copied.ExitCode, 1) << copied.Err.toStdString();
    EXPECT_TRUE(copied.Out.contains(u"The file has no sound to take."_s) ||
                copied.Err.contains(u"The file has no sound to take."_s))
        << copied.Out.toStdString() << copied.Err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.Path(u"copy/silent.m4a"_s)));
    const QString m4a = dir.Path(u"copy/song.m4a"_s);
    ASSERT_TRUE(QFile::exists(m4a));
    EXPECT_EQ(SoundPacketsMd5(m4a), SoundPacketsMd5(source));

    const TProcessResult refused =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mp3"_s, u"--copy"_s, u"--output-dir"_s,
                         dir.Path(u"mp3"_s), source});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE((refused.Out + refused.Err).contains(u"Its sound (aac) does not go into MP3"_s))
        << refused.Out.toStdString() << refused.Err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.Path(u"mp3/song.mp3"_s)));

    // `command` says the same before anything runs.
    const TProcessResult command = RunProgram(Cli, {u"command"_s, u"--format"_s, u"wav"_s, silent});
    EXPECT_EQ(command.ExitCode, 1);
    EXPECT_TRUE(command.Err.contains(u"The file has no sound to take."_s))
        << command.Err.toStdString();
}

// A volume other than 1.00 with the sound copied (the AVI page's "Copy") converts, the sound's
// packets as they were: no filter is asked of a stream that is not decoded.
TEST(AudioCopy, AVolumeWithACopiedSoundConvertsUnfiltered) {
    TScratchDir dir;
    const QString source = dir.Path(u"clip.flv"_s);
    ASSERT_TRUE(QFile::copy(MediaFile(u"clip.flv"_s), source));
    const QString profile = dir.Path(u"copy.ini"_s);
    WriteFile(profile, "[AUDIO]\nAudioCodec=COPY\nVolume=150\n[MODERN]\nAudioCodec=COPY\n");
    for (const char* format : {"avi", "mpg", "mkv"}) {
        SCOPED_TRACE(format);
        const TProcessResult r = RunProgram(Cli, {u"convert"_s, u"--profile"_s, profile,
                                                  u"--format"_s, QString::fromLatin1(format),
                                                  u"--output-dir"_s, dir.Path(u"out"_s), source});
        ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
        EXPECT_EQ(SoundPacketsMd5(dir.Path(u"out/clip."_s + QString::fromLatin1(format))),
                  SoundPacketsMd5(source));
    }
}

} // namespace test_sound_only
