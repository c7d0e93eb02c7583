#pragma once
// The address a listening port is bound to: the program's listen address
// (see PeerGate), or `everywhere` when none is set. For the network modules
// (they link Qt Network; this header is all they need of it here).
#include <QHostAddress>

#include "core/PeerGate.h"

namespace tessaly {

inline QHostAddress listenAddressOr(const QHostAddress& everywhere) {
    const QString a = PeerGate::instance().listenAddress();
    return a.isEmpty() ? everywhere : QHostAddress(a);
}

} // namespace tessaly
