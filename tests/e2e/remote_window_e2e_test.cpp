// Remote commands in the operator's real window (not in batch mode, so
// message boxes would be real and modal): a command that is not understood,
// sent by anyone on the network, must not take the operator's next Play key
// (it shows as a notice in the window and in the log), nor may a video
// player's error or a lighting controller coming and going; and File > Exit
// ends the program at once whatever remote commands wait for.
#include <gtest/gtest.h>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "e2e/RealWindow.h"
#include "remote/osc/OscPacket.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(RemoteInTheWindow, AStrayCommandDoesNotTakeThePlayKey) {
    VirtualDisplay x;
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    ToneShow show({{"One", 440, 3}});
    quint16 port = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
        port = probe.localPort();
    }
    show.setting(QStringLiteral("OSCListen"), QString::number(port));
    show.setting(QStringLiteral("NetPort"), QStringLiteral("0")); // video servers on free ports
    show.setting(QStringLiteral("NetVideo"), QStringLiteral("0"));
    TessalyProcess p({QStringLiteral("--settings"), show.ini, QStringLiteral("--audio"),
                      QStringLiteral("wav:") + show.capture, show.cueFile});
    p.setDisplay(x.display());
    ASSERT_TRUE(p.start());
    QString out;
    ASSERT_EQ(x.xdotool({"search", "--sync", "--name", "Tessaly Premium Plus - using"}, &out), 0);
    const QString window = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    ASSERT_TRUE(
        p.waitFor([&] { return show.logCount(QStringLiteral("Parsing Cue 1")) > 0; }, 15000))
        << p.stderrText().toStdString();
    x.xdotool({"mousemove", "--window", window, "600", "20"});
    ASSERT_EQ(x.xdotool({"windowfocus", "--sync", window}), 0);
    QThread::msleep(700);

    // Someone on the network sends what is no command.
    remote::TOSCMessage stray(QStringLiteral("/vxsound"));
    stray.AddString(QStringLiteral("hello"));
    QUdpSocket sender;
    sender.writeDatagram(stray.ToOSCBytes(), QHostAddress::LocalHost, port);
    ASSERT_TRUE(
        p.waitFor([&] { return show.logCount(QStringLiteral("Process: hello")) > 0; }, 10000))
        << show.log().toStdString();
    QThread::msleep(500);

    // The operator's next GO plays the cue.
    x.xdotool({"key", "Return"});
    EXPECT_TRUE(p.waitFor([&] { return show.logCount(QStringLiteral("Playing 1 ")) > 0; }, 5000))
        << show.log().toStdString();
    // What was sent is in the log (and was shown in the window).
    EXPECT_EQ(show.logCount(QStringLiteral(
                  "Remote message error: Message \"hello\" could not be recognized.")),
              1);
    QThread::msleep(500);
    ASSERT_TRUE(p.terminate(20000));
    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(show.capture.toStdString(), heard));
    EXPECT_EQ(toneRuns(heard, 440).starts.size(), 1u);
}

