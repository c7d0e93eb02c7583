#include "webremote/RequestGuard.h"

#include <cstdio>
#include <QElapsedTimer>
#include <QHash>
#include <QTcpSocket>
#include <QTimer>
#include <tuple>

namespace tessaly::webremote {

namespace {
constexpr int kLingerMs = 2000; // time a refused peer gets to read the answer

QByteArray refusal(const QByteArray& status) {
    const QByteArray body = status + "\n";
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Answers, stops reading and closes; aborts when the peer does not let go.
void closeWith(QTcpSocket* s, const QByteArray& status) {
    s->write(refusal(status));
    s->disconnectFromHost();
    QTimer::singleShot(kLingerMs, s, [s] { s->abort(); });
}

} // namespace

// Lives on the socket; connected to readyRead before the HTTP server, so it
// sees (and may swallow) every byte first.
class ConnectionWatch : public QObject {
public:
    ConnectionWatch(QTcpSocket* s, const RequestLimits& limits)
        : QObject(s), socket_(s), scanner_(limits), address_(s->peerAddress().toString()),
          serial_(nextSerial_++) {
        heard_.start();
        idle_.setSingleShot(true);
        idle_.setInterval(limits.idleTimeoutMs);
        connect(&idle_, &QTimer::timeout, s, &QTcpSocket::abort);
        // The first request's head is due from the moment of connecting, a
        // later one's from its first byte; trickling bytes do not extend it.
        headerDue_.setSingleShot(true);
        headerDue_.setInterval(limits.headerTimeoutMs);
        connect(&headerDue_, &QTimer::timeout, this, [this] {
            refused_ = true;
            closeWith(socket_, "408 Request Timeout");
        });
        connect(s, &QTcpSocket::readyRead, this, &ConnectionWatch::onReadyRead);
        connect(s, &QTcpSocket::bytesWritten, this, [this] { idle_.start(); });
        idle_.start();
        headerDue_.start();
    }

    QTcpSocket* socket() const { return socket_; }
    const QString& address() const { return address_; }
    // A whole request has come on it (a browser's, not a trickle of bytes).
    bool served() const { return served_; }
    qint64 silentMs() const { return heard_.elapsed(); }
    quint64 serial() const { return serial_; }

private:
    void onReadyRead() {
        idle_.start();
        heard_.restart();
        if (refused_) {
            socket_->readAll();
            return;
        }
        const QByteArray seen = socket_->peek(socket_->bytesAvailable());
        const bool wasInHeader = scanner_.inHeader() || firstRequest_;
        const auto verdict = scanner_.feed(seen);
        if (verdict == RequestScanner::Verdict::Ok) {
            if (!scanner_.inHeader()) {
                headerDue_.stop();
                firstRequest_ = false;
                served_ = true;
            } else if (!wasInHeader) {
                headerDue_.start();
            }
            // The HTTP server keeps every connection open; once it has
            // answered (it does so in its own readyRead slot, after this
            // one), end the connection the client asked to end. Pending
            // bytes are written before the socket closes.
            if (scanner_.closeRequested())
                QTimer::singleShot(0, socket_, [s = socket_] { s->disconnectFromHost(); });
            return;
        }
        refused_ = true;
        socket_->readAll(); // the HTTP server never sees the refused request
        closeWith(socket_, RequestScanner::statusFor(verdict));
    }

    QTcpSocket* socket_;
    RequestScanner scanner_;
    QTimer idle_;
    QTimer headerDue_;
    QElapsedTimer heard_;
    QString address_;
    quint64 serial_;
    bool firstRequest_ = true;
    bool refused_ = false;
    bool served_ = false;
    static inline quint64 nextSerial_ = 0;
};

RequestGuard::RequestGuard(const RequestLimits& limits, QObject* parent)
    : QTcpServer(parent), limits_(limits) {}

void RequestGuard::incomingConnection(qintptr handle) {
    if (open_ >= limits_.maxConnections && !makeRoom()) {
        refuseBusy(handle);
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    if (!allowed_.isEmpty()) {
        // The show lock: a dual-stack port names IPv4 peers in their IPv6 form.
        QString peer = socket->peerAddress().toString();
        if (peer.startsWith(QLatin1String("::ffff:")) && peer.contains(QLatin1Char('.')))
            peer = peer.mid(7);
        if (!allowed_.contains(peer)) {
            std::printf("VXPremote: connection from %s refused (show lock)\n", qPrintable(peer));
            std::fflush(stdout);
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
    ++open_;
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    // The HTTP server leaves closed connections to us.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    watches_.push_back(new ConnectionWatch(socket, limits_));
    addPendingConnection(socket);
}

bool RequestGuard::makeRoom() {
    QHash<QString, int> places;
    watches_.removeIf([](const QPointer<ConnectionWatch>& w) { return w.isNull(); });
    for (const auto& w : std::as_const(watches_))
        if (w->socket()->state() == QAbstractSocket::ConnectedState)
            ++places[w->address()];
    // Lower goes first: (address over its few places, has had a request,
    // the oldest of those that never had one, else the longest silent).
    auto rank = [&](const ConnectionWatch& w) {
        return std::tuple(places.value(w.address()) > kFewPlaces ? 0 : 1, w.served() ? 1 : 0,
                          w.served() ? -w.silentMs() : static_cast<qint64>(w.serial()));
    };
    ConnectionWatch* victim = nullptr;
    for (const auto& w : std::as_const(watches_))
        if (w->socket()->state() == QAbstractSocket::ConnectedState &&
            (!victim || rank(*w) < rank(*victim)))
            victim = w;
    if (!victim)
        return false;
    // Its place is free at once; the socket goes from the event loop.
    victim->socket()->abort();
    return true;
}

void RequestGuard::refuseBusy(qintptr handle) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    closeWith(socket, "503 Service Unavailable");
}

} // namespace tessaly::webremote
