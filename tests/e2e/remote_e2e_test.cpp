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

// A remote "play 1" that comes while the program is still reading its show
// waits until the show is read and its first cue armed, then plays whole: it
// is not lost in a half-read show, nor cut by the arming that ends the read.
TEST_F(RemoteE2E, APlayThatComesWhileTheShowIsReadWaitsAndPlaysWhole) {
    // A long show takes a while to read.
    std::vector<RawRecord> cues(20000, RawRecord::sound("Cue", "a.wav"));
    cues[0] = RawRecord::sound("Q1-Tone", "a.wav");
    ASSERT_TRUE(writeFile(cue, joinRecords(cues)));
    const QString wav = dir.filePath("capture.wav");
    TessalyProcess p({"--batch", "--audio", "wav:" + wav, "--settings", ini, cue});
    ASSERT_TRUE(p.start());
    // The UDP listener is up once the window is made (its port can no longer
    // be had); the show is read after.
    ASSERT_TRUE(p.waitFor(
        [&] {
            QUdpSocket probe;
            return !probe.bind(QHostAddress::AnyIPv4, listenPort,
                               QAbstractSocket::DontShareAddress);
        },
        15000));
    sendOsc(QStringLiteral("/vxsound"), QStringLiteral("play 1"));
    ASSERT_TRUE(p.waitFor([&] { return log().contains("Process: play 1"); }, 30000))
        << p.stderrText().toStdString();
    const QString text = log();
    const qsizetype released = text.indexOf("Remote commands taken from now on");
    ASSERT_GE(released, 0) << text.left(2000).toStdString();
    EXPECT_GT(text.indexOf("Process: play 1"), released);
    // The 2 s tone is heard whole.
    p.waitFor([] { return false; }, 3000);
    ASSERT_TRUE(p.terminate(20000));
    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(wav.toStdString(), heard));
    ASSERT_GT(heard.channels, 0);
    std::size_t loud = 0;
    for (std::size_t i = 0; i < heard.samples.size(); i += heard.channels)
        loud += std::abs(heard.samples[i]) > 0.005f ? 1 : 0;
    EXPECT_GT(static_cast<double>(loud) / heard.sampleRate, 1.9);
}

// A show of MP3 cues with automatic fades at their ends, run as an evening
// runs: one plays, the operator passes over the next ones and comes back.
// What does not sound holds no file open: the cue that played closes its file
// when it ends, each one passed over lets its file go when the next is armed.
TEST_F(RemoteE2E, CuesThatDoNotSoundHoldNoFileOpen) {
    const QString mp3 = dir.filePath("tone.mp3");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", dir.filePath("a.wav"),
                            "-c:a", "libmp3lame", mp3});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        GTEST_SKIP() << "ffmpeg cannot make an MP3 here";
    std::vector<RawRecord> cues;
    for (int i = 1; i <= 6; ++i) {
        RawRecord r = RawRecord::sound("Q" + QByteArray::number(i) + "-Song", "tone.mp3");
        r.i32(268, -5); // fades out over its last half second
        cues.push_back(r);
    }
    ASSERT_TRUE(writeFile(cue, joinRecords(cues)));
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened() && log().contains("Parsing Cue 1"); }, 15000))
        << p.stderrText().toStdString();
    for (int round = 1; round <= 2; ++round) {
        sendOsc(QStringLiteral("/vxsound"), QStringLiteral("play 1"));
        for (int n = 2; n <= 6; ++n)
            sendOsc(QStringLiteral("/vxsound"), QStringLiteral("goto ") + QString::number(n));
        ASSERT_TRUE(p.waitFor([&] { return log().count("Parsing Cue 6") >= round; }, 15000));
        // Cue 1 fades and ends; cue 6 stays armed: one file open at most.
        p.waitFor([&] { return p.descriptorsOn(mp3) <= 1; }, 5000);
        EXPECT_LE(p.descriptorsOn(mp3), 1) << "round " << round;
    }
    ASSERT_TRUE(p.terminate(20000));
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
