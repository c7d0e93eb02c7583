// The real tessaly driven over its remote endpoints, as the web remote, an
// OSC controller and a reply listener would: commands in over WebSocket and
// UDP, the cue list and "next" messages, text and OSC replies, an OSC command
// cue sent at GO, hostile input, and ports that are already taken.
#include "core/Version.h"
#include "e2e/RemoteE2E.h"

using namespace tessaly;
using namespace tessaly::test;

TEST_F(RemoteE2E, CommandsOverWebSocketAndOscWithTheirAnswers) {
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    QWebSocket ws;
    auto got = std::make_shared<QStringList>();
    ASSERT_TRUE(connectWeb(ws, got)) << p.stderrText().toStdString();

    // On connecting and on "load": the cue list, URL-encoded, and the current
    // "next" row; then "next" after each prepared row.
    const QString list = QStringLiteral("4|Q1-Preshow+music|Q2-House+to+half|"
                                        "Q3-%C3%9Cnder%2F50%25+off|Q4-Light+cue");
    EXPECT_EQ(nextMessage(got, 0), list);
    EXPECT_EQ(nextMessage(got, 1), QStringLiteral("next0"));
    ws.sendTextMessage(QStringLiteral("load"));
    EXPECT_EQ(nextMessage(got, 2), list);
    EXPECT_EQ(nextMessage(got, 3), QStringLiteral("next0"));
    ws.sendTextMessage(QStringLiteral("goto 2"));
    EXPECT_EQ(nextMessage(got, 4), QStringLiteral("next1"));
    ws.sendTextMessage(QStringLiteral("PLAY Q3 "));
    EXPECT_EQ(nextMessage(got, 5), QStringLiteral("next2"));
    sendOsc(QStringLiteral("/vxsound/goto"), QStringLiteral("1"));
    EXPECT_EQ(nextMessage(got, 6), QStringLiteral("next0"));

    // Replies: plain text to the sender, OSC to the reply host.
    const struct {
        const char* command;
        QString reply;
    } queries[] = {
        {"ping", QStringLiteral("/reply/ping pong")},
        {"version", QStringLiteral("/reply/version RO Dodiraz Avuz ") + QLatin1String(kVersion)},
        {"cuefile", QStringLiteral("/reply/cuefile \"") + cue + QLatin1Char('"')},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.command);
        sendOsc(QStringLiteral("/vxsound"), QString::fromLatin1(q.command));
        EXPECT_EQ(QString::fromUtf8(nextDatagram(client)), q.reply);
        EXPECT_EQ(oscText(nextDatagram(replies)), q.reply);
    }

    // An OSC command cue sends its message at GO.
    sendOsc(QStringLiteral("/vxsound"), QStringLiteral("play 4"));
    EXPECT_EQ(nextMessage(got, 7), QStringLiteral("next3"));
    EXPECT_EQ(oscText(nextDatagram(oscOut)), QStringLiteral("/light/go 12"));

    // A line that is no cue.
    ws.sendTextMessage(QStringLiteral("play 0"));
    // (The event loop must run for the client to send.)
    EXPECT_TRUE(WaitUntil(
        [&] {
            return p.stderrText().contains(
                QStringLiteral("Notice: Remote position error: Message \"play 0\""));
        },
        8000))
        << p.stderrText().toStdString() << log().toStdString();

    // Hostile input: empty and largest datagrams, binary and oversized frames.
    client.writeDatagram(QByteArray(), QHostAddress::LocalHost, listenPort);
    client.writeDatagram(QByteArray(65507, '\x23'), QHostAddress::LocalHost, listenPort);
    client.writeDatagram(QByteArray(65507, '\0'), QHostAddress::LocalHost, listenPort);
    ws.sendBinaryMessage(QByteArray(4096, '\x7f'));
    QWebSocket greedy;
    auto greedyGot = std::make_shared<QStringList>();
    ASSERT_TRUE(connectWeb(greedy, greedyGot));
    greedy.sendTextMessage(QString(200 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(
        WaitUntil([&] { return greedy.state() == QAbstractSocket::UnconnectedState; }, 8000));
    sendOsc(QStringLiteral("/vxsound"), QStringLiteral("ping"));
    EXPECT_EQ(QString::fromUtf8(nextDatagram(client)), QStringLiteral("/reply/ping pong"));

    ws.close();
    ASSERT_TRUE(p.terminate());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(RemoteE2E, PortsInUseAreReportedAndTheShowRuns) {
    QUdpSocket udpHolder;
    ASSERT_TRUE(
        udpHolder.bind(QHostAddress::AnyIPv4, listenPort, QAbstractSocket::DontShareAddress));
    QTcpServer tcpHolder;
    ASSERT_TRUE(tcpHolder.listen(QHostAddress::AnyIPv4, webPort));

    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    const QString udpWarning =
        QStringLiteral("Warning: OSC Network problem: The OSC receive port ") +
        QString::number(listenPort) + QStringLiteral(" is already in use.");
    const QString webWarning = QStringLiteral("Warning: Web Remote problem: The web remote port ") +
                               QString::number(webPort) + QStringLiteral(" is already in use.");
    EXPECT_TRUE(p.waitFor(
        [&] { return p.stderrText().contains(udpWarning) && p.stderrText().contains(webWarning); },
        15000))
        << p.stderrText().toStdString();
    EXPECT_TRUE(p.waitFor([&] { return showOpened(); }, 15000));
    EXPECT_EQ(p.stderrText().count(udpWarning), 1);
    ASSERT_TRUE(p.terminate());
    EXPECT_EQ(p.exitCode(), 0);
}

// The show folder refuses the log (here a folder has taken its name, as a
// full or read-only disk would refuse it): the operator is told once, and
// remote GOs are answered and heard as before.
TEST_F(RemoteE2E, ALogThatCannotBeWrittenIsToldOnceAndTheShowPlaysOn) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("LogFile.txt"));
    const QString capture = dir.filePath("capture.wav");
    TessalyProcess p({"--batch", "--audio", "wav:" + capture + ",2", "--settings", ini, cue});
    p.setWorkingDirectory(dir.path());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    for (const char* command : {"play 1", "ping", "play 2", "ping"}) {
        sendOsc("/vxsound", QString::fromLatin1(command));
        if (QByteArray(command) == "ping") {
            EXPECT_EQ(QString::fromUtf8(nextDatagram(client)), "/reply/ping pong");
        }
    }
    ASSERT_TRUE(p.terminate());
    EXPECT_EQ(p.stderrText().count("Log file problem"), 1) << p.stderrText().toStdString();
    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(capture.toStdString(), heard));
    float peak = 0;
    for (float s : heard.samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f); // the cues were heard
}
