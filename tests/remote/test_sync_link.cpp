// The TCP line link of play-button sync on real sockets on 127.0.0.1: lines
// both ways, hostile peers, and a secondary that finds its main again.
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/Wait.h"
#include "remote/sync/SyncLink.h"

using namespace tessaly;
using namespace tessaly::remote;

namespace {

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct Secondary {
    SyncLink link;
    QStringList lines;
    Secondary() {
        QObject::connect(&link, &SyncLink::lineReceived, [this](const QString& l) { lines << l; });
    }
};

TEST(SyncLink, TheMainSendsLinesToTheSecondaryThatConnected) {
    SyncLink main;
    const quint16 port = freePort();
    ASSERT_TRUE(main.listen(port, nullptr));
    EXPECT_FALSE(main.sendLine(QStringLiteral("play"))) << "nothing goes out before a secondary";
    Secondary second;
    QSignalSpy first(&second.link, &SyncLink::firstAttemptFinished);
    second.link.connectTo(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(WaitUntil([&] { return main.connected() && second.link.connected(); }, 5000));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0][0].value<SyncLink::Failure>(), SyncLink::Failure::None);
    for (const char* m : {"goto 12", "play", "stop"})
        EXPECT_TRUE(main.sendLine(QString::fromLatin1(m)));
    ASSERT_TRUE(WaitUntil([&] { return second.lines.size() == 3; }, 5000));
    EXPECT_EQ(second.lines, (QStringList{"goto 12", "play", "stop"}));
}

TEST(SyncLink, ASecondaryDropsJunkAndOverlongLinesAndReadsOn) {
    QTcpServer fakeMain;
    ASSERT_TRUE(fakeMain.listen(QHostAddress::LocalHost, 0));
    Secondary second;
    second.link.connectTo(QStringLiteral("127.0.0.1"), fakeMain.serverPort());
    ASSERT_TRUE(WaitUntil([&] { return fakeMain.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = fakeMain.nextPendingConnection();
    // 1 MB without a line end, binary junk, then a real command.
    peer->write(QByteArray(1024 * 1024, 'x'));
    peer->write(QByteArray("\r\n\x01\x02\xff\x00junk\r\n", 12));
    peer->write("play\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !second.lines.isEmpty(); }, 10000));
    Wait(100);
    EXPECT_EQ(second.lines, QStringList{"play"});
}

TEST(SyncLink, APeerConnectingAgainAndAgainLeavesOneConnection) {
    SyncLink main;
    const quint16 port = freePort();
    ASSERT_TRUE(main.listen(port, nullptr));
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i < 100; ++i) {
        peers.push_back(std::make_unique<QTcpSocket>());
        peers.back()->connectToHost(QHostAddress::LocalHost, port);
        Wait(10);
    }
    QTcpSocket& last = *peers.back();
    ASSERT_TRUE(WaitUntil([&] { return last.state() == QAbstractSocket::ConnectedState; }, 5000));
    Wait(200);
    ASSERT_TRUE(main.sendLine(QStringLiteral("play")));
    ASSERT_TRUE(WaitUntil([&] { return last.canReadLine(); }, 5000));
    EXPECT_EQ(last.readLine(), QByteArray("play\r\n"));
    // The earlier ones were let go.
    int open = 0;
    for (auto& p : peers)
        open += p->state() == QAbstractSocket::ConnectedState;
    EXPECT_EQ(open, 1);
    EXPECT_TRUE(main.listening());
}

TEST(SyncLink, ASecondaryFindsItsMainAgainAfterTheLinkIsCut) {
    const quint16 port = freePort();
    Secondary second;
    QSignalSpy first(&second.link, &SyncLink::firstAttemptFinished);
    QSignalSpy again(&second.link, &SyncLink::reconnected);
    QSignalSpy status(&second.link, &SyncLink::statusChanged);
    // No main yet: the first attempt is refused (that is reported once)...
    second.link.connectTo(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(WaitUntil([&] { return first.size() == 1; }, 5000));
    EXPECT_EQ(first[0][0].value<SyncLink::Failure>(), SyncLink::Failure::Refused);
    // ... and the secondary keeps trying until the main is there.
    auto main = std::make_unique<SyncLink>();
    ASSERT_TRUE(main->listen(port, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return second.link.connected(); }, 8000));
    EXPECT_EQ(again.size(), 1);
    // The main goes away mid-show and comes back.
    main.reset();
    ASSERT_TRUE(WaitUntil([&] { return !second.link.connected(); }, 5000));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_FALSE(status.last()[0].toBool());
    main = std::make_unique<SyncLink>();
    ASSERT_TRUE(main->listen(port, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return second.link.connected() && main->connected(); }, 8000));
    EXPECT_EQ(first.size(), 1) << "retries are not reported as boxes";
    EXPECT_TRUE(status.last()[0].toBool());
    ASSERT_TRUE(main->sendLine(QStringLiteral("play")));
    ASSERT_TRUE(WaitUntil([&] { return second.lines == QStringList{"play"}; }, 5000));

    // Told to stop, it stops trying.
    second.link.closeAll();
    main.reset();
    main = std::make_unique<SyncLink>();
    ASSERT_TRUE(main->listen(port, nullptr));
    Wait(SyncLink::kRetryMs + 500);
    EXPECT_FALSE(main->connected());
}

} // namespace
