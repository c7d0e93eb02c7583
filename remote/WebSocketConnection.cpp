/*
 * Drives one client connection from its handshake to its end. Socket bytes pile up in in_; the
 * handshake parser reads them until the request is complete, then the frame parser reads them, and
 * the assembler's text messages queue in inbox_ until takeMessage() takes them. The state moves
 * from Handshake to Open to Closing, and it becomes Closed only in onDisconnected. Every ending
 * (drop, end, refuse, a peer's close) sets Closing and leaves finish() to a zero-delay timer, so
 * the socket is never closed inside its own read handler.
 */
#include "remote/WebSocketConnection.h"

#include <QTcpSocket>

namespace tessaly::remote {

namespace {
// Each pass of onReadyRead reads at most this much and then parses it, so a change of state stops
// the reading between chunks.
constexpr qint64 kReadChunk = 64 * 1024;
}

WebSocketConnection::WebSocketConnection(QTcpSocket* socket, const Limits& limits, Admission admit,
                                         QObject* parent)
    : QObject(parent), socket_(socket), limits_(limits), admit_(std::move(admit)),
      assembler_(limits.maxMessageBytes) {
    // As a child, the socket is deleted together with this object.
    socket_->setParent(this);
    address_ = socket_->peerAddress().toString();
    peer_ = address_ + QLatin1Char(':') + QString::number(socket_->peerPort());
    // Started here, so silentMs() counts from the connect even when the client never sends a byte.
    heard_.start();
    connect(socket_, &QTcpSocket::readyRead, this, &WebSocketConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &WebSocketConnection::onDisconnected);
    handshakeTimer_.setSingleShot(true);
    connect(&handshakeTimer_, &QTimer::timeout, this, [this] {
        if (state_ != State::Handshake)
            return;
        emit note(QStringLiteral("no complete handshake in time from ") + peer_);
        finish(true);
    });
    handshakeTimer_.start(limits_.handshakeTimeoutMs);
    lingerTimer_.setSingleShot(true);
    // Runs only after a graceful finish(): a peer that has not closed its side within
    // closeLingerMs is aborted.
    connect(&lingerTimer_, &QTimer::timeout, this, [this] { socket_->abort(); });
    // Bytes that came with the connection.
    if (socket_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &WebSocketConnection::onReadyRead);
}

qint64 WebSocketConnection::unsentBytes() const {
    return socket_->bytesToWrite();
}

QString WebSocketConnection::takeMessage() {
    if (inbox_.empty())
        return {};
    QString text = std::move(inbox_.front());
    inbox_.pop_front();
    return text;
}

bool WebSocketConnection::sendText(const QString& text) {
    if (state_ != State::Open)
        return false;
    // Over the cap the client is dropped, not sent more; both ways the caller gets false.
    if (!hasRoom()) {
        drop(QStringLiteral("it does not read what it is sent"));
        return false;
    }
    write(ws::serverFrame(ws::OpText, text.toUtf8()));
    return true;
}

bool WebSocketConnection::hasRoom() const {
    // The check is made before writing, so one write may push past the cap; the next send or ping
    // then sees it. Exactly maxUnsentBytes waiting still counts as room.
    return socket_->bytesToWrite() <= limits_.maxUnsentBytes;
}

void WebSocketConnection::drop(const QString& why) {
    // Repeated calls do nothing, so only the first reason reaches the log.
    if (state_ == State::Closing || state_ == State::Closed)
        return;
    state_ = State::Closing;
    // Unparsed bytes are given up; the loops in onReadyRead and readFrames stop because the state
    // is no longer Open.
    in_.clear();
    emit note(QStringLiteral("connection from ") + peer_ + QStringLiteral(" dropped: ") + why);
    // What waits to be written is given up with it.
    QTimer::singleShot(0, this, [this] { finish(true); });
}

void WebSocketConnection::ping() {
    if (state_ == State::Open && hasRoom())
        write(ws::serverFrame(ws::OpPing, {}));
}

void WebSocketConnection::end(quint16 code, const QString& why) {
    if (state_ == State::Closing || state_ == State::Closed)
        return;
    // A close frame is written only once the handshake has been answered; a connection still in
    // its handshake just goes.
    const bool open = state_ == State::Open;
    state_ = State::Closing;
    in_.clear();
    if (open)
        write(ws::closeFrame(code, why.toUtf8()));
    emit note(QStringLiteral("connection from ") + peer_ + QStringLiteral(" ended: ") + why);
    // A graceful finish, so the close frame can still reach the client.
    QTimer::singleShot(0, this, [this] { finish(false); });
}

void WebSocketConnection::abortNow() {
    // Unlike drop() and end(), this finishes synchronously.
    if (state_ == State::Closed)
        return;
    state_ = State::Closing;
    finish(true);
}

void WebSocketConnection::write(const QByteArray& bytes) {
    socket_->write(bytes);
}

void WebSocketConnection::onReadyRead() {
    if (state_ != State::Handshake && state_ != State::Open) {
        // Bytes are still read so they do not stay in the socket's buffer.
        socket_->readAll(); // what comes after the end is not read
        return;
    }
    // Any bytes count as hearing from the client, a partial frame or a ping included.
    heard_.restart();
    // One chunk can hold the end of the handshake and the first frames: once readHandshake() opens
    // the connection, readFrames() reads what is left in the same pass.
    while (socket_->bytesAvailable() > 0 && (state_ == State::Handshake || state_ == State::Open)) {
        in_ += socket_->read(kReadChunk);
        if (state_ == State::Handshake)
            readHandshake();
        if (state_ == State::Open)
            readFrames();
    }
    if (state_ != State::Handshake && state_ != State::Open)
        socket_->readAll();
}

void WebSocketConnection::readHandshake() {
    // Parsed again from the start of in_ each time; Incomplete waits for the next chunk.
    const ws::HandshakeRequest r = ws::parseHandshake(in_, limits_.maxHeadBytes);
    if (r.state == ws::HandshakeRequest::State::Incomplete)
        return;
    if (r.state == ws::HandshakeRequest::State::Refused) {
        refuse(r.status, QString::fromLatin1(r.reason));
        return;
    }
    QString why;
    // Without an admission callback every complete handshake is accepted.
    const int status = admit_ ? admit_(r.origin, &why) : 0;
    if (status != 0) {
        refuse(status, why);
        return;
    }
    handshakeTimer_.stop();
    write(ws::upgradeResponse(r.key));
    // Only the head is removed; frames sent right behind it stay for readFrames().
    in_.remove(0, r.length);
    state_ = State::Open;
    emit opened();
}

void WebSocketConnection::refuse(int status, const QString& why) {
    handshakeTimer_.stop();
    // Written before Closing, and the finish below is graceful, so the refusal is flushed.
    write(ws::refusalResponse(status));
    state_ = State::Closing;
    in_.clear();
    emit note(QStringLiteral("handshake from ") + peer_ + QStringLiteral(" refused: ") + why);
    QTimer::singleShot(0, this, [this] { finish(false); });
}

void WebSocketConnection::readFrames() {
    using Kind = ws::MessageAssembler::Event::Kind;
    // Offset of the first frame not read yet; in_ is cut once after the loop, not after each
    // frame.
    qsizetype at = 0;
    bool received = false;
    while (state_ == State::Open) {
        const ws::ClientFrame f =
            ws::parseClientFrame(QByteArrayView(in_).sliced(at), limits_.maxMessageBytes);
        if (f.state == ws::ClientFrame::State::Incomplete)
            break;
        if (f.state == ws::ClientFrame::State::Invalid) {
            end(f.closeCode, QString::fromLatin1(f.reason));
            break;
        }
        at += f.length;
        const ws::MessageAssembler::Event e = assembler_.take(f);
        switch (e.kind) {
        case Kind::Text:
            // With 64 messages waiting, the 65th ends the connection with a policy close.
            if (static_cast<int>(inbox_.size()) >= limits_.maxWaitingMessages) {
                end(ws::ClosePolicy, QStringLiteral("too many messages waiting"));
                // This break only leaves the switch; the while loop stops because end() has set
                // Closing.
                break;
            }
            inbox_.push_back(e.text);
            // Only text restarts this clock; pings and pongs leave sinceCommandMs() alone.
            commandHeard_.start();
            received = true;
            break;
        case Kind::Binary:
            emit note(QStringLiteral("binary message ignored (") + QString::number(e.data.size()) +
                      QStringLiteral(" bytes)"));
            break;
        case Kind::Ping:
            // Every ping is answered, but a client that pings and never
            // reads the answers has nothing more queued for it: it goes.
            if (!hasRoom()) {
                drop(QStringLiteral("it pings and does not read the answers"));
                break;
            }
            write(ws::serverFrame(ws::OpPong, e.data));
            break;
        case Kind::Close:
            // Answers with the client's own code, which is CloseNormal when its frame had no
            // payload.
            write(ws::closeFrame(e.code));
            state_ = State::Closing;
            QTimer::singleShot(0, this, [this] { finish(false); });
            break;
        case Kind::Error:
            end(e.code, QString::fromLatin1(e.reason));
            break;
        case Kind::Pong:
        case Kind::None:
            break;
        }
    }
    if (state_ == State::Open)
        in_.remove(0, at);
    // One signal per pass, however many messages the pass added.
    if (received)
        emit messagesWaiting();
}

void WebSocketConnection::finish(bool abort) {
    // Several paths can schedule a finish (drop, end, refuse, a peer's close, the handshake
    // timer); only the first one acts.
    if (finishing_ || state_ == State::Closed)
        return;
    finishing_ = true;
    if (abort) {
        socket_->abort();
        return;
    }
    socket_->disconnectFromHost();
    // When nothing waits to be written the socket may already be unconnected, and no linger is
    // needed.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        lingerTimer_.start(limits_.closeLingerMs);
}

void WebSocketConnection::onDisconnected() {
    if (state_ == State::Closed)
        return;
    // Closed is set only here, so closed() is emitted at most once.
    state_ = State::Closed;
    handshakeTimer_.stop();
    lingerTimer_.stop();
    emit closed();
}

} // namespace tessaly::remote
