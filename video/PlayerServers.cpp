/*
 * Runs one TCP server per player slot and keeps each slot's accepted sockets in arrival order.
 * Incoming bytes are cut into messages by each connection's own framer and queued on that
 * connection. They are handed out as messageReceived from a queued call, so handling never runs
 * inside the socket's read notification. drop() and closeAll() mark a connection gone and unlink
 * it; its socket is deleted later, or parked in leftSockets_ while any handle() is on the stack.
 * send() writes to the slot's first connection.
 */
#include "video/PlayerServers.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/ListenAddress.h"
#include "core/Log.h"
#include "core/PeerGate.h"
#include "video/PlayerMessages.h"

namespace tessaly::video {

// Network slots are numbered from 1 in the name: slot 2 gives "network video player 1" and slot 5
// gives "network video player 4".
QString slotName(int slot) {
    if (slot == MainSlot)
        return QStringLiteral("main video player");
    if (slot == SecondarySlot)
        return QStringLiteral("secondary video player");
    return QStringLiteral("network video player ") + QString::number(slot - NetSlot1 + 1);
}

PlayerServers::PlayerServers() = default;

PlayerServers::~PlayerServers() {
    closeAll();
}

FramingRule PlayerServers::ruleOf(int slot) {
    // Main and secondary use Record framing; a network slot asks networkFraming for its player
    // number, so slot 3 asks for player 2.
    return slot < NetSlot1 ? FramingRule::Record : networkFraming(slot - NetSlot1 + 1);
}

bool PlayerServers::listen(int slot, quint16 port, QString* error) {
    Port& p = ports_[static_cast<std::size_t>(slot)];
    // A slot that is already listening reports success, whatever port is asked this time.
    if (p.server && p.server->isListening())
        return true;
    // The server object is made once per slot and kept after a failed listen or stopListening, so
    // the newConnection hookup exists exactly once.
    if (!p.server) {
        p.server = new QTcpServer(this);
        connect(p.server, &QTcpServer::newConnection, this, [this, slot] { accept(slot); });
    }
    if (p.server->listen(listenAddressOr(QHostAddress(QHostAddress::Any)), port))
        return true;
    if (error)
        *error = p.server->errorString();
    return false;
}

bool PlayerServers::isListening(int slot) const {
    const Port& p = ports_[static_cast<std::size_t>(slot)];
    return p.server && p.server->isListening();
}

quint16 PlayerServers::port(int slot) const {
    const Port& p = ports_[static_cast<std::size_t>(slot)];
    // 0 while no server was ever made for the slot.
    return p.server ? p.server->serverPort() : 0;
}

bool PlayerServers::connected(int slot) const {
    return !ports_[static_cast<std::size_t>(slot)].connections.empty();
}

int PlayerServers::connectionCount(int slot) const {
    return static_cast<int>(ports_[static_cast<std::size_t>(slot)].connections.size());
}

void PlayerServers::accept(int slot) {
    Port& p = ports_[static_cast<std::size_t>(slot)];
    // One newConnection notification may stand for several pending sockets, so all of them are
    // taken here.
    while (QTcpSocket* s = p.server->nextPendingConnection()) {
        // PeerGate decides before anything else. A refused socket is aborted and deleted later and
        // never enters connections.
        if (!PeerGate::instance().admit(slotName(slot), s->peerAddress().toString())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // With the limit of 4, a fifth connection on a port is refused, and the log gives the
        // count 4.
        if (static_cast<int>(p.connections.size()) >= kMaxConnectionsPerPort) {
            Log(QStringLiteral("Video port ") + QString::number(p.server->serverPort()) +
                QStringLiteral(": connection from ") + s->peerAddress().toString() +
                QStringLiteral(" refused, the port already has ") +
                QString::number(p.connections.size()) + QStringLiteral(" connections"));
            s->abort();
            s->deleteLater();
            continue;
        }
        // An extra connection is read from at once, but send() keeps writing to the first until
        // drop() removes it.
        if (!p.connections.empty())
            Log(QStringLiteral("A second connection for the ") + slotName(slot) +
                QStringLiteral(" from ") + s->peerAddress().toString() +
                QStringLiteral(": commands go to the first until it leaves"));
        else if (logLevel() > 0)
            Log(slotName(slot) + QStringLiteral(" connected from ") + s->peerAddress().toString());
        auto c = std::make_shared<Connection>();
        c->socket = s;
        // Each connection has its own framer, so partial messages from two sockets never mix.
        c->framer = MessageFramer(ruleOf(slot));
        c->gateId = PeerGate::instance().joined(slotName(slot), s->peerAddress().toString());
        p.connections.push_back(std::move(c));
        connect(s, &QTcpSocket::readyRead, this, [this, slot, s] { read(slot, s); });
        connect(s, &QTcpSocket::disconnected, this, [this, slot, s] { drop(slot, s); });
        // Both disconnected and errorOccurred lead to drop(); whichever comes second finds no
        // entry and does nothing.
        connect(s, &QTcpSocket::errorOccurred, this, [this, slot, s] { drop(slot, s); });
        emit playerConnected(slot);
    }
}

void PlayerServers::read(int slot, QTcpSocket* socket) {
    Port& p = ports_[static_cast<std::size_t>(slot)];
    std::shared_ptr<Connection> c;
    for (auto& candidate : p.connections)
        if (candidate->socket == socket)
            c = candidate;
    // A notification for a socket no longer in the list is ignored.
    if (!c)
        return;
    // The discarded count is compared before and after, so one line is logged per read however
    // many oversized messages were cut off.
    const int discardedBefore = c->framer.discarded();
    // Everything the socket holds now; it says nothing more about it.
    while (socket->bytesAvailable() > 0)
        for (QByteArray& m : c->framer.feed(socket->readAll()))
            enqueue(*c, std::move(m));
    if (c->framer.discarded() != discardedBefore)
        Log(QStringLiteral("The ") + slotName(slot) +
            QStringLiteral(" sent a message too long to be one; it was discarded"));
    // At most one handling is posted per connection at a time. handle() clears the flag first, so
    // messages arriving while it emits post another.
    if (c->queue.empty() || c->handlingPosted)
        return;
    c->handlingPosted = true;
    // The posted call holds only a weak pointer. If the connection was erased before the event
    // loop runs the call, lock() fails and nothing is emitted.
    std::weak_ptr<Connection> weak = c;
    QMetaObject::invokeMethod(
        this,
        [this, slot, weak] {
            if (const std::shared_ptr<Connection> alive = weak.lock())
                handle(slot, alive);
        },
        Qt::QueuedConnection);
}

void PlayerServers::enqueue(Connection& c, QByteArray message) {
    // A superseding message replaces the last queued one in place and does not count against the
    // limits. The byte total moves by the size difference: a 5-byte position replaced by a 6-byte
    // one adds 1.
    if (!c.queue.empty() && supersedes(c.queue.back(), message)) {
        c.queuedBytes += message.size() - c.queue.back().size();
        c.queue.back() = std::move(message);
        return;
    }
    // Minor messages fit within the base limits (4096 messages, 1 MiB), while others may use twice
    // that (8192, 2 MiB). Once 4096 messages wait, only non-minor ones are still taken.
    const int room = isMinorMessage(message) ? 1 : 2;
    if (static_cast<int>(c.queue.size()) >= room * kMaxQueued ||
        c.queuedBytes + message.size() > room * kMaxQueuedBytes) {
        // Counted and reported by the next handle().
        ++c.dropped;
        return;
    }
    c.queuedBytes += message.size();
    c.queue.push_back(std::move(message));
}

void PlayerServers::handle(int slot, const std::shared_ptr<Connection>& c) {
    // Cleared before emitting, so a read during a handler's nested wait posts a new handling. That
    // handling takes the next messages from the front of this same queue.
    c->handlingPosted = false;
    if (c->dropped > 0) {
        Log(QStringLiteral("The ") + slotName(slot) +
            QStringLiteral(" sent more than can be "
                           "handled: ") +
            QString::number(c->dropped) + QStringLiteral(" messages were left out"));
        c->dropped = 0;
    }
    ++readDepth_;
    // gone stops the loop once a handler's actions dropped or closed the connection. The rest of
    // its queue goes with the Connection when the last shared pointer is released.
    while (!c->gone && !c->queue.empty()) {
        // Taken off the queue before emitting, so a nested handle() never sees this message again.
        const QByteArray m = std::move(c->queue.front());
        c->queue.pop_front();
        c->queuedBytes -= m.size();
        emit messageReceived(slot, QString::fromUtf8(m));
    }
    // Only the outermost handle() releases the parked sockets, through deleteLater.
    if (--readDepth_ == 0) {
        for (QTcpSocket* s : leftSockets_)
            s->deleteLater();
        leftSockets_.clear();
    }
}

int PlayerServers::queuedMessages(int slot) const {
    int n = 0;
    // Counts every connection of the slot, including those that send() does not write to.
    for (const auto& c : ports_[static_cast<std::size_t>(slot)].connections)
        n += static_cast<int>(c->queue.size());
    return n;
}

void PlayerServers::drop(int slot, QTcpSocket* socket) {
    Port& p = ports_[static_cast<std::size_t>(slot)];
    for (auto it = p.connections.begin(); it != p.connections.end(); ++it) {
        if ((*it)->socket != socket)
            continue;
        (*it)->gone = true;
        PeerGate::instance().left((*it)->gateId);
        p.connections.erase(it);
        // Cuts every signal from this socket to this object, so no further read or drop call comes
        // for it.
        socket->disconnect(this);
        if (readDepth_ > 0)
            leftSockets_.push_back(socket);
        else
            socket->deleteLater();
        if (logLevel() > 0)
            Log(slotName(slot) + QStringLiteral(" disconnected"));
        // Only the last connection's departure is signalled. A later connection taking over
        // produces no signal.
        if (p.connections.empty())
            emit playerDisconnected(slot);
        return;
    }
}

bool PlayerServers::send(int slot, const QByteArray& bytes) {
    Port& p = ports_[static_cast<std::size_t>(slot)];
    if (p.connections.empty())
        return false;
    // Only the first connection is tried. If it is no longer connected, the result is false even
    // when a later connection is.
    QTcpSocket* s = p.connections.front()->socket;
    if (s->state() != QAbstractSocket::ConnectedState)
        return false;
    // True means the socket took all the bytes into its buffer, not that the player has read them.
    return s->write(bytes) == bytes.size();
}

void PlayerServers::stopListening(int slot) {
    Port& p = ports_[static_cast<std::size_t>(slot)];
    // The server is closed but kept, so a later listen() reuses it and its newConnection hookup.
    if (p.server)
        p.server->close();
}

// Also run by the destructor. Signals are cut first, so the disconnect below reaches neither
// drop() nor playerDisconnected.
void PlayerServers::closeAll() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        Port& p = ports_[static_cast<std::size_t>(slot)];
        for (auto& c : p.connections) {
            c->gone = true;
            PeerGate::instance().left(c->gateId);
            c->socket->disconnect(this);
            // Last words ("close", "stop") reach the player before the program ends.
            c->socket->flush();
            if (c->socket->bytesToWrite() > 0)
                c->socket->waitForBytesWritten(200);
            c->socket->disconnectFromHost();
            if (readDepth_ > 0)
                leftSockets_.push_back(c->socket);
            else
                c->socket->deleteLater();
        }
        // Emptied after the loop, because the loop walks this list.
        p.connections.clear();
        if (p.server)
            p.server->close();
    }
}

} // namespace tessaly::video