// A video player on the network reports an error, and a lighting controller
// comes and goes again and again: in the real window none of it opens a box,
// so the operator's next Return GOes.
TEST(RemoteInTheWindow, PlayersAndControllersNeverTakeThePlayKey) {
    VirtualDisplay x;
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    ToneShow show({{"One", 440, 3}});
    auto freePort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    };
    const quint16 netVideo = freePort();
    const quint16 lightPort = freePort();
    show.setting(QStringLiteral("OSCListen"), QStringLiteral("0"));
    show.setting(QStringLiteral("NetPort"), QStringLiteral("0"));
    show.setting(QStringLiteral("NetVideo"), QString::number(netVideo));
    show.setting(QStringLiteral("VideoPortsAlways"), QStringLiteral("1"));
    show.setting(QStringLiteral("LightPort"), QStringLiteral("5085"));
    show.setting(QStringLiteral("LightServerPort"), QString::number(lightPort));
    TessalyProcess p({QStringLiteral("--settings"), show.ini, QStringLiteral("--audio"),
                      QStringLiteral("wav:") + show.capture, show.cueFile});
    p.setDisplay(x.display());
    ASSERT_TRUE(p.start());
    QString out;
    ASSERT_EQ(x.xdotool({"search", "--sync", "--name", "Tessaly Premium Plus - using"}, &out), 0);
    const QString window = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    ASSERT_TRUE(
        p.waitFor([&] { return show.logCount(QStringLiteral("Parsing Cue 1")) > 0; }, 15000))
        << p.stderrText().toStdString();
    x.xdotool({"mousemove", "--window", window, "600", "20"});
    ASSERT_EQ(x.xdotool({"windowfocus", "--sync", window}), 0);
    QThread::msleep(700);

    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, netVideo);
    ASSERT_TRUE(player.waitForConnected(5000));
    player.write("error disk full\x1e");
    player.waitForBytesWritten(2000);
    for (int i = 0; i < 20; ++i) {
        QTcpSocket controller;
        controller.connectToHost(QHostAddress::LocalHost, lightPort);
        ASSERT_TRUE(controller.waitForConnected(5000));
        controller.disconnectFromHost();
        if (controller.state() != QAbstractSocket::UnconnectedState)
            controller.waitForDisconnected(1000);
    }
    ASSERT_TRUE(p.waitFor(
        [&] { return show.logCount(QStringLiteral("Handling: error disk full from 1")) > 0; },
        10000))
        << show.log().toStdString();
    QThread::msleep(500);

    x.xdotool({"key", "Return"});
    EXPECT_TRUE(p.waitFor([&] { return show.logCount(QStringLiteral("Playing 1 ")) > 0; }, 5000))
        << show.log().toStdString();
    QThread::msleep(300);
    ASSERT_TRUE(p.terminate(20000));
}

// File > Exit while remote commands wait (a Fade All inside its 30 s wait,
// a packet's rest waiting for the done flag): the program ends at once.
TEST(RemoteInTheWindow, ExitEndsEveryPendingWaitAtOnce) {
    VirtualDisplay x;
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    ToneShow show({{"One", 440, 3}, {"Two", 660, 3}});
    quint16 port = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
        port = probe.localPort();
    }
    show.setting(QStringLiteral("OSCListen"), QString::number(port));
    show.setting(QStringLiteral("NetPort"), QStringLiteral("0")); // video servers on free ports
    show.setting(QStringLiteral("NetVideo"), QStringLiteral("0"));
    show.setting(QStringLiteral("FadeDur"), QStringLiteral("300"));
    TessalyProcess p({QStringLiteral("--settings"), show.ini, QStringLiteral("--audio"),
                      QStringLiteral("wav:") + show.capture, show.cueFile});
    p.setDisplay(x.display());
    ASSERT_TRUE(p.start());
    QString out;
    ASSERT_EQ(x.xdotool({"search", "--sync", "--name", "Tessaly Premium Plus - using"}, &out), 0);
    const QString window = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    ASSERT_TRUE(
        p.waitFor([&] { return show.logCount(QStringLiteral("Parsing Cue 1")) > 0; }, 15000))
        << p.stderrText().toStdString();
    x.xdotool({"mousemove", "--window", window, "600", "20"});
    ASSERT_EQ(x.xdotool({"windowfocus", "--sync", window}), 0);
    QThread::msleep(700);

    QUdpSocket sender;
    auto send = [&](const QString& address, const QString& text) {
        remote::TOSCMessage m(address);
        m.AddString(text);
        sender.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, port);
    };
    send(QStringLiteral("/vxsound"),
         QStringLiteral("move+") + QChar(30) + QStringLiteral("play 2"));
    send(QStringLiteral("/vxsound/fade"), QString());
    ASSERT_TRUE(
        p.waitFor([&] { return show.logCount(QStringLiteral("Process: fade")) > 0; }, 10000));
    QThread::msleep(300);
    QElapsedTimer exit;
    exit.start();
    // The File menu by the mouse, then its "&Exit".
    x.xdotool({"mousemove", "--window", window, "20", "8", "click", "1"});
    QThread::msleep(500);
    x.xdotool({"key", "e"});
    ASSERT_TRUE(p.waitForExit(20000)) << show.log().toStdString();
    EXPECT_LT(exit.elapsed(), 15000);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(show.logCount(QStringLiteral("Process: play 2")), 0);
}
