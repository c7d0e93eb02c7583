/*
 * Builds the remote host from the show's table. Lambdas look up the path, the player and the
 * devices at each use, so a replaced player is seen. The show and the services must outlive this
 * object.
 */
#include "app/RemoteHost.h"

#include "app/Services.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "show/Show.h"

namespace tessaly {

RemoteHost::RemoteHost(const show::Show& show, Services& services)
    : remote::PlayerRemoteHost(
          show.table(), [&show] { return show.path(); },
          [&services] { return services.player.get(); },
          [&services] { return services.audio.get(); }) {}

} // namespace tessaly
