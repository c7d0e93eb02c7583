// The real tessaly driven over its remote endpoints, as the web remote, an
// OSC controller and a reply listener would: commands in over WebSocket and
// UDP, the cue list and "next" messages, text and OSC replies, an OSC command
// cue sent at GO, hostile input, and ports that are already taken.
#include <gtest/gtest.h>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWebSocket>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Version.h"
#include "core/Wait.h"
#include "e2e/TessalyProcess.h"
#include "remote/osc/OscPacket.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using test::RawRecord;
using test::TessalyProcess;

namespace {

quint16 freeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return s.localPort();
}
quint16 freeTcpPort() {
    QTcpServer s;
    s.listen(QHostAddress::AnyIPv4, 0);
    return s.serverPort();
}

QByteArray nextDatagram(QUdpSocket& socket, int timeoutMs = 5000) {
    if (!WaitUntil([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
        return {};
    return socket.receiveDatagram().data();
}

// The one message of an OSC bundle as "address argument".
QString oscText(const QByteArray& datagram) {
    auto packet = remote::TOSCPacket::Unpack(datagram);
    auto* bundle = dynamic_cast<remote::TOSCBundle*>(packet.get());
    if (!bundle || bundle->Packets().size() != 1)
        return QStringLiteral("not a bundle of one");
    auto* m = dynamic_cast<remote::TOSCMessage*>(bundle->Packets()[0].get());
    if (!m || m->ArgumentCount() != 1)
        return QStringLiteral("not a message with one argument");
    return m->Address() + QLatin1Char(' ') + QString::fromUtf8(m->GetArgument(0));
}

class RemoteE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        tone.samples.assign(2 * 44100 * 2, 0.1f);
        ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        cue = dir.filePath("show.cue");
        ini = dir.filePath("tessaly.ini");
        RawRecord osc = RawRecord::sound("Q4-Light cue", "/light/go 12");
        osc.text(300, "9");
        // Descriptions are 8-bit text in the cue file: 0xDC is "Ü".
        ASSERT_TRUE(test::writeFile(
            cue, test::joinRecords({RawRecord::sound("Q1-Preshow music", "a.wav"),
                                    RawRecord::sound("Q2-House to half", "a.wav"),
                                    RawRecord::sound("Q3-\xDCnder/50% off", "a.wav"), osc})));
        ASSERT_TRUE(replies.bind(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(oscOut.bind(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
        listenPort = freeUdpPort();
        webPort = freeTcpPort();
        IniFile settings(ini);
        const QString s = QStringLiteral("Settings");
        settings.writeInteger(s, "OSCListen", listenPort);
        settings.writeString(s, "X32Host", "127.0.0.1");
        settings.writeInteger(s, "X32Port", replies.localPort());
        settings.writeString(s, "OSCHost", "127.0.0.1");
        settings.writeInteger(s, "OSCSend", oscOut.localPort());
        settings.writeInteger(s, "WebSocketPort", webPort);
        settings.writeBool(s, "WebRemoteServerAtStart", true);
        settings.writeInteger(s, "Logging", 1);
        ASSERT_TRUE(settings.save());
    }
    QStringList args() const { return {"--batch", "--audio", "null", "--settings", ini, cue}; }
    QString log() const { return QString::fromUtf8(test::readFile(dir.filePath("LogFile.txt"))); }
    bool showOpened() const { return IniFile(ini).readString("CueFile", "Last", "") == cue; }

    void sendOsc(const QString& address, const QString& text) {
        remote::TOSCMessage m(address);
        m.AddString(text);
        client.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, listenPort);
    }
    // Connects the web remote; the server comes up once the window is shown.
    bool connectWeb(QWebSocket& ws, std::shared_ptr<QStringList> got) {
        ws.setProxy(QNetworkProxy::NoProxy);
        QObject::connect(&ws, &QWebSocket::textMessageReceived,
                         [got](const QString& m) { got->append(m); });
        for (int i = 0; i < 50; ++i) {
            ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(webPort)));
            if (WaitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; }, 500))
                return true;
            ws.abort();
            Wait(200);
        }
        return false;
    }
    // The next WebSocket message after the first `seen`.
    static QString nextMessage(const std::shared_ptr<QStringList>& got, qsizetype seen) {
        WaitUntil([&] { return got->size() > seen; }, 8000);
        return got->size() > seen ? got->at(seen) : QStringLiteral("(nothing)");
    }

    QTemporaryDir dir;
    QString cue, ini;
    QUdpSocket replies; // X32Host:X32Port
    QUdpSocket oscOut;  // OSCHost:OSCSend
    QUdpSocket client;  // the OSC controller
    quint16 listenPort = 0;
    quint16 webPort = 0;
};

} // namespace

TEST_F(RemoteE2E, CommandsOverWebSocketAndOscWithTheirAnswers) {
    TessalyProcess p(args());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.waitFor([&] { return showOpened(); }, 15000)) << p.stderrText().toStdString();
    QWebSocket ws;
    auto got = std::make_shared<QStringList>();
    ASSERT_TRUE(connectWeb(ws, got)) << p.stderrText().toStdString();

    // The cue list, URL-encoded, and "next" after each prepared row.
    ws.sendTextMessage(QStringLiteral("load"));
    EXPECT_EQ(nextMessage(got, 0),
              QStringLiteral("4|Q1-Preshow+music|Q2-House+to+half|Q3-%C3%9Cnder%2F50%25+off|"
                             "Q4-Light+cue"));
    ws.sendTextMessage(QStringLiteral("goto 2"));
    EXPECT_EQ(nextMessage(got, 1), QStringLiteral("next1"));
    ws.sendTextMessage(QStringLiteral("PLAY Q3 "));
    EXPECT_EQ(nextMessage(got, 2), QStringLiteral("next2"));
    sendOsc(QStringLiteral("/vxsound/goto"), QStringLiteral("1"));
    EXPECT_EQ(nextMessage(got, 3), QStringLiteral("next0"));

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
    EXPECT_EQ(nextMessage(got, 4), QStringLiteral("next3"));
    EXPECT_EQ(oscText(nextDatagram(oscOut)), QStringLiteral("/light/go 12"));

    // A line that is no cue.
    ws.sendTextMessage(QStringLiteral("play 0"));
    // (The event loop must run for the client to send.)
    EXPECT_TRUE(WaitUntil(
        [&] {
            return p.stderrText().contains(
                QStringLiteral("Error: Remote position error: Message \"play 0\""));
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
