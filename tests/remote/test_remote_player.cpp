// Remote commands on the real player: OSC datagrams through the listener into
// the interpreter, acting on a show played by the real engine on a capture
// device.
#include <gtest/gtest.h>
#include <QUdpSocket>

#include "playback/TransportFixture.h"
#include "remote/CommandInterpreter.h"
#include "remote/osc/OscPacket.h"
#include "remote/PlayerRemoteHost.h"
#include "remote/RemoteEndpoints.h"

using namespace tessaly;
using namespace tessaly::playback;
using namespace tessaly::playback::fixtures;

namespace {

class RemotePlayer : public TransportTest {
protected:
    void SetUp() override {
        build(3);
        tone(QStringLiteral("long.wav"), 0.2f, 0.2f, 30.0);
        set(1, Col::FileName, dir.filePath(QStringLiteral("long.wav")));
        set(0, Col::FileName, dir.filePath(QStringLiteral("tone.wav")));
        host = std::make_unique<remote::PlayerRemoteHost>(
            table, [] { return QStringLiteral("/show.cue"); }, [this] { return player.get(); },
            [this] { return audio.get(); });
        interpreter = std::make_unique<remote::CommandInterpreter>(*host, replies);
        interpreter->setNoticeSink(
            [this](const QString& title, const QString&) { notices << title; });
        QObject::connect(&udp, &remote::UdpEndpoints::packetReceived,
                         [this](const QString& t) { interpreter->runPacket(t); });
        ASSERT_TRUE(udp.startListener(0));
        arm(0);
    }
    // A command as the text of a message to the prefix address, or as the
    // argument of a sub-address. "move" never sets the done flag, so at the
    // prefix address its packet would hold the test's own wait for 5 s.
    void command(const char* text, const char* address = "/vxsound",
                 const char* argument = nullptr) {
        remote::TOSCMessage m(QString::fromUtf8(address));
        m.AddString(QString::fromUtf8(argument ? argument : text));
        client.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, udp.listenPort());
        WaitUntil([&] { return interpreter->lastCommand() == QString::fromUtf8(text); }, 3000);
        Wait(100);
    }
    double secondsOf(int row) {
        const audio::Handle s = table.runtime(row).source;
        return audio->engine().bytesToSeconds(s, audio->engine().position(s));
    }

    remote::WebRemoteServer web;
    remote::UdpEndpoints udp;
    remote::EndpointReplies replies{web, udp};
    std::unique_ptr<remote::PlayerRemoteHost> host;
    std::unique_ptr<remote::CommandInterpreter> interpreter;
    QUdpSocket client;
    QStringList notices;
};

TEST_F(RemotePlayer, PlayMoveAndStopTheRealShow) {
    command("play 2");
    EXPECT_EQ(player->state().selectedRow, 1);
    ASSERT_EQ(stateOf(1), audio::PlayState::Playing);
    EXPECT_EQ(player->state().lastSoundRow, 1);

    // At 12.7 s "move+" goes to 22 s (whole seconds, plus ten); "move" goes
    // back ten from the whole second it is at.
    const audio::Handle source = table.runtime(1).source;
    ASSERT_TRUE(audio->engine().setPosition(source, audio->engine().secondsToBytes(source, 12.7)));
    command("move +", "/vxsound/move", "+");
    EXPECT_NEAR(secondsOf(1), 22.0, 0.3);
    command("move ", "/vxsound/move", "");
    EXPECT_NEAR(secondsOf(1), 12.0, 0.3);

    command("pause");
    EXPECT_EQ(stateOf(1), audio::PlayState::Paused);
    command("resume");
    EXPECT_EQ(stateOf(1), audio::PlayState::Playing);

    command("stop");
    EXPECT_TRUE(WaitUntil([&] { return stateOf(1) != audio::PlayState::Playing; }, 2000));
    EXPECT_FALSE(anyActive());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(prompts.asked.empty());

    // A line beyond the last cue: the cue list refuses it, with a notice and
    // never a message box.
    command("goto 9");
    EXPECT_EQ(notices, QStringList{"Remote message error"});
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(player->state().selectedRow, 1);
}

} // namespace
