/*
 * Serves one remote lighting controller over TCP. listen opens the server;
 * LightServerClientConnect takes the first connection that PeerGate admits and turns away any
 * other while one is held. sendCue writes a cue and, for a lowercase "play" cue, sets done_ false;
 * done_ turns true again on a "done" message, a disconnect, a link error, or a send with no
 * controller. Incoming "play" messages go to run_ and "error" messages to notice_. shutdown sets
 * shuttingDown_, after which new connections are refused and a disconnect raises no notice.
 */
#include "lighting/LightingController.h"

#include "core/Ansi.h"
#include "core/ListenAddress.h"
#include "core/Log.h"
#include "core/PeerGate.h"

namespace tessaly::lighting {

namespace {
// One read is one message; what a controller sends without pause is taken
// in pieces of this size, so memory stays bounded.
constexpr qint64 kReadChunk = 65536;
// Messages from the controller are logged up to this length.
constexpr int kLogTextLimit = 512;
} // namespace

LightingController::LightingController(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this,
            &LightingController::LightServerClientConnect);
    // Server accept errors share the socket error handler; it tells them apart by sender().
    connect(&server_, &QTcpServer::acceptError, this, &LightingController::LightServerError);
}

LightingController::~LightingController() {
    shutdown();
}

bool LightingController::listen(quint16 port, QString* error) {
    // Listens on the address listenAddressOr gives, with Any as its fallback; error is filled only
    // when a pointer is passed.
    if (server_.listen(listenAddressOr(QHostAddress(QHostAddress::Any)), port))
        return true;
    if (error)
        *error = server_.errorString();
    return false;
}

void LightingController::shutdown() {
    shuttingDown_ = true;
    server_.close();
    if (client_) {
        // Disconnecting the slots first keeps abort() from running LightServerClientDisconnect;
        // deleteLater lets a socket that is inside one of its own signals finish.
        client_->disconnect(this);
        client_->abort();
        client_->deleteLater();
    }
    client_ = nullptr;
    // std::exchange zeroes gateId_, so the second shutdown from the destructor does not report
    // leaving again.
    if (gateId_)
        PeerGate::instance().left(std::exchange(gateId_, 0));
    connected_ = false;
}

void LightingController::sendCue(const QString& text) {
    // Case counts: "PLAY 4" is sent as written and is not waited for.
    done_ = !text.startsWith(QLatin1String("play"));
    if (!connected_ || !client_) {
        // With no controller nothing is sent, and no cue is left waiting for "done".
        done_ = true;
        return;
    }
    // Failed sends are found out through the missing "done".
    client_->write(toAnsi(text));
}

void LightingController::LightServerClientConnect() {
    // Drains every pending connection, as one signal can stand for several.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // A peer PeerGate refuses is aborted before the one-controller rule is checked.
        if (!PeerGate::instance().admit(QStringLiteral("ZU Revodiro"),
                                        socket->peerAddress().toString())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (client_ || shuttingDown_) {
            // One controller at a time; a second one is turned away.
            if (logLevel() > 0)
                Log(QStringLiteral("ZU Revodiro: second connection refused from ") +
                    socket->peerAddress().toString());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        client_ = socket;
        gateId_ = PeerGate::instance().joined(QStringLiteral("ZU Revodiro"),
                                              socket->peerAddress().toString());
        // The socket buffers at most kReadChunk bytes at a time, so reads come in chunks of that
        // size.
        socket->setReadBufferSize(kReadChunk);
        connect(socket, &QTcpSocket::readyRead, this, &LightingController::LightServerClientRead);
        connect(socket, &QTcpSocket::disconnected, this,
                &LightingController::LightServerClientDisconnect);
        connect(socket, &QTcpSocket::errorOccurred, this, &LightingController::LightServerError);
        connected_ = true;
        emit connectedChanged(true);
        if (logLevel() > 0)
            Log(QStringLiteral("ZU Revodiro connected from ") + socket->peerAddress().toString());
        notice(QStringLiteral("Network Communications"),
               QStringLiteral("ZU Revodiro is Connected.     "), false);
    }
}

void LightingController::LightServerClientDisconnect() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    // A signal from any socket other than the held one is ignored; a call with no sender goes on.
    if (socket && socket != client_)
        return;
    if (client_) {
        client_->disconnect(this);
        client_->deleteLater();
    }
    client_ = nullptr;
    if (gateId_)
        PeerGate::instance().left(std::exchange(gateId_, 0));
    connected_ = false;
    // A cue waiting for "done" need not wait for a controller that is gone.
    done_ = true;
    emit connectedChanged(false);
    // connectedChanged(false) is still emitted during shutdown; only the notice is skipped.
    if (shuttingDown_)
        return;
    notice(QStringLiteral("Network Communications"),
           QStringLiteral("ZU Revodiro is Disconnected!     "));
}

void LightingController::notice(const QString& title, const QString& text, bool log) {
    if (log && logLevel() > 0)
        Log(title + QStringLiteral(": ") + text.simplified().left(kLogTextLimit));
    if (notice_)
        notice_(title, text);
}

void LightingController::LightServerClientRead() {
    // Each chunk read is taken as one whole message, so a message split across two reads is
    // handled as two.
    while (client_ && client_->bytesAvailable() > 0) {
        const QByteArray bytes = client_->read(kReadChunk);
        if (bytes.isEmpty())
            break;
        handleMessage(fromAnsi(bytes));
    }
}

void LightingController::handleMessage(const QString& received) {
    // Lowercased first, so "ERROR", "Done" and "PLAY" all match, and a forwarded play arrives
    // lowercase: "PLAY 12 " becomes run_("play 12").
    const QString text = received.toLower();
    // mid(5) drops the word "error"; with no else, an error message also gets the done and play
    // checks and the log line.
    if (text.startsWith(QLatin1String("error")))
        // Logged below with everything the controller says.
        notice(QStringLiteral("Check Lighting Cues"),
               QStringLiteral("ZU Revodiro reports: ") + text.mid(5, kLogTextLimit), false);
    if (text.startsWith(QLatin1String("done"))) {
        done_ = true;
    } else if (text.startsWith(QLatin1String("play"))) {
        if (run_)
            run_(QStringLiteral("play ") + text.mid(4).trimmed());
    }
    if (logLevel() > 0)
        Log(QStringLiteral("From ZU Revodiro: ") + text.left(kLogTextLimit));
}

void LightingController::LightServerError() {
    // Any server or link error ends the wait for "done".
    done_ = true;
    if (logLevel() > 0) {
        auto* socket = qobject_cast<QTcpSocket*>(sender());
        Log(QStringLiteral("ZU Revodiro link error: ") +
            (socket ? socket->errorString() : server_.errorString()));
    }
}

} // namespace tessaly::lighting
