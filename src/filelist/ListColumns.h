#pragma once

#include <QString>
#include <array>
#include <string_view>

// The 30 columns of the file list, in their default order (position 0 first).
struct TListColumn {
    const char16_t* Name; // "colNo"; the settings keys are formed from it
    int DefaultWidth;
    bool DefaultVisible;
    bool Hideable; // has a visibility action and a "_Visible" key
};

inline constexpr int ListColumnCount = 30;
// The columns every settings file has keys for; the newer ones after them keep their keys only
// when they differ from the defaults, so that a settings file is written as it always was.
inline constexpr int StoredColumnCount = 29;

// The columns by name, in the default order; each is the column of ListColumns named "col" and
// its name.
enum class ListColumn {
    No,
    Active,
    Icon,
    FileName,
    Directory,
    Size,
    Duration,
    Video,
    VideoCodec,
    VideoCodecID,
    VideoProfile,
    VideoBitrate,
    VideoWidth,
    VideoHeight,
    VideoResolution,
    VideoDisplayAspect,
    VideoFPS,
    VideoBpp,
    VideoScanType,
    VideoStreamSize,
    Audio,
    AudioCodec,
    AudioCodecID,
    AudioProfile,
    AudioBitrate,
    AudioChannels,
    AudioSampling,
    AudioStreamSize,
    Status,
    Part,
};

// clang-format off
inline constexpr std::array<TListColumn, ListColumnCount> ListColumns{{
    {u"colNo", 40, true, true},
    {u"colActive", 34, true, false},
    {u"colIcon", 24, true, true},
    {u"colFileName", 220, true, false},
    {u"colDirectory", 180, true, true},
    {u"colSize", 70, true, true},
    {u"colDuration", 70, true, true},
    {u"colVideo", 120, true, true},
    {u"colVideoCodec", 80, false, true},
    {u"colVideoCodecID", 80, false, true},
    {u"colVideoProfile", 80, false, true},
    {u"colVideoBitrate", 80, false, true},
    {u"colVideoWidth", 80, false, true},
    {u"colVideoHeight", 80, false, true},
    {u"colVideoResolution", 80, false, true},
    {u"colVideoDisplayAspect", 80, false, true},
    {u"colVideoFPS", 80, false, true},
    {u"colVideoBpp", 80, false, true},
    {u"colVideoScanType", 80, false, true},
    {u"colVideoStreamSize", 80, false, true},
    {u"colAudio", 120, true, true},
    {u"colAudioCodec", 80, false, true},
    {u"colAudioCodecID", 80, false, true},
    {u"colAudioProfile", 80, false, true},
    {u"colAudioBitrate", 80, false, true},
    {u"colAudioChannels", 80, false, true},
    {u"colAudioSampling", 80, false, true},
    {u"colAudioStreamSize", 80, false, true},
    {u"colStatus", 90, true, true},
    {u"colPart", 190, true, true},
}};
// clang-format on

// The order in which the settings file lists the columns' keys: the status column follows the
// duration there.
inline constexpr std::array<int, StoredColumnCount> ListColumnKeyOrder{
    0,  1,  2,  3,  4,  5,  6,  28, 7,  8,  9,  10, 11, 12, 13,
    14, 15, 16, 18, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27};

// The place of a column in the default order ("colDirectory": 4); -1 for no such column.
constexpr int ListColumnIndex(std::u16string_view name) {
    for (int i = 0; i < ListColumnCount; ++i)
        if (name == ListColumns[size_t(i)].Name)
            return i;
    return -1;
}

// Every name of the enumeration is the name of its column.
static_assert(ListColumnIndex(u"colNo") == int(ListColumn::No));
static_assert(ListColumnIndex(u"colActive") == int(ListColumn::Active));
static_assert(ListColumnIndex(u"colIcon") == int(ListColumn::Icon));
static_assert(ListColumnIndex(u"colFileName") == int(ListColumn::FileName));
static_assert(ListColumnIndex(u"colDirectory") == int(ListColumn::Directory));
static_assert(ListColumnIndex(u"colSize") == int(ListColumn::Size));
static_assert(ListColumnIndex(u"colDuration") == int(ListColumn::Duration));
static_assert(ListColumnIndex(u"colVideo") == int(ListColumn::Video));
static_assert(ListColumnIndex(u"colVideoCodec") == int(ListColumn::VideoCodec));
static_assert(ListColumnIndex(u"colVideoCodecID") == int(ListColumn::VideoCodecID));
static_assert(ListColumnIndex(u"colVideoProfile") == int(ListColumn::VideoProfile));
static_assert(ListColumnIndex(u"colVideoBitrate") == int(ListColumn::VideoBitrate));
static_assert(ListColumnIndex(u"colVideoWidth") == int(ListColumn::VideoWidth));
static_assert(ListColumnIndex(u"colVideoHeight") == int(ListColumn::VideoHeight));
static_assert(ListColumnIndex(u"colVideoResolution") == int(ListColumn::VideoResolution));
static_assert(ListColumnIndex(u"colVideoDisplayAspect") == int(ListColumn::VideoDisplayAspect));
static_assert(ListColumnIndex(u"colVideoFPS") == int(ListColumn::VideoFPS));
static_assert(ListColumnIndex(u"colVideoBpp") == int(ListColumn::VideoBpp));
static_assert(ListColumnIndex(u"colVideoScanType") == int(ListColumn::VideoScanType));
static_assert(ListColumnIndex(u"colVideoStreamSize") == int(ListColumn::VideoStreamSize));
static_assert(ListColumnIndex(u"colAudio") == int(ListColumn::Audio));
static_assert(ListColumnIndex(u"colAudioCodec") == int(ListColumn::AudioCodec));
static_assert(ListColumnIndex(u"colAudioCodecID") == int(ListColumn::AudioCodecID));
static_assert(ListColumnIndex(u"colAudioProfile") == int(ListColumn::AudioProfile));
static_assert(ListColumnIndex(u"colAudioBitrate") == int(ListColumn::AudioBitrate));
static_assert(ListColumnIndex(u"colAudioChannels") == int(ListColumn::AudioChannels));
static_assert(ListColumnIndex(u"colAudioSampling") == int(ListColumn::AudioSampling));
static_assert(ListColumnIndex(u"colAudioStreamSize") == int(ListColumn::AudioStreamSize));
static_assert(ListColumnIndex(u"colStatus") == int(ListColumn::Status));
static_assert(ListColumnIndex(u"colPart") == int(ListColumn::Part));
