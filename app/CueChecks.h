#pragma once
// "&Quick Cue Check" and "&Slow Cue Check": walk the whole list, preparing
// each cue (the slow check also plays each sound for a few seconds), so
// that missing files and broken cues show up before the show. Stop All (Esc)
// ends a check early; a check always ends with everything stopped.
#include <functional>

namespace tessaly::playback {
class Player;
}
namespace tessaly::show {
class CueTable;
}

namespace tessaly {

struct CueCheckTimes {
    int afterSound = 500;  // ms after preparing a Sound cue
    int afterOther = 750;  // ms after preparing any other cue
    int slowPlay = 4000;   // ms a cue plays in the slow check
    int slowBetween = 500; // ms between cues in the slow check
};

class CueChecks {
public:
    // `selectRow` selects a row in the list, which prepares it.
    CueChecks(playback::Player& player, const show::CueTable& table,
              std::function<void(int)> selectRow);

    void quickCheck() { walk(false); }
    void slowCheck() { walk(true); }
    bool running() const { return running_; }
    CueCheckTimes& times() { return times_; }

private:
    void walk(bool slow);

    playback::Player& player_;
    const show::CueTable& table_;
    std::function<void(int)> selectRow_;
    CueCheckTimes times_;
    bool running_ = false;
};

} // namespace tessaly
