#pragma once

#include "settings/EncoderSettings.h"

#include <QSet>
#include <QString>
#include <QStringList>

struct TAppStrings;

// The encoders an encoder program has, from its own list ("ffmpeg -encoders"). Unknown (the
// program could not be asked) counts as having every one: the run itself then says what fails.
struct TEncoderList {
    bool Known = false;
    QSet<QString> Names;
    bool Has(const QString& name) const { return !Known || Names.contains(name); }
};

// The names of the list's rows (" V....D libx264   libx264 H.264 ...").
TEncoderList ParseEncoderList(const QStringList& lines);
// The program's list, asked once per encoder path; later calls answer from memory.
TEncoderList EncodersOf(const QString& ffmpegExe);

// The encoder the AAC row uses with this encoder program: "libfdk_aac" when the program has it,
// otherwise its own "aac" (Linux builds of FFmpeg seldom carry libfdk_aac).
QString AacEncoderFor(const QString& ffmpegExe);
QString AacEncoderFor(const TEncoderList& encoders);

// Whether the settings run an encoder the encoder program may lack (MP4, MKV, WebM and the sound
// alone, unless they copy every stream they write): only then is its list asked for.
bool SettingsNeedEncoderList(const TEncoderSettings& s);
// Why the MP4, MKV, WebM or sound-only settings cannot run with this encoder program: the
// container cannot hold a chosen codec, or the program lacks its encoder. Empty when they can
// (and for AVI and MPG).
QString ModernSettingsProblem(const TEncoderSettings& s, const TEncoderList& encoders,
                              const TAppStrings& strings);
// Why a row of the modern codec lists is not to be chosen for the container; empty when it is.
QString ModernVideoCodecUnavailable(TOutputFormat format, int codec, const TEncoderList& encoders,
                                    const TAppStrings& strings);
QString ModernAudioCodecUnavailable(TOutputFormat format, int codec, const TEncoderList& encoders,
                                    const TAppStrings& strings);

// The encoder's own description of its options ("ffmpeg -h long"), lines joined by LF; empty when
// the encoder cannot be run.
QString EncoderLongHelp(const QString& ffmpegExe);
