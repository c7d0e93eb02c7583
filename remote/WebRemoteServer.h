#pragma once
// The WebSocket server of the web remote ("Server1"): RFC 6455 over plain
// TCP, no TLS, no extensions. Each text message is one remote command; the
// cue list and "next" messages go to every connected client. The remote
// indicator shows "!" while at least one client is connected.
//
// Peers are untrusted:
// - a handshake from a web page that this computer did not serve (its
//   Origin) is refused, as are malformed handshakes and those not complete
//   within kHandshakeTimeoutMs; clients without Origin are native programs;
// - client frames must be masked; oversized frames and messages, and a client
//   with more than a bounded number of messages waiting to be taken (a
//   flood), end that connection;
// - a client silent for a while is pinged, and one silent for kDropAfterMs is
//   dropped;
// - when every place is taken, a new client makes room: a client whose
//   address holds more than kFewPlaces goes first, then one that never sent
//   a command (the oldest), then the one whose last command is oldest. Pings
//   are no commands: clients that only ping cannot lock the phones out;
// - what waits to be written to a client is capped: a client that does not
//   read (its messages, the answers to its pings) is dropped.
// Messages are taken from the clients in turn, one per turn of the event
// loop, and the next turn comes even while a command waits: no message waits
// behind another's command. A command never runs inside a socket's handler,
// and connections are ended and deleted only from the event loop.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "remote/OriginPolicy.h"
#include "remote/WebSocketConnection.h"

class QTcpServer;

namespace tessaly::remote {

class WebRemoteServer : public QObject {
    Q_OBJECT
public:
    explicit WebRemoteServer(QObject* parent = nullptr);
    ~WebRemoteServer() override;

    // Activates the server on the listen address (every IPv4 interface
    // unless one is set) and port. False (with the reason) when the
    // port cannot be taken.
    bool listen(quint16 port, QString* error = nullptr);
    // Deactivates it: every connection is dropped.
    void close();
    bool isListening() const;
    quint16 port() const;

    // The indicator's caption is "!": at least one client is connected.
    bool indicatorConnected() const { return connectionCount() > 0; }
    // Clients past their handshake.
    int connectionCount() const;
    // Bytes the first client has not taken yet.
    qint64 unsentBytes() const;
    // One text message to every client; to one client (by its number).
    void sendToAll(const QString& text);
    void sendTo(int client, const QString& text);

    // Which web pages may connect (this computer's, unless tests say else).
    void setOriginPolicy(const OriginPolicy& policy) { origins_ = policy; }
    // When to ping a silent client and when to give up on it.
    void setSilenceLimits(int pingAfterMs, int dropAfterMs);

    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr qint64 kMaxUnsentBytes = 2 * 1024 * 1024;
    static constexpr int kMaxWaitingMessages = 64;
    static constexpr int kHandshakeTimeoutMs = 10000;
    static constexpr int kPingAfterMs = 20000;
    static constexpr int kDropAfterMs = 60000;
    static constexpr int kMaxConnections = 32;
    // Places one address may hold when others need them.
    static constexpr int kFewPlaces = 4;
    // Connections still in their handshake.
    static constexpr int kMaxHandshakes = 64;

signals:
    // A remote command from a client.
    void commandReceived(const QString& text);
    // The remote indicator's caption: "!" or empty.
    void indicatorChanged(const QString& caption);
    // A client has connected; `client` numbers it for sendTo().
    void clientConnected(int client);

private:
    struct Client {
        int id;
        QPointer<WebSocketConnection> connection;
        bool open = false;
        int gateId = 0; // in the list of connections
    };
    void onNewConnection();
    void onOpened(int id);
    void onClosed(int id);
    void scheduleTake();
    void takeMessages();
    void sweep();
    int admit(const std::optional<QByteArray>& origin, QString* why);
    // Ends the client that goes first to make room for a new one.
    bool makeRoom();
    Client* find(int id);
    void updateIndicator();

    QTcpServer* server_ = nullptr;
    QList<Client> clients_; // in connection order
    int nextId_ = 1;
    OriginPolicy origins_;
    QTimer sweep_;
    int pingAfterMs_ = kPingAfterMs;
    int dropAfterMs_ = kDropAfterMs;
    bool takeScheduled_ = false;
    int lastTaken_ = 0; // the client whose message was taken last
    bool bang_ = false;
};

} // namespace tessaly::remote
