#pragma once
// The clockwork that watches running cues: the run timer, the advance timer,
// the wall clock of the clock trigger and what they remember between ticks.
#include <cstdint>
#include <functional>
#include <map>
#include <QString>
#include <QTime>
#include <QTimer>

#include "playback/Player.h"

namespace tessaly::playback {

class Player::RunTimer {
public:
    QTimer run;     // 100 ms, RunTimerTimer
    QTimer adv;     // "BumpWait" ms, once, ADVTimer1Timer
    QTimer trigger; // once: a time-line position due before the next tick
    QTimer minute;  // polls the wall clock for the minute change
    bool countsDown = false;
    std::map<int, QString> shownColumn3;    // per row: the column 3 and 4 texts last written
    std::map<int, std::uint32_t> autoFaded; // per row: the channel its auto fade started on
    std::function<QTime()> clock;
    std::function<QString(bool)> videoFileOf;
    int lastMinute = -1;
};

} // namespace tessaly::playback
