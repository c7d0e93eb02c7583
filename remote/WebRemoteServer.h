#pragma once
// The WebSocket server of the web remote ("Server1"): RFC 6455 over plain
// TCP, no TLS, no authentication, no extensions. Each text message is one
// remote command; the cue list and "next" messages go to the first
// connection. Every connection shows the remote indicator's "!", every
// disconnection clears it (even when another client stays).
//
// Peers are untrusted: frames and messages above kMaxMessageBytes close the
// connection, binary messages are ignored, what a client has not read yet is
// capped at kMaxUnsentBytes (further messages to it are dropped), a client
// that never completes its handshake is dropped after the handshake time-out,
// and connections beyond kMaxConnections are closed as they arrive.
// Commands reach the interpreter through the event loop, never from inside
// the socket's own handlers, so a command that waits cannot pull a socket
// out from under itself.
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QWebSocket;
class QWebSocketServer;

namespace tessaly::remote {

class WebRemoteServer : public QObject {
    Q_OBJECT
public:
    explicit WebRemoteServer(QObject* parent = nullptr);
    ~WebRemoteServer() override;

    // Activates the server on 0.0.0.0:port. False (with the reason) when the
    // port cannot be taken.
    bool listen(quint16 port, QString* error = nullptr);
    // Deactivates it: every connection is closed.
    void close();
    bool isListening() const;
    quint16 port() const;

    // The indicator's caption is "!": a client has connected and no client
    // has disconnected since.
    bool indicatorConnected() const { return bang_; }
    int connectionCount() const { return static_cast<int>(clients_.size()); }
    // Bytes the first connection has not taken yet.
    qint64 unsentBytes() const;
    // One text message to the first connection; nothing when there is none.
    void sendToFirst(const QString& text);

    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr qint64 kMaxUnsentBytes = 2 * 1024 * 1024;
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    static constexpr int kHeartbeatMs = 30000;
    static constexpr int kHandshakeTimeoutMs = 10000;
    static constexpr int kMaxConnections = 32;

signals:
    // A remote command from a client.
    void commandReceived(const QString& text);
    // The remote indicator's caption: "!" or empty.
    void indicatorChanged(const QString& caption);

private:
    void onNewConnection();
    void onDisconnected(QWebSocket* socket);
    void heartbeat();
    void setBang(bool on);

    QWebSocketServer* server_ = nullptr;
    QList<QWebSocket*> clients_; // in connection order
    QTimer heartbeat_;
    bool bang_ = false;
};

} // namespace tessaly::remote
