/*
 * Accepts WebSocket clients on a TCP server and keeps one Client entry for each connection, from
 * the handshake until it closes. Each new socket must pass the peer gate and a cap on pending
 * handshakes. The handshake's admit callback then checks the origin and the connection cap,
 * evicting one client through makeRoom when the server is full. Connection signals are queued, so
 * every reaction runs from the event loop. Messages are taken one per turn in id order and emitted
 * as commands. A timer pings quiet clients and ends silent ones, and the "!" indicator follows
 * whether any client is open.
 */
#include "remote/WebRemoteServer.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <tuple>

#include "core/ListenAddress.h"
#include "core/Log.h"
#include "core/PeerGate.h"

namespace tessaly::remote {

namespace {
// Writing a log line lets events run; inside a socket's handlers that must not
// happen, so lines from there are written from the event loop.
void logLater(QObject* context, const QString& line) {
    // Nothing is queued when logging is off.
    if (logLevel() > 0)
        QMetaObject::invokeMethod(
            context, [line] { Log(line); }, Qt::QueuedConnection);
}
} // namespace

WebRemoteServer::WebRemoteServer(QObject* parent)
    : QObject(parent), origins_(OriginPolicy::forThisComputer()) {
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &WebRemoteServer::onNewConnection);
    connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        logLater(this, QStringLiteral("WSError: ") + server_->errorString());
    });
    connect(&sweep_, &QTimer::timeout, this, &WebRemoteServer::sweep);
    setSilenceLimits(kPingAfterMs, kDropAfterMs);
}

WebRemoteServer::~WebRemoteServer() {
    // Whoever listens may be gone already.
    blockSignals(true);
    close();
}

void WebRemoteServer::setSilenceLimits(int pingAfterMs, int dropAfterMs) {
    pingAfterMs_ = pingAfterMs;
    dropAfterMs_ = dropAfterMs;
    // The sweep runs at a quarter of the smaller limit, but never faster than every 20 ms. Limits
    // of 8000 and 20000 ms give 2000 ms; limits of 40 and 100 give 10 ms, raised to 20.
    sweep_.setInterval(std::max(20, std::min(pingAfterMs, dropAfterMs) / 4));
}

