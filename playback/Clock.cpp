// The clock trigger: a cue armed with a time of day starts at the minute
// change that reaches it.
#include "playback/RunTimer.h"

namespace tessaly::playback {

void Player::setClock(std::function<QTime()> clock) {
    runTimer().clock = std::move(clock);
}

QTime Player::clockNow() {
    RunTimer& rt = runTimer();
    return rt.clock ? rt.clock() : QTime::currentTime();
}

void Player::startMinuteWatch() {
    RunTimer& rt = runTimer();
    rt.lastMinute = clockNow().minute();
    if (!rt.minute.isActive())
        rt.minute.start();
}

void Player::Clock1MinuteChange() {
    if (!state_.clockTrigger)
        return;
    state_.minuteCounter += 1;
    if (state_.minuteCounter >= state_.minutesToWait) {
        state_.clockTrigger = false;
        state_.triggerWatchRow = -1;
        PlayaFile(QStringLiteral("wallwait"), false);
    }
}

} // namespace tessaly::playback
