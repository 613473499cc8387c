/*
 * Each setter replaces its whole value, then emits Changed so followers reread both.
 */
#include "settings/EncoderSettingsModel.h"

void TEncoderSettingsModel::Set(const TEncoderSettings& settings) {
    Settings = settings;
    Q_EMIT Changed();
}

void TEncoderSettingsModel::SetEncoders(const TEncoderList& encoders) {
    EncoderList = encoders;
    Q_EMIT Changed();
}
