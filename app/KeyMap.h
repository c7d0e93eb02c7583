#pragma once
// The operator's key map: which action a key-down in the main window runs,
// given the run mode and the Play-key options. Pure, so that the whole map
// can be checked as a table; the window's key handler carries the actions out.
#include <QString>
#include <Qt>

namespace tessaly {

enum class KeyAction {
    None,           // not ours: the key goes on to the focused control
    Swallow,        // eaten, nothing happens (Right arrow)
    Play,           // execute the selected cue
    VideoResume,    // Alt + a Play key
    Stop,           // S, keypad +
    StopAll,        // Esc, T
    FadeAll,        // D, keypad -
    Fade,           // F
    Resume,         // E, keypad *
    Pause,          // A, keypad /
    Rewind,         // R
    ToggleTimerDir, // Ctrl+T
    SendBack,       // End
    HotKey,         // F1..F12, K, L; argument: the hot-key number 1..14
    SelectPrevious, // Up
    SelectNext,     // Down
    LevelUp,        // Alt+Up
    LevelDown,      // Alt+Down
    NumPadDigit,    // keypad 0..9 in the Num Pad run mode; argument: the digit
    NumPadClear,    // keypad "." in the Num Pad run mode
};

struct KeyOptions {
    int runMode = 0;  // 0 Build, 1 Theatre, 2 Num Pad, 3 Build/Static, 4 Laptop, 5 Laptop/Theater
    int playKey = 13; // 13 Enter / Return, 32 Space Bar
    bool addPgDn = false; // "+ Page Down" also plays
};

struct KeyMapping {
    KeyAction action = KeyAction::None;
    int argument = 0;
    bool operator==(const KeyMapping&) const = default;
};

// `modifiers` may carry Qt::KeypadModifier for keys of the numeric keypad.
KeyMapping mapKey(int key, Qt::KeyboardModifiers modifiers, const KeyOptions& options);

// True for a key-down that is one of the Play keys (whatever the modifiers).
bool isPlayKey(int key, Qt::KeyboardModifiers modifiers, const KeyOptions& options);

QString keyActionName(KeyAction action);

// The numeric-entry buffer of the Num Pad run mode: digits typed on the
// keypad name a cue number.
class NumPadEntry {
public:
    // Applies a keypad digit (0..9) or the clear key; returns the row to
    // select (0-based) or -1 when nothing is to be selected. `rowCount` is the
    // number of cues in the list.
    int digit(int d, int rowCount);
    void clear() { buffer_.clear(); }
    const QString& buffer() const { return buffer_; }

private:
    QString buffer_;
};

} // namespace tessaly
