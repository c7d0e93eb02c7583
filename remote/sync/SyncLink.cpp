/*
 * Runs the sync link either as a main that accepts secondaries or as a secondary that dials one
 * main, and holds each connection as a SyncPeer in peers_. A main drains pending sockets in
 * acceptPending, checks each against PeerGate and kMaxPeers, then adopts and greets it. A
 * secondary builds one socket at a time in attempt and adopts it once connected, with
 * connectTimeout_ ending a silent try and retry_ starting the next. check_, every kCheckMs, reads,
 * ticks and judges silence for every peer. updateStatus turns peers_ and outOfStep_ into
 * statusChanged; removePeer and closeAll release a peer's PeerGate id and outOfStep_ entry along
 * with it.
 */
#include "remote/sync/SyncLink.h"

#include <algorithm>

#include "core/ListenAddress.h"
#include "core/Log.h"
#include "core/PeerGate.h"
#include "remote/sync/SyncPeer.h"

namespace tessaly::remote {

// The server is a child of the link; retry_ and connectTimeout_ fire once per start, while check_
// repeats until stopped.
SyncLink::SyncLink(QObject* parent) : QObject(parent), server_(this) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connectTimeout_.setSingleShot(true);
    connectTimeout_.setInterval(kConnectTimeoutMs);
    check_.setInterval(kCheckMs);
    connect(&server_, &QTcpServer::newConnection, this, &SyncLink::acceptPending);
    connect(&retry_, &QTimer::timeout, this, &SyncLink::attempt);
    connect(&check_, &QTimer::timeout, this, &SyncLink::check);
    // connecting_ is already null once the attempt connected or failed, so a late timeout does
    // nothing.
    connect(&connectTimeout_, &QTimer::timeout, this, [this] {
        if (connecting_)
            attemptFailed(QAbstractSocket::SocketTimeoutError,
                          QStringLiteral("no answer within %1 s").arg(kConnectTimeoutMs / 1000));
    });
}

SyncLink::~SyncLink() {
    closeAll();
}

bool SyncLink::listen(quint16 port, QString* error) {
    // Listening turns off reconnecting, so a peer lost on a main is only logged. A second call
    // while listening returns true and keeps the old port.
    keepTrying_ = false;
    retry_.stop();
    if (server_.isListening())
        return true;
    server_.setMaxPendingConnections(15);
    if (!server_.listen(listenAddressOr(QHostAddress(QHostAddress::Any)), port)) {
        if (error)
            *error = server_.errorString();
        return false;
    }
    // The main runs its checks only after listening succeeds; a secondary starts them in its
    // connected handler.
    check_.start();
    return true;
}

void SyncLink::stopListening() {
    server_.close();
}

int SyncLink::peerCount() const {
    return static_cast<int>(peers_.size());
}

bool SyncLink::connected() const {
    return std::any_of(peers_.begin(), peers_.end(), [](SyncPeer* p) { return p->connected(); });
}

void SyncLink::acceptPending() {
    // nextPendingConnection returns null once the queue is empty, so one newConnection signal
    // takes every waiting socket.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        if (!PeerGate::instance().admit(QStringLiteral("Sync"), s->peerAddress().toString())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // makeRoom runs only when the table is full; with 16 peers that all said hello it returns
        // false and the newcomer is refused.
        if (peerCount() >= kMaxPeers && !makeRoom()) {
            if (logLevel() > 0)
                Log(QStringLiteral("Sync: a connection refused, %1 secondaries are connected")
                        .arg(kMaxPeers));
            s->abort();
            s->deleteLater();
            continue;
        }
        // adopt has already sent hello and read what arrived, so the greeting goes out after
        // those; the gate id is kept for the call to left() when the peer goes.
        SyncPeer* p = adopt(s);
        const QString peer = p->address();
        gateIds_.insert(p, PeerGate::instance().joined(QStringLiteral("Sync"), peer));
        if (logLevel() > 0)
            Log(QStringLiteral("Connect ") + peer);
        greet(p);
        emit peerConnected(peer);
    }
    // One status update covers the whole batch.
    updateStatus();
}

bool SyncLink::makeRoom() {
    // The longest-silent connection that never spoke the protocol (a
    // stranger, or a program of an earlier kind) makes room; a secondary that
    // speaks it is never put out for a newcomer.
    SyncPeer* quietest = nullptr;
    // With A (no hello, silent 300 ms), B (no hello, silent 900 ms) and C (said hello), B is let
    // go.
    for (SyncPeer* p : peers_)
        if (!p->speaksSync() && (!quietest || p->silentMs() > quietest->silentMs()))
            quietest = p;
    if (!quietest)
        return false;
    if (logLevel() > 0)
        Log(QStringLiteral("Sync: ") + quietest->address() +
            QStringLiteral(" let go to make room for a new connection"));
    removePeer(quietest);
    return true;
}

