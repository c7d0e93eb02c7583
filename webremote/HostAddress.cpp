/*
 * Finds an IPv4 address to show for this computer in two passes: first the addresses its own host
 * name resolves to, then the addresses of live network interfaces. A loopback address is kept only
 * as the last answer before kNoAddress.
 */
#include "webremote/HostAddress.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace tessaly::webremote {

QString computerIPv4() {
    QString loopback;
    // The lookup blocks until the resolver answers.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!a.isLoopback())
            return a.toString();
        // Only the first loopback address is remembered, and it is used only when both passes find
        // nothing else.
        if (loopback.isEmpty())
            loopback = a.toString();
    }
    // Debian maps the host name to 127.0.1.1, which no phone can reach.
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        // Interfaces that are down, not running or loopback are skipped; the first non-loopback
        // IPv4 entry of the rest wins.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                return e.ip().toString();
    }
    return loopback.isEmpty() ? QString::fromLatin1(kNoAddress) : loopback;
}

} // namespace tessaly::webremote
