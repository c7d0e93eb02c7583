// The TCP line link of play-button sync on real sockets on 127.0.0.1: lines
// both ways, hostile peers, and a secondary that finds its main again.
#include <gtest/gtest.h>
#include <memory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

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

// A booth with a backup secondary and a second room: every secondary hears
// every line, and strangers on the port (scanners, stray connections) put
// no one out.
TEST(SyncLink, EverySecondaryHearsTheMainAndStrangersPutNoOneOut) {
    SyncLink main;
    const quint16 port = freePort();
    ASSERT_TRUE(main.listen(port, nullptr));
    Secondary backup, room;
    backup.link.connectTo(QStringLiteral("127.0.0.1"), port);
    room.link.connectTo(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(WaitUntil([&] { return backup.link.up() && room.link.up(); }, 5000));
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    for (int i = 0; i < 100; ++i) {
        strangers.push_back(std::make_unique<QTcpSocket>());
        strangers.back()->connectToHost(QHostAddress::LocalHost, port);
        Wait(5);
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return strangers.back()->state() == QAbstractSocket::ConnectedState; }, 5000));
    Wait(300);
    EXPECT_LE(main.peerCount(), SyncLink::kMaxPeers);
    for (const char* m : {"play", "stop", "goto 3", "play"})
        EXPECT_TRUE(main.sendLine(QString::fromLatin1(m)));
    const QStringList all{"play", "stop", "goto 3", "play"};
    ASSERT_TRUE(WaitUntil([&] { return backup.lines == all && room.lines == all; }, 5000))
        << backup.lines.join(',').toStdString() << " / " << room.lines.join(',').toStdString();
    EXPECT_TRUE(backup.link.connected() && room.link.connected());
    EXPECT_TRUE(main.listening());
    // The newest stranger is there too, and hears the lines as any earlier
    // program would: the hello (a "load" to it) and the commands, undated.
    QByteArray heard;
    WaitUntil(
        [&] {
            heard += strangers.back()->readAll();
            return heard.endsWith("play\r\n");
        },
        3000);
    EXPECT_EQ(heard, QByteArray("loadsync hello\r\nplay\r\nstop\r\ngoto 3\r\nplay\r\n"));
}

// Each secondary that joins, and joins again after a cut, is first told the
// main's line; "stop n" goes only to those that know it.
TEST(SyncLink, EachSecondaryIsToldTheMainsLineWhenItJoins) {
    SyncLink main;
    int line = 6;
    main.setGreeting([&] { return QStringLiteral("goto %1").arg(line); });
    const quint16 port = freePort();
    ASSERT_TRUE(main.listen(port, nullptr));
    Secondary second;
    second.link.connectTo(QStringLiteral("127.0.0.1"), port);
    QTcpSocket earlier; // a program of an earlier kind
    earlier.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitUntil([&] { return second.lines == QStringList{"goto 6"}; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return main.peerCount() == 2; }, 5000));
    EXPECT_TRUE(main.sendLine(QStringLiteral("stop 6"), SyncLink::To::SyncPeers));
    EXPECT_TRUE(main.sendLine(QStringLiteral("play")));
    ASSERT_TRUE(WaitUntil([&] { return second.lines.size() == 3; }, 5000));
    EXPECT_EQ(second.lines, (QStringList{"goto 6", "stop 6", "play"}));
    QByteArray heard;
    WaitUntil(
        [&] {
            heard += earlier.readAll();
            return heard.endsWith("play\r\n");
        },
        3000);
    EXPECT_EQ(heard, QByteArray("loadsync hello\r\ngoto 6\r\nplay\r\n"));

    // The link is cut; the main plays on to line 9; the secondary comes back.
    line = 9;
    second.lines.clear();
    main.closeAll();
    ASSERT_TRUE(WaitUntil([&] { return !second.link.connected(); }, 5000));
    ASSERT_TRUE(main.listen(port, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return second.lines == QStringList{"goto 9"}; }, 8000))
        << second.lines.join(',').toStdString();
}

// A link between two machines of the test: it carries bytes both ways until
// it is held (a switch dropping packets, a frozen machine), then keeps them
// and lets them through all at once when it is released.
class HeldLink : public QObject {
public:
    HeldLink(quint16 target) : target_(target) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* in = server_.nextPendingConnection()) {
                auto* out = new QTcpSocket(this);
                out->connectToHost(QHostAddress::LocalHost, target_);
                pairs_.push_back({in, out});
                for (QTcpSocket* s : {in, out})
                    connect(s, &QTcpSocket::readyRead, this, [this] { pass(); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void hold(bool held) {
        held_ = held;
        pass();
    }

private:
    void pass() {
        if (held_)
            return;
        for (auto& [in, out] : pairs_) {
            out->write(in->readAll());
            in->write(out->readAll());
        }
    }
    QTcpServer server_;
    std::vector<std::pair<QTcpSocket*, QTcpSocket*>> pairs_;
    quint16 target_;
    bool held_ = false;
};

// A link that stalls without closing: both ends see the silence and say "No
// Sync"; a command sent meanwhile is not played when it finally arrives, and
// the secondary, told the main's line again, is back in step.
TEST(SyncLink, AStalledLinkSaysNoSyncAndItsLateCommandsAreNotPlayed) {
    SyncLink main;
    main.setGreeting([] { return QStringLiteral("goto 4"); });
    const quint16 port = freePort();
    ASSERT_TRUE(main.listen(port, nullptr));
    HeldLink cable(port);
    Secondary second;
    second.link.connectTo(QStringLiteral("127.0.0.1"), cable.port());
    ASSERT_TRUE(WaitUntil([&] { return second.lines == QStringList{"goto 4"}; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return main.up() && second.link.up(); }, 3000));
    second.lines.clear();

    cable.hold(true);
    Wait(200);
    EXPECT_TRUE(main.sendLine(QStringLiteral("play")));
    ASSERT_TRUE(WaitUntil([&] { return !main.up() && !second.link.up(); }, 5000))
        << "the silence went unnoticed";
    EXPECT_TRUE(main.connected()) << "no connection was closed";
    Wait(1500);
    cable.hold(false);
    ASSERT_TRUE(WaitUntil([&] { return main.up() && second.link.up(); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !second.lines.isEmpty(); }, 3000));
    Wait(300);
    // Told the line again (once for the silence, once more as it asked);
    // the late "play" is not among what it carried out.
    EXPECT_FALSE(second.lines.contains("play")) << second.lines.join(',').toStdString();
    EXPECT_EQ(second.lines.first(), "goto 4");
    // In step again: what follows is played.
    second.lines.clear();
    EXPECT_TRUE(main.sendLine(QStringLiteral("play")));
    ASSERT_TRUE(WaitUntil([&] { return !second.lines.isEmpty(); }, 3000));
    EXPECT_EQ(second.lines.last(), "play");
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
