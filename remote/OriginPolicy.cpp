/*
 * Decides from a WebSocket handshake's Origin header whether a client may connect. A missing
 * header passes. Otherwise the value must be a strict http or https URL whose lower-cased host
 * equals a stored name, or parses as an address equal to a stored address. forThisComputer fills
 * the names from the local host and domain names and the addresses from every interface plus both
 * loopbacks.
 */
#include "remote/OriginPolicy.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QUrl>

namespace tessaly::remote {

OriginPolicy OriginPolicy::forThisComputer() {
    QStringList names = {QStringLiteral("localhost")};
    const QString host = QHostInfo::localHostName().toLower();
    if (!host.isEmpty()) {
        names << host << host + QStringLiteral(".local");
        const QString domain = QHostInfo::localDomainName().toLower();
        if (!domain.isEmpty())
            names << host + QLatin1Char('.') + domain;
    }
    QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    // The loopback addresses are added explicitly, whatever the interface list holds.
    addresses << QHostAddress(QHostAddress::LocalHost) << QHostAddress(QHostAddress::LocalHostIPv6);
    return OriginPolicy(names, addresses);
}

OriginPolicy::OriginPolicy(QStringList names, QList<QHostAddress> addresses)
    : names_(std::move(names)), addresses_(std::move(addresses)) {
    // Names are lowered here because allows compares them with a lower-cased host.
    for (QString& n : names_)
        n = n.toLower();
}

bool OriginPolicy::allows(const std::optional<QByteArray>& origin) const {
    if (!origin)
        return true;
    const QUrl url(QString::fromLatin1(*origin), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (names_.contains(host))
        return true;
    QHostAddress address;
    // A host that is neither a stored name nor address text is refused, with no lookup.
    if (!address.setAddress(host))
        return false;
    // An IPv4 address written as IPv6 ("::ffff:10.0.0.5") is the same address.
    for (const QHostAddress& a : addresses_)
        if (a.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

} // namespace tessaly::remote
