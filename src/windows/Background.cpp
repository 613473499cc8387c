#include "windows/Background.h"

#include "windows/Widgets.h"

namespace {
// How many runs each widget waits for.
const char* const WaitsProperty = "zorvaneBackgroundWaits";

void AddWait(QWidget* widget, int delta) {
    const int waits = widget->property(WaitsProperty).toInt() + delta;
    widget->setProperty(WaitsProperty, waits);
    if (delta > 0 && waits == 1)
        widget->setCursor(Qt::BusyCursor);
    else if (waits == 0)
        widget->unsetCursor();
}
} // namespace

TBackground::TBusy::TBusy(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets)
        if (widget) {
            Widgets.append(widget);
            AddWait(widget, 1);
        }
}

// Made and destroyed on the window's thread: the last copy goes with the relayed call.
TBackground::TBusy::~TBusy() {
    for (const QPointer<QWidget>& widget : Widgets)
        if (widget)
            AddWait(widget, -1);
}

bool TBackground::TBusy::Alive() const {
    for (const QPointer<QWidget>& widget : Widgets)
        if (!widget)
            return false;
    return true;
}

void TBackground::TBusy::Fail(const QString& message) const {
    if (Alive() && !Widgets.isEmpty())
        Guarded(Widgets.first(), [&] { throw std::runtime_error(message.toStdString()); });
}
