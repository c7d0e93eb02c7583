#pragma once
// Plays tessaly's part for the video player: a real TCP listener on
// 127.0.0.1 (a free port) that the real lumenview program, started on a
// virtual X display, connects to. The test sends commands and reads the
// player's messages with the time each arrived.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <vector>

namespace tessaly::test {

struct PlayerMessage {
    QByteArray text;
    qint64 atMs; // since the player connected
};

class ScriptedTessaly {
public:
    ScriptedTessaly() { server_.listen(QHostAddress::LocalHost, 0); }
    ~ScriptedTessaly() { stopPlayer(); }

    quint16 port() const { return server_.serverPort(); }
    QTcpServer& server() { return server_; }

    bool startPlayer(const QString& display, QStringList extraArgs = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        player_.setProcessEnvironment(env);
        player_.setProcessChannelMode(QProcess::MergedChannels);
        extraArgs << QStringLiteral("--port") << QString::number(port());
        player_.start(QStringLiteral(LUMENVIEW_BINARY), extraArgs);
        return player_.waitForStarted(5000);
    }
    void stopPlayer() {
        if (player_.state() != QProcess::NotRunning) {
            player_.kill();
            player_.waitForFinished(5000);
        }
    }
    QProcess& player() { return player_; }
    bool playerRunning() const { return player_.state() == QProcess::Running; }

    // Waits for the player to connect (it tries every second).
    bool accept(int timeoutMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && !server_.hasPendingConnections())
            pump(20);
        if (!server_.hasPendingConnections())
            return false;
        socket_.reset(server_.nextPendingConnection());
        socket_->setParent(nullptr);
        messages_.clear();
        buffer_.clear();
        clock_.start();
        return true;
    }
    QTcpSocket* socket() { return socket_.get(); }

    // Each command followed by the separator, all in one write (one read on
    // the player's side, as tessaly's play message arrives).
    void send(const QList<QByteArray>& commands) {
        QByteArray bytes;
        for (const QByteArray& c : commands)
            bytes += c + char(30);
        sendRaw(bytes);
    }
    void sendRaw(const QByteArray& bytes) {
        socket_->write(bytes);
        socket_->flush();
    }

    // Messages received so far, read from the socket.
    const std::vector<PlayerMessage>& messages() {
        pump(0);
        return messages_;
    }
    qint64 now() const { return clock_.elapsed(); }

    // Waits for a message that starts with `prefix` after index `from`;
    // returns its index or -1.
    int waitFor(const QByteArray& prefix, int timeoutMs, size_t from = 0) {
        QElapsedTimer t;
        t.start();
        do {
            pump(10);
            for (size_t i = from; i < messages_.size(); ++i)
                if (messages_[i].text.startsWith(prefix))
                    return int(i);
        } while (t.elapsed() < timeoutMs);
        return -1;
    }
    // Runs the event loop for a while, collecting messages.
    void pump(int ms) {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (socket_ && socket_->isOpen()) {
                socket_->waitForReadyRead(std::min(5, std::max(0, ms)));
                buffer_ += socket_->readAll();
                qsizetype end;
                while ((end = buffer_.indexOf(char(30))) >= 0) {
                    messages_.push_back({buffer_.left(end), clock_.elapsed()});
                    buffer_.remove(0, end + 1);
                }
            } else if (ms > 0) {
                QThread::msleep(5);
            }
        } while (t.elapsed() < ms);
    }
    bool connected() const {
        return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
    }
    std::vector<QByteArray> texts() {
        std::vector<QByteArray> out;
        for (const auto& m : messages())
            out.push_back(m.text);
        return out;
    }

private:
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> socket_;
    QProcess player_;
    QByteArray buffer_;
    std::vector<PlayerMessage> messages_;
    QElapsedTimer clock_;
};

} // namespace tessaly::test
