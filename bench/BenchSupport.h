#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

// The start of a bench program that drives the real window: the offscreen platform unless
// another is asked for, and a settings folder of its own, gone when the program ends. Made before
// the application object.
class TBenchStart {
public:
    TBenchStart() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    }

private:
    QTemporaryDir Config;
};
