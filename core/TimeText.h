#pragma once
// How every time the operator reads is written: whole seconds as minutes and
// seconds, "mm:ss" (minutes go on past 59: "75:03"; a time below zero, a cue
// run past its end, gets a minus: "-00:02"). A time still to come (time left,
// a length, a wait, a fade) is rounded up and a time gone by (time played)
// down, so a cue shows "00:00" left only once it has ended, its time left at
// its start is its length, and the list, the Playing area and the time
// display never disagree on the same second.
#include <QString>

namespace tessaly {

// Time played: whole seconds gone by (rounded down).
QString playedText(double seconds);
// Time left, a length, a wait or a fade to come: whole seconds to go (rounded up).
QString leftText(double seconds);
// Whole seconds as "mm:ss".
QString minutesSeconds(long long seconds);
// The whole seconds the two texts above stand for.
long long playedSeconds(double seconds);
long long leftSeconds(double seconds);

} // namespace tessaly
