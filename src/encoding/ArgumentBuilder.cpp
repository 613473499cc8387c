/*
 * Turns one set of encoder settings and one analysed input file into the text pieces of an encoder
 * command line. TArgumentBuilder keeps the settings (S), the file's analysis (Info), the message
 * catalogue and a TBuilderEnvironment (Env), and none of its methods change them. Pieces() calls
 * the codec, parameter, advanced and additional methods in turn. A parameter method that finds a
 * typed value it cannot use shows a warning through Env.Warnings and returns ErrorPiece, which
 * TArgumentPieces::HasError detects. ArgumentString joins the pieces with a part's seek, length
 * and chapter options for a run, and CommandPreviewText does the same with placeholders for
 * display. The free functions around them derive bitrates, frame sizes and frame rates from the
 * analysis.
 */
#include "encoding/ArgumentBuilder.h"

#include "core/Numbers.h"
#include "encoding/QualityTarget.h"
#include "encoding/Subtitles.h"
#include "execution/ConRun.h"
#include "localisation/AppStrings.h"

#include <QThread>
#include <algorithm>
#include <cmath>

// Highest audio bitrate, in kbit/s, per sampling rate and encoder name. GetMaxAudioBitrate
// compares the rate exactly and the name in lower case. A pair that is not listed gets the
// caller's default, so the table only lowers the cap for the rates and encoders it names.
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

using namespace Qt::StringLiterals;

namespace {

// Only whether the text parses matters; the parsed value is thrown away, and callers append the
// text itself.
bool IsIntegerText(const QString& text) {
    int ignored = 0;
    return TryStrToInt(text, &ignored);
}

// The text is trimmed and passed through WithLocaleDecimalMark before parsing, so a rate typed
// with either decimal mark can pass; AppendTypedFrameRate then writes it with ".".
bool IsNumberText(const QString& text) {
    double ignored = 0;
    return TryStrToFloat(WithLocaleDecimalMark(text.trimmed(), true), &ignored);
}

// Rounds an odd value up, never down: 719 becomes 720. For a negative odd value the remainder is
// -1, so -3 becomes -2.
int Even(int value) {
    return value % 2 != 0 ? value + 1 : value;
}

// A number written into an argument: "." as the decimal mark whatever the locale.
QString Fixed(double value, int decimals) {
    // Three decimals turn 30000/1001 into "29.970".
    return QString::number(value, 'f', decimals);
}

// Clamps before the conversion, so a negative result becomes 0 and anything above 65535 becomes
// 65535; the fraction is truncated.
uint16_t Bitrate16(double value) {
    return uint16_t(std::clamp(value, 0.0, 65535.0));
}

// Ascending bitrates in kbit/s; SnapAudioBitrate takes the first one at or above the source's
// bitrate.
constexpr int SnapSteps[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                             192, 224, 256, 320, 384, 448, 512, 576, 640};

} // namespace

// Compares the six text pieces exactly with ErrorPiece; the extra inputs are not checked.
bool TArgumentPieces::HasError() const {
    for (const QString* p : {&VCodec, &VParams, &ACodec, &AParams, &AdvParams, &AddParams})
        if (*p == QStringView(ErrorPiece))
            return true;
    return false;
}

// Trims only the six text pieces; the Inputs list stays as built.
void TArgumentPieces::Trim() {
    for (QString* p : {&VCodec, &VParams, &ACodec, &AParams, &AdvParams, &AddParams})
        *p = p->trimmed();
}

// A non-positive count from Qt gives 2, and a count above 32 gives 4: 8 stays 8, 64 becomes 4.
// GetVideoParamsStr gives H.264 half of this as its default thread count.
int GetProcessorCount() {
    const int count = QThread::idealThreadCount();
    if (count <= 0)
        return 2;
    return count > 32 ? 4 : count;
}

// A step of 0 gives 0 and an exact multiple is kept. Otherwise the quotient is rounded half to
// even: with step 8, 724 gives 90.5, then 90, then 720, while 732 gives 91.5, then 92, then 736.
int RoundToMultiple(int value, int step) {
    if (step == 0)
        return 0;
    if (value % step == 0)
        return value;
    return step * int(RoundHalfEven(double(value) / step));
}

// Reads the first video stream entry. A rotation of 90 or 270 in either sign swaps width and
// height, because abs(rotation) % 180 is then 90.
QSize UprightSize(const TVideoFileInfo& info) {
    const TVideoStreamInfo& v = info.VideoStreams[0];
    return std::abs(info.Rotation) % 180 == 90 ? QSize(v.Height, v.Width)
                                               : QSize(v.Width, v.Height);
}

// Spaces are removed, the text is lower-cased and cut at the first "-". "1280 x 720 - HD"
// therefore reads 1280 by 720. A "%" entry scales the upright source: "50%" of 1920x1080 gives 960
// by 540. Both sides are then rounded to a multiple of 8, so 540 becomes 544. Text in neither form
// leaves the 2 by 2 start, which rounds to 0 by 0.
void ParseResolutionText(const QString& entry, const TVideoFileInfo& info, int* width,
                         int* height) {
    int w = 2;
    int h = 2;
    QString text = entry;
    text.remove(u' ');
    text = text.toLower();
    if (const qsizetype dash = text.indexOf(u'-'); dash >= 0)
        text = text.left(dash);
    text = text.trimmed();
    if (const qsizetype x = text.indexOf(u'x'); x >= 0) {
        TryStrToInt(text.left(x), &w);
        text = text.mid(x + 1);
        TryStrToInt(text, &h);
    }
    if (const qsizetype percent = text.indexOf(u'%'); percent >= 0) {
        int p = 0;
        if (TryStrToInt(text.left(percent), &p)) {
            const QSize upright = UprightSize(info);
            w = Even(RoundToI32(p * double(upright.width()) / 100));
            h = Even(RoundToI32(p * double(upright.height()) / 100));
        }
    }
    *width = RoundToMultiple(w, 8);
    *height = RoundToMultiple(h, 8);
}

// The bits-per-pixel value is capped first, then kbit/s = width × bpp × height × fps / 1000. For
// example, 1280×720 at 0.1 and 25 fps gives 2304. The fallback is used when any input is zero or
// negative, and a result of 0 becomes 800.
uint16_t CalcVideoBitrate(int width, int height, int fallback, double bitsPerPixel, double fps,
                          double cap) {
    const double bpp = std::min(bitsPerPixel, cap);
    double result = fallback;
    if (bpp > 0 && width > 0 && height > 0 && fps > 0)
        result = RoundHalfEven(width * bpp * height * fps / 1000);
    const uint16_t bitrate = Bitrate16(result);
    return bitrate == 0 ? 800 : bitrate;
}

