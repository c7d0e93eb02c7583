/*
 * Defines the constructor and destructor where the owned types are complete.
 */
#include "app/Services.h"

#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "playback/Playlist.h"

namespace tessaly {

Services::Services() = default;
Services::~Services() = default;

} // namespace tessaly
