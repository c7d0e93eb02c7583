#pragma once
// The UDP endpoints: the listener on the OSC listen port ("IdUDPServer1"),
// the OSC sender ("IdUDPClient1") and the mixer's sender ("IdUDPClient2").
//
// Every datagram on the listen port lights the "OSC" mark, becomes the peer
// that plain-text replies go to, and is read as OSC: the commands it carries
// are handed on (through the event loop) as packets for the interpreter.
// Datagrams that are empty, not OSC or malformed carry no command.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include "playback/Links.h"

namespace tessaly::remote {

class UdpEndpoints : public QObject, public playback::OscSender {
    Q_OBJECT
public:
    explicit UdpEndpoints(QObject* parent = nullptr);

    // Binds the listener on the listen address (every IPv4 interface unless
    // one is set) and port, not shared with other sockets. While the show
    // lock is on, datagrams from others than the allowed peers are dropped.
    // False, with the reason, when the port cannot be taken.
    bool startListener(quint16 port, QString* error = nullptr);
    void stop();
    bool listening() const;
    quint16 listenPort() const;

    // The address prefix of incoming remote commands ("OSCAddress").
    void setOscAddress(const QString& address) { oscAddress_ = address; }
    // The mixer's address ("Mixer IP", "Mixer Port"); the mixer's sender is
    // then up ("connected") while it has an address to send to.
    void setMixerTarget(const QString& host, int port);
    bool mixerConnected() const { return mixerUp_; }

    // One OSC message with one string argument, in a bundle with time tag 1,
    // sent to host:port. Send failures are not reported.
    void SendOSCMessage(const QString& address, const QString& argument, const QString& host,
                        int port);
    // OSC command cues.
    bool send(const QString& address, const QString& argument, const QString& host,
              int port) override;
    // Plain bytes to the peer of the last datagram, from the listen socket;
    // nothing before the first datagram.
    void sendUdpReply(const QByteArray& bytes);
    bool hasReplyPeer() const { return hasPeer_; }

    // A mixer command line as text ("/ch/01/mix/on ,i 1") encoded and sent to
    // the mixer, then a 12 ms pause that handles events.
    void sendMixerText(const QString& command);
    bool sendMixerDatagram(const QByteArray& datagram);

    // Packets handed on and not yet taken by the interpreter.
    static constexpr int kMaxWaitingPackets = 256;

signals:
    // A datagram arrived (the "OSC" mark).
    void datagramArrived();
    // A packet of remote commands (character 30 separates commands).
    void packetReceived(const QString& text);
    // The mixer's sender came up or went down.
    void mixerConnectedChanged(bool connected);

private:
    void readDatagrams();
    // A host name is looked up once (a name that does not resolve would
    // otherwise stall every send).
    QHostAddress resolve(const QString& host);
    void setMixerUp(bool up);

    QHash<QString, QHostAddress> resolved_;
    QUdpSocket listener_;
    QUdpSocket sender_;
    QUdpSocket mixer_;
    QString oscAddress_ = QStringLiteral("/vxsound");
    QHostAddress peerAddress_;
    quint16 peerPort_ = 0;
    bool hasPeer_ = false;
    QHostAddress mixerAddress_ = QHostAddress(QHostAddress::LocalHost);
    quint16 mixerPort_ = 10023;
    bool mixerUp_ = false;
    int waitingPackets_ = 0;
    int droppedDatagrams_ = 0;
};

} // namespace tessaly::remote
