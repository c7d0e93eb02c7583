#pragma once
// One connection of the sync link: its lines (CR LF), read all at once as
// they come, the protocol lines taken here, and the commands handed on.
//
// Received lines are checked before they go on: a line longer than kMaxLine
// or holding control characters is dropped with a log line. A peer that
// sends faster than the program carries out (kMaxWaitingLines waiting) is
// flooding and is let go.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include "remote/sync/SyncProtocol.h"

namespace tessaly::remote {

class SyncPeer final : public QObject {
    Q_OBJECT
public:
    // Takes the socket (connected, or connecting).
    explicit SyncPeer(QTcpSocket* socket, QObject* parent = nullptr);
    ~SyncPeer() override;

    static constexpr int kMaxLine = 1024;
    static constexpr int kMaxWaitingLines = 64;

    QTcpSocket* socket() const { return socket_; }
    // The peer's address, IPv4 peers in their IPv4 form.
    QString address() const;
    bool connected() const;
    // It said hello: it speaks heartbeats, dated commands and "stop n".
    bool speaksSync() const { return hello_; }
    // How long since anything was heard from it (since it was taken, before).
    qint64 silentMs() const { return heard_.elapsed(); }
    // A peer that speaks sync and was not heard for the silence limit.
    bool outOfStep() const { return hello_ && heard_.elapsed() > sync::kSilenceMs; }

    void sendHello();
    // A tick when one is due (every kTickMs), to a peer that speaks sync.
    void tickIfDue();
    void sendResync();
    // A command: dated by a tick first when the peer speaks sync.
    void sendCommand(const QString& text);
    // Reads everything that is waiting.
    void readPending();
    // Lets the connection go at once.
    void abort();

signals:
    // A command from the peer that came in time (without its CR LF).
    void commandReceived(const QString& line);
    // A command that came later than the limit and was not handed on.
    void lateCommandDropped(const QString& line, qint64 ageMs);
    void helloReceived();
    void resyncAsked();
    void disconnected();
    void flooding();

private:
    void takeLine(QByteArray line, qint64 newestTick);
    void write(const QString& line);

    QPointer<QTcpSocket> socket_;
    QByteArray line_;
    bool skipping_ = false;
    bool hello_ = false;
    QElapsedTimer heard_;
    QElapsedTimer lastTick_;
    sync::Lateness lateness_;
    qint64 lastTickClock_ = -1; // the peer's clock in its last tick
    int waitingLines_ = 0;
};

} // namespace tessaly::remote
