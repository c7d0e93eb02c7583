#include "app/AudioSubsystem.h"
#include "app/LightingSubsystem.h"
#include "app/MidiSubsystem.h"
#include "app/RehearsalSubsystem.h"
#include "app/RemoteSubsystem.h"
#include "app/Subsystem.h"
#include "app/SyncSubsystem.h"
#include "app/VideoSubsystem.h"

namespace tessaly {

std::vector<std::unique_ptr<Subsystem>> createSubsystems(Services& services) {
    std::vector<std::unique_ptr<Subsystem>> list;
    // First, so that it closes last: a performance report is measured once
    // the devices have written everything they played.
    list.push_back(std::make_unique<RehearsalSubsystem>(services));
    // In start-up order; each subsystem is added here as it is built.
    list.push_back(std::make_unique<AudioSubsystem>(services));
    auto remote = std::make_unique<RemoteSubsystem>(services); // OSC and UDP endpoints
    RemoteSubsystem& endpoints = *remote;
    list.push_back(std::move(remote));
    list.push_back(std::make_unique<SyncSubsystem>(services, endpoints)); // play-button sync
    list.push_back(std::make_unique<VideoSubsystem>(services));    // video players (deferred start)
    list.push_back(std::make_unique<LightingSubsystem>(services)); // DMX; lighting controller
    list.push_back(std::make_unique<MidiSubsystem>(services));     // MIDI
    return list;
}

} // namespace tessaly
