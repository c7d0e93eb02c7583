// A show with DMX and lighting cues on the real tessaly: a pseudo-terminal
// stands for the USB DMX interface, a TCP client plays the lighting
// controller, and remote commands run the cues.
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "core/IniFile.h"
#include "core/Wait.h"
#include "e2e/RemoteE2E.h"
#include "e2e/TessalyProcess.h"
#include "remote/osc/OscPacket.h"
#include "support/CueFixtures.h"
#include "support/PseudoTerminal.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {
QByteArray universeFrame(std::initializer_list<std::pair<int, int>> levels) {
    QByteArray f = QByteArray("\x7e\x06\x02\x02\x00", 5) + QByteArray(513, '\0') + "\xe7";
    for (auto [channel, level] : levels)
        f[4 + channel] = static_cast<char>(level);
    return f;
}

RawRecord command(const QByteArray& description, const QByteArray& text, const char* type,
                  const char* advance) {
    RawRecord r = RawRecord::sound(description, text);
    r.text(300, type).text(303, advance);
    return r;
}

class LightingShow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.ok());
        cue = dir.filePath("show.cue");
        ini = dir.filePath("tessaly.ini");
        ASSERT_TRUE(writeFile(
            cue, joinRecords({command("Q1-Warm", "1@255,2@300", "3", "0"),
                              command("Q2-Look", "play 4", "7", "1"),
                              command("Q3-After", "3@17", "3", "0"),
                              command("Q4-Odd", "0@1,514@9,-2@9,5@abc,6@-1", "3", "0")})));
        listenPort = freeUdpPort();
        lightPort = freeTcpPort();
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
        IniFile settings(ini);
        settings.writeInteger("Settings", "OSCListen", listenPort);
        settings.writeInteger("Settings", "NetPort", 0); // video servers on free ports
        settings.writeInteger("Settings", "NetVideo", 0);
        settings.writeInteger("Settings", "OSCSend", freeUdpPort());
        settings.writeInteger("Settings", "LightPort", lightPortSetting());
        settings.writeInteger("Settings", "LightServerPort", lightPort);
        settings.writeInteger("Settings", "Logging", 1);
        settings.writeBool("DMX", "USB", true);
        settings.writeString("DMX", "ArtPort", "USB DMX");
        settings.writeString("DMX", "DmxPort", pty.slaveName());
        ASSERT_TRUE(settings.save());
        // The interface answers the parameters request at once with its
        // firmware, 1.68.
        pty.onData = [this](const QByteArray&) {
            if (pty.received.endsWith(QByteArray("\x7e\x03\x02\x00\x00\x00\xe7", 7)))
                pty.write(QByteArray("\x7e\x03\x05\x00\x44\x01\x09\x01\x28\xe7", 10));
        };
        program = std::make_unique<TessalyProcess>(
            QStringList{"--batch", "--audio", "null", "--settings", ini, cue});
        // The log of the start-up (before the show's folder is the current
        // one) goes beside the show too.
        program->process().setWorkingDirectory(dir.path());
        ASSERT_TRUE(program->start());
        // The interface's two start-up messages.
        ASSERT_TRUE(pty.waitForBytes(13, 15000)) << program->stderrText().toStdString();
        EXPECT_EQ(pty.take(13),
                  QByteArray("\x7e\x06\x01\x00\x00\xe7\x7e\x03\x02\x00\x00\x00\xe7", 13));
    }
    virtual int lightPortSetting() const { return 5085; }
    // The show is open once its first cue has been armed.
    bool showOpen() {
        return WaitUntil(
            [&] {
                return QString::fromUtf8(readFile(dir.filePath("LogFile.txt")))
                    .contains("Parsing Cue 1");
            },
            15000);
    }
    void remote(const QString& command) {
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(command);
        client.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, listenPort);
    }
    bool connectController() {
        if (!showOpen())
            return false;
        for (int i = 0; i < 100; ++i) {
            controller.connectToHost(QHostAddress::LocalHost, lightPort);
            if (controller.waitForConnected(500))
                return program->waitFor(
                    [&] { return program->stderrText().contains("ZU Revodiro is Connected."); },
                    10000);
            controller.abort();
            Wait(100);
        }
        return false;
    }
    QByteArray controllerRead(qsizetype n) {
        QByteArray got;
        WaitUntil(
            [&] {
                got += controller.readAll();
                return got.size() >= n;
            },
            10000);
        return got;
    }
    void say(const QByteArray& text) {
        controller.write(text);
        controller.waitForBytesWritten(3000);
    }
    bool stderrHas(const QString& text, int timeoutMs = 10000) {
        return program->waitFor([&] { return program->stderrText().contains(text); }, timeoutMs);
    }

    QTemporaryDir dir;
    PseudoTerminal pty;
    QString cue, ini;
    quint16 listenPort = 0, lightPort = 0;
    QUdpSocket client;
    QTcpSocket controller;
    std::unique_ptr<TessalyProcess> program;
};
} // namespace

