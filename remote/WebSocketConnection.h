#pragma once
// One client of the WebSocket server: its opening handshake, the frames it
// sends, the messages it has sent and that wait to be taken, and what goes
// back to it.
//
// The peer is untrusted, and this object is careful about when it acts. Its
// socket handlers only read, parse and write: they never call out, never run
// the event loop and never close or delete the socket. What the server must
// hear (opened, messages waiting, closed, something to log) goes out through
// signals that the server takes as queued calls, and ending the connection
// happens from the event loop once the handler has returned. So a command
// that waits, or a log line that lets events run, can never pull the socket
// out from under its own read handler.
#include <deque>
#include <functional>
#include <optional>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "remote/WebSocketProtocol.h"

class QTcpSocket;

namespace tessaly::remote {

class WebSocketConnection : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qsizetype maxHeadBytes = 8 * 1024;
        qint64 maxMessageBytes = 64 * 1024;
        // Messages received and not taken yet; a client that sends more is
        // flooding and is dropped.
        int maxWaitingMessages = 64;
        // What the client has not read yet. A client with more than this
        // waiting for it does not read, and is dropped.
        qint64 maxUnsentBytes = 2 * 1024 * 1024;
        int handshakeTimeoutMs = 10000;
        int closeLingerMs = 2000;
    };
    // Asked once the handshake is complete: may this client connect? The
    // answer's HTTP status (0 to accept), and a reason for the log.
    using Admission = std::function<int(const std::optional<QByteArray>& origin, QString* why)>;

    enum class State { Handshake, Open, Closing, Closed };

    // Takes the socket over (as a child).
    WebSocketConnection(QTcpSocket* socket, const Limits& limits, Admission admit,
                        QObject* parent = nullptr);

    State state() const { return state_; }
    QString peer() const { return peer_; }
    // The client's address alone.
    QString address() const { return address_; }
    // Milliseconds since anything arrived from the client.
    qint64 silentMs() const { return heard_.elapsed(); }
    // Whether it has sent a command (a text message) yet, and how long ago
    // it sent the last one: pings and pongs are no commands.
    bool commanded() const { return commandHeard_.isValid(); }
    qint64 sinceCommandMs() const { return commandHeard_.isValid() ? commandHeard_.elapsed() : 0; }
    qint64 unsentBytes() const;

    bool hasMessage() const { return !inbox_.empty(); }
    QString takeMessage();

    // One text message; false when it was not sent (the connection is not
    // open, or the client does not read what it is sent and is dropped).
    bool sendText(const QString& text);
    void ping();
    // Ends the connection with a close frame, from the event loop.
    void end(quint16 code, const QString& why);
    // Drops it at once. Never from inside this connection's own handlers
    // (which never call out, so only the server's own code calls it).
    void abortNow();

signals:
    void opened();
    void messagesWaiting();
    void closed();
    void note(const QString& line); // for the log

private:
    void onReadyRead();
    void onDisconnected();
    void readHandshake();
    void readFrames();
    void refuse(int status, const QString& why);
    void finish(bool abort);
    void write(const QByteArray& bytes);
    // Room for more to be written to the client.
    bool hasRoom() const;
    // Ends the connection at once (from the event loop), unsent bytes and all.
    void drop(const QString& why);

    QTcpSocket* socket_;
    Limits limits_;
    Admission admit_;
    State state_ = State::Handshake;
    QString peer_;
    QString address_;
    QByteArray in_;
    ws::MessageAssembler assembler_;
    std::deque<QString> inbox_;
    QElapsedTimer heard_;
    QElapsedTimer commandHeard_;
    QTimer handshakeTimer_;
    QTimer lingerTimer_;
    bool finishing_ = false;
};

} // namespace tessaly::remote
