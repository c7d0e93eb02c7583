#pragma once
// The operator's transport (pause, resume, stop, rewind, fade, fade all, stop
// all) and level riding on the main window's sliders: their own state and
// what they need of the video players. The handlers are Player members
// (Transport.cpp, LevelRiding.cpp).
#include <functional>
#include <memory>

#include "audio/engine/Engine.h"
#include "playback/Levels.h"
#include "playback/Player.h"
#include "show/CueFile.h"

namespace tessaly::playback {

// A slide that never arrives (about 24.8 days): starting it holds the volume
// where it is, which is how a pause freezes a running fade.
constexpr int kFreezeSlideMs = 0x7FFFFFFE;

// What the transport asks of the video link. Every hook is optional.
struct TransportVideo {
    std::function<void()> pause;   // "P&ause" on a video cue
    std::function<void()> resume;  // "R&esume" on a video cue
    std::function<void(int)> fade; // "&Fade" on a video or network video cue: "outfade1000"
    std::function<void()> fadeAll; // "outfade1000" to every connected player; paused states cleared
    std::function<void()> stopAll; // players marked stopped, "stop" to every connected player
    std::function<void()> clearPaused;       // main and secondary paused states cleared
    std::function<void(int, int)> setVolume; // cue type 4 or 5, left slider: "setvol" + level
};

struct Player::TransportState {
    // While set, the level-slider and pan-slider change handlers do nothing.
    bool levelLock = false;
    bool panLock = false;
    double wheelAccumulator = 0;
    double wheelStep = 1.0; // 1, or 1 / (lines - 1) for a wheel-scroll-lines setting above 1
    // Run modes "Theatre" and "Laptop/Theater": a right click on a level
    // slider does not save the level.
    bool theatreRunMode = false;
    // The open cue file, for SaveVol (not owned).
    show::CueFile* cueFile = nullptr;
    // The source whose fade a pause froze (0: none), so that a second pause
    // keeps the first pause position.
    audio::Handle frozenSource = 0;
    TransportVideo video;

    void setWheelScrollLines(int lines) { wheelStep = lines > 1 ? 1.0 / (lines - 1) : 1.0; }
};

} // namespace tessaly::playback