TEST_F(LightingShow, CuesReachTheInterfaceAndTheControllerAndTheRigGoesDarkAtTheEnd) {
    ASSERT_TRUE(connectController());
    EXPECT_TRUE(QString::fromUtf8(readFile(dir.filePath("LogFile.txt")))
                    .contains("Output on USBDMX Pro port: " + pty.slaveName() + "  Firmware: 1.68"))
        << "the firmware reply was lost";

    // Each item of a DMX cue sends its own universe; 300 is sent as 44.
    remote("play 1");
    ASSERT_TRUE(pty.waitForBytes(2 * 519, 10000));
    EXPECT_EQ(pty.take(519), universeFrame({{1, 255}}));
    EXPECT_EQ(pty.take(519), universeFrame({{1, 255}, {2, 44}}));

    // The lighting cue goes out as written and, "Adv at End", waits for the
    // controller's done before the show moves on.
    remote("play 2");
    EXPECT_EQ(controllerRead(6), "play 4");
    say("error fixture 3 missing");
    // Said as the window's notice (its blanks run together there).
    EXPECT_TRUE(stderrHas("Notice: Check Lighting Cues: ZU Revodiro reports: fixture 3 missing"));
    say("Done");
    // The controller starts a cue of the show itself.
    Wait(300);
    say("play 3");
    ASSERT_TRUE(pty.waitForBytes(519, 10000)) << program->stderrText().toStdString();
    EXPECT_EQ(pty.take(519), universeFrame({{1, 255}, {2, 44}, {3, 17}}));

    // Channels outside the universe are passed over; a level that is no number
    // is 0. The two items inside it send a universe each.
    remote("play 4");
    ASSERT_TRUE(pty.waitForBytes(2 * 519, 10000));
    EXPECT_EQ(pty.take(519), universeFrame({{1, 255}, {2, 44}, {3, 17}}));
    EXPECT_EQ(pty.take(519), universeFrame({{1, 255}, {2, 44}, {3, 17}, {6, 255}}));

    // The end of the program blacks the rig out.
    pty.received.clear();
    ASSERT_TRUE(program->terminate(20000));
    ASSERT_TRUE(pty.waitForBytes(519, 5000));
    EXPECT_EQ(pty.received.right(519), universeFrame({}));
    EXPECT_FALSE(program->stderrText().contains("ZU Revodiro is Disconnected"));
}

