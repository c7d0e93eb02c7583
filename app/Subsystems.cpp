#include "app/AudioSubsystem.h"
#include "app/LightingSubsystem.h"
#include "app/RemoteSubsystem.h"
#include "app/Subsystem.h"

namespace tessaly {

std::vector<std::unique_ptr<Subsystem>> createSubsystems(Services& services) {
    std::vector<std::unique_ptr<Subsystem>> list;
    // In start-up order; each subsystem is added here as it is built.
    list.push_back(std::make_unique<AudioSubsystem>(services));
    list.push_back(std::make_unique<RemoteSubsystem>(services)); // OSC and UDP endpoints
    list.push_back(std::make_unique<LightingSubsystem>(services)); // DMX; lighting controller
    return list;
}

} // namespace tessaly
