// The sound: its codec, bit rate, sampling, channels, volume and loudness; the sound alone.

#include "commands/ArgumentBuilder.h"
#include "commands/ArgumentText.h"
#include "localisation/AppStrings.h"

#include <cmath>

using namespace Qt::StringLiterals;
using namespace ArgumentText;

// Bit rate limits in kbit/s for six sampling rates times six encoders. GetMaxAudioBitrate needs an
// exact match on both the rate and the encoder name, so a rate that is not listed (11025, 96000)
// falls back to the caller's default.
const TAudioBitrateLimit AudioBitrateLimits[36] = {
    {16000, u"libmp3lame", 8, 160},  {16000, u"mp2", 8, 160},    {16000, u"ac3", 16, 320},
    {16000, u"libfdk_aac", 8, 96},   {16000, u"wmav1", 24, 640}, {16000, u"wmav2", 24, 640},
    {22050, u"libmp3lame", 8, 160},  {22050, u"mp2", 8, 160},    {22050, u"ac3", 16, 320},
    {22050, u"libfdk_aac", 8, 128},  {22050, u"wmav1", 24, 640}, {22050, u"wmav2", 24, 640},
    {24000, u"libmp3lame", 8, 160},  {24000, u"mp2", 8, 160},    {24000, u"ac3", 16, 320},
    {24000, u"libfdk_aac", 8, 128},  {24000, u"wmav1", 24, 640}, {24000, u"wmav2", 24, 640},
    {32000, u"libmp3lame", 32, 320}, {32000, u"mp2", 32, 384},   {32000, u"ac3", 32, 640},
    {32000, u"libfdk_aac", 8, 192},  {32000, u"wmav1", 24, 640}, {32000, u"wmav2", 24, 640},
    {44100, u"libmp3lame", 32, 320}, {44100, u"mp2", 32, 384},   {44100, u"ac3", 32, 640},
    {44100, u"libfdk_aac", 8, 256},  {44100, u"wmav1", 24, 640}, {44100, u"wmav2", 24, 640},
    {48000, u"libmp3lame", 32, 320}, {48000, u"mp2", 32, 384},   {48000, u"ac3", 32, 640},
    {48000, u"libfdk_aac", 8, 256},  {48000, u"wmav1", 24, 640}, {48000, u"wmav2", 24, 640},
};

namespace {

// Auto bit rates round up to these steps. SnapAudioBitrate takes the first step at or above the
// source, so the list must stay ascending.
constexpr int SnapSteps[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                             192, 224, 256, 320, 384, 448, 512, 576, 640};

} // namespace

int GetMaxAudioBitrate(const QString& encoder, int samplingRate, int def) {
    // Only the argument is lowercased, so "LibMP3Lame" matches, but the names in the table must
    // stay lowercase.
    const QString name = encoder.toLower();
    for (const TAudioBitrateLimit& limit : AudioBitrateLimits)
        if (limit.SamplingRate == samplingRate && name == QStringView(limit.Encoder))
            return limit.Highest;
    return def;
}

// A source of 100 snaps to 112. A source above 640 finds no step and keeps def, unless it is also
// above maximum. The clamps test the source, not the snapped step: with minimum 32 and maximum
// 256, a source of 300 first snaps to 320 and then becomes 256. A source of 0 (unknown rate) gives
// 32, or minimum when that is higher.
int SnapAudioBitrate(int source, int def, int minimum, int maximum) {
    int b = def;
    for (const int step : SnapSteps) {
        if (step >= source) {
            b = step;
            break;
        }
    }
    if (source < minimum)
        b = minimum;
    if (source > maximum)
        b = maximum;
    return b;
}

// Appends " -b:a <n>k" to a. Any non-Auto text must be integer text and is written trimmed. On
// Auto the track's own rate is snapped: MP3's ceiling comes from the table at the track's sampling
// rate (320 when that rate is not listed), and every other codec's ceiling is 256. A non-integer
// value is handed to Reject and the caller returns nullopt.
bool TArgumentBuilder::AppendLossyAudioBitrate(QString& a, bool mp3,
                                               const TAudioStreamInfoX& track) const {
    if (!IsAuto(S.Audio.AudioBitrate, Strings)) {
        if (!IsIntegerText(S.Audio.AudioBitrate))
            return Reject(Strings.Main.AudioBitrateMustBeInteger, S.Audio.AudioBitrate);
        a += QStringLiteral(" -b:a ") + S.Audio.AudioBitrate.trimmed() + u'k';
        return true;
    }
    const int max = mp3 ? GetMaxAudioBitrate(u"libmp3lame"_s, track.SamplingRate, 320) : 256;
    a += QStringLiteral(" -b:a %1k")
             .arg(SnapAudioBitrate(track.Bitrate, 128, Env.MinAudioBitrate, max));
    return true;
}

