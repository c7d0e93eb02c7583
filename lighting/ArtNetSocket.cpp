#include "lighting/ArtNetSocket.h"

#include <QNetworkDatagram>

#include "core/Log.h"
#include "core/Prompter.h"

namespace tessaly::lighting {

namespace {
// A datagram is read whole up to this size; larger ones are cut (no poll
// reply comes near it).
constexpr qint64 kMaxDatagram = 65536;
// Datagrams handled per wake-up, so that a flood cannot hold the event loop.
constexpr int kMaxPerRead = 256;
} // namespace

ArtNetSocket::ArtNetSocket(quint16 bindPort, quint16 destPort, QObject* parent)
    : QObject(parent), bindPort_(bindPort), destPort_(destPort) {
    connect(&socket_, &QUdpSocket::readyRead, this, &ArtNetSocket::readPending);
}

bool ArtNetSocket::Create() {
    // Not shared: a second program on the port must be told, not left to
    // steal half of the poll replies.
    active_ = socket_.bind(QHostAddress::AnyIPv4, bindPort_, QAbstractSocket::DontShareAddress);
    if (!active_) {
        if (logLevel() > 0)
            Log(QStringLiteral("ArtNet port ") + QString::number(bindPort_) +
                QStringLiteral(" not available: ") + socket_.errorString());
        ask(QStringLiteral("Could not start ArtNet"),
            QStringLiteral("The ArtNet port is already in use. You'll need to change it."),
            MsgKind::Error, BtnOk, BtnOk);
    }
    return active_;
}

bool ArtNetSocket::SendArtDMX(const QString& destAddress, std::uint8_t subnet,
                              std::uint8_t universe, const std::uint8_t* dmx) {
    if (!active_)
        return false;
    QHostAddress dest;
    if (!isArtNetAddress(destAddress.trimmed()) || !dest.setAddress(destAddress.trimmed()))
        return false;
    const QByteArray packet = ArtDmxPacket(subnet, universe, dmx);
    return socket_.writeDatagram(packet, dest, destPort_) == packet.size();
}

bool ArtNetSocket::DoArtPoll(const QHostAddress& to) {
    if (!active_)
        return false;
    const QByteArray packet = ArtPollPacket();
    const bool sent = socket_.writeDatagram(packet, to, destPort_) == packet.size();
    if (!sent && logLevel() > 0)
        Log(QStringLiteral("ArtNet poll not sent: ") + socket_.errorString());
    return sent;
}

void ArtNetSocket::readPending() {
    for (int n = 0; n < kMaxPerRead && socket_.hasPendingDatagrams(); ++n) {
        const QNetworkDatagram datagram = socket_.receiveDatagram(kMaxDatagram);
        if (const auto node = ParseArtPollReply(datagram.data()))
            emit nodeFound(*node);
    }
    // What is left is read on the next turn of the event loop.
    if (socket_.hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &ArtNetSocket::readPending, Qt::QueuedConnection);
}

} // namespace tessaly::lighting
