#pragma once

#include "filelist/VideoFileInfo.h"
#include "settings/EncoderSettings.h"

#include <QList>
#include <QString>

// A subtitle track of a source, as the encoder describes it.
struct TSubtitleTrack {
    int StreamIndex = 0;
    QString Codec;    // the encoder's name: "subrip", "ass", "mov_text", "hdmv_pgs_subtitle", ...
    QString Language; // as the source says ("eng"); empty when it says none
    bool Picture = false; // drawn subtitles (DVD, Blu-ray, DVB), not text
};

// The subtitle tracks of an analysed file, in stream order.
QList<TSubtitleTrack> SubtitleTracksOf(const TVideoFileInfo& info);
bool IsPictureSubtitle(const QString& codec);
// What the container writes a kept track as: Matroska as it is ("copy"), MP4 "mov_text", WebM
// "webvtt"; empty where it cannot hold it (a drawn track in MP4 or WebM; AVI, MPG and the
// sound-only formats hold none).
QString SubtitleCodecFor(TOutputFormat format, const TSubtitleTrack& track);

// A file name as a filter option's value inside a filter graph: quotes, colons, commas, brackets
// and backslashes escaped at both levels the encoder reads.
QString FilterGraphPath(const QString& path);