// An empty string means the piece adds nothing (no sound, or copied sound), while nullopt means a
// value was rejected. These options always read audio track 1, not the chosen track.
TArgumentPiece TArgumentBuilder::ModernAudioParams() const {
    const int codec = S.Modern.AudioCodec;
    if (S.Audio.DoNotCopyAudio || codec == maCopy)
        return QString();
    QString a;
    if (!AppendLossyAudioBitrate(a, codec == maMp3, AudioTrack(1)))
        return std::nullopt;
    if (!IsAuto(S.Audio.AudioSampling, Strings)) {
        if (!IsIntegerText(S.Audio.AudioSampling)) {
            Reject(Strings.Main.AudioSamplingMustBeInteger, S.Audio.AudioSampling);
            return std::nullopt;
        }
        a += QStringLiteral(" -ar ") + S.Audio.AudioSampling.trimmed();
    }
    // Index 0 is never read: the setting 1, 2 or 3 selects 1, 2 or 6 channels, so 3 writes " -ac
    // 6". Any other value keeps the source's channel count, except the MP3 downmix below.
    static const char16_t* const channels[] = {nullptr, u" -ac 1", u" -ac 2", u" -ac 6"};
    if (S.Audio.AudioChannels >= 1 && S.Audio.AudioChannels <= 3)
        a += QString::fromUtf16(channels[S.Audio.AudioChannels]);
    else if (codec == maMp3 && Info.NumberOfAudioStreams > 0 && AudioTrack(1).Channels > 2)
        a += QStringLiteral(" -ac 2"); // MP3 holds two channels at most
    if (const QString filter = AudioFilter(); !filter.isEmpty())
        a += QStringLiteral(" -af ") + filter;
    // Every double quote is taken out of the finished options, the filter's included.
    a.remove(u'"');
    return a;
}

// A loudness target takes precedence over the volume: while one is set and the sound is encoded,
// Volume is not applied. Whether the sound is copied is decided per profile kind, because each
// kind stores its copy choice in a different field.
QString TArgumentBuilder::AudioFilter() const {
    // A copied sound cannot be filtered: the encoder would refuse the whole file.
    const bool copied = S.IsSoundOnly() ? S.SoundOnly.CopyAudio
                        : S.IsModern()  ? S.Modern.AudioCodec == maCopy
                                        : S.Audio.AudioCodec == acCopy;
    if (copied)
        return {};
    if (S.Loudness != TLoudnessTarget::Off && SoundIsEncoded(S)) {
        // The typed rate wins when it yields a positive number. Auto, or text that gives no
        // positive number, leaves 0, and the chosen track's own sampling rate is used instead.
        int rate = 0;
        if (!IsAuto(S.Audio.AudioSampling, Strings))
            TryStrToInt(S.Audio.AudioSampling.trimmed(), &rate);
        if (rate <= 0)
            rate = ChosenAudioTrack(S, Info).SamplingRate;
        // The limited filter needs both the measured loudness and a peak ceiling. Otherwise the
        // plain filter gets Env.Loudness as it is, measured or not.
        if (Env.PeakCeiling && Env.Loudness)
            return LoudnessLimitedFilter(S.Loudness, *Env.Loudness, rate, *Env.PeakCeiling,
                                         Env.LoudnessOffset);
        return LoudnessFilter(S.Loudness, Env.Loudness, rate);
    }
    if (S.Audio.Volume != 100)
        return QStringLiteral("volume=") + VolumeToStr(S.Audio.Volume);
    return {};
}

