#pragma once
// The remote command interpreter's view of the main window's show: the
// player's selection, arming and transport, and the open cue file.
#include "remote/PlayerRemoteHost.h"

namespace tessaly {

struct Services;
namespace show {
class Show;
}

class RemoteHost final : public remote::PlayerRemoteHost {
public:
    RemoteHost(const show::Show& show, Services& services);
};

} // namespace tessaly
