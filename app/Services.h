#pragma once
// The long-lived objects the main window owns and its subsystems share.
#include <memory>

namespace tessaly {
namespace playback {
class AudioDevices;
class Player;
} // namespace playback

// Declared in this order so the player goes before the devices it plays on.
struct Services {
    std::unique_ptr<playback::AudioDevices> audio;
    std::unique_ptr<playback::Player> player;
};

} // namespace tessaly