// The source's own bitrate is kept unless its bits per pixel exceed the cap. In that case it is
// recomputed at the cap: 1920×1080 at 25 fps with a cap of 0.3 gives 15552. A missing or zero
// source bitrate ends as 800.
uint16_t GetAutoVideoBitrate(const TVideoFileInfo& info, double cap) {
    const TVideoStreamInfo& v = info.VideoStreams[0];
    double c = v.Bitrate;
    if (c > 0 && v.Width != 0 && v.Height != 0 && v.FPS > 0 && v.BitsPerPixel > cap)
        c = RoundHalfEven(v.FPS * cap * v.Width * v.Height / 1000);
    const uint16_t bitrate = Bitrate16(c);
    return bitrate == 0 ? 800 : bitrate;
}

// Only the encoder argument is lower-cased, so the table's names must stay in lower case to match.
int GetMaxAudioBitrate(const QString& encoder, int samplingRate, int def) {
    const QString name = encoder.toLower();
    for (const TAudioBitrateLimit& limit : AudioBitrateLimits)
        if (limit.SamplingRate == samplingRate && name == QStringView(limit.Encoder))
            return limit.Highest;
    return def;
}

// Takes the first snap step at or above the source, or `def` when the source is above 640. The
// bounds are checked against the source, not the snapped value. With bounds 32 and 320, a source
// of 100 gives 112 and a source of 700 gives 320. A source below the minimum gives the minimum
// itself.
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

// Returns an empty string when the source rate is already allowed, within 0.05%, which tells the
// caller to add no "-r". A rate that is not positive, NaN included, gives "25". An exact multiple
// is tried next: 12.5 fps gives "25", 15 gives "30" and 20 gives "60". Otherwise the next allowed
// rate above is used, so 27 gives "29.97", and anything above 60 gives "60".
QString MpegFrameRateFor(double sourceFps) {
    static const struct {
        double Rate;
        const char16_t* Text;
    } allowed[] = {{24000.0 / 1001, u"23.976"}, {24, u"24"}, {25, u"25"},
                   {30000.0 / 1001, u"29.97"},  {30, u"30"}, {50, u"50"},
                   {60000.0 / 1001, u"59.94"},  {60, u"60"}};
    const auto close = [](double a, double b) { return std::abs(a - b) <= b * 0.0005; };
    if (!(sourceFps > 0))
        return QStringLiteral("25");
    for (const auto& rate : allowed)
        if (close(sourceFps, rate.Rate))
            return {};
    // An exact multiple keeps every frame of the source...
    for (int k = 2; sourceFps * k <= 60.0 * 1.0005; ++k)
        for (const auto& rate : allowed)
            if (close(sourceFps * k, rate.Rate))
                return QString::fromUtf16(rate.Text);
    // ...otherwise the nearest allowed rate above it.
    for (const auto& rate : allowed)
        if (rate.Rate > sourceFps)
            return QString::fromUtf16(rate.Text);
    return QStringLiteral("60");
}

// Only stores what it is given; every later method reads these four and changes none of them.
TArgumentBuilder::TArgumentBuilder(const TEncoderSettings& settings,
                                   const TVideoFileInfo& currentFileInfo,
                                   const TAppStrings& strings,
                                   const TBuilderEnvironment& environment)
    : S(settings), Info(currentFileInfo), Strings(strings), Env(environment) {}

// The track number is 1-based and clamped to 1..MaxAudioStreams, so 0 reads the first entry. It is
// not checked against the file's real track count.
const TAudioStreamInfoX& TArgumentBuilder::AudioTrack(int n) const {
    return Info.AudioStreams[size_t(std::clamp(n, 1, MaxAudioStreams) - 1)];
}

// 0 means the source size, 1 the typed ResWidth/ResHeight, and 2 or more the list entry at index r
// − 2. An index past Env.ResolutionEntries is treated as 0, the source size.
int TArgumentBuilder::Resolution() const {
    const int r = S.Advanced.Resolution;
    if (r >= 2 && r - 2 >= Env.ResolutionEntries.size())
        return 0;
    return r;
}

// Empty unless a list entry is chosen, so callers must test Resolution() before parsing the
// result.
QString TArgumentBuilder::ResolutionEntry() const {
    const int r = Resolution();
    return r >= 2 ? Env.ResolutionEntries.at(r - 2) : QString();
}

// Always returns false, so a validating caller can write `return Reject(...)`. The offending text
// is put into the catalogue message, and nothing is shown when no warning sink is set.
bool TArgumentBuilder::Reject(const QString& message, const QString& text) const {
    if (Env.Warnings != nullptr)
        Env.Warnings->ShowWarning(FormatCatalogText(message, text));
    return false;
}

// A typed value must be an integer and is appended as it was typed, with "k" added. For "auto",
// the target size follows Resolution(): the even upright source size, the typed size for 1, or the
// parsed entry for 2 and above. The bitrate is then computed from the source's bits per pixel at
// that size. With resolution 0, GetAutoVideoBitrate keeps the source bitrate unless it is above
// the cap.
bool TArgumentBuilder::AppendVideoBitrate(QString& v, const QString& typed, double cap) const {
    if (!IsAuto(typed, Strings)) {
        if (!IsIntegerText(typed))
            return Reject(Strings.Main.VideoBitrateMustBeInteger, typed);
        v += QStringLiteral(" -b:v ") + typed + u'k';
        return true;
    }
    int w = Even(UprightSize(Info).width());
    int h = Even(UprightSize(Info).height());
    if (Resolution() == 1) {
        w = S.Advanced.ResWidth;
        h = S.Advanced.ResHeight;
    } else if (Resolution() >= 2) {
        ParseResolutionText(ResolutionEntry(), Info, &w, &h);
    }
    const uint16_t bitrate =
        Resolution() > 0
            ? CalcVideoBitrate(w, h, Video().Bitrate, Video().BitsPerPixel, Video().FPS, cap)
            : GetAutoVideoBitrate(Info, cap);
    v += QStringLiteral(" -b:v ") + QString::number(bitrate) + u'k';
    return true;
}

// Rejects text that is not a number; otherwise the "-r" option is appended.
bool TArgumentBuilder::AppendTypedFrameRate(QString& v, const QString& typed) const {
    if (!IsNumberText(typed))
        return Reject(Strings.Main.FPSMustBeFloat, typed);
    // The encoder reads "." only: a rate typed with the locale's "," is passed with ".".
    QString rate = typed;
    v += QStringLiteral(" -r ") + rate.replace(u',', u'.');
    return true;
}

