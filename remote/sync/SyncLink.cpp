#include "remote/sync/SyncLink.h"

#include "core/ListenAddress.h"
#include "core/Log.h"
#include "core/PeerGate.h"

namespace tessaly::remote {

SyncLink::SyncLink(QObject* parent) : QObject(parent), server_(this) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connectTimeout_.setSingleShot(true);
    connectTimeout_.setInterval(kConnectTimeoutMs);
    connect(&server_, &QTcpServer::newConnection, this, &SyncLink::acceptPending);
    connect(&retry_, &QTimer::timeout, this, &SyncLink::attempt);
    connect(&connectTimeout_, &QTimer::timeout, this, [this] {
        if (socket_ && socket_->state() != QAbstractSocket::ConnectedState)
            attemptFailed(QAbstractSocket::SocketTimeoutError,
                          QStringLiteral("no answer within %1 s").arg(kConnectTimeoutMs / 1000));
    });
}

SyncLink::~SyncLink() {
    closeAll();
}

bool SyncLink::listen(quint16 port, QString* error) {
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
    return true;
}

void SyncLink::stopListening() {
    server_.close();
}

void SyncLink::acceptPending() {
    // Only the latest secondary is kept: a peer that connects again and
    // again replaces itself and holds nothing more.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        // A dual-stack listener names IPv4 peers in their IPv6 form.
        QHostAddress address = s->peerAddress();
        bool v4 = false;
        const quint32 ip4 = address.toIPv4Address(&v4);
        if (v4)
            address = QHostAddress(ip4);
        const QString peer = address.toString();
        if (!PeerGate::instance().admit(QStringLiteral("Sync"), peer)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        adopt(s);
        gateId_ = PeerGate::instance().joined(QStringLiteral("Sync"), peer);
        if (logLevel() > 0)
            Log(QStringLiteral("Connect ") + peer);
        emit peerConnected(peer);
    }
}

void SyncLink::adopt(QTcpSocket* s) {
    dropSocket();
    socket_ = s;
    s->setParent(this);
    s->setReadBufferSize(64 * 1024);
    line_.clear();
    skipping_ = false;
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s == socket_)
            readLines();
        else
            s->readAll();
    });
    connect(s, &QTcpSocket::bytesWritten, this, [this] { emit dataSent(); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (s != socket_)
            return;
        if (gateId_)
            PeerGate::instance().left(std::exchange(gateId_, 0));
        wasUp_ = false;
        emit statusChanged(false);
        if (keepTrying_ && !retry_.isActive())
            retry_.start();
    });
    if (s->state() == QAbstractSocket::ConnectedState) {
        wasUp_ = true;
        emit statusChanged(true);
    }
}

void SyncLink::dropSocket() {
    if (gateId_)
        PeerGate::instance().left(std::exchange(gateId_, 0));
    if (!socket_)
        return;
    QTcpSocket* old = socket_;
    socket_ = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void SyncLink::connectTo(const QString& host, quint16 port) {
    stopListening();
    dropSocket();
    host_ = host;
    port_ = port;
    keepTrying_ = true;
    firstAttempt_ = true;
    attempt();
}

void SyncLink::attempt() {
    if (!keepTrying_)
        return;
    dropSocket();
    auto* s = new QTcpSocket(this);
    socket_ = s;
    s->setReadBufferSize(64 * 1024);
    line_.clear();
    skipping_ = false;
    connect(s, &QTcpSocket::connected, this, [this, s] {
        if (s != socket_)
            return;
        connectTimeout_.stop();
        const bool first = firstAttempt_;
        firstAttempt_ = false;
        wasUp_ = true;
        emit statusChanged(true);
        if (first)
            emit firstAttemptFinished(Failure::None, QString());
        else
            emit reconnected();
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        if (s != socket_)
            return;
        if (s->state() != QAbstractSocket::ConnectedState && !wasUp_)
            attemptFailed(e, s->errorString());
    });
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s == socket_)
            readLines();
    });
    connect(s, &QTcpSocket::bytesWritten, this, [this] { emit dataSent(); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (s != socket_ || !wasUp_)
            return;
        wasUp_ = false;
        if (logLevel() > 0)
            Log(QStringLiteral("Sync connection lost; trying again every %1 s")
                    .arg(kRetryMs / 1000));
        emit statusChanged(false);
        if (keepTrying_ && !retry_.isActive())
            retry_.start();
    });
    connectTimeout_.start();
    s->connectToHost(host_, port_);
}

void SyncLink::attemptFailed(QAbstractSocket::SocketError error, const QString& text) {
    connectTimeout_.stop();
    dropSocket();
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
    keepTrying_ = false;
    retry_.stop();
    connectTimeout_.stop();
    server_.close();
    const bool was = wasUp_;
    wasUp_ = false;
    dropSocket();
    if (was)
        emit statusChanged(false);
}

bool SyncLink::connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool SyncLink::sendLine(const QString& text) {
    if (!connected())
        return false;
    socket_->write(text.toUtf8() + "\r\n");
    return true;
}

void SyncLink::readLines() {
    while (socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(4096);
        for (char c : chunk) {
            if (c == '\n') {
                if (!skipping_ && line_.endsWith('\r'))
                    line_.chop(1);
                if (!skipping_ && !line_.isEmpty()) {
                    bool printable = true;
                    for (char b : line_)
                        printable = printable && static_cast<unsigned char>(b) >= 0x20 && b != 0x7F;
                    if (!printable) {
                        if (logLevel() > 0)
                            Log(QStringLiteral("Sync line dropped: not text"));
                    } else if (waitingLines_ >= kMaxWaitingLines) {
                        ++droppedLines_;
                    } else {
                        // Through the event loop: the interpreter may wait,
                        // and must not do so inside this socket's handler.
                        ++waitingLines_;
                        QMetaObject::invokeMethod(
                            this,
                            [this, text = QString::fromUtf8(line_)] {
                                --waitingLines_;
                                emit lineReceived(text);
                            },
                            Qt::QueuedConnection);
                    }
                }
                line_.clear();
                skipping_ = false;
            } else if (!skipping_) {
                line_.append(c);
                if (line_.size() > kMaxLine) {
                    if (logLevel() > 0)
                        Log(QStringLiteral("Sync line dropped: longer than %1 bytes")
                                .arg(kMaxLine));
                    line_.clear();
                    skipping_ = true;
                }
            }
        }
    }
    if (droppedLines_ > 0 && waitingLines_ == 0) {
        if (logLevel() > 0)
            Log(QStringLiteral("Sync input too fast: %1 lines dropped").arg(droppedLines_));
        droppedLines_ = 0;
    }
}

} // namespace tessaly::remote
