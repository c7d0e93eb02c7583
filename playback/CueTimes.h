#pragma once
// Where a running Sound cue stands, read from the sound engine: time played
// and left between its start and stop points, its loop, and the fade under
// way. The list's time cells, the time display and the Playing area all
// read a cue through this, so they show the same times.
#include "audio/engine/Engine.h"

namespace tessaly::show {
class CueTable;
}

namespace tessaly::playback {

struct CueTimes {
    bool known = false;     // a sound with a place to read
    double position = 0;    // seconds into the file
    double elapsed = 0;     // seconds from the start point (in this pass of a loop)
    double remaining = 0;   // seconds to the stop point (of this pass); below 0 past it
    double length = 0;      // seconds from the start to the stop point (one pass)
    bool looping = false;   // loops or vamps between its start and stop points
    double fadeLeft = 0;    // seconds of the volume fade under way; 0 none
    bool fadingOut = false; // that fade goes to silence
};

// The times of row `row`'s sound (known false when it has no channel to read).
CueTimes cueTimes(const show::CueTable& table, const audio::Engine& engine, int row);

} // namespace tessaly::playback
