#include "webremote/RequestGuard.h"

#include <QTcpSocket>
#include <QTimer>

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

// Lives on the socket; connected to readyRead before the HTTP server, so it
// sees (and may swallow) every byte first.
class ConnectionWatch : public QObject {
public:
    ConnectionWatch(QTcpSocket* s, const RequestLimits& limits)
        : QObject(s), socket_(s), scanner_(limits) {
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

private:
    void onReadyRead() {
        idle_.start();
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
    bool firstRequest_ = true;
    bool refused_ = false;
};
} // namespace

RequestGuard::RequestGuard(const RequestLimits& limits, QObject* parent)
    : QTcpServer(parent), limits_(limits) {}

void RequestGuard::incomingConnection(qintptr handle) {
    if (open_ >= limits_.maxConnections) {
        refuseBusy(handle);
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    ++open_;
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    // The HTTP server leaves closed connections to us.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    new ConnectionWatch(socket, limits_);
    addPendingConnection(socket);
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
