#pragma once
// The long-lived objects the main window owns and its subsystems share.
#include <memory>

namespace tessaly {
namespace playback {
class AudioDevices;
}

struct Services {
    std::unique_ptr<playback::AudioDevices> audio;
};

} // namespace tessaly