// A sound-only output and a "do not copy video" choice both give "-vn". For MPEG, format 0 is the
// PAL DVD target and 1 the NTSC one, and each brings its own codec. Format 2 picks mpeg1video or
// mpeg2video by version, and any other version or format gives an empty piece.
QString TArgumentBuilder::GetVideoCodecStr() const {
    if (S.IsSoundOnly())
        return QStringLiteral("-vn");
    if (S.IsModern())
        return S.Modern.DoNotCopyVideo
                   ? QStringLiteral("-vn")
                   : QStringLiteral("-c:v ") + ModernVideoEncoderName(S.Modern.VideoCodec);
    if (!S.IsMpg())
        return S.Avi.DoNotCopyVideo
                   ? QStringLiteral("-vn")
                   : QStringLiteral("-c:v ") + VideoCodecEncoderName(S.Avi.VideoCodec);
    if (S.Mpg.DoNotCopyVideo)
        return QStringLiteral("-vn");
    switch (S.Mpg.VideoFormat) {
    case 0:
        return QStringLiteral("-target pal-dvd");
    case 1:
        return QStringLiteral("-target ntsc-dvd");
    case 2:
        if (S.Mpg.MPEGVersion == 0)
            return QStringLiteral("-c:v mpeg1video");
        if (S.Mpg.MPEGVersion == 1)
            return QStringLiteral("-c:v mpeg2video");
        return {};
    default:
        return {};
    }
}

// Empty for no video or a copied stream. Three ways to set quality are supported: a quality
// target, a fixed constant quality, or a bitrate capped at 0.3 bits per pixel. After that come the
// preset, the rate, the pixel format, the HEVC tag and an even size. Any rejected typed value
// returns ErrorPiece after its warning.
QString TArgumentBuilder::ModernVideoParams() const {
    const TModernSettings& m = S.Modern;
    const int codec = m.VideoCodec;
    if (m.DoNotCopyVideo || codec == mvCopy)
        return {};
    const QString error = QString::fromUtf16(ErrorPiece);
    QString v;
    if (m.ConstantQuality && m.TargetQuality) {
        // The target text must name a score before any search value is used.
        if (!QualityTargetScore(m.QualityTarget, Strings)) {
            Reject(Strings.Main.QualityTargetInvalid, m.QualityTarget);
            return error;
        }
        // Uses the value a quality search stored in Env.QualityValue, or the starting point of the
        // codec's scale when no search has set one.
        v += QStringLiteral(" -crf %1")
                 .arg(Env.QualityValue.value_or(QualitySearchStart(QualityScaleOf(codec))));
        // Without "-b:v 0", VP9 treats CRF as a cap on a default bitrate rather than as constant
        // quality.
        if (codec == mvVP9)
            v += QStringLiteral(" -b:v 0");
    } else if (m.ConstantQuality) {
        // "auto" keeps the codec's default; a typed value must be an integer inside the codec's
        // quality scale.
        int quality = ModernDefaultQuality(codec);
        if (!IsAuto(m.Quality, Strings)) {
            const TQualityScale scale = QualityScaleOf(codec);
            if (!TryStrToInt(m.Quality.trimmed(), &quality) || quality < scale.Lowest ||
                quality > scale.Highest) {
                Reject(Strings.Main.QualityOutOfRange, m.Quality);
                return error;
            }
        }
        v += QStringLiteral(" -crf %1").arg(quality);
        if (codec == mvVP9)
            v += QStringLiteral(" -b:v 0"); // constant quality, not a capped rate
    } else if (!AppendVideoBitrate(v, m.VideoBitrate, 0.3)) {
        return error;
    }
    // A preset that is not the codec's own (a profile made for another codec) is its default.
    QString preset = m.Preset.trimmed();
    if (IsAuto(preset, Strings) || !ModernPresets(codec).contains(preset))
        preset = ModernDefaultPreset(codec);
    // For VP9 the preset value is passed to -cpu-used, with the "good" deadline and row
    // multithreading.
    if (codec == mvVP9)
        v += QStringLiteral(" -deadline good -cpu-used ") + preset + QStringLiteral(" -row-mt 1");
    else
        v += QStringLiteral(" -preset ") + preset;
    if (!IsAuto(m.VideoFPS, Strings)) {
        if (!AppendTypedFrameRate(v, m.VideoFPS))
            return error;
    } else if (Video().FPS > 0) {
        // Without a typed rate, the source's rate is written to three decimals; an unknown rate
        // adds no "-r".
        v += QStringLiteral(" -r ") + Fixed(Video().FPS, 3);
    }
    // The picture every phone, television and browser plays: 8-bit 4:2:0.
    v += QStringLiteral(" -pix_fmt yuv420p");
    if (codec == mvH265 && S.OutputFormat == TOutputFormat::MP4)
        v += QStringLiteral(" -tag:v hvc1"); // what Apple's players look for
    // Adds a size only when no resolution is chosen and the source has an odd side; see
    // EvenFrameSize.
    if (const std::optional<QSize> size = EvenFrameSize())
        v += QStringLiteral(" -s %1x%2").arg(size->width()).arg(size->height());
    // Quotes are removed from the whole piece so no typed value can break the command's quoting.
    v.remove(u'"');
    return v;
}

// A typed bitrate must be an integer and is trimmed. For "auto", the track's bitrate is snapped
// between Env.MinAudioBitrate and a cap. That cap is the MP3 limit for the track's sampling rate,
// or 320 when the rate is not listed, or 256 for other codecs. A 48000 Hz track at 100 kbit/s
// gives 112.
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

// The bitrate and the MP3 channel check read audio track 1, whichever track is chosen for mapping.
QString TArgumentBuilder::ModernAudioParams() const {
    const int codec = S.Modern.AudioCodec;
    if (S.Audio.DoNotCopyAudio || codec == maCopy)
        return {};
    const QString error = QString::fromUtf16(ErrorPiece);
    QString a;
    if (!AppendLossyAudioBitrate(a, codec == maMp3, AudioTrack(1)))
        return error;
    // The sampling rate is validated as an integer and passed on as typed.
    if (!IsAuto(S.Audio.AudioSampling, Strings)) {
        if (!IsIntegerText(S.Audio.AudioSampling)) {
            Reject(Strings.Main.AudioSamplingMustBeInteger, S.Audio.AudioSampling);
            return error;
        }
        a += QStringLiteral(" -ar ") + S.Audio.AudioSampling.trimmed();
    }
    // Channel choice 1, 2 or 3 maps to mono, stereo or six channels; 0 keeps the source's layout.
    static const char16_t* const channels[] = {nullptr, u" -ac 1", u" -ac 2", u" -ac 6"};
    if (S.Audio.AudioChannels >= 1 && S.Audio.AudioChannels <= 3)
        a += QString::fromUtf16(channels[S.Audio.AudioChannels]);
    else if (codec == maMp3 && Info.NumberOfAudioStreams > 0 && AudioTrack(1).Channels > 2)
        a += QStringLiteral(" -ac 2"); // MP3 holds two channels at most
    if (const QString filter = AudioFilter(); !filter.isEmpty())
        a += QStringLiteral(" -af ") + filter;
    a.remove(u'"');
    return a;
}

