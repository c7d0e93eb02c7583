/*
 * Runs three UDP sockets: a listener, an OSC sender and a mixer sender. The listener takes
 * datagrams that pass the peer gate, records the sender as the reply peer, and decodes each
 * datagram as OSC into command packets. Those packets are handed on through the event loop, with a
 * cap on how many may wait. Host names for the senders are resolved through a small cache. The
 * mixer's up state is announced only when it changes, and stop() closes all three sockets and
 * forgets the reply peer.
 */
#include "remote/UdpEndpoints.h"

#include <QHostInfo>
#include <QNetworkDatagram>

#include "core/ListenAddress.h"
#include "core/Log.h"
#include "core/PeerGate.h"
#include "core/Wait.h"
#include "remote/osc/OscReceive.h"
#include "remote/osc/OscTextEncoder.h"

namespace tessaly::remote {

UdpEndpoints::UdpEndpoints(QObject* parent)
    : QObject(parent), listener_(this), sender_(this), mixer_(this) {
    connect(&listener_, &QUdpSocket::readyRead, this, &UdpEndpoints::readDatagrams);
}

bool UdpEndpoints::startListener(quint16 port, QString* error) {
    // A bound socket is closed first, because bind only works on an unbound socket.
    if (listener_.state() == QAbstractSocket::BoundState)
        listener_.close();
    if (!listener_.bind(listenAddressOr(QHostAddress(QHostAddress::AnyIPv4)), port,
                        QAbstractSocket::DontShareAddress)) {
        if (error)
            *error = listener_.errorString();
        // Closing after a failed bind keeps listening() false.
        listener_.close();
        return false;
    }
    return true;
}

void UdpEndpoints::stop() {
    listener_.close();
    sender_.close();
    mixer_.close();
    hasPeer_ = false;
    setMixerUp(false);
}

bool UdpEndpoints::listening() const {
    return listener_.state() == QAbstractSocket::BoundState;
}

quint16 UdpEndpoints::listenPort() const {
    return listener_.localPort();
}

void UdpEndpoints::setMixerTarget(const QString& host, int port) {
    mixerAddress_ = resolve(host);
    mixerPort_ = static_cast<quint16>(port);
    // The mixer socket is bound once, to any free local port (0); later calls only change the
    // target address and port.
    if (mixer_.state() != QAbstractSocket::BoundState)
        mixer_.bind(QHostAddress::AnyIPv4, 0);
    setMixerUp(!mixerAddress_.isNull() && mixer_.state() == QAbstractSocket::BoundState);
}

void UdpEndpoints::setMixerUp(bool up) {
    // Only a change is logged and signalled.
    if (up == mixerUp_)
        return;
    mixerUp_ = up;
    if (up && logLevel() > 0)
        Log(QStringLiteral("UDPClient2 connected."));
    emit mixerConnectedChanged(up);
}

QHostAddress UdpEndpoints::resolve(const QString& host) {
    QHostAddress address;
    // A literal address is used as it stands and is not cached.
    if (address.setAddress(host.trimmed()))
        return address;
    // The cache is keyed by the host text as given, and a failed lookup is cached as a null
    // address. A name that does not resolve therefore costs one blocking lookup, not one per send.
    const auto known = resolved_.constFind(host);
    if (known != resolved_.constEnd())
        return *known;
    const QHostInfo info = QHostInfo::fromName(host.trimmed());
    // IPv4 is preferred because the sockets are bound to AnyIPv4; only when there is none is the
    // first address taken.
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a;
            break;
        }
    if (address.isNull() && !info.addresses().isEmpty())
        address = info.addresses().first();
    // At most 16 names are cached; any further name is looked up again on every call.
    if (resolved_.size() < 16)
        resolved_.insert(host, address);
    return address;
}

