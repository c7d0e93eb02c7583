/*
 * Turns a key press and its modifiers into one KeyAction and a number, under the operator's key
 * options. The play key is tested first, then keys that act in every run mode, then keypad
 * operators and digits. The Num Pad run mode stops there, while other modes go on to arrows,
 * F-keys and letters. NumPadEntry collects typed digits into a row index.
 */
#include "app/KeyMap.h"

namespace tessaly {
namespace {
// The runMode value of the Num Pad run mode.
constexpr int kNumPadMode = 2;

bool playKeyFor(int key, const KeyOptions& o, bool keypad) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The Num Pad run mode always plays on Enter (the keypad's included).
    const int code = o.runMode == kNumPadMode ? 13 : o.playKey;
    // playKey 13 matches Return or Enter, the keypad's included; 32 matches Space only off the
    // keypad. P always plays, and Page Down plays when addPgDn is set.
    if ((code == 13 && enter) || (code == 32 && key == Qt::Key_Space && !keypad))
        return true;
    if (key == Qt::Key_P)
        return true;
    return o.addPgDn && key == Qt::Key_PageDown;
}
} // namespace

bool isPlayKey(int key, Qt::KeyboardModifiers modifiers, const KeyOptions& options) {
    return playKeyFor(key, options, modifiers.testFlag(Qt::KeypadModifier));
}

KeyMapping mapKey(int key, Qt::KeyboardModifiers modifiers, const KeyOptions& o) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Keypad is taken out so that a keypad key with Alt alone still compares equal to
    // Qt::AltModifier below.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const bool numPad = o.runMode == kNumPadMode;

    if (playKeyFor(key, o, keypad)) {
        // Ctrl with a letter is a shortcut of its own, never a GO.
        if (ctrl && key == Qt::Key_P)
            return {};
        // Only Alt alone turns the play key into VideoResume; Ctrl or Shift with it still plays,
        // except Ctrl+P.
        return {mods == Qt::AltModifier ? KeyAction::VideoResume : KeyAction::Play, 0};
    }
    // Escape, T and End are checked before the Num Pad return, so they act in every run mode.
    if (key == Qt::Key_Escape)
        return {KeyAction::StopAll, 0};
    if (key == Qt::Key_T && !alt)
        return {ctrl ? KeyAction::ToggleTimerDir : KeyAction::StopAll, 0};
    if (key == Qt::Key_End && !keypad)
        return {KeyAction::SendBack, 0};

    if (keypad) {
        switch (key) {
        case Qt::Key_Plus:
            return {KeyAction::Stop, 0};
        case Qt::Key_Minus:
            return {KeyAction::FadeAll, 0};
        case Qt::Key_Asterisk:
            return {KeyAction::Resume, 0};
        case Qt::Key_Slash:
            return {KeyAction::Pause, 0};
        default:
            break;
        }
        // The digit is the value: keypad 7 gives {NumPadDigit, 7}.
        if (numPad && key >= Qt::Key_0 && key <= Qt::Key_9)
            return {KeyAction::NumPadDigit, key - Qt::Key_0};
        if (numPad && (key == Qt::Key_Period || key == Qt::Key_Comma || key == Qt::Key_Delete))
            return {KeyAction::NumPadClear, 0};
    }
    // In the Num Pad run mode the letters, function keys, arrows and Alt keys rest.
    if (numPad)
        return {};

    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (alt)
            return {key == Qt::Key_Up ? KeyAction::LevelUp : KeyAction::LevelDown, 0};
        return {key == Qt::Key_Up ? KeyAction::SelectPrevious : KeyAction::SelectNext, 0};
    }
    if (key == Qt::Key_Right && !alt)
        return {KeyAction::Swallow, 0};
    // Letters and function keys with Ctrl or Alt belong to menus and shortcuts
    // (Alt+F4 closes the window).
    if (ctrl || alt)
        return {};
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return {KeyAction::HotKey, key - Qt::Key_F1 + 1};
    if (keypad)
        return {};
    switch (key) {
    case Qt::Key_K:
        return {KeyAction::HotKey, 13};
    case Qt::Key_L:
        return {KeyAction::HotKey, 14};
    case Qt::Key_S:
        return {KeyAction::Stop, 0};
    case Qt::Key_D:
        return {KeyAction::FadeAll, 0};
    case Qt::Key_F:
        return {KeyAction::Fade, 0};
    case Qt::Key_E:
        return {KeyAction::Resume, 0};
    case Qt::Key_A:
        return {KeyAction::Pause, 0};
    case Qt::Key_R:
        return {KeyAction::Rewind, 0};
    default:
        return {};
    }
}

QString keyActionName(KeyAction a) {
    static const char* const names[] = {"None",     "Swallow",   "Play",           "VideoResume",
                                        "Stop",     "StopAll",   "FadeAll",        "Fade",
                                        "Resume",   "Pause",     "Rewind",         "ToggleTimerDir",
                                        "SendBack", "HotKey",    "SelectPrevious", "SelectNext",
                                        "LevelUp",  "LevelDown", "NumPadDigit",    "NumPadClear"};
    // The table is indexed by the enum's value, so its order must follow KeyAction's declaration
    // order.
    return QString::fromLatin1(names[static_cast<int>(a)]);
}

int NumPadEntry::digit(int d, int rowCount) {
    if (d < 0) {
        buffer_.clear();
        return -1;
    }
    // A leading 0 means nothing.
    if (d == 0 && buffer_.isEmpty())
        return -1;
    buffer_ += QChar(u'0' + d);
    const int number = buffer_.toInt();
    // The buffered number must be in 1..rowCount. With 12 rows, 1 then 2 returns row 11, and a
    // further 3 makes 123, which clears the buffer and returns -1.
    if (number - 1 > rowCount - 1 || rowCount <= 0) {
        buffer_.clear();
        return -1;
    }
    return number - 1;
}

} // namespace tessaly