QString TArgumentBuilder::AudioFilter() const {
    // A copied sound cannot be filtered: the encoder would refuse the whole file.
    const bool copied = S.IsSoundOnly() ? S.SoundOnly.CopyAudio
                        : S.IsModern()  ? S.Modern.AudioCodec == maCopy
                                        : S.Audio.AudioCodec == acCopy;
    if (copied)
        return {};
    // A loudness target needs a sampling rate. The typed rate is used when it is a positive
    // integer, otherwise the chosen track's rate. The loudness target takes the place of the
    // volume setting.
    if (S.Loudness != TLoudnessTarget::Off && SoundIsEncoded(S)) {
        int rate = 0;
        if (!IsAuto(S.Audio.AudioSampling, Strings))
            TryStrToInt(S.Audio.AudioSampling.trimmed(), &rate);
        if (rate <= 0)
            rate = ChosenAudioTrack(S, Info).SamplingRate;
        return LoudnessFilter(S.Loudness, Env.Loudness, rate);
    }
    // 100 means unchanged, so the volume filter is only added for another value.
    if (S.Audio.Volume != 100)
        return QStringLiteral("volume=") + VolumeToStr(S.Audio.Volume);
    return {};
}

// Picks the subtitle source in a fixed order. A number chooses that 1-based track of the input,
// and only a text track qualifies. Other text is read as a file path. Empty text uses the first
// subtitle file found beside the input, and failing that the first text track inside it. With
// none, a warning is shown and no filter is added.
QString TArgumentBuilder::BurnFilter() const {
    if (!S.BurnSubtitles || !PictureFiltersEnabled(S))
        return {};
    const QString chosen = S.BurnSubtitle.trimmed();
    QString source;
    int number = 0;
    if (TryStrToInt(chosen, &number)) {
        const QList<TSubtitleTrack> tracks = SubtitleTracksOf(Info);
        if (number >= 1 && number <= tracks.size() && !tracks.at(number - 1).Picture)
            source = u"filename="_s + FilterGraphPath(Info.FileName) + u":si=%1"_s.arg(number - 1);
    } else if (!chosen.isEmpty()) {
        source = u"filename="_s + FilterGraphPath(chosen);
        if (const QString charset = SubtitleCharsetOfFile(chosen); !charset.isEmpty())
            source += u":charenc="_s + charset;
    } else if (!Info.SubtitleFiles.isEmpty()) {
        const TSubtitleFileInfo& file = Info.SubtitleFiles.constFirst();
        source = u"filename="_s + FilterGraphPath(file.Path);
        if (!file.Charset.isEmpty())
            source += u":charenc="_s + file.Charset;
    } else {
        const QList<TSubtitleTrack> tracks = SubtitleTracksOf(Info);
        for (qsizetype i = 0; i < tracks.size() && source.isEmpty(); ++i)
            if (!tracks.at(i).Picture)
                source = u"filename="_s + FilterGraphPath(Info.FileName) + u":si=%1"_s.arg(i);
    }
    if (source.isEmpty()) {
        if (Env.Warnings != nullptr)
            Env.Warnings->ShowWarning(Strings.Main.NoSubtitlesToBurn);
        return {};
    }
    // The picture of a part starts at 0: the subtitles are drawn at the file's own times.
    if (Env.SoughtMs > 0) {
        // For a part sought to 90500 ms, the offset is "90.500". The timestamps are moved forward
        // to the source's times for the subtitle renderer, then back so the output still starts at
        // 0.
        const QString offset = QString::number(Env.SoughtMs / 1000.0, 'f', 3);
        return u"setpts=PTS+%1/TB,subtitles=%2,setpts=PTS-STARTPTS"_s.arg(offset, source);
    }
    return u"subtitles="_s + source;
}

QList<TSubtitleFileInfo> TArgumentBuilder::KeptSubtitleFiles() const {
    // Only modern outputs keep subtitle files, and burning them in rules out keeping them as
    // streams.
    if (!S.IsModern() || !S.KeepSubtitles || S.BurnSubtitles)
        return {};
    return Info.SubtitleFiles;
}

// Each kept file becomes an extra "-i", with its character set first when one is known. Input
// numbers start at 1 in this order, which the "-map N:0" in GetAdvancedParamsStr relies on.
QStringList TArgumentBuilder::GetExtraInputs() const {
    QStringList inputs;
    for (const TSubtitleFileInfo& file : KeptSubtitleFiles())
        inputs.append((file.Charset.isEmpty()
                           ? QString()
                           : QStringLiteral("-sub_charenc ") + file.Charset + u' ') +
                      QStringLiteral("-i ") + QuoteArgument(file.Path));
    return inputs;
}

