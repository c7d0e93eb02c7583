// The lighting controller link, with a TCP client on 127.0.0.1 playing the
// controller: cues sent as written, the done flag, its messages, one
// controller at a time, a controller that leaves and comes back, and one
// that floods the link.
#include <gtest/gtest.h>
#include <QTcpSocket>

#include "core/Wait.h"
#include "lighting/LightingController.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::lighting;
using tessaly::test::ScriptedPrompter;

namespace {
struct Rig {
    Rig() {
        EXPECT_TRUE(link.listen(0));
        link.setCommandRunner([this](const QString& c) { commands << c; });
        link.setNoticeSink(
            [this](const QString& title, const QString& text) { notices << title + "|" + text; });
    }
    // Connects a controller and waits until the link has taken it.
    bool connect(QTcpSocket& controller) {
        controller.connectToHost(QHostAddress::LocalHost, link.serverPort());
        return controller.waitForConnected(3000) &&
               WaitUntil([&] { return link.isConnected(); }, 3000);
    }
    // What the controller received, once `n` bytes are there.
    static QByteArray read(QTcpSocket& controller, qsizetype n) {
        QByteArray got;
        WaitUntil(
            [&] {
                got += controller.readAll();
                return got.size() >= n;
            },
            3000);
        return got;
    }
    void say(QTcpSocket& controller, const QByteArray& text) {
        const auto seen = notices.size() + commands.size();
        controller.write(text);
        controller.flush();
        WaitUntil(
            [&] {
                return notices.size() + commands.size() > seen ||
                       (text.toLower().startsWith("done") && link.done());
            },
            2000);
    }

    ScriptedPrompter prompter;
    LightingController link;
    QStringList commands;
    // What the controller's coming, going and errors showed: "title|text".
    // Never a box: they come over the network.
    QStringList notices;
};
} // namespace

TEST(LightingController, CuesGoOutAsWrittenAndDoneEndsTheWait) {
    Rig rig;
    QTcpSocket controller;
    bool shown = false;
    QObject::connect(&rig.link, &LightingController::connectedChanged, [&](bool c) { shown = c; });
    ASSERT_TRUE(rig.connect(controller));
    EXPECT_TRUE(shown);
    EXPECT_EQ(rig.notices, QStringList{"Network Communications|ZU Revodiro is Connected.     "});

    // Upper case is no "play": sent as written, nothing to wait for.
    rig.link.sendCue(QStringLiteral("PLAY 4"));
    EXPECT_TRUE(rig.link.done());
    EXPECT_EQ(Rig::read(controller, 6), "PLAY 4");

    rig.link.sendCue(QStringLiteral("play 4 fade 3"));
    EXPECT_FALSE(rig.link.done());
    EXPECT_EQ(Rig::read(controller, 13), "play 4 fade 3");
    rig.say(controller, "Done");
    EXPECT_TRUE(rig.link.done());

    // A cue text in the Western code page arrives as the controller knows it.
    rig.link.sendCue(QStringLiteral("go Café"));
    EXPECT_EQ(Rig::read(controller, 7), QByteArray("go Caf\xe9", 7));
}

TEST(LightingController, MessagesFromTheController) {
    Rig rig;
    QTcpSocket controller;
    ASSERT_TRUE(rig.connect(controller));
    rig.notices.clear();

    rig.say(controller, "error fixture 3 missing");
    EXPECT_EQ(rig.notices,
              QStringList{"Check Lighting Cues|ZU Revodiro reports:  fixture 3 missing"});

    rig.say(controller, "Play Q3 ");
    rig.say(controller, "play   12");
    EXPECT_EQ(rig.commands, QStringList({"play q3", "play 12"}));
    EXPECT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.prompter.asked.empty());
}

TEST(LightingController, ControllerThatLeavesCanComeBack) {
    Rig rig;
    {
        QTcpSocket first;
        ASSERT_TRUE(rig.connect(first));
        // A second controller is turned away while the first is there.
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, rig.link.serverPort());
        EXPECT_TRUE(
            WaitUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }, 3000));
        EXPECT_TRUE(rig.link.isConnected());

        rig.link.sendCue(QStringLiteral("play 7"));
        EXPECT_FALSE(rig.link.done());
        first.disconnectFromHost();
        ASSERT_TRUE(WaitUntil([&] { return !rig.link.isConnected(); }, 3000));
    }
    // A cue waiting for "done" goes on when the controller is gone.
    EXPECT_TRUE(rig.link.done());
    ASSERT_FALSE(rig.notices.empty());
    EXPECT_EQ(rig.notices.back(), "Network Communications|ZU Revodiro is Disconnected!     ");

    // Nobody there: the cue is dropped and nothing waits.
    rig.link.sendCue(QStringLiteral("play 8"));
    EXPECT_TRUE(rig.link.done());

    QTcpSocket again;
    ASSERT_TRUE(rig.connect(again));
    rig.link.sendCue(QStringLiteral("play 9"));
    EXPECT_EQ(Rig::read(again, 6), "play 9");
}

TEST(LightingController, FloodingOrSilentControllerLeavesTheLinkWorking) {
    Rig rig;
    QTcpSocket controller;
    ASSERT_TRUE(rig.connect(controller));
    controller.write(QByteArray(1024 * 1024, 'x'));
    controller.waitForBytesWritten(3000);
    Wait(300);
    rig.link.sendCue(QStringLiteral("play 1"));
    EXPECT_EQ(Rig::read(controller, 6), "play 1");
    rig.say(controller, "done");
    EXPECT_TRUE(rig.link.done());
    EXPECT_TRUE(rig.link.isConnected());

    rig.link.shutdown();
    EXPECT_FALSE(rig.link.isConnected());
    EXPECT_TRUE(
        WaitUntil([&] { return controller.state() == QAbstractSocket::UnconnectedState; }, 3000));
    // The end of the program shows no "Disconnected" notice.
    EXPECT_NE(rig.notices.back(), "Network Communications|ZU Revodiro is Disconnected!     ");
}

TEST(LightingController, AControllerThatComesAndGoesInALoopOpensNoBox) {
    Rig rig;
    for (int i = 0; i < 100; ++i) {
        QTcpSocket c;
        ASSERT_TRUE(rig.connect(c));
        c.disconnectFromHost();
        ASSERT_TRUE(WaitUntil([&] { return !rig.link.isConnected(); }, 3000));
    }
    EXPECT_EQ(rig.notices.size(), 200);
    EXPECT_TRUE(rig.prompter.asked.empty());
    QTcpSocket last;
    ASSERT_TRUE(rig.connect(last));
    rig.link.sendCue(QStringLiteral("play 1"));
    EXPECT_EQ(Rig::read(last, 6), "play 1");
}
