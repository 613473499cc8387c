// Even loudness: the meter's figures, the filter made of them, and real files brought to each
// target by the real encoder, measured on the output with its own EBU R128 meter.

#include "TestSupport.h"
#include "commands/ArgumentBuilder.h"
#include "commands/Loudness.h"
#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace test_loudness {

namespace {

const QString Cli = QStringLiteral(ZORVANE_CLI);

// The encoder's own EBU R128 meter on a file: its integrated loudness and true peak.
struct TMeasured {
    double Integrated = 0;
    double TruePeak = 0;
};
TMeasured Ebur128(const QString& file) {
    const QString err =
        RunProgram(SystemFFmpeg(), {u"-hide_banner"_s, u"-nostats"_s, u"-i"_s, file, u"-af"_s,
                                    u"ebur128=peak=true"_s, u"-f"_s, u"null"_s, u"-"_s})
            .Err;
    const QString summary = err.mid(err.lastIndexOf(u"Summary:"_s));
    const auto value = [&](const QString& pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(summary);
        return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
    };
    return {value(u"I:\\s+(-?[0-9.]+) LUFS"_s), value(u"Peak:\\s+(-?[0-9.]+) dBFS"_s)};
}

// A 20-second sound made by the encoder's own sources and filters: a WAV file, or FLAC in
// Matroska (whose bit rate is not told, so that an output takes its encoder's own).
QString Sound(const TScratchDir& dir, const QString& name, const QStringList& make,
              bool flac = false) {
    const QString path = dir.Path(name + (flac ? u".mka"_s : u".wav"_s));
    RunProgram(SystemFFmpeg(), QStringList{u"-v"_s, u"error"_s} + make +
                                   QStringList{u"-ar"_s, u"48000"_s, u"-t"_s, u"20"_s} +
                                   (flac ? QStringList{u"-c:a"_s, u"flac"_s} : QStringList()) +
                                   QStringList{path});
    return path;
}

} // namespace

TEST(Loudness, TheMetersFiguresAndTheFilterMadeOfThem) {
    const std::optional<TLoudnessMeasure> m = ParseLoudnessMeasure(ConsoleLines(
        ReadFile(QStringLiteral(ZORVANE_SOURCE_DIR "/tests/fixtures/ffmpeg_ebur128_measure.txt"))));
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->Integrated, -35.7);
    EXPECT_DOUBLE_EQ(m->TruePeak, -22.1);
    EXPECT_DOUBLE_EQ(m->Range, 0.1);
    EXPECT_DOUBLE_EQ(m->Threshold, -45.7); // the integrated loudness's, not the range's
    EXPECT_FALSE(IsSilent(*m));
    EXPECT_FALSE(ParseLoudnessMeasure({u"size=N/A time=00:00:01.00"_s}));

    // A gain where it keeps the true peak under the ceiling; else the meter's second pass; the
    // sample rate kept; silence left alone; without figures the one-pass form.
    EXPECT_EQ(LoudnessFilter(TLoudnessTarget::Broadcast, *m, 44100), u"volume=12.70dB");
    const QString dynamic = LoudnessFilter(TLoudnessTarget::Music, *m, 44100);
    EXPECT_TRUE(
        dynamic.startsWith(u"aresample=44100,loudnorm=I=-14:TP=-1.5:LRA=7:measured_I=-35.70:"
                           u"measured_TP=-22.10:measured_LRA=0.10:measured_thresh=-45.70:"_s))
        << dynamic.toStdString();
    EXPECT_TRUE(dynamic.endsWith(u"linear=true,aresample=44100"_s)) << dynamic.toStdString();
    TLoudnessMeasure silent = *m;
    silent.Integrated = -std::numeric_limits<double>::infinity();
    EXPECT_TRUE(IsSilent(silent));
    EXPECT_EQ(LoudnessFilter(TLoudnessTarget::Podcast, silent, 48000), QString());
    silent.Integrated = -75;
    EXPECT_EQ(LoudnessFilter(TLoudnessTarget::Podcast, silent, 48000), QString());
    EXPECT_EQ(LoudnessFilter(TLoudnessTarget::Podcast, std::nullopt, 0),
              u"aresample=48000,loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000");
    EXPECT_EQ(LoudnessFilter(TLoudnessTarget::Off, *m, 48000), QString());
    for (const char* name : {"OFF", "-23", "-16", "-14"})
        EXPECT_EQ(
            LoudnessIniName(LoudnessFromIniName(QString::fromLatin1(name), TLoudnessTarget::Music)),
            QString::fromLatin1(name));
    EXPECT_EQ(LoudnessFromIniName(u"-20"_s, TLoudnessTarget::Off), TLoudnessTarget::Off);

    // In the command line: in place of the volume, never on a copied sound.
    const TAppStrings strings;
    TEncoderSettings s = DefaultEncoderSettings(strings);
    TVideoFileInfo info;
    info.NumberOfAudioStreams = 1;
    info.AudioStreams[0].SamplingRate = 44100;
    TBuilderEnvironment environment;
    environment.Loudness = m;
    s.Loudness = TLoudnessTarget::Broadcast;
    s.Audio.Volume = 150;
    EXPECT_TRUE(TArgumentBuilder(s, info, strings, environment)
                    .GetAudioParamsStr()
                    .value_or(QString())
                    .endsWith(u" -af volume=12.70dB -async 1"_s));
    s.Audio.AudioCodec = acCopy;
    EXPECT_EQ(TArgumentBuilder(s, info, strings, environment).GetAudioParamsStr(), u" -async 1");
}