// Copying needs no parameters. Otherwise: a bitrate for formats that take one, the sampling rate,
// the channels and the audio filter, all for the chosen track.
QString TArgumentBuilder::SoundOnlyAudioParams() const {
    if (S.SoundOnly.CopyAudio)
        return {};
    const QString error = QString::fromUtf16(ErrorPiece);
    const TOutputFormat format = S.OutputFormat;
    const TAudioStreamInfoX& track = ChosenAudioTrack(S, Info);
    QString a;
    // The MP3 cap from the bitrate table is applied only when the output format is MP3.
    if (SoundOnlyHasBitrate(format) &&
        !AppendLossyAudioBitrate(a, format == TOutputFormat::MP3, track))
        return error;
    if (!IsAuto(S.Audio.AudioSampling, Strings)) {
        int rate = 0;
        if (!TryStrToInt(S.Audio.AudioSampling.trimmed(), &rate)) {
            Reject(Strings.Main.AudioSamplingMustBeInteger, S.Audio.AudioSampling);
            return error;
        }
        // Opus knows five rates: a rate between them is written at the next one above.
        if (format == TOutputFormat::OPUS) {
            // The lower bound finds the first Opus rate at or above the typed one: 22050 becomes
            // 24000, 44100 becomes 48000, and anything above 48000 is written as 48000.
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

// Sound-only outputs have no video parameters, and modern outputs are built by ModernVideoParams.
// AVI and MPEG are handled here, and any rejected typed value returns ErrorPiece.
QString TArgumentBuilder::GetVideoParamsStr() const {
    if (S.IsSoundOnly())
        return {};
    if (S.IsModern())
        return ModernVideoParams();
    const QString error = QString::fromUtf16(ErrorPiece);
    QString v;
    if (!S.IsMpg()) {
        if (S.Avi.DoNotCopyVideo)
            return {};
        const int codec = S.Avi.VideoCodec;
        if (codec == vcH264) {
            // A valid typed thread count is used as it is; otherwise half the processor count, so
            // 8 gives 4.
            v += QStringLiteral(" -threads ") + (IsIntegerText(S.Avi.EncoderThreads)
                                                     ? S.Avi.EncoderThreads.trimmed()
                                                     : QString::number(Env.ProcessorCount / 2));
        }
        if (codec == vcXvid && S.Avi.Video2Pass)
            v += QStringLiteral(" -q:v 9");
        // Only codec numbers below vcHuffYUV get a bitrate, capped at 0.3 bits per pixel.
        if (codec < vcHuffYUV && !AppendVideoBitrate(v, S.Avi.VideoBitrate, 0.3))
            return error;
        if (!IsAuto(S.Avi.VideoFPS, Strings)) {
            if (!AppendTypedFrameRate(v, S.Avi.VideoFPS))
                return error;
        } else if (codec != vcCopy && Video().FPS > 0) {
            // An unknown source rate leaves the rate to the encoder.
            v += QStringLiteral(" -r ") + Fixed(Video().FPS, 3);
        }
    } else {
        // The DVD targets set their own video options, so only the custom format 2 gets
        // parameters, capped at 0.5 bits per pixel.
        if (S.Mpg.DoNotCopyVideo || S.Mpg.VideoFormat != 2)
            return {};
        if (!AppendVideoBitrate(v, S.Mpg.VideoBitrate, 0.5))
            return error;
        if (!IsAuto(S.Mpg.VideoFPS, Strings)) {
            if (!AppendTypedFrameRate(v, S.Mpg.VideoFPS))
                return error;
        } else if (const QString rate = MpegFrameRateFor(Video().FPS); !rate.isEmpty()) {
            // MPEG-1 and MPEG-2 allow only a few rates; Flash Video often has others.
            v += QStringLiteral(" -r ") + rate;
        }
    }
    if (const std::optional<QSize> size = EvenFrameSize())
        v += QStringLiteral(" -s %1x%2").arg(size->width()).arg(size->height());
    v.remove(u'"');
    return v;
}

// MPEG DVD targets return nothing because the target chooses the sound codec. MPEG with automatic
// sound gets mp2; its leading space is removed by Trim. For AVI, automatic sound is AC-3 when six
// channels are asked for or track 1 has more than two, and MP3 otherwise.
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

// Sound-only and modern outputs have their own methods. For AVI and MPEG, a bitrate is added for
// codecs from acAuto to below acPcm, followed by the sampling rate, channels, filter and "-async
// 1".
QString TArgumentBuilder::GetAudioParamsStr() const {
    if (S.IsSoundOnly())
        return SoundOnlyAudioParams();
    if (S.IsModern())
        return ModernAudioParams();
    if (S.Audio.DoNotCopyAudio)
        return {};
    const QString error = QString::fromUtf16(ErrorPiece);
    const int codec = S.Audio.AudioCodec;
    QString a;
    if (codec >= acAuto && codec < acPcm) {
        if (!IsAuto(S.Audio.AudioBitrate, Strings)) {
            if (!IsIntegerText(S.Audio.AudioBitrate)) {
                Reject(Strings.Main.AudioBitrateMustBeInteger, S.Audio.AudioBitrate);
                return error;
            }
            a += QStringLiteral(" -b:a ") + S.Audio.AudioBitrate + u'k';
        } else {
            // The cap is looked up under the encoder the codec piece will name: AC-3 for automatic
            // multichannel sound, mp2 for any MPEG output.
            QString encoder = GetSelectedAudioCodecStr(codec);
            if (codec == acAuto && (AudioTrack(1).Channels > 2 || S.Audio.AudioChannels == 3))
                encoder = QStringLiteral("ac3");
            if (S.IsMpg())
                encoder = QStringLiteral("mp2");
            const int max = GetMaxAudioBitrate(encoder, AudioTrack(1).SamplingRate, 320);
            int b = SnapAudioBitrate(AudioTrack(1).Bitrate, 128, Env.MinAudioBitrate, max);
            // Kept from an earlier fallback; SnapAudioBitrate only returns 0 when its bounds or
            // default are 0.
            if (b == 0)
                b = 128;
            a += QStringLiteral(" -b:a %1k").arg(b);
        }
    }
    if (!IsAuto(S.Audio.AudioSampling, Strings)) {
        if (!IsIntegerText(S.Audio.AudioSampling)) {
            Reject(Strings.Main.AudioSamplingMustBeInteger, S.Audio.AudioSampling);
            return error;
        }
        // The sampling rate is validated for every codec but only written for codecs below acCopy.
        if (codec >= acAuto && codec < acCopy)
            a += QStringLiteral(" -ar ") + S.Audio.AudioSampling;
    }
    static const char16_t* const channels[] = {nullptr, u" -ac 1", u" -ac 2", u" -ac 6"};
    if (S.Audio.AudioChannels >= 1 && S.Audio.AudioChannels <= 3) {
        a += QString::fromUtf16(channels[S.Audio.AudioChannels]);
    } else if (S.Audio.AudioChannels == 0) {
        // MPEG always gets stereo. For codec numbers 1, 2, 5 and 6, a chosen track with more than
        // two channels is mixed to stereo. A track number of 0 or past the file's count means
        // track 1.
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
    a += QStringLiteral(" -async 1");
    a.remove(u'"');
    return a;
}

// Maps the source's video stream unless video is dropped, then the chosen audio track by stream
// index. A track number past the file's tracks returns nothing at all, so the video map is dropped
// with it.
QString TArgumentBuilder::GetMapParams() const {
    QString map;
    if (!S.DoNotCopyVideo() && Info.NumberOfVideoStreams >= 1)
        map = QStringLiteral("-map 0:%1 ").arg(Video().StreamIndex);
    const int track = S.AudioTrackNo;
    if (track <= Info.NumberOfAudioStreams && track <= MaxAudioStreams)
        return map + QStringLiteral("-map 0:%1").arg(AudioTrack(track).StreamIndex);
    return {};
}

// The filters always come in this order: deinterlace, crop, scale, hue, flips, colour mix,
// negative, rotation, burnt subtitles, display aspect.
QStringList TArgumentBuilder::VideoFilterChain() const {
    const TAdvancedSettings& adv = S.Advanced;
    QStringList chain;
    // A picture copied as it is cannot go through a filter: the encoder refuses the run.
    if (AudioControlsEnabled(S) && !CopiesPicture(S)) {
        // 1 forces deinterlacing; 0 deinterlaces only when the analysis reports an interlaced
        // scan.
        if (adv.Interlacing == 1 ||
            (adv.Interlacing == 0 && Video().ScanType.trimmed().toLower() == u"interlaced"))
            chain << QStringLiteral("yadif");
    }
    if (GeometryEnabled(S)) {
        // The crop size is the upright size minus both margins: 1920×1080 with 10 px left and
        // right gives "crop=1900:1080:10:0".
        if (adv.CropTop + adv.CropBottom + adv.CropLeft + adv.CropRight > 0)
            chain << QStringLiteral("crop=%1:%2:%3:%4")
                         .arg(UprightSize(Info).width() - adv.CropLeft - adv.CropRight)
                         .arg(UprightSize(Info).height() - adv.CropTop - adv.CropBottom)
                         .arg(adv.CropLeft)
                         .arg(adv.CropTop);
        if (Resolution() == 1) {
            chain << QStringLiteral("scale=%1:%2").arg(Even(adv.ResWidth)).arg(Even(adv.ResHeight));
        } else if (Resolution() >= 2) {
            int w = 0;
            int h = 0;
            ParseResolutionText(ResolutionEntry(), Info, &w, &h);
            chain << QStringLiteral("scale=%1:%2").arg(Even(w)).arg(Even(h));
        }
    }
    const bool filters = PictureFiltersEnabled(S);
    QString hue;
    if (filters && adv.Saturation && adv.SaturationValue != 0)
        hue = QStringLiteral("s=") + Fixed(adv.SaturationValue / 10.0, 1);
    if (filters && adv.Brightness && adv.BrightnessValue != 0)
        hue += QStringLiteral(":b=") + Fixed(adv.BrightnessValue / 10.0, 1);
    // Drops the leading colon when only brightness was set.
    if (hue.startsWith(u':'))
        hue.remove(0, 1);
    if (!hue.isEmpty())
        chain << QStringLiteral("hue=") + hue;
    if (filters && adv.FlipHorizontal)
        chain << QStringLiteral("hflip");
    if (filters && adv.FlipVertical)
        chain << QStringLiteral("vflip");
    if (filters && adv.ConvertColors)
        chain << (adv.ConvertColorsValue == 1
                      ? QStringLiteral("colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:"
                                       ".534:.131")
                      : QStringLiteral("colorchannelmixer=.3:.4:.3:0:.3:.4:.3:0:.3:.4:.3"));
    if (filters && adv.Negative)
        chain << QStringLiteral("negate");
    if (filters && adv.Rotate) {
        int degrees = 0;
        if (!TryStrToInt(adv.RotateValue.trimmed(), &degrees))
            degrees = 0;
        if (degrees != 0)
            chain << QStringLiteral("rotate=") + Fixed(degrees * 0.017453292519943295769, 4);
    }
    if (const QString burn = BurnFilter(); !burn.isEmpty())
        chain << burn;
    if (const QString typed = TypedAspect(S); !typed.isEmpty()) {
        // "16:9" becomes "16/9" and "2,35" becomes "2.35". The upper-casing lets IsAuto compare a
        // typed "auto".
        QString aspect = typed.trimmed().toUpper();
        aspect.remove(u' ');
        if (const qsizetype colon = aspect.indexOf(u':'); colon >= 0)
            aspect[colon] = u'/';
        // A ratio typed with the locale's "," would split the filter chain.
        aspect.replace(u',', u'.');
        if (!aspect.isEmpty() && !IsAuto(aspect, Strings))
            chain << QStringLiteral("setdar=") + aspect;
    }
    return chain;
}

// Only when no resolution is chosen and a known side is odd: 1281×721 gives 1282×722. An even
// source returns nothing.
std::optional<QSize> TArgumentBuilder::EvenFrameSize() const {
    const int w = UprightSize(Info).width();
    const int h = UprightSize(Info).height();
    if (Resolution() == 0 && ((w > 0 && w % 2 != 0) || (h > 0 && h % 2 != 0)))
        return QSize(Even(w), Even(h));
    return std::nullopt;
}

// The video filter chain plus a final scale: 720×576 or 720×480 for the DVD targets, otherwise the
// even size when the source has an odd side.
QStringList TArgumentBuilder::PictureChain() const {
    if (S.DoNotCopyVideo())
        return {};
    QStringList chain = VideoFilterChain();
    if (S.IsMpg() && S.Mpg.VideoFormat != 2) {
        // The DVD targets' own frame size and aspect.
        chain << (S.Mpg.VideoFormat == 0 ? u"scale=720:576"_s : u"scale=720:480"_s);
    } else if (const std::optional<QSize> size = EvenFrameSize()) {
        chain << u"scale=%1:%2"_s.arg(size->width()).arg(size->height());
    }
    return chain;
}

// The joined chain is quoted only when it holds a space or a quote, followed by the forced video
// tag.
QString TArgumentBuilder::GetPictureParamsStr() const {
    QString x;
    if (const QStringList chain = VideoFilterChain(); !chain.isEmpty()) {
        const QString filters = chain.join(u',');
        x = QStringLiteral("-vf ") +
            (filters.contains(u' ') || filters.contains(u'"') ? QuoteArgument(filters) : filters);
    }
    const TAdvancedSettings& adv = S.Advanced;
    if (VideoTagEnabled(S) && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        x += QStringLiteral(" -vtag ") + adv.VideoTag;
    return x.trimmed();
}

// Builds the advanced piece: the video filter chain, the forced tag, the stream maps with subtitle
// handling, MP4 faststart and the creation time. Source subtitle tracks are only read for modern
// outputs.
QString TArgumentBuilder::GetAdvancedParamsStr() const {
    const TAdvancedSettings& adv = S.Advanced;
    QString tag;
    if (VideoTagEnabled(S) && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        tag = QStringLiteral("-vtag ") + adv.VideoTag;
    QString map;
    const QList<TSubtitleTrack> subtitles =
        S.IsModern() ? SubtitleTracksOf(Info) : QList<TSubtitleTrack>();
    QString kept; // the subtitle tracks the output keeps, mapped
    QString subtitleCodec;
    if (S.KeepSubtitles && !S.BurnSubtitles)
        for (const TSubtitleTrack& track : subtitles) {
            const QString codec = SubtitleCodecFor(S.OutputFormat, track);
            if (codec.isEmpty()) {
                if (Env.Warnings != nullptr)
                    Env.Warnings->ShowWarning(
                        FormatCatalogText(Strings.Main.SubtitleLeftOut, track.Codec,
                                          OutputFormatIniName(S.OutputFormat)));
                continue;
            }
            kept += QStringLiteral(" -map 0:%1").arg(track.StreamIndex);
            subtitleCodec = codec;
        }
    // The files beside the input, after the source's own tracks, with the language their
    // names give.
    const QList<TSubtitleFileInfo> files = KeptSubtitleFiles();
    // File subtitles are numbered after the kept source tracks: with two source tracks kept, the
    // first file is subtitle stream 2.
    int subtitleNo = int(kept.count(u"-map"_s));
    QString perStream; // Matroska reads the files' text again rather than copy its bytes, so
                       // that a file in Windows-1252 is written in Unicode
    for (qsizetype i = 0; i < files.size(); ++i, ++subtitleNo) {
        kept += QStringLiteral(" -map %1:0").arg(i + 1);
        if (S.OutputFormat == TOutputFormat::MKV) {
            const QString kind = files.at(i).Path.section(u'.', -1).toLower();
            perStream += QStringLiteral(" -c:s:%1 ").arg(subtitleNo) +
                         (kind == u"vtt"                     ? u"webvtt"_s
                          : kind == u"ass" || kind == u"ssa" ? u"ass"_s
                                                             : u"srt"_s);
        }
        if (!files.at(i).Language.isEmpty())
            kept += QStringLiteral(" -metadata:s:s:%1 language=%2")
                        .arg(subtitleNo)
                        .arg(files.at(i).Language);
        subtitleCodec = SubtitleCodecFor(S.OutputFormat, TSubtitleTrack{});
    }
    // Once any subtitle stream is mapped, the video and audio must be mapped as well. The audio
    // map is all tracks or the chosen track.
    if (!kept.isEmpty()) {
        // Once one stream is named, all are: the picture, the sound as it would be, the text.
        if (!S.DoNotCopyVideo() && Info.NumberOfVideoStreams >= 1)
            map = QStringLiteral("-map 0:%1 ").arg(Video().StreamIndex);
        if (AudioControlsEnabled(S) && Info.NumberOfAudioStreams >= 1)
            map += KeepsAllAudioTracks(S)
                       ? QStringLiteral("-map 0:a")
                       : QStringLiteral("-map 0:%1").arg(ChosenAudioTrack(S, Info).StreamIndex);
        map += kept + QStringLiteral(" -c:s ") + subtitleCodec + perStream;
    } else if (KeepsAllAudioTracks(S) && Info.NumberOfAudioStreams > 1) {
        // Every sound track, each with its language and title, after the picture.
        if (!S.DoNotCopyVideo() && Info.NumberOfVideoStreams >= 1)
            map = QStringLiteral("-map 0:%1 ").arg(Video().StreamIndex);
        map += QStringLiteral("-map 0:a");
    } else if (AudioControlsEnabled(S) && S.AudioTrackNo > 0) {
        map = GetMapParams();
    }
    // None kept: the encoder would pick one of its own (and fail on a drawn one in MP4).
    if (!subtitles.isEmpty() && kept.isEmpty())
        map += QStringLiteral(" -sn");

    // Sound-only outputs get no picture filters.
    const QStringList chain = S.IsSoundOnly() ? QStringList() : VideoFilterChain();
    QString x;
    if (!tag.isEmpty())
        x += u' ' + tag;
    if (!chain.isEmpty()) {
        // A file name in the chain (subtitles drawn in) may hold spaces and quotes.
        const QString filters = chain.join(u',');
        // The filters come before the tag, which was put into x first.
        x = QStringLiteral("-vf ") +
            (filters.contains(u' ') || filters.contains(u'"') ? QuoteArgument(filters) : filters) +
            u' ' + x;
    }
    if (!map.isEmpty())
        x += u' ' + map;
    if (S.OutputFormat == TOutputFormat::MP4 || S.OutputFormat == TOutputFormat::M4A)
        x += QStringLiteral(" -movflags +faststart"); // the index first: plays while it loads
    // The encoder keeps the title, the tags and the chapters but drops the recording date:
    // photo libraries sort a converted phone video by it.
    if ((S.IsModern() || S.IsSoundOnly()) && !Info.CreationTime.isEmpty())
        x += QStringLiteral(" -metadata creation_time=") + Info.CreationTime;
    return x;
}

// Each line is added with a space before it, so an empty list gives an empty string.
QString TArgumentBuilder::GetAdditionalParamsStr() const {
    QString text;
    for (const QString& line : S.Advanced.AdditionalParams)
        text += u' ' + line;
    return text;
}

TArgumentPieces TArgumentBuilder::Pieces() const {
    // A braced initialiser evaluates left to right, so the methods run, and their warnings appear,
    // in this order.
    TArgumentPieces p{GetVideoCodecStr(),  GetVideoParamsStr(),    GetAudioCodecStr(),
                      GetAudioParamsStr(), GetAdvancedParamsStr(), GetAdditionalParamsStr(),
                      GetExtraInputs()};
    p.Trim();
    return p;
}

// A track number of 0 or past the file's count means track 1, and the index is kept within
// MaxAudioStreams.
const TAudioStreamInfoX& ChosenAudioTrack(const TEncoderSettings& s, const TVideoFileInfo& info) {
    const int n =
        s.AudioTrackNo >= 1 && s.AudioTrackNo <= info.NumberOfAudioStreams ? s.AudioTrackNo : 1;
    return info.AudioStreams[size_t(std::min(n, MaxAudioStreams) - 1)];
}

// Empty when the settings are fine. Sound-only output needs an audio track. Copying it needs a
// codec the format can take as it is. The message names the encoder's codec name, or the
// analysis's name when that is empty.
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

// Gives 0 for a part from the start, for a copied picture, and for other containers. It also
// applies to a file with no analysed format but one of the listed extensions. Otherwise it is the
// part's start capped at 15000 ms: a start of 8000 gives 8000 and 60000 gives 15000.
qint64 PartLeadMs(const TEncoderSettings& s, const TVideoFileInfo& info, const TMediaPart& part) {
    if (part.StartMs <= 0 || CopiesPicture(s))
        return 0;
    // MediaInfo's names of the containers, and the names such files have when it is not asked.
    static const QStringList formats = {u"MPEG-TS"_s,    u"BDAV"_s, u"MPEG-PS"_s,
                                        u"MPEG Video"_s, u"AVC"_s,  u"HEVC"_s};
    static const QStringList extensions = {u"ts"_s,   u"m2ts"_s, u"mts"_s,  u"tp"_s,  u"trp"_s,
                                           u"mpg"_s,  u"mpeg"_s, u"vob"_s,  u"m2v"_s, u"mpv"_s,
                                           u"h264"_s, u"264"_s,  u"hevc"_s, u"265"_s};
    const QString extension = info.FileName.section(u'.', -1).toLower();
    if (!formats.contains(info.Format.trimmed(), Qt::CaseInsensitive) &&
        !(info.Format.isEmpty() && extensions.contains(extension)))
        return 0;
    // Longer than the key frame distance of common encoders (x264's at 25 fps: 10 s).
    return std::min<qint64>(part.StartMs, 15000);
}

// Warns only when the picture is copied, the source is rotated and the output is not MP4.
QString CopyRotationWarning(const TEncoderSettings& s, const TVideoFileInfo& info,
                            const TAppStrings& strings) {
    if (!CopiesPicture(s) || info.Rotation == 0 || s.OutputFormat == TOutputFormat::MP4)
        return {};
    return FormatCatalogText(strings.Main.RotationLostInCopy, QString::number(info.Rotation),
                             OutputFormatIniName(s.OutputFormat));
}

// The output format's settings name in lower case, with a leading dot when asked.
QString GetExt(const TEncoderSettings& settings, bool withDot) {
    const QString ext = OutputFormatIniName(settings.OutputFormat).toLower();
    return withDot ? u'.' + ext : ext;
}

bool H264Mode(const TEncoderSettings& settings) {
    return settings.IsAvi() && settings.Avi.VideoCodec == vcH264 && !settings.Avi.DoNotCopyVideo;
}

bool CopiesPicture(const TEncoderSettings& s) {
    if (s.IsAvi())
        return !s.Avi.DoNotCopyVideo && s.Avi.VideoCodec == vcCopy;
    return s.IsModern() && !s.Modern.DoNotCopyVideo && s.Modern.VideoCodec == mvCopy;
}

// In the AVI page, two passes are ignored for WMV1 and when video is dropped; for MPEG the
// checkbox alone decides.
bool TwoPassInForce(const TEncoderSettings& s) {
    if (s.IsModern())
        return s.Modern.Video2Pass && ModernTwoPassPossible(s.Modern);
    return s.IsMpg() ? s.Mpg.Video2Pass
                     : s.Avi.Video2Pass && s.Avi.VideoCodec != vcWmv1 && !s.Avi.DoNotCopyVideo;
}

// h264 with pass 2 gives " -preset:v faster -pass 2 "; any other pass adds nothing for the pass.
QString RunOptionsBetweenPieces(bool h264, int pass) {
    QString middle = h264 ? QStringLiteral(" -preset:v faster ") : QStringLiteral(" ");
    if (pass == 1 || pass == 2)
        middle += QStringLiteral("-pass %1 ").arg(pass);
    return middle;
}

namespace {

// The Ogg muxer writes the chapters of a part at times not moved by its start: an Opus part
// keeps none rather than wrong ones.
QString PartChapterArguments(const TMediaPart& part, bool ogg) {
    return !part.IsWhole() && ogg ? QStringLiteral("-map_chapters -1 ") : QString();
}

} // namespace

// Each extra input gets the part's seek options before it, so subtitle files start at the same
// point as the main input.
QString FurtherInputArguments(const TArgumentPieces& p, const TMediaPart& part) {
    QString text;
    for (const QString& input : p.Inputs)
        text += PartSeekArguments(part) + input + u' ';
    return text;
}

// Output to ".opus" is treated as Ogg for the chapter rule. The run options go between the
// advanced and additional pieces, and the output path comes last.
QString ArgumentString(const TArgumentPieces& p, const QString& input, const QString& output,
                       bool h264, int pass, const TMediaPart& part) {
    const QString middle = RunOptionsBetweenPieces(h264, pass);
    const bool ogg = output.endsWith(QStringLiteral(".opus"), Qt::CaseInsensitive);
    return QStringLiteral("-y ") + PartSeekArguments(part) + QStringLiteral("-i ") +
           QuoteArgument(input) + u' ' + FurtherInputArguments(p, part) +
           PartLengthArguments(part) + PartChapterArguments(part, ogg) + p.VCodec + u' ' +
           p.VParams + u' ' + p.ACodec + u' ' + p.AParams + u' ' + p.AdvParams + middle +
           p.AddParams + u' ' + QuoteArgument(output);
}

QString CommandPreviewText(const TEncoderSettings& s, const TArgumentPieces& p,
                           const QString& inputPath, const TMediaPart& part) {
    const QString input = QStringLiteral("<input_file>");
    const QString output = QStringLiteral("<output_file>");
    const QString head = QStringLiteral("-y ") + PartSeekArguments(part) + QStringLiteral("-i ") +
                         input + u' ' + FurtherInputArguments(p, part) + PartLengthArguments(part) +
                         PartChapterArguments(part, s.OutputFormat == TOutputFormat::OPUS) +
                         p.VCodec + u' ' + p.VParams + u' ' + p.ACodec + u' ' + p.AParams + u' ' +
                         p.AdvParams;
    const QString twoLines = QStringLiteral("\r\n\r\n");
    // The preview shows the two passes the user asked for on the AVI page, also where a batch
    // makes one (WMV1, or the video copied): it is the text users have long compared with their
    // settings, and keeps showing what the checkbox says. A batch follows TwoPassInForce.
    const bool twoPass = s.IsModern() ? TwoPassInForce(s)
                         : s.IsMpg()  ? s.Mpg.Video2Pass
                                      : s.Avi.Video2Pass;
    const bool h264 = !s.IsMpg() && H264Mode(s);
    QString text;
    if (twoPass && h264) {
        text = head + QStringLiteral(" -pass 1 ") + QStringLiteral(" -preset:v faster ") +
               p.AddParams + u' ' + output + twoLines + head + QStringLiteral(" -pass 2 ") +
               QStringLiteral(" -preset:v faster ") + p.AddParams + u' ' + output;
    } else if (twoPass) {
        text = head + QStringLiteral(" -pass 1 ") + p.AddParams + u' ' + output + twoLines + head +
               QStringLiteral(" -pass 2 ") + p.AddParams + u' ' + output;
    } else if (h264) {
        text = head + QStringLiteral(" -preset:v faster ") + p.AddParams + QStringLiteral("  ") +
               output;
    } else {
        text = head + u' ' + p.AddParams + u' ' + output;
    }
    // One pass that turns each run of three spaces into one, which removes the gaps left by empty
    // pieces.
    text.replace(QStringLiteral("   "), QStringLiteral(" "));
    // Only the first placeholder is replaced by the quoted input path; the output placeholder
    // stays.
    if (!inputPath.isEmpty())
        text.replace(text.indexOf(input), input.size(), QuoteArgument(inputPath));
    return text;
}
