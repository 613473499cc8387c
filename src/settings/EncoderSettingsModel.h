#pragma once

#include "settings/EncoderCaps.h"
#include "settings/EncoderSettings.h"

#include <QObject>

// The encoder settings the main window works with, and the encoders the encoder program has:
// one owner, read by everything that needs them (a batch, the command line preview, the size
// estimate, the preview), told to whoever follows them.
class TEncoderSettingsModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const TEncoderSettings& Current() const { return Settings; }
    void Set(const TEncoderSettings& settings);
    // The encoders the encoder program has (unknown until it has answered).
    const TEncoderList& Encoders() const { return EncoderList; }
    void SetEncoders(const TEncoderList& encoders);

Q_SIGNALS:
    // The settings or the encoders changed.
    void Changed();

private:
    TEncoderSettings Settings;
    TEncoderList EncoderList;
};