// Quiet, loud (with peaks) and speech-like sounds, each to each target: the output's
// integrated loudness within 1 LU of it, its true peak at most -1 dBTP, as the encoder's own
// meter reads the output.
TEST(Loudness, EachSoundReachesEachTarget) {
    TScratchDir dir;
    const QString quiet =
        Sound(dir, u"quiet"_s,
              {u"-f"_s, u"lavfi"_s, u"-i"_s, u"anoisesrc=color=pink:amplitude=0.05:seed=1"_s,
               u"-af"_s, u"volume=5dB"_s});
    const QString loud =
        Sound(dir, u"loud"_s,
              {u"-f"_s, u"lavfi"_s, u"-i"_s, u"anoisesrc=color=pink:amplitude=0.6:seed=2"_s,
               u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=220"_s, u"-filter_complex"_s,
               u"[0][1]amix=inputs=2:normalize=0,volume=11.5dB,alimiter=limit=0.97:level=false"_s});
    const QString speech = Sound(
        dir, u"speech"_s,
        {u"-f"_s, u"lavfi"_s, u"-i"_s, u"anoisesrc=color=pink:amplitude=0.5:seed=3"_s, u"-af"_s,
         u"volume='if(gt(sin(2*PI*4*t)+0.5*sin(2*PI*0.9*t),0.3),1,0.01)':eval=frame,"
         u"highpass=f=300,lowpass=f=3000"_s});
    for (const QString& source : {quiet, loud, speech}) {
        const TMeasured before = Ebur128(source);
        std::printf("%s: %.1f LUFS, true peak %.1f dBTP\n",
                    qPrintable(QFileInfo(source).baseName()), before.Integrated, before.TruePeak);
        for (const int target : {-23, -16, -14}) {
            SCOPED_TRACE(QFileInfo(source).baseName().toStdString() + " to " +
                         std::to_string(target));
            const QString out = dir.Path(u"out%1"_s.arg(target));
            const TProcessResult r =
                RunProgram(Cli, {u"convert"_s, u"--format"_s, u"m4a"_s,
                                 u"--loudness=%1"_s.arg(target), u"--output-dir"_s, out, source});
            ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
            EXPECT_TRUE(r.Out.contains(u"Loudness "_s)) << r.Out.toStdString();
            const TMeasured after = Ebur128(out + u'/' + QFileInfo(source).baseName() + u".m4a"_s);
            std::printf("  to %d: %.1f LUFS, true peak %.1f dBTP\n", target, after.Integrated,
                        after.TruePeak);
            EXPECT_NEAR(after.Integrated, target, 1.0);
            EXPECT_LE(after.TruePeak, -1.0);
        }
    }
}

