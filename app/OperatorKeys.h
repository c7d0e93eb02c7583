#pragma once
// The main window's key handler: it sees every key before the window's
// controls, looks the key up in the key map and runs the action on the
// player and the window. It holds the Play-key guard (one GO per press, none
// while a GO waits for its cue) and the Num Pad mode's numeric entry.
#include <functional>
#include <QObject>

#include "app/KeyMap.h"

class QKeyEvent;

namespace tessaly {

class MainWindow;

class OperatorKeys : public QObject {
    Q_OBJECT
public:
    explicit OperatorKeys(MainWindow& window);

    // Ctrl+T: "Timer Counts Down" (the clock menu owns the item).
    void setToggleTimerDirection(std::function<void()> f) { toggleTimerDir_ = std::move(f); }

    // A key-down: true when the key was ours (it is then swallowed).
    bool keyDown(QKeyEvent* key);
    // Any key-up (not an auto-repeat's) clears the Play-key guard.
    void keyUp(QKeyEvent* key);
    // True for a key-down that the keyboard's auto-repeat made, also when the
    // event does not say so (see OperatorKeys.cpp).
    bool isRepeat(const QKeyEvent* key) const;

    KeyOptions options() const;
    const NumPadEntry& numPadEntry() const { return numPad_; }
    bool playGuard() const { return guard_; }

private:
    void play(bool enterKey);
    void run(const KeyMapping& m);
    void stepLevels(bool up);
    void tellSecondary();

    MainWindow& window_;
    std::function<void()> toggleTimerDir_;
    NumPadEntry numPad_;
    bool guard_ = false; // a Play key is down
    // The last key-up: an auto-repeat's key-up and key-down share its time.
    int releasedKey_ = 0;
    quint64 releasedAt_ = 0;
};

} // namespace tessaly
