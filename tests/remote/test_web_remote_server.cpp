// The web remote's WebSocket server on real sockets: several clients that
// all hear the cue list and every "next", the remote indicator, and clients
// that misbehave: floods, unmasked frames, pages from other sites, silence,
// oversized messages, garbage instead of a handshake, too many connections.
#include <gtest/gtest.h>
#include <QHostInfo>
#include <QTcpSocket>

#include "support/RawWebSocket.h"
#include "support/ScriptedPrompter.h"
#include "tests/remote/RemoteRig.h"

using namespace tessaly;
using namespace tessaly::remote;
using namespace tessaly::remote::test;
using tessaly::test::RawWebSocket;

namespace {

class WebRemote : public ::testing::Test {
protected:
    void SetUp() override {
        FillTable(rig.host.table_,
                  {{"Q1-Preshow music"}, {"Q2-House to half"}, {"Q3 Ünder/50% & more"}});
        rig.host.selected = 1;
        rig.host.onClick = [this](int row) { rig.interpreter.webRemoteNext(row); };
    }
    static bool waitCount(const std::shared_ptr<QStringList>& got, int n, int ms = 3000) {
        return WaitUntil([&] { return got->size() >= n; }, ms);
    }
    bool connectRaw(RawWebSocket& ws, const QByteArray& headers = {}) {
        return ws.connectTo(rig.web.port()) && RawWebSocket::upgraded(ws.handshake(headers));
    }
    const QString list = QStringLiteral("3|Q1-Preshow+music|Q2-House+to+half|"
                                        "Q3+%C3%9Cnder%2F50%25+%26+more");
    tessaly::test::ScriptedPrompter prompts;
    RemoteRig rig;
};

} // namespace

TEST_F(WebRemote, EveryClientHearsTheListAndEveryNextRow) {
    // A client that connects is told the list and the current "next" row.
    std::shared_ptr<QStringList> got1, got2;
    auto first = rig.connectClient(&got1);
    ASSERT_TRUE(waitCount(got1, 2));
    EXPECT_EQ(*got1, (QStringList{list, "next1"}));
    auto second = rig.connectClient(&got2);
    ASSERT_TRUE(waitCount(got2, 2));
    EXPECT_EQ(*got2, (QStringList{list, "next1"}));
    Wait(50);
    EXPECT_EQ(got1->size(), 2);
    EXPECT_EQ(rig.captions, QStringList{"!"});

    // "load" from either: every client gets the list and the "next" row;
    // anything but exactly "load" sends an empty message.
    second->sendTextMessage(QStringLiteral("load"));
    ASSERT_TRUE(waitCount(got1, 4) && waitCount(got2, 4));
    EXPECT_EQ(got1->mid(2), (QStringList{list, "next1"}));
    EXPECT_EQ(got2->mid(2), (QStringList{list, "next1"}));
    first->sendTextMessage(QStringLiteral("LOADALL\r\n"));
    ASSERT_TRUE(waitCount(got1, 5) && waitCount(got2, 5));
    EXPECT_EQ(got1->at(4), QString());
    EXPECT_EQ(got2->at(4), QString());

    // Every prepared row is told to both.
    first->sendTextMessage(QStringLiteral("goto 3"));
    ASSERT_TRUE(waitCount(got1, 6) && waitCount(got2, 6));
    EXPECT_EQ(got1->at(5), QStringLiteral("next2"));
    EXPECT_EQ(got2->at(5), QStringLiteral("next2"));

    // One leaving affects only itself: the indicator stays, the other
    // client still hears every "next".
    second->close();
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 1; }, 3000));
    EXPECT_EQ(rig.captions, QStringList{"!"});
    EXPECT_TRUE(rig.replies.webClientConnected());
    second.reset();
    first->sendTextMessage(QStringLiteral("back"));
    ASSERT_TRUE(waitCount(got1, 7));
    EXPECT_EQ(got1->at(6), QStringLiteral("next1"));
    // The last one leaving clears it.
    first->close();
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 0; }, 3000));
    EXPECT_EQ(rig.captions, (QStringList{"!", ""}));
    EXPECT_FALSE(rig.replies.webClientConnected());
}

TEST_F(WebRemote, AFloodingClientIsDroppedAndTheOthersAreServed) {
    std::shared_ptr<QStringList> got;
    auto phone = rig.connectClient(&got);
    ASSERT_TRUE(waitCount(got, 2));

    // Frames written until the server stops reading: far more than may wait.
    RawWebSocket flooder;
    ASSERT_TRUE(connectRaw(flooder));
    EXPECT_GT(flooder.flood("ping", 200, 3000), WebRemoteServer::kMaxWaitingMessages);
    EXPECT_TRUE(flooder.waitClosed(5000));
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 1; }, 5000));

    // The phone is still heard and answered.
    rig.host.actions.clear();
    phone->sendTextMessage(QStringLiteral("goto 1"));
    ASSERT_TRUE(waitCount(got, 3, 5000));
    EXPECT_EQ(got->last(), QStringLiteral("next0"));
    EXPECT_EQ(rig.host.actions.first(), QStringLiteral("select 0"));
}