// Unlike the other profile kinds, this one reads the chosen track, validates the sampling rate by
// parsing it, and does not remove quotes.
TArgumentPiece TArgumentBuilder::SoundOnlyAudioParams() const {
    if (S.SoundOnly.CopyAudio)
        return QString();
    const TOutputFormat format = S.OutputFormat;
    const TAudioStreamInfoX& track = ChosenAudioTrack(S, Info);
    QString a;
    if (SoundOnlyHasBitrate(format) &&
        !AppendLossyAudioBitrate(a, format == TOutputFormat::MP3, track))
        return std::nullopt;
    if (!IsAuto(S.Audio.AudioSampling, Strings)) {
        int rate = 0;
        if (!TryStrToInt(S.Audio.AudioSampling.trimmed(), &rate)) {
            Reject(Strings.Main.AudioSamplingMustBeInteger, S.Audio.AudioSampling);
            return std::nullopt;
        }
        // Opus knows five rates: a rate between them is written at the next one above.
        if (format == TOutputFormat::OPUS) {
            // The list is sorted for lower_bound. 22050 becomes 24000, 44100 becomes 48000, and
            // 96000 runs past the end and becomes 48000.
            const int opusRates[] = {8000, 12000, 16000, 24000, 48000};
            const int* above = std::lower_bound(std::begin(opusRates), std::end(opusRates), rate);
            rate = above == std::end(opusRates) ? 48000 : *above;
        }
        a += QStringLiteral(" -ar %1").arg(rate);
    }
    static const char16_t* const channels[] = {nullptr, u" -ac 1", u" -ac 2", u" -ac 6"};
    if (S.Audio.AudioChannels >= 1 && S.Audio.AudioChannels <= 3)
        a += QString::fromUtf16(channels[S.Audio.AudioChannels]);
    else if (format == TOutputFormat::MP3 && track.Channels > 2)
        a += QStringLiteral(" -ac 2"); // MP3 holds two channels at most
    if (const QString filter = AudioFilter(); !filter.isEmpty())
        a += QStringLiteral(" -af ") + filter;
    return a;
}

// Returns "-c:a <encoder>", "-an" when the sound is dropped, or an empty string for an MPG whose
// VideoFormat is not 2, in which case no sound codec option is written. Classic Auto chooses ac3
// when six channels are asked for or track 1 has more than two, and libmp3lame otherwise.
QString TArgumentBuilder::GetAudioCodecStr() const {
    if (S.IsSoundOnly())
        return QStringLiteral("-c:a ") +
               (S.SoundOnly.CopyAudio ? QStringLiteral("copy")
                                      : SoundOnlyEncoderName(S.OutputFormat, Env.AacEncoder));
    if (S.IsModern())
        return S.Audio.DoNotCopyAudio
                   ? QStringLiteral("-an")
                   : QStringLiteral("-c:a ") +
                         ModernAudioEncoderName(S.Modern.AudioCodec, Env.AacEncoder);
    if (S.IsMpg() && S.Mpg.VideoFormat != 2)
        return {};
    if (S.IsMpg() && S.Audio.AudioCodec == acAuto)
        return S.Audio.DoNotCopyAudio ? QStringLiteral("-an") : QStringLiteral(" -c:a mp2");
    if (S.Audio.DoNotCopyAudio)
        return QStringLiteral("-an");
    if (S.Audio.AudioCodec == acAuto) {
        if (S.Audio.AudioChannels == 3 || AudioTrack(1).Channels > 2)
            return QStringLiteral("-c:a ac3");
        return QStringLiteral("-c:a libmp3lame");
    }
    if (S.Audio.AudioCodec == acAac)
        return QStringLiteral("-c:a ") + Env.AacEncoder;
    return QStringLiteral("-c:a ") + AudioCodecEncoderName(S.Audio.AudioCodec);
}

// Each profile kind builds its own options, and a nullopt from any of them passes straight to the
// caller.
TArgumentPiece TArgumentBuilder::GetAudioParamsStr() const {
    if (S.IsSoundOnly())
        return SoundOnlyAudioParams();
    if (S.IsModern())
        return ModernAudioParams();
    return ClassicAudioParams();
}