// Dense sound (noise, speech-like bursts, a chord with noise) into each lossy codec at the
// loudest target: the output at the target within 1 LU and at most -1 dBTP as the meter reads
// the encoded file. The plan leaves room for the encoder's overshoot; where AAC still passes
// the peak (one of the noises here), the sound is lowered once encoded, and the file says so.
TEST(Loudness, DenseSoundStaysUnderThePeakInEveryLossyCodec) {
    TScratchDir dir;
    QStringList sources;
    for (const int seed : {3, 4})
        sources << Sound(dir, u"noise%1"_s.arg(seed),
                         {u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"anoisesrc=color=pink:amplitude=0.06:seed=%1"_s.arg(seed)},
                         true);
    sources << Sound(dir, u"speech"_s,
                     {u"-f"_s, u"lavfi"_s, u"-i"_s, u"anoisesrc=color=pink:amplitude=0.3:seed=5"_s,
                      u"-af"_s,
                      u"volume='if(gt(sin(2*PI*3*t)+0.5*sin(2*PI*0.7*t),0.2),1,0.02)':eval=frame,"
                      u"highpass=f=200,lowpass=f=4000"_s},
                     true);
    sources << Sound(dir, u"music"_s,
                     {u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=220"_s, u"-f"_s, u"lavfi"_s,
                      u"-i"_s, u"sine=frequency=330"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                      u"anoisesrc=color=white:amplitude=0.2:seed=6"_s, u"-filter_complex"_s,
                      u"[2]volume='if(lt(mod(t,0.5),0.05),1,0.1)':eval=frame[n];"
                      u"[0][1][n]amix=inputs=3:normalize=0"_s},
                     true);
    int lowered = 0;
    for (const QString& source : std::as_const(sources)) {
        for (const char* format : {"m4a", "mp3", "opus"}) {
            const QString name = QFileInfo(source).baseName();
            SCOPED_TRACE(name.toStdString() + " into " + format);
            const QString out = dir.Path(u"out-"_s + QString::fromLatin1(format));
            const TProcessResult r =
                RunProgram(Cli, {u"convert"_s, u"--format"_s, QString::fromLatin1(format),
                                 u"--loudness=-14"_s, u"--output-dir"_s, out, source});
            ASSERT_EQ(r.ExitCode, 0) << r.Out.toStdString() << r.Err.toStdString();
            lowered += r.Out.contains(u"The sound encoded again"_s);
            const TMeasured after = Ebur128(out + u'/' + name + u'.' + QString::fromLatin1(format));
            EXPECT_NEAR(after.Integrated, -14, 1.0);
            EXPECT_LE(after.TruePeak, -1.0);
        }
    }
    EXPECT_GE(lowered, 1);
    // Nothing of the lowering is left beside the outputs.
    for (const char* format : {"m4a", "mp3", "opus"})
        EXPECT_EQ(QDir(dir.Path(u"out-"_s + QString::fromLatin1(format)))
                      .entryList(QDir::Files | QDir::Hidden)
                      .size(),
                  sources.size());
}

// A silent sound gets no gain, and the file says why; a video's measuring is a step of its own
// before the encode, and its picture is encoded once.
TEST(Loudness, ASilentSoundGetsNoGainAndAVideoIsMeasuredFirst) {
    TScratchDir dir;
    const QString silent =
        Sound(dir, u"silent"_s, {u"-f"_s, u"lavfi"_s, u"-i"_s, u"anullsrc=cl=stereo"_s});
    const TProcessResult r =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mp3"_s, u"--loudness=-16"_s,
                         u"--output-dir"_s, dir.Path(u"out"_s), silent});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(u"The sound is silent or all but: no gain."_s))
        << r.Out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.Path(u"out/silent.mp3"_s)));

    const QString video = dir.Path(u"video.mp4"_s);
    RunProgram(SystemFFmpeg(),
               {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                u"testsrc=size=160x120:rate=25:duration=4"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                u"sine=frequency=440:duration=4"_s, u"-af"_s, u"volume=-20dB"_s, u"-c:v"_s,
                u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-c:a"_s, u"aac"_s, video});
    const TProcessResult v =
        RunProgram(Cli, {u"convert"_s, u"--format"_s, u"mkv"_s, u"--loudness=-23"_s,
                         u"--output-dir"_s, dir.Path(u"out"_s), video});
    ASSERT_EQ(v.ExitCode, 0) << v.Err.toStdString();
    const QString output = dir.Path(u"out/video.mkv"_s);
    EXPECT_NEAR(Ebur128(output).Integrated, -23, 1.0);
    EXPECT_NEAR(MediaDuration(output), 4.0, 0.1);
}

} // namespace test_loudness
