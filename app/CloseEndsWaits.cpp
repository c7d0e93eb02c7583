/*
 * Filters the window's events. Its Close event marks the application as terminating, and returning
 * false lets every event, the close included, go on.
 */
#include "app/CloseEndsWaits.h"

#include <QEvent>

#include "core/Wait.h"

namespace tessaly {

CloseEndsWaits::CloseEndsWaits(QObject* window) : QObject(window) {
    window->installEventFilter(this);
}

bool CloseEndsWaits::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Close)
        setApplicationTerminating(true);
    return false;
}

} // namespace tessaly