SyncPeer* SyncLink::adopt(QTcpSocket* s) {
    // The peer is a child of the link, so it goes with the link even if never removed.
    auto* p = new SyncPeer(s, this);
    peers_.push_back(p);
    connect(p, &SyncPeer::commandReceived, this, &SyncLink::lineReceived);
    // The resync makes a main that speaks the protocol greet this peer again, so the next GO is in
    // step.
    connect(p, &SyncPeer::lateCommandDropped, this, [p](const QString& line, qint64 age) {
        if (logLevel() > 0)
            Log(QStringLiteral("Sync In ") + line +
                QStringLiteral(" not played: it came %1 s late")
                    .arg(static_cast<double>(age) / 1000.0, 0, 'f', 1));
        // The main tells its line again: the next GO is in step.
        p->sendResync();
    });
    connect(p, &SyncPeer::helloReceived, this, &SyncLink::updateStatus);
    // On a link without a greeting this request does nothing, since greet returns early.
    connect(p, &SyncPeer::resyncAsked, this, [this, p] { greet(p); });
    // Both a drop and a flood end in removePeer, which ignores a peer that is already gone.
    connect(p, &SyncPeer::disconnected, this, [this, p] { removePeer(p); });
    connect(p, &SyncPeer::flooding, this, [this, p] { removePeer(p); });
    p->sendHello();
    // What came with the connection is read now.
    p->readPending();
    return p;
}

void SyncLink::greet(SyncPeer* p) {
    // Nothing is sent without a greeting function or when it returns an empty line.
    if (!greeting_)
        return;
    const QString line = greeting_();
    if (line.isEmpty())
        return;
    if (logLevel() > 0)
        Log(QStringLiteral("Sync ") + line + QStringLiteral(" to ") + p->address());
    p->sendCommand(line);
}

void SyncLink::removePeer(SyncPeer* p) {
    const auto it = std::find(peers_.begin(), peers_.end(), p);
    // A peer can be reported twice (disconnected and flooding); the second call finds nothing and
    // returns.
    if (it == peers_.end())
        return;
    peers_.erase(it);
    // take returns 0 for a peer without an id, such as the secondary's own connection, so left()
    // is called only for ids given.
    if (const int id = gateIds_.take(p))
        PeerGate::instance().left(id);
    outOfStep_.erase(std::remove(outOfStep_.begin(), outOfStep_.end(), p), outOfStep_.end());
    const QString address = p->address();
    // Signals are cut before abort so its disconnected signal does not re-enter here; deleteLater
    // because this may run inside the peer's own signal.
    p->disconnect(this);
    p->abort();
    p->deleteLater();
    // Only a secondary reconnects; the next attempt comes kRetryMs (2 s) later.
    if (keepTrying_) {
        if (logLevel() > 0)
            Log(QStringLiteral("Sync connection lost; trying again every %1 s")
                    .arg(kRetryMs / 1000));
        if (!retry_.isActive())
            retry_.start();
    } else if (logLevel() > 0) {
        Log(QStringLiteral("Sync: ") + address + QStringLiteral(" disconnected"));
    }
    updateStatus();
}

void SyncLink::connectTo(const QString& host, quint16 port) {
    stopListening();
    // A copy is walked since peers are dropped here directly, without removePeer, so no retry is
    // scheduled and nothing is logged.
    for (SyncPeer* p : std::vector<SyncPeer*>(peers_)) {
        p->disconnect(this);
        p->abort();
        p->deleteLater();
    }
    peers_.clear();
    outOfStep_.clear();
    host_ = host;
    port_ = port;
    keepTrying_ = true;
    // The next outcome, success or failure, is reported once through firstAttemptFinished.
    firstAttempt_ = true;
    updateStatus();
    attempt();
}