void UdpEndpoints::readDatagrams() {
    // Every pending datagram is read (the socket signals again only once it
    // has been emptied), but no more than kMaxWaitingPackets wait for the
    // interpreter at a time: beyond that a flood is dropped here.
    while (listener_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = listener_.receiveDatagram();
        // Stops once a datagram cannot be read at all.
        if (!datagram.isValid() && datagram.senderPort() < 0)
            break;
        // A refused datagram neither lights the mark nor becomes the reply peer.
        if (!PeerGate::instance().admitDatagram(QStringLiteral("OSC"),
                                                datagram.senderAddress().toString()))
            continue;
        emit datagramArrived();
        peerAddress_ = datagram.senderAddress();
        peerPort_ = static_cast<quint16>(datagram.senderPort());
        hasPeer_ = !peerAddress_.isNull() && peerPort_ != 0;
        // The cap counts commands that are still queued, not datagrams. With 256 waiting, the next
        // datagram still updates the peer and the mark, but its commands are dropped and counted.
        if (waitingPackets_ >= kMaxWaitingPackets) {
            ++droppedDatagrams_;
            continue;
        }
        const QList<OSCCommand> commands = OSCCommandsFromDatagram(datagram.data(), oscAddress_);
        for (const OSCCommand& c : commands) {
            if (logLevel() > 0 && !c.logLine.isEmpty())
                Log(c.logLine);
            // Through the event loop: the interpreter waits between commands,
            // and must not do so inside this socket's read handler.
            ++waitingPackets_;
            QMetaObject::invokeMethod(
                this,
                [this, text = c.message] {
                    // The count is lowered before the emit, so reads that run during the
                    // interpreter's waits see the slot as free.
                    --waitingPackets_;
                    emit packetReceived(text);
                },
                Qt::QueuedConnection);
        }
    }
    // Drops are reported as one line, only once the queue has drained, and the counter then starts
    // again.
    if (droppedDatagrams_ > 0 && waitingPackets_ == 0) {
        if (logLevel() > 0)
            Log(QStringLiteral("OSC input too fast: ") + QString::number(droppedDatagrams_) +
                QStringLiteral(" datagrams dropped"));
        droppedDatagrams_ = 0;
    }
}

void UdpEndpoints::SendOSCMessage(const QString& address, const QString& argument,
                                  const QString& host, int port) {
    if (logLevel() > 0)
        Log(QStringLiteral("OSC ") + address + QLatin1Char(' ') + argument);
    const QHostAddress target = resolve(host);
    // An unresolved host or a port outside 1..65535 sends nothing, though the log line above is
    // still written.
    if (target.isNull() || port <= 0 || port > 65535)
        return;
    sender_.writeDatagram(OSCMessageDatagram(address, argument), target,
                          static_cast<quint16>(port));
}

bool UdpEndpoints::send(const QString& address, const QString& argument, const QString& host,
                        int port) {
    SendOSCMessage(address, argument, host, port);
    // Always true: send failures are not reported.
    return true;
}

void UdpEndpoints::sendUdpReply(const QByteArray& bytes) {
    // Nothing goes out before the first admitted datagram or while the listener is closed.
    if (!hasPeer_ || !listening())
        return;
    listener_.writeDatagram(bytes, peerAddress_, peerPort_);
}

bool UdpEndpoints::sendMixerDatagram(const QByteArray& datagram) {
    if (mixerAddress_.isNull() || datagram.isEmpty())
        return false;
    // Success means the whole datagram was written.
    return mixer_.writeDatagram(datagram, mixerAddress_, mixerPort_) == datagram.size();
}

void UdpEndpoints::sendMixerText(const QString& command) {
    OSCTextEncoder encoder;
    encoder.StrToOsc(command);
    const QByteArray datagram = encoder.OSCSendMsg();
    // A command that does not encode sends nothing and skips the pause.
    if (datagram.isEmpty())
        return;
    sendMixerDatagram(datagram);
    if (logLevel() > 0) {
        Log(QStringLiteral("OSC= ") + OSCTextEncoder::ReadableDump(datagram));
        Log(QStringLiteral("OSC ") + QString::fromLatin1(datagram));
    }
    // Spaces successive mixer commands by 12 ms, and events run meanwhile.
    Wait(12);
}

} // namespace tessaly::remote
