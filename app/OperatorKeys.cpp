#include "app/OperatorKeys.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QSlider>

#include "app/MainWindow.h"
#include "app/PlayRequests.h"
#include "app/TransportBar.h"
#include "core/Log.h"
#include "playback/Player.h"

namespace tessaly {

namespace {
// An auto-repeat's key-up and key-down carry the same time stamp (a
// millisecond may tick between them); no hand releases and presses a key
// again that fast.
constexpr quint64 kRepeatPairMs = 2;
} // namespace

OperatorKeys::OperatorKeys(MainWindow& window) : QObject(&window), window_(window) {}

// The X server repeats a held key as a key-up and a key-down. Qt marks the
// pair as a repeat only when the key-down has already arrived as it reads
// the key-up, which a busy event loop misses: the time stamps tell at any
// load.
bool OperatorKeys::isRepeat(const QKeyEvent* key) const {
    if (key->isAutoRepeat())
        return true;
    return key->timestamp() != 0 && key->key() == releasedKey_ && key->timestamp() >= releasedAt_ &&
           key->timestamp() - releasedAt_ <= kRepeatPairMs;
}

KeyOptions OperatorKeys::options() const {
    const AppSettings& s = window_.settings();
    return {s.runMode, s.playKey, s.addPgDn};
}

bool OperatorKeys::keyDown(QKeyEvent* key) {
    const bool repeat = isRepeat(key);
    if (logLevel() > 1 && !repeat)
        Log(QStringLiteral("Key: ") + QString::number(key->nativeVirtualKey()));
    const KeyMapping m = mapKey(key->key(), key->modifiers(), options());
    if (m.action == KeyAction::None)
        return false;
    if (m.action == KeyAction::Play || m.action == KeyAction::VideoResume) {
        // Swallowed always; acted on once per press, however long it is held.
        const bool waiting = window_.playRequests() && window_.playRequests()->waiting();
        if (guard_ || waiting || repeat) {
            guard_ = true;
            return true;
        }
        guard_ = true;
        numPad_.clear();
        if (m.action == KeyAction::VideoResume) {
            if (auto* p = window_.services().player.get(); p && p->links().video)
                p->links().video->dvdresume();
            return true;
        }
        play(key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        return true;
    }
    // A held arrow walks the list or rides the level as in any list; every
    // other held key acts once (a held S stops once, a held F5 fires once).
    const bool repeats = m.action == KeyAction::SelectPrevious ||
                         m.action == KeyAction::SelectNext || m.action == KeyAction::LevelUp ||
                         m.action == KeyAction::LevelDown;
    if (repeat && !repeats)
        return true;
    run(m);
    return true;
}

void OperatorKeys::keyUp(QKeyEvent* key) {
    if (key->isAutoRepeat())
        return;
    guard_ = false;
    releasedKey_ = key->key();
    releasedAt_ = key->timestamp();
}

// With Enter as the Play key one stroke executes one cue: the key-down and
// the character it produces are the same stroke.
void OperatorKeys::play(bool enterKey) {
    if (PlayRequests* go = window_.playRequests())
        go->go(enterKey ? QStringLiteral("return key") : QStringLiteral("space bar"));
}

void OperatorKeys::run(const KeyMapping& m) {
    playback::Player* p = window_.services().player.get();
    const show::CueTable& table = window_.currentShow().table();
    switch (m.action) {
    case KeyAction::SendBack:
        window_.lower();
        return;
    case KeyAction::ToggleTimerDir:
        if (toggleTimerDir_)
            toggleTimerDir_();
        return;
    case KeyAction::Swallow:
        return;
    case KeyAction::SelectPrevious:
        if (window_.selectedRow() > 0) {
            window_.selectRow(window_.selectedRow() - 1);
            tellSecondary();
        }
        return;
    case KeyAction::NumPadClear:
        numPad_.clear();
        return;
    case KeyAction::NumPadDigit: {
        const int row = numPad_.digit(m.argument, table.rowCount());
        if (row >= 0) {
            window_.selectRow(row);
            tellSecondary();
        }
        return;
    }
    case KeyAction::LevelUp:
    case KeyAction::LevelDown:
        stepLevels(m.action == KeyAction::LevelUp);
        return;
    default:
        break;
    }
    if (!p)
        return;
    switch (m.action) {
    case KeyAction::Stop:
        p->btnStopClick();
        break;
    case KeyAction::StopAll:
        p->btnStopAllClick();
        break;
    case KeyAction::FadeAll:
        p->FadeAllClick();
        break;
    case KeyAction::Fade:
        p->btnQFadeClick();
        break;
    case KeyAction::Resume:
        p->btnNotClick();
        break;
    case KeyAction::Pause:
        p->btnPauseClick();
        break;
    case KeyAction::Rewind:
        p->btnRewindClick();
        break;
    case KeyAction::HotKey:
        // A hot key with no cue leaves the selection and its arming alone.
        if (table.isRow(table.hotKeyRow(m.argument)) &&
            (!window_.playRequests() ||
             window_.playRequests()->guardAdmits(QStringLiteral("hot key"))))
            p->PlayFkey(m.argument);
        break;
    case KeyAction::SelectNext:
        if (window_.selectedRow() < table.lastRow()) {
            p->BumpRow(true);
            tellSecondary();
        }
        break;
    default:
        break;
    }
}

// Play-button sync: a secondary follows the selection the keys moved, so that
// its next GO plays the same line.
void OperatorKeys::tellSecondary() {
    playback::Player* p = window_.services().player.get();
    if (p && p->links().syncSend && window_.selectedRow() >= 0)
        p->links().syncSend(QStringLiteral("goto ") + QString::number(window_.selectedRow() + 1));
}

// Alt+Up / Alt+Down: the left level by 5 while there is room; the right one
// follows by itself when "Linked" is on, otherwise it is stepped too.
void OperatorKeys::stepLevels(bool up) {
    TransportBar* t = window_.transport();
    auto step = [up](QSlider* s) {
        if (up && s->value() < 96)
            s->setValue(s->value() + 5);
        else if (!up && s->value() > 4)
            s->setValue(s->value() - 5);
    };
    step(t->leftSlider());
    if (!t->linkedBox()->isChecked())
        step(t->rightSlider());
}

} // namespace tessaly
