#pragma once
// Window tests run side by side: every listening endpoint of the program on
// a free port instead of the usual one.
#include "app/AppSettings.h"

namespace tessaly::test {

inline void onFreePorts(AppSettings& settings) {
    settings.oscListen = 0;
    settings.netPort = 0; // and the secondary player's port
    settings.netVideo = 0;
}

} // namespace tessaly::test
