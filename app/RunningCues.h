#pragma once
// What runs in the show right now, as the operator's panels show it: every
// cue that plays, is paused or waits, with its name, time played and left,
// and whether it loops. Read from the cue table's runtime slots and the
// sound engine; nothing is changed.
#include <QString>
#include <vector>

namespace tessaly::audio {
class Engine;
}
namespace tessaly::show {
class CueTable;
}

namespace tessaly {

struct RunningCue {
    int row = -1;
    QString name;          // the description
    double elapsed = 0;    // seconds played (from the start point)
    double remaining = 0;  // seconds left; for a wait cue, of its wait
    double length = 0;     // seconds from start to stop point; 0 unknown
    bool paused = false;   // paused, or faded to a pause
    bool waiting = false;  // a wait cue counting down
    bool looping = false;  // loops or vamps between its start and stop points
    double loopLength = 0; // seconds of one pass of the loop
    bool hasTimes = false; // a sound with a place to read (not a command cue)
    // Progress 0..1 through the cue (or its wait), for a bar.
    double progress() const;
};

std::vector<RunningCue> runningCues(const show::CueTable& table, const audio::Engine& engine);

} // namespace tessaly
