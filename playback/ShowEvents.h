#pragma once
// What happens in a running show, as the player reports it for the
// performance report: each GO with its trigger, each sound that began to
// play, and the operator's stops, fades and pauses.
#include <functional>
#include <QString>

#include "audio/engine/Engine.h"

namespace tessaly::playback {

struct ShowEvent {
    enum class Kind { Go, SoundStarted, Stop, StopAll, Fade, FadeAll, Pause, Resume };
    Kind kind = Kind::Go;
    int row = -1;            // the cue (0-based); -1 for the whole show
    QString trigger;         // Go: the trigger tag ("return key", "Remote", "Norm auto", ...)
    audio::Handle mixer = 0; // SoundStarted: the cue mixer that plays
};

using ShowEventObserver = std::function<void(const ShowEvent&)>;

} // namespace tessaly::playback
