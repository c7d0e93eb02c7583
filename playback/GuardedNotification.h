#pragma once
// An engine notification delivered on the event loop whose procedure runs only
// while its owner (the player, the playlist player, the loader) still lives:
// a notification can arrive after the owner has gone at shutdown.
#include <memory>
#include <utility>

#include "audio/engine/Engine.h"

namespace tessaly::playback {

inline audio::Notification guardedNotification(audio::NotifyEvent event, std::weak_ptr<bool> alive,
                                               audio::NotifyProc proc) {
    audio::Notification n;
    n.event = event;
    n.delivery = audio::Delivery::Deferred;
    n.proc = [alive = std::move(alive), proc = std::move(proc)](
                 audio::Handle sync, audio::Handle channel, std::int64_t data) {
        if (alive.lock())
            proc(sync, channel, data);
    };
    return n;
}

} // namespace tessaly::playback
