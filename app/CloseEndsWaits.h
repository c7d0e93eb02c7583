#pragma once
// Close, Exit and SIGTERM (which closes the window) end every pending wait at
// once: when the main window is about to close, the program is marked as
// closing, so that waits a command or a cue started (a packet's wait for the
// done flag, a cue being prepared, a fade) return instead of holding the
// shutdown and the single-instance lock.
#include <QObject>

namespace tessaly {

class CloseEndsWaits : public QObject {
public:
    // Watches `window` (and is owned by it).
    explicit CloseEndsWaits(QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tessaly
