#pragma once
// The long-lived objects the main window owns and its subsystems share.
#include <memory>

namespace tessaly {
namespace playback {
class AudioDevices;
class Player;
class Playlist;
} // namespace playback

// Declared in this order so each goes before what it uses: the playlist
// before the player, the player before the devices it plays on.
struct Services {
    Services();
    ~Services();
    std::unique_ptr<playback::AudioDevices> audio;
    std::unique_ptr<playback::Player> player;
    std::unique_ptr<playback::Playlist> playlist;
};

} // namespace tessaly
