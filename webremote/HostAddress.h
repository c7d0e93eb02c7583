#pragma once
// The address a phone on the local network reaches this computer by: the
// first IPv4 address of the computer's own host name, preferring one that is
// not a loopback address, else the first IPv4 address of a running network
// interface; "No. IP Address" when there is none.
#include <QString>

namespace tessaly::webremote {

inline constexpr const char* kNoAddress = "No. IP Address";

QString computerIPv4();

} // namespace tessaly::webremote
