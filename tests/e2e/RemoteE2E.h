#pragma once
// The real tessaly on a small show of its own, with its remote endpoints on
// free ports: the UDP listener, the WebSocket server (on at start-up), an OSC
// reply host and an OSC command cue target standing in as sockets of the test.
#include <gtest/gtest.h>
#include <memory>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWebSocket>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "e2e/TessalyProcess.h"
#include "remote/osc/OscPacket.h"
#include "support/CueFixtures.h"
#include "support/RawWebSocket.h"

namespace tessaly::test {

inline quint16 freeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return s.localPort();
}
inline quint16 freeTcpPort() {
    QTcpServer s;
    s.listen(QHostAddress::AnyIPv4, 0);
    return s.serverPort();
}

inline QByteArray nextDatagram(QUdpSocket& socket, int timeoutMs = 5000) {
    if (!WaitUntil([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
        return {};
    return socket.receiveDatagram().data();
}

// The one message of an OSC bundle as "address argument".
inline QString oscText(const QByteArray& datagram) {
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
        settings.writeInteger(s, "NetPort", 0); // video servers on free ports
        settings.writeInteger(s, "NetVideo", 0);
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
    // Connects a raw client and makes the opening handshake; the answer's
    // head goes to *answer. Retries while the server is not up yet.
    bool rawConnect(RawWebSocket& ws, const QByteArray& headers = {},
                    QByteArray* answer = nullptr) {
        for (int i = 0; i < 100; ++i) {
            if (ws.connectTo(webPort, 1000)) {
                const QByteArray head = ws.handshake(headers);
                if (answer)
                    *answer = head;
                return RawWebSocket::upgraded(head);
            }
            Wait(100);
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

} // namespace tessaly::test