// A bit rate is written only for codecs from acAuto up to, but not including, acPcm. On Auto, the
// ceiling comes from the encoder the command will actually run, which is the same choice
// GetAudioCodecStr makes: ac3 for multichannel Auto, mp2 in MPG, and the selected encoder
// otherwise.
TArgumentPiece TArgumentBuilder::ClassicAudioParams() const {
    if (S.Audio.DoNotCopyAudio)
        return QString();
    const int codec = S.Audio.AudioCodec;
    QString a;
    if (codec >= acAuto && codec < acPcm) {
        if (!IsAuto(S.Audio.AudioBitrate, Strings)) {
            if (!IsIntegerText(S.Audio.AudioBitrate)) {
                Reject(Strings.Main.AudioBitrateMustBeInteger, S.Audio.AudioBitrate);
                return std::nullopt;
            }
            a += QStringLiteral(" -b:a ") + S.Audio.AudioBitrate + u'k';
        } else {
            QString encoder = GetSelectedAudioCodecStr(codec);
            if (codec == acAuto && (AudioTrack(1).Channels > 2 || S.Audio.AudioChannels == 3))
                encoder = QStringLiteral("ac3");
            if (S.IsMpg())
                encoder = QStringLiteral("mp2");
            const int max = GetMaxAudioBitrate(encoder, AudioTrack(1).SamplingRate, 320);
            int b = SnapAudioBitrate(AudioTrack(1).Bitrate, 128, Env.MinAudioBitrate, max);
            if (b == 0)
                b = 128;
            a += QStringLiteral(" -b:a %1k").arg(b);
        }
    }
    // A bad sampling value is rejected even for codecs that will not use it. The rate is written
    // only for codecs below acCopy.
    if (!IsAuto(S.Audio.AudioSampling, Strings)) {
        if (!IsIntegerText(S.Audio.AudioSampling)) {
            Reject(Strings.Main.AudioSamplingMustBeInteger, S.Audio.AudioSampling);
            return std::nullopt;
        }
        if (codec >= acAuto && codec < acCopy)
            a += QStringLiteral(" -ar ") + S.Audio.AudioSampling;
    }
    static const char16_t* const channels[] = {nullptr, u" -ac 1", u" -ac 2", u" -ac 6"};
    if (S.Audio.AudioChannels >= 1 && S.Audio.AudioChannels <= 3) {
        a += QString::fromUtf16(channels[S.Audio.AudioChannels]);
    } else if (S.Audio.AudioChannels == 0) {
        if (S.IsMpg()) {
            a += QStringLiteral(" -ac 2");
        } else if ((codec == 1 || codec == 2 || codec == 5 || codec == 6) &&
                   Info.NumberOfAudioStreams > 0) {
            int track = S.AudioTrackNo;
            if (track == 0 || track > Info.NumberOfAudioStreams)
                track = 1;
            if (AudioTrack(track).Channels > 2)
                a += QStringLiteral(" -ac 2");
        }
    }
    if (const QString filter = AudioFilter(); !filter.isEmpty())
        a += QStringLiteral(" -af ") + filter;
    // Every classic command ends its sound options with " -async 1".
    a += QStringLiteral(" -async 1");
    a.remove(u'"');
    return a;
}

// A track number of 0, a negative one, or one beyond the stream count selects track 1. With 3
// streams, AudioTrackNo 5 gives track 1. The index is also capped at MaxAudioStreams so it stays
// inside AudioStreams. With no streams at all, the first slot is still returned.
const TAudioStreamInfoX& ChosenAudioTrack(const TEncoderSettings& s, const TVideoFileInfo& info) {
    const int n =
        s.AudioTrackNo >= 1 && s.AudioTrackNo <= info.NumberOfAudioStreams ? s.AudioTrackNo : 1;
    return info.AudioStreams[size_t(std::min(n, MaxAudioStreams) - 1)];
}

// An empty result means there is nothing to ask about. Only sound-only settings are checked: one
// without sound streams gets NoSoundToTake, and a copied track must suit the format. The message
// names the track by its CodecFF, or by Codec when CodecFF is empty.
QString SoundOnlyProblem(const TEncoderSettings& s, const TVideoFileInfo& info,
                         const TAppStrings& strings) {
    if (!s.IsSoundOnly())
        return {};
    if (info.NumberOfAudioStreams < 1)
        return strings.Main.NoSoundToTake;
    if (!s.SoundOnly.CopyAudio)
        return {};
    const TAudioStreamInfoX& track = ChosenAudioTrack(s, info);
    if (SoundOnlyTakesAsItIs(s.OutputFormat, track.CodecFF))
        return {};
    const QString codec = !track.CodecFF.isEmpty() ? track.CodecFF : track.Codec;
    return FormatCatalogText(strings.Main.SoundDoesNotFit, codec,
                             OutputFormatIniName(s.OutputFormat));
}
