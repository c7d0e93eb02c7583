#pragma once
// The remote endpoints and the interpreter on real sockets on 127.0.0.1,
// driving a host that records what the operator's controls were asked to do.
// A test talks to it as a remote would: OSC datagrams from its own UDP socket,
// WebSocket messages from a real client; OSC replies arrive on a socket of
// its own standing in for the reply host.
#include <gtest/gtest.h>
#include <memory>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QWebSocket>

#include "core/Wait.h"
#include "remote/CommandInterpreter.h"
#include "remote/osc/OscPacket.h"
#include "remote/RemoteEndpoints.h"
#include "remote/RemoteHost.h"
#include "remote/UdpEndpoints.h"
#include "remote/WebRemoteServer.h"
#include "show/CueTable.h"

namespace tessaly::remote::test {

struct CueSpec {
    const char* description;
    int hotKey = -1;
    const char* cueType = "2";
};

inline void FillTable(show::CueTable& table, const std::vector<CueSpec>& cues) {
    table.beginRebuild(static_cast<int>(cues.size()));
    for (int i = 0; i < static_cast<int>(cues.size()); ++i) {
        show::CueRecord r;
        r.setText(show::Field::Description, QString::fromUtf8(cues[i].description));
        r.setText(show::Field::FileName, QStringLiteral("a.wav"));
        r.setText(show::Field::CueType, QString::fromLatin1(cues[i].cueType));
        r.setInteger(show::Field::CueKey, cues[i].hotKey);
        table.setRowFromRecord(i, r, {});
    }
}

// Records each action as a word, with its argument where it has one.
class RecordingHost final : public RemoteHost {
public:
    const show::CueTable& table() const override { return table_; }
    int selectedRow() const override { return selected; }
    bool selectRow(int row) override {
        if (!table_.isRow(row))
            return false;
        selected = row;
        actions.push_back(QStringLiteral("select %1").arg(row));
        return true;
    }
    void ClickCueList() override {
        actions.push_back(QStringLiteral("click"));
        if (onClick)
            onClick(selected);
    }
    void PlayaFile(const QString& trigger, bool bremote) override {
        actions.push_back(QStringLiteral("go %1 %2").arg(trigger).arg(bremote));
    }
    void PlayFkey(int key) override { actions.push_back(QStringLiteral("fkey %1").arg(key)); }
    void btnStopAllClick() override { actions.push_back(QStringLiteral("stopall")); }
    void btnPauseClick() override { actions.push_back(QStringLiteral("pause")); }
    void btnNotClick() override { actions.push_back(QStringLiteral("resume")); }
    void FadeAllClick() override { actions.push_back(QStringLiteral("fadeall")); }
    QString cueFilePath() const override { return path; }
    bool selectedIsVideo() const override { return video; }
    void moveVideo(int tenths) override {
        actions.push_back(QStringLiteral("video %1").arg(tenths));
    }
    void moveSound(int seconds) override {
        actions.push_back(QStringLiteral("sound %1").arg(seconds));
    }

    show::CueTable table_;
    int selected = 0;
    bool video = false;
    QString path;
    QStringList actions;
    std::function<void(int)> onClick;
};

class RemoteRig {
public:
    RemoteRig() : replies(web, udp), interpreter(host, replies) {
        QObject::connect(&web, &WebRemoteServer::commandReceived,
                         [this](const QString& t) { interpreter.runCommand(t); });
        QObject::connect(&udp, &UdpEndpoints::packetReceived,
                         [this](const QString& t) { interpreter.runPacket(t); });
        QObject::connect(&web, &WebRemoteServer::indicatorChanged,
                         [this](const QString& c) { captions << c; });
        interpreter.setNoticeSink([this](const QString& title, const QString& text) {
            notices.push_back({title, text});
        });
        QObject::connect(&web, &WebRemoteServer::clientConnected,
                         [this](int id) { interpreter.greetWebClient(id); });
        EXPECT_TRUE(udp.startListener(0));
        EXPECT_TRUE(web.listen(0));
        EXPECT_TRUE(replyHost.bind(QHostAddress::LocalHost, 0));
        EXPECT_TRUE(client.bind(QHostAddress::LocalHost, 0));
        interpreter.setReplyTarget(QStringLiteral("127.0.0.1"), replyHost.localPort());
        // Commands that never set the done flag hold a packet this long.
        interpreter.setDoneWaitMs(300);
    }

    // An OSC message with one string argument from the test's client socket.
    void sendOsc(const QString& address, const QString& text) {
        TOSCMessage m(address);
        m.AddString(text);
        sendRaw(m.ToOSCBytes());
    }
    void sendRaw(const QByteArray& datagram) {
        client.writeDatagram(datagram, QHostAddress::LocalHost, udp.listenPort());
    }
    // The next datagram on socket, empty after the time-out.
    static QByteArray nextDatagram(QUdpSocket& socket, int timeoutMs = 3000) {
        if (!WaitUntil([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return {};
        return socket.receiveDatagram().data();
    }
    // Runs events until the host recorded n actions (or the time-out).
    bool waitActions(int n, int timeoutMs = 3000) {
        return WaitUntil([&] { return host.actions.size() >= n; }, timeoutMs);
    }
    // A WebSocket client, connected; what it receives goes into *got.
    std::unique_ptr<QWebSocket> connectClient(std::shared_ptr<QStringList>* got = nullptr) {
        auto s = std::make_unique<QWebSocket>();
        s->setProxy(QNetworkProxy::NoProxy);
        if (got) {
            *got = std::make_shared<QStringList>();
            QObject::connect(s.get(), &QWebSocket::textMessageReceived,
                             [list = *got](const QString& m) { list->append(m); });
        }
        s->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(web.port())));
        const int before = web.connectionCount();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return s->state() == QAbstractSocket::ConnectedState &&
                       web.connectionCount() > before;
            },
            3000));
        return s;
    }

    RecordingHost host;
    WebRemoteServer web;
    UdpEndpoints udp;
    EndpointReplies replies;
    CommandInterpreter interpreter;
    QUdpSocket replyHost; // stands in for X32Host:X32Port
    QUdpSocket client;    // the remote that sends datagrams
    QStringList captions;
    struct Notice {
        QString title, text;
    };
    std::vector<Notice> notices; // "Remote message error" and the like
};

} // namespace tessaly::remote::test