void SyncLink::attempt() {
    // A retry that fires while a peer is connected, or after closeAll, does nothing.
    if (!keepTrying_ || !peers_.empty())
        return;
    if (connecting_) {
        connecting_->disconnect(this);
        connecting_->abort();
        connecting_->deleteLater();
    }
    auto* s = new QTcpSocket(this);
    connecting_ = s;
    connect(s, &QTcpSocket::connected, this, [this, s] {
        // A socket replaced by a newer attempt ignores its own late signals.
        if (s != connecting_)
            return;
        connectTimeout_.stop();
        connecting_ = nullptr;
        // From here SyncPeer handles the socket, so the attempt's handlers are removed before
        // adopt.
        s->disconnect(this);
        adopt(s);
        check_.start();
        const bool first = firstAttempt_;
        firstAttempt_ = false;
        updateStatus();
        if (first)
            emit firstAttemptFinished(Failure::None, QString());
        else
            emit reconnected();
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        if (s == connecting_)
            attemptFailed(e, s->errorString());
    });
    // If neither connected nor errorOccurred comes within 5 s, the timeout handler fails the
    // attempt as SocketTimeoutError.
    connectTimeout_.start();
    s->connectToHost(host_, port_);
}

void SyncLink::attemptFailed(QAbstractSocket::SocketError error, const QString& text) {
    connectTimeout_.stop();
    if (connecting_) {
        connecting_->disconnect(this);
        connecting_->abort();
        connecting_->deleteLater();
        connecting_ = nullptr;
    }
    // Only the first failure after connectTo is reported; later ones just schedule the next try.
    if (firstAttempt_) {
        firstAttempt_ = false;
        emit firstAttemptFinished(
            error == QAbstractSocket::ConnectionRefusedError ? Failure::Refused : Failure::Other,
            text);
    }
    if (keepTrying_ && !retry_.isActive())
        retry_.start();
}

void SyncLink::closeAll() {
    // Turning off reconnecting first keeps anything below from scheduling a new attempt.
    keepTrying_ = false;
    retry_.stop();
    connectTimeout_.stop();
    check_.stop();
    server_.close();
    if (connecting_) {
        connecting_->disconnect(this);
        connecting_->abort();
        connecting_->deleteLater();
        connecting_ = nullptr;
    }
    for (SyncPeer* p : peers_) {
        p->disconnect(this);
        p->abort();
        p->deleteLater();
    }
    peers_.clear();
    for (const int id : std::as_const(gateIds_))
        PeerGate::instance().left(id);
    gateIds_.clear();
    outOfStep_.clear();
    updateStatus();
}

bool SyncLink::sendLine(const QString& text, To to) {
    bool sent = false;
    for (SyncPeer* p : peers_) {
        // With To::SyncPeers a peer that never said hello is skipped even when connected.
        if (!p->connected() || (to == To::SyncPeers && !p->speaksSync()))
            continue;
        p->sendCommand(text);
        sent = true;
    }
    // dataSent fires once per call, only when at least one peer was written to.
    if (sent)
        emit dataSent();
    return sent;
}

void SyncLink::askForLine() {
    // sendResync itself skips peers that never said hello.
    for (SyncPeer* p : peers_)
        p->sendResync();
}

void SyncLink::check() {
    // A copy is walked because readPending can flood or disconnect a peer, which removes it from
    // peers_; the find below skips such a peer.
    for (SyncPeer* p : std::vector<SyncPeer*>(peers_)) {
        // What waits is read before silence is judged: a main that was busy
        // for a moment has its secondaries' ticks in the socket.
        p->readPending();
        if (std::find(peers_.begin(), peers_.end(), p) == peers_.end())
            continue;
        p->tickIfDue();
        const bool out = p->outOfStep();
        const auto known = std::find(outOfStep_.begin(), outOfStep_.end(), p);
        // Each change is logged once: on entering outOfStep_ and on leaving it.
        if (out && known == outOfStep_.end()) {
            outOfStep_.push_back(p);
            if (logLevel() > 0)
                Log(QStringLiteral("No Sync: nothing heard from ") + p->address() +
                    QStringLiteral(" for %1 ms").arg(p->silentMs()));
        } else if (!out && known != outOfStep_.end()) {
            outOfStep_.erase(known);
            if (logLevel() > 0)
                Log(QStringLiteral("Sync OK: ") + p->address() + QStringLiteral(" heard again"));
            // It may have missed what was sent meanwhile: the line again.
            greet(p);
        }
    }
    updateStatus();
}

void SyncLink::updateStatus() {
    // Two peers, one that said hello and has been silent for 1.2 s, give false: the link is down.
    const bool now = connected() && outOfStep_.empty();
    // statusChanged fires only on a change.
    if (now == up_)
        return;
    up_ = now;
    emit statusChanged(now);
}

} // namespace tessaly::remote
