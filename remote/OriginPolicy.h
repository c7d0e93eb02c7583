#pragma once
// Which web pages may open a WebSocket connection to the show. A browser
// names the page that opens a connection in the handshake's Origin header,
// and any page the operator's (or a phone's) browser has open could try: a
// page on another site must not drive the show. Allowed are clients that send
// no Origin (native programs, which are not web pages) and pages served by
// this computer, which is where VXPremote serves the remote page: their
// host is one of this computer's addresses or names. Names are compared as
// text, never looked up, so a foreign name that resolves here does not pass.
#include <optional>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace tessaly::remote {

class OriginPolicy {
public:
    // This computer: every address of its interfaces (loopback included),
    // "localhost", its host name, with its domain and with ".local".
    static OriginPolicy forThisComputer();

    OriginPolicy(QStringList names, QList<QHostAddress> addresses);

    bool allows(const std::optional<QByteArray>& origin) const;

private:
    QStringList names_; // lower case
    QList<QHostAddress> addresses_;
};

} // namespace tessaly::remote
