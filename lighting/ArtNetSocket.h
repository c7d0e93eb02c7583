#pragma once
// The Art-Net socket: UDP, bound to the Art-Net port with broadcast, sending
// ArtDmx to one node and ArtPoll to everyone, and reporting the nodes that
// answer a poll. Runs on the event-loop thread.
#include <cstdint>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include "lighting/ArtNetPackets.h"

namespace tessaly::lighting {

class ArtNetSocket final : public QObject {
    Q_OBJECT
public:
    // The program binds and sends to kArtNetPort; tests give other ports so
    // that a listener of theirs can stand for a node.
    explicit ArtNetSocket(quint16 bindPort = kArtNetPort, quint16 destPort = kArtNetPort,
                          QObject* parent = nullptr);

    // Binds the socket. When the port is taken the operator is told ("Could
    // not start ArtNet") and the object lives on without a working socket.
    bool Create();
    bool isActive() const { return active_; }
    quint16 localPort() const { return socket_.localPort(); }

    // Sends the first 512 bytes at dmx as ArtDmx to destAddress. False when
    // it could not go (no socket, no valid address, send error); never a box.
    bool SendArtDMX(const QString& destAddress, std::uint8_t subnet, std::uint8_t universe,
                    const std::uint8_t* dmx);
    // ArtPoll to `to` (the limited broadcast address unless given).
    bool DoArtPoll(const QHostAddress& to = QHostAddress(QHostAddress::Broadcast));

signals:
    void nodeFound(const tessaly::lighting::ArtNode& node);

private:
    void readPending();

    QUdpSocket socket_;
    quint16 bindPort_;
    quint16 destPort_;
    bool active_ = false;
};

} // namespace tessaly::lighting
