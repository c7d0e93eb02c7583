// The real tessaly under attack on its WebSocket port, as anyone on the
// network could: floods of text frames from several clients that then drop
// the connection while others connect and load, a shutdown right after a
// flood, handshakes from foreign web pages, unmasked frames, pings whose
// answers are never read. The show must play on and the program end in order.
#include <thread>
#include <vector>

#include "e2e/RemoteE2E.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// What a flooding client does: connect, ask for the list, write "ping" frames
// until the server stops reading (or a while has passed), then go away.
void floodAndLeave(quint16 port, int maxMs, bool reset) {
    RawWebSocket ws;
    if (!ws.connectTo(port) || !RawWebSocket::upgraded(ws.handshake()))
        return;
    ws.sendText("load");
    ws.flood("ping", 300, maxMs);
    if (reset)
        ws.reset();
}

} // namespace

TEST_F(RemoteE2E, FloodingClientsThatDisconnectLeaveTheShowRunning) {
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    RawWebSocket probe;
    ASSERT_TRUE(rawConnect(probe));
    probe.close();

    // Three rounds of three clients flooding side by side; each drops its
    // connection (closed or reset) while the others still connect and flood.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> clients;
        for (int i = 0; i < 3; ++i)
            clients.emplace_back(floodAndLeave, webPort, 600 + 300 * i, (round + i) % 2 == 0);
        for (std::thread& t : clients)
            t.join();
        ASSERT_EQ(p.process().state(), QProcess::Running) << "round " << round << "\n"
                                                          << p.stderrText().toStdString();
    }

    // A phone that connects now is served.
    RawWebSocket phone;
    ASSERT_TRUE(rawConnect(phone));
    phone.sendText("load");
    QByteArray list;
    for (int i = 0; i < 50 && !list.startsWith("4|"); ++i)
        list = phone.nextText(1000);
    EXPECT_TRUE(list.startsWith("4|Q1-Preshow+music|")) << list.constData();
    phone.close();
    ASSERT_TRUE(p.terminate(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(RemoteE2E, ShutdownRightAfterAFloodEndsInOrder) {
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    RawWebSocket ws;
    ASSERT_TRUE(rawConnect(ws));
    ws.close();
    std::thread a(floodAndLeave, webPort, 2000, false);
    std::thread b(floodAndLeave, webPort, 2000, false);
    a.join();
    b.join();
    ASSERT_TRUE(p.terminate(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(RemoteE2E, PagesFromOtherSitesAndUnmaskedFramesAreRefused) {
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();

    // A page on another site, opened in a browser on the show's network.
    RawWebSocket evil;
    QByteArray answer;
    EXPECT_FALSE(rawConnect(evil, "Origin: http://evil.example\r\n", &answer));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 403")) << answer.constData();
    evil.sendText("play 2");
    EXPECT_TRUE(evil.waitClosed(5000));
    // The remote page as this computer serves it is let in.
    RawWebSocket page;
    EXPECT_TRUE(rawConnect(page, "Origin: http://127.0.0.1:8880\r\n", &answer))
        << answer.constData();

    // An unmasked frame ends that connection with "protocol error".
    RawWebSocket careless;
    ASSERT_TRUE(rawConnect(careless));
    careless.sendText("goto 3", false);
    int op = 0;
    QByteArray payload;
    while (careless.readFrame(op, payload) && op != 8) {
    }
    EXPECT_EQ(op, 8);
    EXPECT_EQ(payload.left(2), QByteArray("\x03\xea", 2));
    EXPECT_TRUE(careless.waitClosed(5000));

    page.sendText("ping");
    EXPECT_TRUE(p.waitFor([&] { return log().contains("WSRcvd: ping"); }, 10000));
    EXPECT_FALSE(log().contains("WSRcvd: play 2"));
    EXPECT_FALSE(log().contains("WSRcvd: goto 3"));
    ASSERT_TRUE(p.terminate(20000));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(RemoteE2E, EveryPendingWaitEndsAtOnceOnSigterm) {
    {
        IniFile settings(ini); // a long Fade All: its wait lasts 30 s
        settings.writeInteger("Settings", "FadeDur", 300);
        ASSERT_TRUE(settings.save());
    }
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    // One datagram of 40 separators; a packet whose "play 2" waits behind a
    // "move+"; a Fade All, inside its own wait; then the operator's SIGTERM.
    sendOsc(QStringLiteral("/vxsound"), QString(40, QChar(30)));
    sendOsc(QStringLiteral("/vxsound"),
            QStringLiteral("move+") + QChar(30) + QStringLiteral("play 2"));
    sendOsc(QStringLiteral("/vxsound/fade"), QString());
    ASSERT_TRUE(p.waitFor([&] { return log().contains("Process: fade"); }, 10000));
    Wait(300);
    QElapsedTimer shutdown;
    shutdown.start();
    ASSERT_TRUE(p.terminate(60000));
    // Well inside the Fade All's 30 s (a slowed-down build takes a while).
    EXPECT_LT(shutdown.elapsed(), 15000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(log().contains("Process: play 2"));
    // The single-instance lock is free: the program starts again at once.
    TessalyProcess again(args());
    ASSERT_TRUE(again.start());
    RawWebSocket ws;
    EXPECT_TRUE(rawConnect(ws)) << again.stderrText().toStdString();
    ASSERT_TRUE(again.terminate(20000));
}

TEST_F(RemoteE2E, AClientThatPingsAndNeverReadsTheAnswersIsDropped) {
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    RawWebSocket pinger;
    ASSERT_TRUE(rawConnect(pinger));
    const long before = p.residentKb();
    // Ping frames as fast as tessaly takes them; not one answer is read.
    pinger.flood(QByteArray(125, 'p'), 3000, 20000, 9);
    EXPECT_TRUE(pinger.waitClosed(5000));
    // What was queued for it went with it (a crash would show here too).
    ASSERT_EQ(p.process().state(), QProcess::Running) << p.stderrText().toStdString();
    EXPECT_LT(p.residentKb() - before, 64 * 1024);
    EXPECT_TRUE(p.waitFor([&] { return log().contains("does not read the answers"); }, 5000));

    // A phone that connects now is served.
    RawWebSocket phone;
    ASSERT_TRUE(rawConnect(phone));
    phone.sendText("load");
    QByteArray list;
    for (int i = 0; i < 50 && !list.startsWith("4|"); ++i)
        list = phone.nextText(1000);
    EXPECT_TRUE(list.startsWith("4|Q1-Preshow+music|")) << list.constData();
    ASSERT_TRUE(p.terminate(20000));
    EXPECT_EQ(p.exitCode(), 0);
}

namespace {
// A TCP connection to `to`:port that the program takes.
bool accepts(quint16 port, const char* to = "127.0.0.1") {
    RawWebSocket s;
    return s.connectTo(port, 2000, nullptr, to);
}
} // namespace

// A show without video has no video port for anyone on the network to talk
// to; one that asks for players beforehand has all six.
TEST_F(RemoteE2E, VideoPortsListenOnlyWhenTheShowNeedsThem) {
    const quint16 netVideo = freeTcpPort();
    {
        IniFile settings(ini);
        settings.writeInteger("Settings", "NetVideo", netVideo);
        ASSERT_TRUE(settings.save());
    }
    {
        TessalyProcess p(args());
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(
            p.waitFor([&] { return showOpened() && log().contains("Parsing Cue 1"); }, 15000));
        Wait(300);
        for (quint16 port = netVideo; port < netVideo + 4; ++port)
            EXPECT_FALSE(accepts(port)) << port;
        EXPECT_FALSE(log().contains("Video port")) << log().toStdString();
        ASSERT_TRUE(p.terminate(20000));
    }
    {
        IniFile settings(ini);
        settings.writeBool("Settings", "VideoPortsAlways", true);
        ASSERT_TRUE(settings.save());
    }
    TessalyProcess p(args());
    p.setWorkingDirectory(dir.path()); // the ports open before the show: logged here
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return log().count("Video port") >= 6; }, 15000));
    for (quint16 port = netVideo; port < netVideo + 4; ++port)
        EXPECT_TRUE(accepts(port)) << port;
    ASSERT_TRUE(p.terminate(20000));
}

// "ListenAddress": every port listens there alone (here 127.0.0.1, and
// 127.0.0.2 stands for the venue's network).
TEST_F(RemoteE2E, EveryPortListensOnTheListenAddressAlone) {
    {
        IniFile settings(ini);
        settings.writeString("Settings", "ListenAddress", "127.0.0.1");
        ASSERT_TRUE(settings.save());
    }
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    RawWebSocket phone;
    ASSERT_TRUE(rawConnect(phone));
    EXPECT_FALSE(accepts(webPort, "127.0.0.2"));
    QUdpSocket venue;
    ASSERT_TRUE(venue.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    remote::TOSCMessage ping(QStringLiteral("/vxsound"));
    ping.AddString(QStringLiteral("ping"));
    venue.writeDatagram(ping.ToOSCBytes(), QHostAddress(QStringLiteral("127.0.0.2")), listenPort);
    client.writeDatagram(ping.ToOSCBytes(), QHostAddress::LocalHost, listenPort);
    EXPECT_EQ(nextDatagram(client), QByteArray("/reply/ping pong"));
    EXPECT_EQ(log().count("Process: ping"), 1);
    ASSERT_TRUE(p.terminate(20000));
}

// The show lock: only the allow list's addresses come in, on every port;
// each refusal is one log line.
TEST_F(RemoteE2E, TheShowLockLetsInOnlyTheAllowList) {
    {
        IniFile settings(ini);
        settings.writeBool("Settings", "ShowLock", true);
        settings.writeString("Settings", "ShowLockAllow", "127.0.0.1");
        ASSERT_TRUE(settings.save());
    }
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    RawWebSocket phone;
    ASSERT_TRUE(rawConnect(phone));
    RawWebSocket stranger;
    ASSERT_TRUE(stranger.connectTo(webPort, 2000, "127.0.0.2"));
    EXPECT_FALSE(RawWebSocket::upgraded(stranger.handshake()));
    EXPECT_TRUE(stranger.waitClosed(3000));

    QUdpSocket venue;
    ASSERT_TRUE(venue.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    remote::TOSCMessage play(QStringLiteral("/vxsound"));
    play.AddString(QStringLiteral("play 2"));
    for (int i = 0; i < 20; ++i)
        venue.writeDatagram(play.ToOSCBytes(), QHostAddress::LocalHost, listenPort);
    sendOsc(QStringLiteral("/vxsound"), QStringLiteral("ping"));
    EXPECT_EQ(nextDatagram(client), QByteArray("/reply/ping pong"));
    const QString text = log();
    EXPECT_FALSE(text.contains("Process: play 2"));
    EXPECT_EQ(text.count("Show lock: WebSocket connection from 127.0.0.2 refused"), 1);
    EXPECT_EQ(text.count("Show lock: OSC datagrams from 127.0.0.2 refused"), 1);
    EXPECT_FALSE(venue.hasPendingDatagrams());
    ASSERT_TRUE(p.terminate(20000));
    // The lock stays on for the next start.
    EXPECT_TRUE(IniFile(ini).readBool("Settings", "ShowLock", false));
}

// Clients that only ping hold every WebSocket place: a phone must still get
// in (the one that never sent a command goes), and must stay while others
// keep coming.
TEST_F(RemoteE2E, ClientsThatOnlyPingCannotLockThePhoneOut) {
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    RawWebSocket probe;
    ASSERT_TRUE(rawConnect(probe));
    probe.close();
    std::vector<std::unique_ptr<RawWebSocket>> pingers;
    for (int i = 0; i < 32; ++i) {
        auto s = std::make_unique<RawWebSocket>();
        const QByteArray from = "127.0.0." + QByteArray::number(10 + i);
        ASSERT_TRUE(s->connectTo(webPort, 3000, from.constData()));
        ASSERT_TRUE(RawWebSocket::upgraded(s->handshake())) << i;
        s->sendRaw(RawWebSocket::frame(9, "still here"));
        pingers.push_back(std::move(s));
    }
    auto phoneGetsTheList = [&](RawWebSocket& phone) {
        phone.sendText("load");
        QByteArray list;
        for (int i = 0; i < 20 && !list.startsWith("4|"); ++i)
            list = phone.nextText(500);
        return list.startsWith("4|Q1-Preshow+music|");
    };
    RawWebSocket phone;
    ASSERT_TRUE(phone.connectTo(webPort, 3000, "127.0.0.200"));
    QByteArray answer = phone.handshake();
    ASSERT_TRUE(RawWebSocket::upgraded(answer)) << answer.constData();
    EXPECT_TRUE(phoneGetsTheList(phone));

    // One address that comes again and again makes room from its own places
    // and those that never sent a command: the phone stays.
    std::vector<std::unique_ptr<RawWebSocket>> crowd;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<RawWebSocket>();
        ASSERT_TRUE(s->connectTo(webPort, 3000, "127.0.0.99"));
        EXPECT_TRUE(RawWebSocket::upgraded(s->handshake())) << i;
        crowd.push_back(std::move(s));
    }
    EXPECT_TRUE(phoneGetsTheList(phone));
    ASSERT_EQ(p.process().state(), QProcess::Running);
    ASSERT_TRUE(p.terminate(20000));
    EXPECT_EQ(p.exitCode(), 0);
}
