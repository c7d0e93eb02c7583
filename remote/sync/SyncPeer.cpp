/*
 * Wraps one socket of the sync link: splits what arrives into lines, takes protocol lines itself
 * and hands commands on. readPending reads everything waiting, finds the newest tick in that batch
 * and passes each line to takeLine. takeLine handles hello, tick and resync. It drops a command
 * that came too late, lets the peer go when too many commands wait, and otherwise queues
 * commandReceived through the event loop. hello_ turns on ticks, dated commands and resync
 * requests; heard_ restarts on every chunk received.
 */
#include "remote/sync/SyncPeer.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"

namespace tessaly::remote {

SyncPeer::SyncPeer(QTcpSocket* socket, QObject* parent) : QObject(parent), socket_(socket) {
    // The socket becomes the peer's child and goes with it; Qt buffers at most 64 KiB unread.
    socket->setParent(this);
    socket->setReadBufferSize(64 * 1024);
    heard_.start();
    connect(socket, &QTcpSocket::readyRead, this, &SyncPeer::readPending);
    connect(socket, &QTcpSocket::disconnected, this, &SyncPeer::disconnected);
}

SyncPeer::~SyncPeer() {
    // socket_ is null when the socket was already let go on a flood.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

QString SyncPeer::address() const {
    if (!socket_)
        return QString();
    // A dual-stack listener names IPv4 peers in their IPv6 form.
    QHostAddress a = socket_->peerAddress();
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    if (v4)
        a = QHostAddress(ip4);
    return a.toString();
}

bool SyncPeer::connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void SyncPeer::abort() {
    if (socket_)
        socket_->abort();
}

void SyncPeer::write(const QString& line) {
    if (connected())
        socket_->write(line.toUtf8() + "\r\n");
}

void SyncPeer::sendHello() {
    write(sync::helloLine());
}

void SyncPeer::tickIfDue() {
    // With kTickMs at 250, a tick sent 100 ms ago means none now; an invalid lastTick_ sends one
    // at once.
    if (!hello_ || (lastTick_.isValid() && lastTick_.elapsed() < sync::kTickMs))
        return;
    lastTick_.start();
    write(sync::tickLine(sync::clockMs()));
}

void SyncPeer::sendResync() {
    if (hello_)
        write(sync::resyncLine());
}

void SyncPeer::sendCommand(const QString& text) {
    if (!connected())
        return;
    // One write: the tick and the command it dates travel together.
    QByteArray bytes;
    if (hello_) {
        // The dating tick counts as the periodic one, so tickIfDue waits a full period after it.
        lastTick_.start();
        bytes = sync::tickLine(sync::clockMs()).toUtf8() + "\r\n";
    }
    // Without hello, bytes is empty and the command goes alone.
    socket_->write(bytes + text.toUtf8() + "\r\n");
}

void SyncPeer::readPending() {
    std::vector<QByteArray> lines;
    while (socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(4096);
        if (chunk.isEmpty())
            break;
        heard_.start();
        for (char c : chunk) {
            // A newline ends the line; after an overlong line, everything up to that newline is
            // dropped and the next line starts clean. A line without its newline stays in line_
            // for the next read.
            if (c == '\n') {
                if (!skipping_)
                    lines.push_back(line_);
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
    // The newest tick of what came at once: a command that came together
    // with ticks sent after it waited in the link for that long.
    qint64 newest = -1;
    // The newest tick is found before any line is taken, so a command is judged against ticks that
    // came after it in the same batch.
    for (const QByteArray& line : lines)
        if (const auto p = sync::parseProtocolLine(QString::fromUtf8(line).trimmed());
            p && p->kind == sync::ProtocolLine::Kind::Tick)
            newest = std::max(newest, p->clockMs);
    for (QByteArray& line : lines) {
        if (!socket_)
            return; // let go meanwhile (a flood)
        takeLine(line, newest);
    }
}

void SyncPeer::takeLine(QByteArray line, qint64 newestTick) {
    // Lines keep their CR from splitting; it is removed here before the check below, which also
    // rejects a tab.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return;
    for (char b : line)
        if (static_cast<unsigned char>(b) < 0x20 || b == 0x7F) {
            if (logLevel() > 0)
                Log(QStringLiteral("Sync line dropped: not text"));
            return;
        }
    const QString text = QString::fromUtf8(line);
    // Protocol lines never reach commandReceived; an unknown "loadsync" line is ignored.
    if (const auto p = sync::parseProtocolLine(text)) {
        switch (p->kind) {
        case sync::ProtocolLine::Kind::Hello:
            if (!hello_) {
                hello_ = true;
                // A first tick at once, so the peer can date what follows.
                lastTick_.invalidate();
                tickIfDue();
                emit helloReceived();
            }
            break;
        case sync::ProtocolLine::Kind::Tick:
            lateness_.tick(p->clockMs, sync::clockMs());
            lastTickClock_ = p->clockMs;
            break;
        case sync::ProtocolLine::Kind::Resync:
            emit resyncAsked();
            break;
        case sync::ProtocolLine::Kind::Unknown:
            break;
        }
        return;
    }
    // Lateness says 200 ms; the last tick read said 10000 and this batch holds one at 11500, so
    // age is 1500 ms, above kMaxAgeMs, and the command is dropped.
    qint64 age = lateness_.lastAgeMs();
    if (lastTickClock_ >= 0 && newestTick > lastTickClock_)
        age = std::max(age, newestTick - lastTickClock_);
    if (age > sync::kMaxAgeMs) {
        emit lateCommandDropped(text, age);
        return;
    }
    // 64 commands delivered but not yet run means the peer is flooding.
    if (waitingLines_ >= kMaxWaitingLines) {
        if (logLevel() > 0)
            Log(QStringLiteral("Sync: ") + address() +
                QStringLiteral(" sends faster than commands can run; let go"));
        QTcpSocket* s = socket_;
        // socket_ is cleared before the signal so readPending stops and later calls on this peer
        // find no socket.
        socket_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
        emit flooding();
        return;
    }
    // Through the event loop: the interpreter may wait, and must not do so
    // inside this socket's handler.
    ++waitingLines_;
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            // The count drops only when the queued call actually runs.
            --waitingLines_;
            emit commandReceived(text);
        },
        Qt::QueuedConnection);
}

} // namespace tessaly::remote
