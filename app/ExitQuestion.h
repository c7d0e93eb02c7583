#pragma once
// File > Exit and closing the window ask first while cues play: ending the
// program in the middle of a show is a click an operator wants to take back.
// A shutdown the system asks for (SIGTERM, which marks the program as
// terminating before it closes the window) does not ask.
#include <functional>
#include <QObject>

class QWidget;

namespace tessaly {

class ExitQuestion : public QObject {
public:
    // Watches `window`'s close (and is owned by it). Install it after every
    // other close watcher: the one installed last sees the close first, and
    // a close the operator takes back must reach none of them.
    ExitQuestion(QWidget* window, std::function<bool()> cuesRunning);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> cuesRunning_;
};

} // namespace tessaly
