// The remote command vocabulary through real sockets: OSC datagrams and
// WebSocket messages into the interpreter, the operator actions it asks for,
// the notices it gives (never a message box) and the replies it sends back on both paths.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTcpSocket>

#include "core/Version.h"
#include "remote/UrlEncode.h"
#include "support/ScriptedPrompter.h"
#include "tests/remote/OscBytes.h"
#include "tests/remote/RemoteRig.h"

using namespace tessaly;
using namespace tessaly::remote;
using namespace tessaly::remote::test;

namespace {

const QChar RS(30);

std::vector<CueSpec> Show20() {
    std::vector<CueSpec> cues = {{"Q1-Preshow music"}, {"Q2-House to half"},
                                 {"Q12-Blackout", 5},  {"Q12 - Intro"},
                                 {"Q13-Later", -1},    {"Video-Clip", -1, "4"}};
    while (cues.size() < 20)
        cues.push_back({"Filler"});
    return cues;
}

class Interpreter : public ::testing::Test {
protected:
    void SetUp() override {
        FillTable(rig.host.table_, Show20());
        rig.host.selected = 3;
    }
    // One command as the text of an OSC message to the prefix address.
    void oscCommand(const char* text) {
        rig.host.actions.clear();
        rig.notices.clear();
        rig.sendOsc(QStringLiteral("/vxsound"), QString::fromUtf8(text));
        // The command has run once the listener has handed it on and the
        // event loop is idle again; every command here ends within this.
        WaitUntil([&] { return !rig.host.actions.isEmpty() || !rig.notices.empty(); }, 1500);
        Wait(30);
    }
    tessaly::test::ScriptedPrompter prompts;
    RemoteRig rig;
};

struct Case {
    const char* command;
    const char* actions; // joined by ", "
    const char* notice;  // title of the notice shown, "" for none
    bool done;           // the command-done flag afterwards
};

TEST_F(Interpreter, VocabularyOverOsc) {
    const Case cases[] = {
        {"stop", "stopall", "", true},
        {"stopnow", "stopall", "", true},
        {"PLAY 3", "select 2, click, go Remote 0", "", true},
        {"play", "click, go Remote 0", "", true},
        {"play q12 ", "select 2, click, go Remote 0", "", true},
        {"play 2.5", "", "Remote position error", false},
        {"play 0", "", "Remote position error", false},
        {"play nosuchcue", "", "Remote position error", false},
        {"play 999", "", "Remote message error", true},
        {"next", "select 4, click, go Remote 0", "", true},
        {"goto 2", "select 1, click", "", true},
        {"goto 2.5", "", "Remote position error", false},
        {"goto -2", "", "Remote position error", false},
        // Positions any client can write, however far out of range.
        {"goto -2147483648", "", "Remote position error", false},
        {"play -2147483648", "", "Remote position error", false},
        {"goto 2147483648", "", "Remote message error", true},
        {"goto -99999999999999999999", "", "Remote position error", false},
        {"play 99999999999", "", "Remote message error", true},
        {"goto q13", "select 4, click", "", true},
        {"back", "select 2, click", "", true},
        {"pause!", "pause", "", true},
        {"resume", "resume", "", true},
        {"fadeall", "fadeall", "", true},
        {"f5", "fkey 5", "", true},
        {"f7", "", "", true},
        {"f", "", "Remote message error", true},
        {"fx", "", "Remote message error", true},
        {"f99", "", "", true},
        {"move+", "sound 10", "", false},
        {"move", "sound -10", "", false},
        {"move -", "sound -10", "", false},
        {"load", "", "", true},
        {"hello", "", "Remote message error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        rig.host.selected = 3;
        oscCommand(c.command);
        EXPECT_EQ(rig.host.actions.join(QStringLiteral(", ")), QString::fromUtf8(c.actions));
        if (*c.notice) {
            ASSERT_EQ(rig.notices.size(), 1u);
            EXPECT_EQ(rig.notices[0].title, QString::fromUtf8(c.notice));
            EXPECT_EQ(rig.notices[0].text, QStringLiteral("Message \"") +
                                               QString::fromUtf8(c.command).toLower() +
                                               QStringLiteral("\"\n\rcould not be recognized."));
        } else {
            EXPECT_TRUE(rig.notices.empty())
                << (rig.notices.empty() ? "" : rig.notices[0].title.toStdString());
        }
        // Never a message box: remote errors do not take the keyboard.
        EXPECT_TRUE(prompts.asked.empty());
        EXPECT_EQ(rig.interpreter.commandDone(), c.done);
    }
}

TEST_F(Interpreter, VideoCueMovesTheVideoPlayer) {
    rig.host.video = true;
    oscCommand("move+");
    EXPECT_EQ(rig.host.actions, QStringList{"video 100"});
    oscCommand("move");
    EXPECT_EQ(rig.host.actions, QStringList{"video -100"});
}

TEST_F(Interpreter, OscSubAddressesBecomeCommands) {
    const struct {
        const char* address;
        const char* text;
        const char* actions;
    } cases[] = {
        {"/vxsound/goto", "7", "select 6, click"},
        {"/vxsound/play", "q13", "select 4, click, go Remote 0"},
        {"/vxsound/stop", "", "stopall"},
        {"/vx*", "stop", "stopall"},
        {"/vxsound", "/play 2", "select 1, click, go Remote 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        rig.host.actions.clear();
        rig.sendOsc(QString::fromUtf8(c.address), QString::fromUtf8(c.text));
        rig.waitActions(1);
        Wait(30);
        EXPECT_EQ(rig.host.actions.join(QStringLiteral(", ")), QString::fromUtf8(c.actions));
    }
    // A bundle with pause and resume: both, in order.
    rig.host.actions.clear();
    TOSCMessage pause(QStringLiteral("/vxsound/pause"));
    TOSCMessage resume(QStringLiteral("/vxsound/resume"));
    rig.sendRaw(Bundle({pause.ToOSCBytes(), resume.ToOSCBytes()}));
    rig.waitActions(2);
    EXPECT_EQ(rig.host.actions, (QStringList{"pause", "resume"}));
}

TEST_F(Interpreter, PacketWaitsForEachCommandToFinish) {
    // "goto 2" finishes at once, so "stop" follows without the 5 s wait; an
    // empty piece never sets the flag and holds the rest for the full wait.
    rig.interpreter.setDoneWaitMs(CommandInterpreter::kDoneWaitMs);
    QElapsedTimer t;
    t.start();
    rig.sendOsc(QStringLiteral("/vxsound"), QStringLiteral("goto 2") + RS + QStringLiteral("stop"));
    ASSERT_TRUE(rig.waitActions(3));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(rig.host.actions, (QStringList{"select 1", "click", "stopall"}));

    rig.host.actions.clear();
    t.restart();
    rig.sendOsc(QStringLiteral("/vxsound"),
                QStringLiteral("fade") + RS + RS + QStringLiteral("stop"));
    ASSERT_TRUE(rig.waitActions(2, 8000));
    EXPECT_GE(t.elapsed(), CommandInterpreter::kDoneWaitMs - 100);
    EXPECT_EQ(rig.host.actions, (QStringList{"fadeall", "stopall"}));
}

TEST_F(Interpreter, RepliesGoBackAsTextAndAsOsc) {
    rig.host.path = QStringLiteral("/shows/Bühne/show.cue");
    const struct {
        const char* command;
        QByteArray text;
        const char* address;
        QString argument;
    } cases[] = {
        {"ping", "/reply/ping pong", "/reply/ping", "pong"},
        {"Version", "/reply/version RO Dodiraz Avuz " + QByteArray(kVersion), "/reply/version",
         QStringLiteral("RO Dodiraz Avuz ") + QString::fromLatin1(kVersion)},
        {"cuefile", QStringLiteral("/reply/cuefile \"/shows/Bühne/show.cue\"").toUtf8(),
         "/reply/cuefile", QStringLiteral("\"/shows/Bühne/show.cue\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        rig.sendOsc(QStringLiteral("/vxsound"), QString::fromUtf8(c.command));
        // Plain text back to the sender of the datagram.
        EXPECT_EQ(RemoteRig::nextDatagram(rig.client), c.text);
        // OSC to the reply host: a bundle with time tag 1 holding one message.
        const QByteArray osc = RemoteRig::nextDatagram(rig.replyHost);
        ASSERT_TRUE(osc.startsWith(Hex("23 62 75 6e 64 6c 65 00 00 00 00 00 00 00 00 01")));
        auto packet = TOSCPacket::Unpack(osc);
        ASSERT_TRUE(packet);
        TOSCMessage* m = packet->MatchAddress(QString::fromUtf8(c.address));
        ASSERT_TRUE(m);
        ASSERT_EQ(m->ArgumentCount(), 1);
        EXPECT_EQ(QString::fromUtf8(m->GetArgument(0)), c.argument);
    }
    // The ping reply, byte by byte.
    rig.sendOsc(QStringLiteral("/vxsound"), QStringLiteral("ping"));
    RemoteRig::nextDatagram(rig.client);
    EXPECT_EQ(RemoteRig::nextDatagram(rig.replyHost),
              Bundle({Str("/reply/ping\0", 12) + Str(",s\0\0", 4) + Str("pong\0\0\0\0", 8)}));
}

TEST(UrlEncode, KeepsTheSafeCharactersAndEncodesTheRest) {
    const struct {
        QString in;
        const char* out;
    } cases[] = {
        {QStringLiteral("Q1-Preshow music"), "Q1-Preshow+music"},
        {QStringLiteral("AZaz09!$'()*-._@"), "AZaz09!$'()*-._@"},
        {QStringLiteral("a/b?c=d&e%f#g\"h+i~"), "a%2Fb%3Fc%3Dd%26e%25f%23g%22h%2Bi%7E"},
        {QStringLiteral("Ünder €5"), "%C3%9Cnder+%E2%82%AC5"},
        {QString(QChar(9)) + QChar(127), "%09%7F"},
        {QString(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncode(c.in), QString::fromLatin1(c.out)) << c.in.toStdString();
}

// --- UDP ---------------------------------------------------------------------

TEST_F(Interpreter, HostileDatagramsLeaveTheListenerWorking) {
    QByteArray noise(65507, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) >> 3);
    const QByteArray datagrams[] = {
        QByteArray(),                                               // empty
        QByteArray(65507, '/'),                                     // the largest, no NUL
        noise,                                                      // the largest, noise
        Str("/vxsound\0\0\0\0,s\0\0\x05", 16),                      // string runs past the end
        Str("#bundle\0", 8) + Be32(0) + Be32(1) + Be32(0x7fffffff), // element past the end
        Str("play 3"),                                              // plain text
    };
    for (const QByteArray& d : datagrams)
        rig.sendRaw(d);
    Wait(200);
    EXPECT_TRUE(rig.host.actions.isEmpty());
    // Every datagram made its sender the reply peer; the listener still answers.
    rig.sendOsc(QStringLiteral("/vxsound"), QStringLiteral("ping"));
    EXPECT_EQ(RemoteRig::nextDatagram(rig.client), QByteArray("/reply/ping pong"));
}

TEST_F(Interpreter, AFloodOfDatagramsLeavesTheListenerWorking) {
    TOSCMessage fade(QStringLiteral("/vxsound/fade"));
    const QByteArray datagram = fade.ToOSCBytes();
    for (int i = 0; i < 3000; ++i)
        rig.sendRaw(datagram);
    // What the system's buffer kept is acted on; the rest is lost, as UDP is.
    WaitUntil([&] { return rig.host.actions.size() == 3000; }, 3000);
    EXPECT_GT(rig.host.actions.size(), 0);
    EXPECT_LE(rig.interpreter.queuedCommands(), CommandInterpreter::kMaxQueued);
    while (rig.client.hasPendingDatagrams())
        rig.client.receiveDatagram();
    rig.sendOsc(QStringLiteral("/vxsound"), QStringLiteral("ping"));
    EXPECT_EQ(RemoteRig::nextDatagram(rig.client), QByteArray("/reply/ping pong"));
}

TEST_F(Interpreter, APacketOfManyCommandsIsCut) {
    QString packet;
    for (int i = 0; i < 100; ++i)
        packet += QStringLiteral("stop") + RS;
    rig.sendOsc(QStringLiteral("/vxsound"), packet);
    rig.waitActions(CommandInterpreter::kMaxCommandsPerPacket);
    Wait(200);
    EXPECT_EQ(rig.host.actions.size(), CommandInterpreter::kMaxCommandsPerPacket);
}

TEST_F(Interpreter, WaitingPacketsHoldOnlyThemselvesAreBoundedAndEndAtShutdown) {
    rig.interpreter.setDoneWaitMs(CommandInterpreter::kDoneWaitMs);
    // "move+" never sets the done flag: each packet's "goto 3" waits.
    const int packets = CommandInterpreter::kMaxWaitingPackets + 4;
    for (int i = 0; i < packets; ++i)
        rig.sendOsc(QStringLiteral("/vxsound"),
                    QStringLiteral("move+") + RS + QStringLiteral("goto 3"));
    ASSERT_TRUE(rig.waitActions(packets));
    EXPECT_EQ(rig.interpreter.waitingPackets(), CommandInterpreter::kMaxWaitingPackets);
    // Nothing else waits behind them (a command that left the flag clear).
    QElapsedTimer t;
    t.start();
    rig.sendOsc(QStringLiteral("/vxsound"), QStringLiteral("move-"));
    ASSERT_TRUE(rig.waitActions(packets + 1));
    EXPECT_LT(t.elapsed(), 3000); // not behind the 5 s waits
    EXPECT_EQ(rig.host.actions.last(), QStringLiteral("sound -10"));
    // Shutdown: the waiting rest of each packet ends unrun, and nothing new runs.
    rig.interpreter.endPending();
    EXPECT_EQ(rig.interpreter.waitingPackets(), 0);
    rig.sendOsc(QStringLiteral("/vxsound/stop"), QString());
    Wait(300);
    EXPECT_EQ(rig.host.actions.size(), packets + 1);
    EXPECT_FALSE(rig.host.actions.contains(QStringLiteral("select 2")));
}

TEST_F(Interpreter, StopFadeAndPauseRunAtOnceWhileOthersAreBusy) {
    auto client = rig.connectClient();
    // Preparing a cue takes a while and lets events run, as the show's own
    // wait for a cue to be ready does. Inside the fourth preparation, with
    // two more commands waiting, the client sends stop, fade and pause.
    int clicks = 0;
    rig.host.onClick = [&](int) {
        if (++clicks == 4) {
            for (const char* urgent : {"stop", "fade", "pause"})
                client->sendTextMessage(QString::fromLatin1(urgent));
            client->flush();
        }
        Wait(400);
    };
    for (int row = 1; row <= 6; ++row)
        client->sendTextMessage(QStringLiteral("goto %1").arg(row));
    ASSERT_TRUE(WaitUntil([&] { return clicks == 6; }, 8000));
    // They ran inside the fourth preparation, before either waiting command.
    QStringList order;
    for (const QString& a : std::as_const(rig.host.actions))
        if (!a.startsWith(QLatin1String("select")))
            order << a;
    EXPECT_EQ(order, (QStringList{"click", "click", "click", "click", "stopall", "fadeall", "pause",
                                  "click", "click"}));
}

TEST(UdpEndpoints, ListenPortInUseIsReported) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    UdpEndpoints udp;
    QString error;
    EXPECT_FALSE(udp.startListener(holder.localPort(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(udp.listening());
    // No reply peer: replies are skipped without harm.
    udp.sendUdpReply("x");
}

TEST(UdpEndpoints, OscCommandCueGoesOutAsABundle) {
    QUdpSocket target;
    ASSERT_TRUE(target.bind(QHostAddress::LocalHost, 0));
    UdpEndpoints udp;
    playback::OscSender& sender = udp;
    EXPECT_TRUE(sender.send(QStringLiteral("/light/go"), QStringLiteral("12"),
                            QStringLiteral("127.0.0.1"), target.localPort()));
    EXPECT_EQ(RemoteRig::nextDatagram(target),
              Bundle({Str("/light/go\0\0\0", 12) + Str(",s\0\0", 4) + Str("12\0\0", 4)}));
}

TEST(UdpEndpoints, MixerTextIsEncodedForTheMixer) {
    QUdpSocket mixer;
    ASSERT_TRUE(mixer.bind(QHostAddress::LocalHost, 0));
    UdpEndpoints udp;
    udp.setMixerTarget(QStringLiteral("127.0.0.1"), mixer.localPort());
    udp.sendMixerText(QStringLiteral("/ch/01/mix/on ,i 1"));
    EXPECT_EQ(RemoteRig::nextDatagram(mixer),
              Str("/ch/01/mix/on\0\0\0", 16) + Str(",i\0\0", 4) + Hex("00 00 00 01"));
}

} // namespace

// What a remote command leads to that the window would say in a box (a cue
// that cannot be armed, say) is a notice: it came over the network.
TEST_F(Interpreter, BoxesThatARemoteCommandLeadsToAreNotices) {
    rig.host.onClick = [](int) {
        tell(QStringLiteral("Speaker problem"),
             QStringLiteral("Could not set speaker configuration."), MsgKind::Warning);
    };
    oscCommand("play 2");
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_EQ(rig.notices.size(), 1u);
    EXPECT_EQ(rig.notices[0].title, QStringLiteral("Speaker problem"));
    // The operator's own boxes are boxes again once the command has run.
    tell(QStringLiteral("Console"), QStringLiteral("asked at the console"));
    EXPECT_EQ(prompts.asked.size(), 1u);
}