bool WebRemoteServer::listen(quint16 port, QString* error) {
    // A server that is already listening reports success whatever port is asked for.
    if (server_->isListening())
        return true;
    if (!server_->listen(listenAddressOr(QHostAddress(QHostAddress::AnyIPv4)), port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    sweep_.start();
    return true;
}

void WebRemoteServer::close() {
    sweep_.stop();
    if (server_->isListening())
        server_->close();
    // Measured before the list is emptied, since connectionCount reads clients_.
    const bool wasConnected = connectionCount() > 0;
    // The list is emptied first, so connectionCount is 0 when updateIndicator runs below.
    const QList<Client> clients = std::exchange(clients_, {});
    for (const Client& c : clients) {
        if (c.gateId)
            PeerGate::instance().left(c.gateId);
        if (!c.connection)
            continue;
        // Disconnecting keeps the connection's queued closed signal from reaching onClosed after
        // its entry is gone.
        c.connection->disconnect(this);
        c.connection->abortNow();
        c.connection->deleteLater();
    }
    if (wasConnected) {
        updateIndicator();
        if (logLevel() > 0)
            Log(QStringLiteral("WSDisconnected"));
    }
}

bool WebRemoteServer::isListening() const {
    return server_->isListening();
}

quint16 WebRemoteServer::port() const {
    return server_->serverPort();
}

int WebRemoteServer::connectionCount() const {
    int n = 0;
    // Only clients past the handshake count; entries still in the handshake do not.
    for (const Client& c : clients_)
        n += c.open && c.connection ? 1 : 0;
    return n;
}

WebRemoteServer::Client* WebRemoteServer::find(int id) {
    for (Client& c : clients_)
        if (c.id == id)
            return &c;
    return nullptr;
}

void WebRemoteServer::updateIndicator() {
    const bool on = connectionCount() > 0;
    if (on == bang_)
        return;
    bang_ = on;
    emit indicatorChanged(on ? QStringLiteral("!") : QString());
}

int WebRemoteServer::admit(const std::optional<QByteArray>& origin, QString* why) {
    // Returns 403 when the origin is refused, 503 when the server is full and no client can be
    // evicted, and 0 to accept.
    if (!origins_.allows(origin)) {
        *why = QStringLiteral("a web page at ") + QString::fromLatin1(origin.value_or("")) +
               QStringLiteral(" may not drive the show");
        return 403;
    }
    // makeRoom is tried only when every place is taken.
    if (connectionCount() >= kMaxConnections && !makeRoom()) {
        *why = QStringLiteral("too many connections");
        return 503;
    }
    return 0;
}

bool WebRemoteServer::makeRoom() {
    QHash<QString, int> places;
    for (const Client& c : std::as_const(clients_))
        if (c.open && c.connection)
            ++places[c.connection->address()];
    // Lower goes first: (address over its few places, has commanded, how
    // recently: the oldest of those that never commanded, else the one
    // whose last command is oldest).
    auto rank = [&](const Client& c) {
        const WebSocketConnection& w = *c.connection;
        // Ranks compare in order: address over kFewPlaces first, then never-commanded before
        // commanded, then age. Take A (id 3, never commanded), B (id 7, never), C (last command 5
        // s ago) and D (1 s ago), none over the limit: A=(1,0,3), B=(1,0,7), C=(1,1,-5000),
        // D=(1,1,-1000). A is evicted; among commanded clients the oldest command goes first.
        return std::tuple(places.value(w.address()) > kFewPlaces ? 0 : 1, w.commanded() ? 1 : 0,
                          w.commanded() ? -w.sinceCommandMs() : static_cast<qint64>(c.id));
    };
    Client* victim = nullptr;
    for (Client& c : clients_)
        if (c.open && c.connection && (!victim || rank(c) < rank(*victim)))
            victim = &c;
    if (!victim)
        return false;
    // The victim stops counting at once, so the handshake that asked sees a free place. Its entry
    // stays until its closed signal reaches onClosed.
    victim->open = false;
    if (victim->gateId)
        PeerGate::instance().left(std::exchange(victim->gateId, 0));
    victim->connection->end(ws::CloseTryLater,
                            QStringLiteral("every place was taken; it made room for another"));
    return true;
}

void WebRemoteServer::onNewConnection() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        if (!PeerGate::instance().admit(QStringLiteral("WebSocket"), s->peerAddress().toString())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Entries that are not open count as pending here, including evicted ones that have not
        // yet closed; at kMaxHandshakes a new socket is refused.
        if (clients_.size() - connectionCount() >= kMaxHandshakes) {
            logLater(this, QStringLiteral("WSError: too many connections; one refused"));
            s->abort();
            s->deleteLater();
            continue;
        }
        // Ids only grow, so the list stays in id order for takeMessages. Entries are found by id
        // because pointers into the list do not survive changes to it.
        const int id = nextId_++;
        WebSocketConnection::Limits limits;
        limits.maxMessageBytes = kMaxMessageBytes;
        limits.maxUnsentBytes = kMaxUnsentBytes;
        limits.maxWaitingMessages = kMaxWaitingMessages;
        limits.handshakeTimeoutMs = kHandshakeTimeoutMs;
        auto* c = new WebSocketConnection(
            s, limits,
            [this, id](const std::optional<QByteArray>& origin, QString* why) {
                const int status = admit(origin, why);
                // Counted at once, so that the next handshake sees it.
                if (status == 0)
                    if (Client* client = find(id))
                        client->open = true;
                return status;
            },
            this);
        // The entry starts not open and counts only once admit accepts it.
        clients_.append({id, c, false});
        // Every reaction runs from the event loop, never inside the socket's
        // own handlers.
        connect(
            c, &WebSocketConnection::opened, this, [this, id] { onOpened(id); },
            Qt::QueuedConnection);
        connect(
            c, &WebSocketConnection::closed, this, [this, id] { onClosed(id); },
            Qt::QueuedConnection);
        connect(c, &WebSocketConnection::messagesWaiting, this, &WebRemoteServer::scheduleTake,
                Qt::QueuedConnection);
        connect(
            c, &WebSocketConnection::note, this,
            [](const QString& line) {
                if (logLevel() > 0)
                    Log(QStringLiteral("WSError: ") + line);
            },
            Qt::QueuedConnection);
    }
}

void WebRemoteServer::onOpened(int id) {
    Client* c = find(id);
    // The connection may have closed, or its entry gone, between the queued signal and this call.
    if (!c || !c->connection || c->connection->state() != WebSocketConnection::State::Open)
        return;
    // Listed before anything else runs: `c` points into the list of clients.
    c->gateId = PeerGate::instance().joined(QStringLiteral("WebSocket"), c->connection->address());
    if (logLevel() > 0)
        Log(QStringLiteral("WSConnected"));
    updateIndicator();
    emit clientConnected(id);
}

void WebRemoteServer::onClosed(int id) {
    for (qsizetype i = 0; i < clients_.size(); ++i) {
        if (clients_[i].id != id)
            continue;
        // Taken out as a copy, so the list may change after this point.
        const Client c = clients_.takeAt(i);
        if (c.gateId)
            PeerGate::instance().left(c.gateId);
        if (c.connection)
            c.connection->deleteLater();
        // Only clients that were open log a disconnect and change the indicator; a refused
        // handshake ends quietly.
        if (c.open) {
            if (logLevel() > 0)
                Log(QStringLiteral("WSDisconnected"));
            updateIndicator();
        }
        return;
    }
}

void WebRemoteServer::scheduleTake() {
    // At most one takeMessages call is ever queued.
    if (takeScheduled_)
        return;
    takeScheduled_ = true;
    QMetaObject::invokeMethod(this, &WebRemoteServer::takeMessages, Qt::QueuedConnection);
}

void WebRemoteServer::takeMessages() {
    takeScheduled_ = false;
    // One message per turn, from the clients in turn. The next turn is
    // scheduled before the command runs: a command that waits lets events
    // run, and the next message must not wait behind it.
    Client* from = nullptr;
    // Pass 0 looks for the first client with a message whose id is above the last one served; pass
    // 1 wraps round to the start. With messages at ids 2, 5 and 9 and 5 served last, 9 comes next,
    // then 2.
    for (int pass = 0; pass < 2 && !from; ++pass)
        for (Client& c : clients_)
            if (c.connection && c.connection->hasMessage() && (pass == 1 || c.id > lastTaken_)) {
                from = &c;
                break;
            }
    if (!from)
        return;
    lastTaken_ = from->id;
    // from points into the list, so it is used before anything that could change the list.
    const QString text = from->connection->takeMessage();
    for (const Client& c : std::as_const(clients_))
        if (c.connection && c.connection->hasMessage())
            scheduleTake();
    if (logLevel() > 0)
        Log(QStringLiteral("WSRcvd: ") + text);
    emit commandReceived(text);
}

void WebRemoteServer::sweep() {
    for (const Client& c : std::as_const(clients_)) {
        if (!c.open || !c.connection)
            continue;
        const qint64 silent = c.connection->silentMs();
        // Silence of at least dropAfterMs_ ends the connection; silence of at least pingAfterMs_
        // only sends a ping.
        if (silent >= dropAfterMs_)
            c.connection->end(ws::CloseGoingAway, QStringLiteral("silent for ") +
                                                      QString::number(silent / 1000) +
                                                      QStringLiteral(" s"));
        else if (silent >= pingAfterMs_)
            c.connection->ping();
    }
}

qint64 WebRemoteServer::unsentBytes() const {
    // Reports the backlog of the first open client only.
    for (const Client& c : clients_)
        if (c.open && c.connection)
            return c.connection->unsentBytes();
    return 0;
}

void WebRemoteServer::sendToAll(const QString& text) {
    for (const Client& c : std::as_const(clients_))
        if (c.open && c.connection && !c.connection->sendText(text))
            logLater(this, QStringLiteral("WSError: ") + c.connection->peer() +
                               QStringLiteral(" is not reading; message dropped"));
}

void WebRemoteServer::sendTo(int client, const QString& text) {
    Client* c = find(client);
    // An unknown or not yet open client id is ignored.
    if (c && c->open && c->connection && !c->connection->sendText(text))
        logLater(this, QStringLiteral("WSError: ") + c->connection->peer() +
                           QStringLiteral(" is not reading; message dropped"));
}

} // namespace tessaly::remote
