#pragma once
// What runs in the show right now, as the operator's panels show it: every
// cue that plays, is paused or waits, with its name, time played and left,
// its loop and the fade under way. Read from the cue table's runtime slots
// and the sound engine (through the same reading as the list's time cells);
// nothing is changed.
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
    QString name;           // the description
    double elapsed = 0;     // seconds played (from the start point; in this pass of a loop)
    double remaining = 0;   // seconds left (of this pass of a loop); for a wait cue, of its wait
    double length = 0;      // seconds from start to stop point (one pass); 0 unknown
    bool paused = false;    // paused, or faded to a pause
    bool waiting = false;   // a wait cue counting down
    bool looping = false;   // loops or vamps between its start and stop points
    double fadeLeft = 0;    // seconds of the fade under way; 0 none
    bool fadingOut = false; // that fade goes to silence
    bool hasTimes = false;  // a sound with a place to read (not a command cue)
    // Progress 0..1 through the cue (this pass of a loop, or its wait), for a bar.
    double progress() const;
    // It has an end to count down to: a sound or a wait that is neither
    // paused nor looping.
    bool counting() const { return (hasTimes || waiting) && !paused && !looping; }
};

std::vector<RunningCue> runningCues(const show::CueTable& table, const audio::Engine& engine);

// The order the Playing area lists them in: the nearest to its end first,
// then the loops, paused cues and cues without times, each group in show order.
void sortByTimeLeft(std::vector<RunningCue>& cues);

} // namespace tessaly
