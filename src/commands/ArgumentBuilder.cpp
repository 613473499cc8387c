// The builder of one file's command line: what its pieces share. The pieces themselves are
// made by concern: the picture, its filters, the sound, the streams and container, the run line.

#include "commands/ArgumentBuilder.h"

#include "commands/ArgumentText.h"
#include "localisation/AppStrings.h"

#include <QThread>

using namespace Qt::StringLiterals;
using namespace ArgumentText;

// Each of the six text pieces is trimmed in place; Inputs is left as it is.
void TArgumentPieces::Trim() {
    for (QString* p : {&VCodec, &VParams, &ACodec, &AParams, &AdvParams, &AddParams})
        *p = p->trimmed();
}

int GetProcessorCount() {
    const int count = QThread::idealThreadCount();
    // A count of zero or less means Qt could not tell the number of cores, so 2 is used.
    if (count <= 0)
        return 2;
    // A reported count above 32 gives 4, not the count: 8 stays 8, 64 gives 4.
    return count > 32 ? 4 : count;
}

int RoundToMultiple(int value, int step) {
    // A zero step gives 0 rather than dividing by zero.
    if (step == 0)
        return 0;
    if (value % step == 0)
        return value;
    // The quotient is rounded and multiplied back: 27 with step 10 gives 2.7, rounded to 3, so 30.
    return step * int(RoundHalfEven(double(value) / step));
}

QSize UprightSize(const TVideoFileInfo& info) {
    const TVideoStreamInfo& v = info.VideoStreams[0];
    // Any rotation whose absolute value leaves 90 modulo 180 (90, -90, 270) swaps width and
    // height; 0 and 180 keep them. The file needs a video stream.
    return std::abs(info.Rotation) % 180 == 90 ? QSize(v.Height, v.Width)
                                               : QSize(v.Width, v.Height);
}

TArgumentBuilder::TArgumentBuilder(const TEncoderSettings& settings,
                                   const TVideoFileInfo& currentFileInfo,
                                   const TAppStrings& strings,
                                   const TBuilderEnvironment& environment)
    : S(settings), Info(currentFileInfo), Strings(strings), Env(environment) {}

const TAudioStreamInfoX& TArgumentBuilder::AudioTrack(int n) const {
    // The track number counts from 1; anything below 1 takes the first slot, anything above
    // MaxAudioStreams the last.
    return Info.AudioStreams[size_t(std::clamp(n, 1, MaxAudioStreams) - 1)];
}

int TArgumentBuilder::Resolution() const {
    const int r = S.Advanced.Resolution;
    // Values 0 and 1 stand as they are; from 2 on, r - 2 indexes the list. With three entries, 4
    // reads index 2 and 5 falls back to 0.
    if (r >= 2 && r - 2 >= Env.ResolutionEntries.size())
        return 0;
    return r;
}

QString TArgumentBuilder::ResolutionEntry() const {
    const int r = Resolution();
    // Empty for 0 and 1, which have no list entry.
    return r >= 2 ? Env.ResolutionEntries.at(r - 2) : QString();
}

bool TArgumentBuilder::Reject(const QString& message, const QString& text) const {
    if (Env.Warnings != nullptr)
        Env.Warnings->ShowWarning(FormatCatalogText(message, text));
    // Always false, so a caller can return the result of its rejection directly; without a sink
    // the warning is dropped.
    return false;
}

QString TArgumentBuilder::GetAdditionalParamsStr() const {
    QString text;
    // Each line gets a leading space; the first one is removed by Trim in Pieces.
    for (const QString& line : S.Advanced.AdditionalParams)
        text += u' ' + line;
    return text;
}

TArgumentPieces TArgumentBuilder::Pieces() const {
    // Video and sound are built once each, so that each optional gives both its text and whether
    // it was rejected.
    const TArgumentPiece video = GetVideoParamsStr();
    const TArgumentPiece audio = GetAudioParamsStr();
    TArgumentPieces p{GetVideoCodecStr(),     video.value_or(QString()),
                      GetAudioCodecStr(),     audio.value_or(QString()),
                      GetAdvancedParamsStr(), GetAdditionalParamsStr(),
                      GetExtraInputs()};
    // A rejected piece becomes an empty string above; this flag is what tells the caller.
    p.Rejected = !video || !audio;
    p.Trim();
    return p;
}
