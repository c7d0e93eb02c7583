/*
 * Keeps a TCP connection to tessaly and turns its bytes into command batches: each read goes
 * through the CommandFramer and complete records are emitted through commands. Unterminated text
 * is flushed by the 100 ms quiet timer, a ping goes out every 10 s while connected, and a
 * disconnect or connection error schedules a new attempt a second later. Outgoing messages are
 * dropped while unconnected.
 */
#include "lumenview/TessalyLink.h"

#include <cstdio>

namespace tessaly::lumenview {

namespace {
constexpr int kReconnectMs = 1000;
constexpr int kPingMs = 10000;
constexpr int kQuietMs = 100;
} // namespace

TessalyLink::TessalyLink(QString host, quint16 port, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port) {
    reconnect_.setSingleShot(true);
    reconnect_.setInterval(kReconnectMs);
    connect(&reconnect_, &QTimer::timeout, this, &TessalyLink::connectNow);
    ping_.setInterval(kPingMs);
    // The ping goes through send, so it ends the same way as every other message.
    connect(&ping_, &QTimer::timeout, this, [this] { send(message("ping")); });
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    // Fires 100 ms after a read that left text unterminated; that text is emitted as a batch of
    // one command.
    connect(&quiet_, &QTimer::timeout, this, [this] {
        const QByteArray rest = framer_.takePending();
        if (!rest.isEmpty())
            emit commands({rest});
    });
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        // Lets the loss of a live connection be announced once, while refused attempts repeat
        // silently.
        wasConnected_ = true;
        std::fprintf(stderr, "lumenview: connected to %s:%u\n", qPrintable(host_), unsigned(port_));
        ping_.start();
        emit connectedChanged(true);
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &TessalyLink::onReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &TessalyLink::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A refused or broken connection: try again in a second.
        if (socket_.state() != QAbstractSocket::ConnectedState)
            onDisconnected();
    });
}

void TessalyLink::start() {
    connectNow();
}

void TessalyLink::connectNow() {
    // Aborting a half-open or lingering socket first lets connectToHost start from the unconnected
    // state.
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.abort();
    socket_.connectToHost(host_, port_);
}

void TessalyLink::send(const QByteArray& message) {
    if (!isConnected())
        return;
    if (messageEnd_ != kSeparator && message.endsWith(kSeparator)) {
        QByteArray line = message;
        // Only the last byte is swapped, so with messageEnd_ set to CR the message "OK" plus
        // separator goes out as "OK" plus CR.
        line.back() = messageEnd_;
        socket_.write(line);
        return;
    }
    socket_.write(message);
}

void TessalyLink::onReadyRead() {
    const QList<QByteArray> records = framer_.feed(socket_.readAll());
    // Each read restarts the quiet timer while text is pending, so the flush waits for 100 ms
    // without any new bytes.
    if (framer_.hasPending())
        quiet_.start();
    else
        quiet_.stop();
    if (!records.isEmpty())
        emit commands(records);
}

void TessalyLink::onDisconnected() {
    ping_.stop();
    quiet_.stop();
    // Bytes left from the lost connection are discarded so they cannot join the first command of
    // the next one.
    framer_.takePending();
    if (wasConnected_) {
        wasConnected_ = false;
        std::fprintf(stderr, "lumenview: tessaly went away; connecting again every second\n");
        emit connectedChanged(false);
    }
    // Both the disconnected signal and the error handler can arrive here for one loss; the
    // isActive check keeps a single reconnect scheduled.
    if (!reconnect_.isActive())
        reconnect_.start();
}

} // namespace tessaly::lumenview
