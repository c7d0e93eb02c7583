#pragma once
// A stand-in for a video player: a real TCP client on 127.0.0.1 that
// records every byte the program sends it and answers commands as its
// script says. Commands are the pieces between record separators (30);
// a rule answers every command that begins with its prefix.
#include <functional>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>
#include <utility>
#include <vector>

#include "core/Wait.h"

namespace tessaly::test {

class ScriptedVideoPlayer {
public:
    static constexpr char kSep = 30;

    ScriptedVideoPlayer() {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { onRead(); });
    }

    bool connectTo(quint16 port, int timeoutMs = 3000) {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        return WaitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; },
                         timeoutMs);
    }
    // Answers each command that begins with `prefix` with the raw `reply`.
    void answer(const QByteArray& prefix, const QByteArray& reply) {
        rules_.emplace_back(prefix, reply);
    }
    // Runs `action` for each command that begins with `prefix`.
    void onCommand(const QByteArray& prefix, std::function<void()> action) {
        actions_.emplace_back(prefix, std::move(action));
    }
    void send(const QByteArray& raw) {
        socket_.write(raw);
        socket_.flush();
    }
    // A message ended by the record separator.
    void say(const QByteArray& message) { send(message + kSep); }
    void disconnect() {
        socket_.disconnectFromHost();
        if (socket_.state() != QAbstractSocket::UnconnectedState)
            socket_.waitForDisconnected(1000);
    }
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    // Every byte received so far.
    const QByteArray& received() const { return bytes_; }
    // The commands received so far (pieces between separators, in order).
    const QList<QByteArray>& commands() const { return commands_; }
    void clear() {
        bytes_.clear();
        commands_.clear();
        pending_.clear();
    }
    bool waitForCommand(const QByteArray& prefix, int timeoutMs = 5000) {
        return WaitUntil([&] { return hasCommand(prefix); }, timeoutMs);
    }
    bool hasCommand(const QByteArray& prefix) const {
        for (const QByteArray& c : commands_)
            if (c.startsWith(prefix))
                return true;
        return false;
    }

private:
    void onRead() {
        const QByteArray in = socket_.readAll();
        bytes_ += in;
        for (const char c : in) {
            if (c != kSep) {
                pending_ += c;
                continue;
            }
            const QByteArray command = pending_;
            pending_.clear();
            commands_ << command;
            for (const auto& [prefix, reply] : rules_)
                if (command.startsWith(prefix))
                    send(reply);
            for (const auto& [prefix, action] : actions_)
                if (command.startsWith(prefix))
                    action();
        }
    }

    QTcpSocket socket_;
    QByteArray bytes_;
    QByteArray pending_;
    QList<QByteArray> commands_;
    std::vector<std::pair<QByteArray, QByteArray>> rules_;
    std::vector<std::pair<QByteArray, std::function<void()>>> actions_;
};

} // namespace tessaly::test
