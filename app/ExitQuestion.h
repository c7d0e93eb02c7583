#pragma once
// File > Exit and closing the window ask first while cues play: ending the
// program in the middle of a show is a click an operator wants to take back.
// A shutdown the system asks for (SIGTERM, which marks the program as
// terminating before it closes the window) does not ask.
//
// A close that arrives while a GO is being carried out (the GO lets the
// window's events in while it works) waits until the GO is over, up to 2 s,
// and is then made again: the window does not shut down under a half-done
// GO, and the cue that GO started counts as playing when the question is
// asked. A command still busy after 2 s (a long wait) is closed under.
#include <functional>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace tessaly {

class ExitQuestion : public QObject {
public:
    // Watches `window`'s close (and is owned by it). Install it after every
    // other close watcher: the one installed last sees the close first, and
    // a close the operator takes back must reach none of them. `busy` says
    // whether a GO is under way.
    ExitQuestion(QWidget* window, std::function<bool()> cuesRunning,
                 std::function<bool()> busy = {});

    // The longest a close waits for a command under way.
    static constexpr int kHoldMs = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeAgain();

    std::function<bool()> cuesRunning_;
    std::function<bool()> busy_;
    QTimer retry_;
    QElapsedTimer held_; // since the close was first held back
    bool holding_ = false;
};

} // namespace tessaly