TEST_F(WebRemote, PagesFromOtherSitesAreRefused) {
    const QByteArray hostName = QHostInfo::localHostName().toLower().toLatin1();
    const struct {
        QByteArray header;
        bool accepted;
    } cases[] = {
        {"", true}, // a native client sends no Origin
        {"Origin: http://127.0.0.1:8880\r\n", true},
        {"Origin: http://localhost:8880\r\n", true},
        {"Origin: http://" + hostName + ":8880\r\n", true},
        {"Origin: http://[::1]:8880\r\n", true},
        {"Origin: http://evil.example\r\n", false},
        {"Origin: https://evil.example:8880\r\n", false},
        {"Origin: http://127.0.0.1.evil.example\r\n", false},
        {"Origin: http://192.0.2.7:8880\r\n", false}, // an address of another computer
        {"Origin: null\r\n", false},
        {"Origin: file://\r\n", false},
        {"Origin: http://127.0.0.1\r\nOrigin: http://evil.example\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.constData());
        RawWebSocket ws;
        ASSERT_TRUE(ws.connectTo(rig.web.port()));
        const QByteArray answer = ws.handshake(c.header);
        EXPECT_EQ(RawWebSocket::upgraded(answer), c.accepted) << answer.constData();
        if (!c.accepted) {
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 403") || answer.startsWith("HTTP/1.1 400"));
            EXPECT_TRUE(ws.waitClosed(3000));
        }
    }
    // A refused page never counted as connected, nor got a message.
    Wait(50);
    EXPECT_TRUE(rig.host.actions.isEmpty());
}

TEST_F(WebRemote, UnmaskedFramesEndTheConnection) {
    RawWebSocket ws;
    ASSERT_TRUE(connectRaw(ws));
    int op = 0;
    QByteArray payload;
    ASSERT_TRUE(ws.readFrame(op, payload)); // the list
    ASSERT_TRUE(ws.readFrame(op, payload)); // "next1"
    // A masked command acts; an unmasked one closes with "protocol error".
    ASSERT_TRUE(ws.sendText("goto 3"));
    ASSERT_TRUE(rig.waitActions(2));
    ASSERT_TRUE(ws.sendText("goto 1", false));
    ASSERT_TRUE(ws.readFrame(op, payload)); // "next2"
    ASSERT_TRUE(ws.readFrame(op, payload));
    EXPECT_EQ(op, 8);
    EXPECT_EQ(payload.left(2), QByteArray("\x03\xea", 2)); // 1002
    EXPECT_TRUE(ws.waitClosed(3000));
    EXPECT_EQ(rig.host.actions, (QStringList{"select 2", "click"}));
}

TEST_F(WebRemote, SilentClientsArePingedThenDropped) {
    rig.web.setSilenceLimits(200, 800);
    // A live client answers the pings and stays.
    auto live = rig.connectClient();
    // A dead one is pinged and, still silent, dropped.
    RawWebSocket dead;
    ASSERT_TRUE(connectRaw(dead));
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 2; }, 3000));
    int op = 0;
    QByteArray payload;
    bool pinged = false;
    while (!pinged && dead.readFrame(op, payload, 3000))
        pinged = op == 9;
    EXPECT_TRUE(pinged);
    EXPECT_TRUE(dead.waitClosed(5000));
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 1; }, 3000));
    Wait(1000);
    EXPECT_EQ(live->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(rig.web.connectionCount(), 1);
}

TEST_F(WebRemote, HostileClientsLeaveTheServerWorking) {
    std::shared_ptr<QStringList> got;
    auto client = rig.connectClient(&got);
    ASSERT_TRUE(waitCount(got, 2));

    // Binary messages are ignored; the connection stays.
    client->sendBinaryMessage(QByteArray(1000, '\x01'));
    // Fragmented text frames are put together.
    client->setOutgoingFrameSize(2);
    client->sendTextMessage(QStringLiteral("load"));
    ASSERT_TRUE(waitCount(got, 3));
    EXPECT_EQ(got->at(2), list);
    client->setOutgoingFrameSize(1 << 20);

    // A message over the limit closes that connection only.
    client->sendTextMessage(QString(WebRemoteServer::kMaxMessageBytes + 10, QLatin1Char('a')));
    ASSERT_TRUE(
        WaitUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 0; }, 3000));

    // Garbage instead of a handshake, and more connections than are served.
    QTcpSocket garbage;
    garbage.connectToHost(QHostAddress::LocalHost, rig.web.port());
    garbage.write(QByteArray(512 * 1024, 'G'));
    std::vector<std::unique_ptr<QWebSocket>> crowd;
    for (int i = 0; i < WebRemoteServer::kMaxConnections + 3; ++i) {
        crowd.push_back(std::make_unique<QWebSocket>());
        crowd.back()->setProxy(QNetworkProxy::NoProxy);
        crowd.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(rig.web.port())));
    }
    WaitUntil([&] { return rig.web.connectionCount() == WebRemoteServer::kMaxConnections; }, 5000);
    Wait(300);
    EXPECT_EQ(rig.web.connectionCount(), WebRemoteServer::kMaxConnections);
    EXPECT_TRUE(
        WaitUntil([&] { return garbage.state() == QAbstractSocket::UnconnectedState; }, 5000));
    crowd.clear();
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 0; }, 5000));
    EXPECT_EQ(rig.captions.last(), QString());

    // The server still serves.
    auto after = rig.connectClient();
    EXPECT_EQ(after->state(), QAbstractSocket::ConnectedState);
}

TEST_F(WebRemote, AClientThatNeverReadsIsNotQueuedWithoutBound) {
    // A raw client: the handshake, then it never reads again.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, rig.web.port());
    ASSERT_TRUE(WaitUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }, 3000));
    raw.setReadBufferSize(1);
    raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
              "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              "Sec-WebSocket-Version: 13\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return rig.web.connectionCount() == 1; }, 3000));
    const QString big(100 * 1024, QLatin1Char('x'));
    for (int i = 0; i < 300; ++i) {
        rig.web.sendToAll(big);
        Wait(1);
    }
    EXPECT_LE(rig.web.unsentBytes(), WebRemoteServer::kMaxUnsentBytes + 200 * 1024);
    // The server still serves other clients.
    auto other = rig.connectClient();
    EXPECT_EQ(other->state(), QAbstractSocket::ConnectedState);
}
