#pragma once

#include "commands/ArgumentBuilder.h"
#include "settings/EncoderSettings.h"

#include <QObject>
#include <functional>

class QTimer;
class TAnalysisCache;
class TBackground;
class TFileListPanel;
struct TAppStrings;

// The checked files' estimated output size in the list's footer, made a moment after the last
// change off the window's thread from the analyses the list keeps; an older round's answer is
// dropped.
class TFooterEstimate : public QObject {
public:
    struct THost {
        TFileListPanel* List = nullptr;
        TAnalysisCache* Cache = nullptr;
        const TBackground* Work = nullptr;
        std::function<TEncoderSettings()> Settings;
        std::function<TBuilderEnvironment()> Environment;
    };
    TFooterEstimate(const TAppStrings& strings, THost host, QObject* parent);
    // The settings, the checks or the analyses changed.
    void Renew();

private:
    void Estimate();

    const TAppStrings& Strings;
    THost Host;
    QTimer* Timer;
    quint64 Round = 0; // the newest estimate asked for
};
