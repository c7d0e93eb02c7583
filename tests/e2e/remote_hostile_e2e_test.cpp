// The real tessaly under attack on its WebSocket port, as anyone on the
// network could: floods of text frames from several clients that then drop
// the connection while others connect and load, a shutdown right after a
// flood, handshakes from foreign web pages, unmasked frames. The show must
// play on and the program end in order.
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