TEST_F(LightingShow, InterfacePulledOutAndControllerRestartedMidShow) {
    ASSERT_TRUE(connectController());
    remote("play 3");
    ASSERT_TRUE(pty.waitForBytes(519, 10000));

    pty.closeMaster();
    remote("play 1");
    EXPECT_TRUE(stderrHas("What happened? The connection to the DMX interface went away!"))
        << program->stderrText().toStdString()
        << QString::fromUtf8(readFile(dir.filePath("LogFile.txt"))).toStdString();

    // The lighting controller restarts: told once, and it can connect again.
    controller.disconnectFromHost();
    EXPECT_TRUE(stderrHas("Network Communications: ZU Revodiro is Disconnected!"));
    controller.abort();
    const auto connected = program->stderrText().count("ZU Revodiro is Connected.");
    controller.connectToHost(QHostAddress::LocalHost, lightPort);
    ASSERT_TRUE(controller.waitForConnected(5000));
    EXPECT_TRUE(program->waitFor(
        [&] { return program->stderrText().count("ZU Revodiro is Connected.") > connected; },
        10000));
    remote("play 2");
    EXPECT_EQ(controllerRead(6), "play 4");
    say("done");
    // Still answering remote commands: the show goes on.
    Wait(300);
    ASSERT_TRUE(program->terminate(20000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
}

// The program is ended (SIGTERM, as the system or an operator's Exit ends
// it) while a lighting cue waits for the controller's "done": the wait ends
// with the link, and the program closes the orderly way.
TEST_F(LightingShow, EndedWhileALightingCueWaitsForDone) {
    ASSERT_TRUE(connectController());
    remote("play 2");
    EXPECT_EQ(controllerRead(6), "play 4");
    Wait(300); // the cue now waits for "done"
    ASSERT_TRUE(program->terminate(20000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << program->stderrText().toStdString();
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(ini + ".lock")) << "the lock is left behind";
    // The rig went dark on the way out.
    ASSERT_TRUE(pty.waitForBytes(519, 5000));
    EXPECT_EQ(pty.received.right(519), universeFrame({}));
}

// Only LightPort 5085 starts the lighting controller server.
class LightingShowOtherPort : public LightingShow {
protected:
    int lightPortSetting() const override { return 5086; }
};

TEST_F(LightingShowOtherPort, ControllerCannotConnectAndLightingCuesAreDropped) {
    ASSERT_TRUE(showOpen());
    remote("play 2");
    EXPECT_TRUE(stderrHas("Not Connected: No connection to ZU Revodiro!"));
    controller.connectToHost(QHostAddress::LocalHost, lightPort);
    EXPECT_FALSE(controller.waitForConnected(2000));
    // The DMX output works all the same.
    remote("play 3");
    ASSERT_TRUE(pty.waitForBytes(519, 10000));
    EXPECT_EQ(pty.take(519), universeFrame({{3, 17}}));
    ASSERT_TRUE(program->terminate(20000));
}

TEST_F(LightingShow, AControllerThatComesAndGoesInALoopOnlyRenewsTheNotice) {
    ASSERT_TRUE(connectController());
    controller.abort();
    // (One controller at a time: until the program has seen this one go, a
    // new one is turned away.)
    ASSERT_TRUE(stderrHas("Notice: Network Communications: ZU Revodiro is Disconnected!"));
    for (int i = 0; i < 60; ++i) {
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, lightPort);
        ASSERT_TRUE(c.waitForConnected(5000));
        c.write("error lamp " + QByteArray::number(i));
        c.waitForBytesWritten(1000);
        c.abort();
    }
    ASSERT_TRUE(stderrHas("Notice: Network Communications: ZU Revodiro is Disconnected!"));
    ASSERT_TRUE(stderrHas("Notice: Check Lighting Cues: ZU Revodiro reports: lamp"));
    // Coming, going and errors from the network are notices: never a box.
    const QString err = program->stderrText();
    EXPECT_FALSE(err.contains("Information: Network Communications")) << err.toStdString();
    EXPECT_FALSE(err.contains("Error: Network Communications")) << err.toStdString();
    EXPECT_FALSE(err.contains("Error: Check Lighting Cues")) << err.toStdString();
    // The show goes on.
    remote("play 3");
    ASSERT_TRUE(pty.waitForBytes(519, 10000)) << program->stderrText().toStdString();
    EXPECT_EQ(pty.take(519), universeFrame({{3, 17}}));
    ASSERT_TRUE(program->terminate(20000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
}
