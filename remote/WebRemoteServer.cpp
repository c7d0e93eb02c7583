#include "remote/WebRemoteServer.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include "core/Log.h"

namespace tessaly::remote {

WebRemoteServer::WebRemoteServer(QObject* parent) : QObject(parent) {
    server_ =
        new QWebSocketServer(QStringLiteral("Tessaly"), QWebSocketServer::NonSecureMode, this);
    server_->setHandshakeTimeout(kHandshakeTimeoutMs);
    connect(server_, &QWebSocketServer::newConnection, this, &WebRemoteServer::onNewConnection);
    connect(server_, &QWebSocketServer::serverError, this,
            [](QWebSocketProtocol::CloseCode) { /* reported per connection */ });
    connect(server_, &QWebSocketServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        if (logLevel() > 0)
            Log(QStringLiteral("WSError: ") + server_->errorString());
    });
    heartbeat_.setInterval(kHeartbeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, &WebRemoteServer::heartbeat);
}

WebRemoteServer::~WebRemoteServer() {
    // Whoever listens may be gone already.
    blockSignals(true);
    close();
}

bool WebRemoteServer::listen(quint16 port, QString* error) {
    if (server_->isListening())
        return true;
    if (!server_->listen(QHostAddress::AnyIPv4, port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    heartbeat_.start();
    return true;
}

void WebRemoteServer::close() {
    heartbeat_.stop();
    if (server_->isListening())
        server_->close();
    const QList<QWebSocket*> clients = clients_;
    clients_.clear();
    for (QWebSocket* s : clients) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    if (!clients.isEmpty()) {
        setBang(false);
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

void WebRemoteServer::setBang(bool on) {
    bang_ = on;
    emit indicatorChanged(on ? QStringLiteral("!") : QString());
}

void WebRemoteServer::onNewConnection() {
    while (QWebSocket* s = server_->nextPendingConnection()) {
        s->setParent(this);
        if (clients_.size() >= kMaxConnections) {
            if (logLevel() > 0)
                Log(QStringLiteral("WSError: too many connections; one refused"));
            s->abort();
            s->deleteLater();
            continue;
        }
        s->setReadBufferSize(kReadBufferBytes);
        s->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        s->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        clients_.append(s);
        connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            if (logLevel() > 0)
                Log(QStringLiteral("WSRcvd: ") + text);
            // Through the event loop: the command may wait, and must not do so
            // inside this socket's own read handler.
            QMetaObject::invokeMethod(
                this, [this, text] { emit commandReceived(text); }, Qt::QueuedConnection);
        });
        connect(s, &QWebSocket::binaryMessageReceived, this, [](const QByteArray& data) {
            if (logLevel() > 0)
                Log(QStringLiteral("WSError: binary message ignored (") +
                    QString::number(data.size()) + QStringLiteral(" bytes)"));
        });
        connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [s](QAbstractSocket::SocketError) {
                    if (logLevel() > 0)
                        Log(QStringLiteral("WSError: ") + s->errorString());
                });
        connect(s, &QWebSocket::disconnected, this, [this, s] { onDisconnected(s); });
        setBang(true);
        if (logLevel() > 0)
            Log(QStringLiteral("WSConnected"));
    }
}

void WebRemoteServer::onDisconnected(QWebSocket* socket) {
    if (!clients_.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->deleteLater();
    setBang(false);
    if (logLevel() > 0)
        Log(QStringLiteral("WSDisconnected"));
}

qint64 WebRemoteServer::unsentBytes() const {
    return clients_.isEmpty() ? 0 : clients_.first()->bytesToWrite();
}

void WebRemoteServer::sendToFirst(const QString& text) {
    if (clients_.isEmpty())
        return;
    QWebSocket* s = clients_.first();
    if (s->bytesToWrite() > kMaxUnsentBytes) {
        if (logLevel() > 0)
            Log(QStringLiteral("WSError: client is not reading; message dropped"));
        return;
    }
    s->sendTextMessage(text);
}

void WebRemoteServer::heartbeat() {
    for (QWebSocket* s : std::as_const(clients_))
        if (s->bytesToWrite() <= kMaxUnsentBytes)
            s->ping();
}

} // namespace tessaly::remote
