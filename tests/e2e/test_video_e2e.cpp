// A show of video, picture, secondary and network cues on the real tessaly,
// run by remote commands, with scripted video players connected from
// outside: every byte they receive, and players that go away mid-show.
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "core/IniFile.h"
#include "core/Wait.h"
#include "e2e/RemoteE2E.h"
#include "e2e/TessalyProcess.h"
#include "remote/osc/OscPacket.h"
#include "show/CueRecord.h"
#include "support/CueFixtures.h"
#include "support/ScriptedVideoPlayer.h"
#include "support/VideoCueRecord.h"

using namespace tessaly;
using namespace tessaly::test;
using show::Field;

namespace {

constexpr char RS = 30;

// "a/b/c" with each "/" the record separator.
QByteArray wire(QByteArray s) {
    s.replace('/', RS);
    return s;
}

RawRecord videoCue(const QString& description, const QString& fileField, const char* type,
                   const std::map<Field, QString>& fields = {}) {
    return videoCueRecord(description, fileField, type, fields);
}

class VideoShow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"clip.mp4", "still.png", "Été clip.mp4"}) {
            QFile f(dir.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("stand-in media");
        }
        cue = dir.filePath("show.cue");
        ini = dir.filePath("tessaly.ini");
        ASSERT_TRUE(writeFile(
            cue,
            joinRecords(
                {videoCue("Q1-Clip", "clip.mp4;0,300", "4"),
                 videoCue("Q2-Still", "still.png;0", "5"),
                 videoCue("Q3-Net", "Été clip.mp4;0", "8", {{Field::NetVideoPorts, "5"}}),
                 videoCue("Q4-Fade", "0", "4", {{Field::CueAction, "3"}, {Field::MixTime, "10"}}),
                 videoCue("Q5-Missing", "missing.mp4;0,300", "4"),
                 videoCue("Q6-Bad times", "clip.mp4;0,300,x", "4"),
                 videoCue("Q7-Net by path", dir.filePath("clip.mp4") + ";0", "8"),
                 videoCue("Q8-Net live", "live;", "8")})));
        listenPort = freeUdpPort();
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
        IniFile settings(ini);
        const QString s = QStringLiteral("Settings");
        settings.writeInteger(s, "OSCListen", listenPort);
        settings.writeInteger(s, "NetPort", 0); // every video server on a free port
        settings.writeInteger(s, "NetVideo", 0);
        settings.writeString(s, "SecondVideo", "NET");
        settings.writeString(s, "VideoPlayer", "NONE"); // the scripted players stand in
        settings.writeInteger(s, "VideoPlayerWaitMs", 60000);
        settings.writeInteger(s, "Logging", 1);
        ASSERT_TRUE(settings.save());
        program = std::make_unique<TessalyProcess>(
            QStringList{"--batch", "--audio", "null", "--settings", ini, cue});
        // Started in the show's folder: the start-up lines (the servers name
        // their ports as they listen, before the show is open) log there too.
        program->setWorkingDirectory(dir.path());
        ASSERT_TRUE(program->start());
        // The show is open once its first cue has been armed.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const QString text = log();
                return text.contains("Parsing Cue 1") &&
                       text.contains("for the network video player 3");
            },
            15000))
            << program->stderrText().toStdString() << log().toStdString();
        for (const char* player : {"main video player", "secondary video player",
                                   "network video player 1", "network video player 3"})
            ports[player] = portOf(player);
        ASSERT_NE(ports["main video player"], 0) << log().toStdString();
    }
    void TearDown() override {
        if (program)
            program->terminate(20000);
    }
    QString log() const { return QString::fromUtf8(readFile(dir.filePath("LogFile.txt"))); }
    quint16 portOf(const QString& player) const {
        const QRegularExpression line(QStringLiteral("Video port (\\d+) for the ") + player +
                                      "\\b");
        const auto m = line.match(log());
        return m.hasMatch() ? static_cast<quint16>(m.captured(1).toUInt()) : 0;
    }
    // A player that acknowledges every open at once.
    bool join(ScriptedVideoPlayer& p, const QString& player, const QByteArray& ack) {
        p.answer("open", ack);
        p.answer("xopen", ack);
        if (!p.connectTo(ports[player]))
            return false;
        return WaitUntil([&] { return log().contains(player + " connected"); }, 5000);
    }
    void remote(const QString& command) {
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(command);
        client.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, listenPort);
    }
    QByteArray path(const char* name) const {
        return dir.filePath(QString::fromUtf8(name)).toUtf8();
    }

    QTemporaryDir dir;
    QString cue, ini;
    quint16 listenPort = 0;
    QUdpSocket client;
    std::map<QString, quint16> ports;
    std::unique_ptr<TessalyProcess> program;
};

TEST_F(VideoShow, EveryPlayerGetsItsCommandsByteForByte) {
    ScriptedVideoPlayer main, second, net1, net3;
    ASSERT_TRUE(join(main, "main video player", wire("open/")));
    ASSERT_TRUE(join(second, "secondary video player", wire("open/")));
    ASSERT_TRUE(join(net1, "network video player 1", wire("open/\r\n")));
    ASSERT_TRUE(join(net3, "network video player 3", "open\r"));
    // The first cue was armed before the main player came: it is given that
    // cue's media on connecting.
    ASSERT_TRUE(main.waitForCommand("goto"));
    EXPECT_EQ(main.received(), "open" + path("clip.mp4") + RS + wire("goto0/"));
    main.clear();

    // The main video: opened and positioned when selected, the play message
    // on GO, paused at 29.9 s and then stopped (its only stop point); the
    // cue stays selected, so the player gets its media back for the next GO.
    remote("play 1");
    ASSERT_TRUE(main.waitForCommand("infade"));
    EXPECT_EQ(main.received(), "open" + path("clip.mp4") + RS +
                                   wire("goto0/bright100/volume80/size0|0|100|100/speed0/play/"
                                        "infade2000/"));
    main.clear();
    main.say("150");
    main.say("299");
    ASSERT_TRUE(main.waitForCommand("goto"));
    EXPECT_EQ(main.received(), wire("pause/stop/open") + path("clip.mp4") + wire("/goto0/"));
    main.clear();

    // The picture goes to the secondary player alone.
    remote("play 2");
    ASSERT_TRUE(second.waitForCommand("infade"));
    EXPECT_TRUE(second.received().startsWith("open" + path("still.png") + RS))
        << second.received().toStdString() << log().toStdString();
    EXPECT_TRUE(second.hasCommand("play"));
    EXPECT_FALSE(main.hasCommand("open"));
    second.say("pict");

    // The network cue goes to players 1 and 3 (mask 5), its path as UTF-8;
    // each acknowledges the open in its own way.
    remote("play 3");
    ASSERT_TRUE(net1.waitForCommand("play"));
    ASSERT_TRUE(net3.waitForCommand("play"));
    EXPECT_TRUE(net1.received().startsWith("open" + path("Été clip.mp4") + RS))
        << net1.received().toStdString();
    EXPECT_EQ(net1.commands(), net3.commands());
    EXPECT_EQ(std::count_if(second.commands().begin(), second.commands().end(),
                            [](const QByteArray& c) { return c.startsWith("open"); }),
              1);
}

// A remote "play n" or "next" on a cue its arming found unplayable is
// refused as the Play key refuses it: nothing goes to the player, which goes
// on showing what it shows.
TEST_F(VideoShow, RemotePlayRefusesACueThatCannotBePlayed) {
    ScriptedVideoPlayer main;
    ASSERT_TRUE(join(main, "main video player", wire("open/")));
    ASSERT_TRUE(main.waitForCommand("goto"));
    main.clear();
    remote("play 5"); // the file is missing
    ASSERT_TRUE(WaitUntil([&] { return log().contains("Process: play 5"); }, 5000));
    remote("next"); // cue 6: a stop point that is no number
    ASSERT_TRUE(WaitUntil([&] { return log().contains("Parsing Cue 6"); }, 5000));
    remote("play");
    remote("ping");
    ASSERT_TRUE(WaitUntil([&] { return log().contains("Process: ping"); }, 5000));
    EXPECT_FALSE(main.hasCommand("play")) << main.received().toStdString();
    EXPECT_FALSE(log().contains("Playing 5")) << log().toStdString();
    EXPECT_FALSE(log().contains("Playing 6")) << log().toStdString();
    // (The program's standard error reaches this test through a pipe of its
    // own, maybe after the log line.)
    const auto told = [&](const char* text) {
        return WaitUntil([&] { return program->stderrText().contains(text); }, 5000);
    };
    EXPECT_TRUE(told("The Video file cannot be found!")) << program->stderrText().toStdString();
    EXPECT_TRUE(told("There is a missing time value.")) << program->stderrText().toStdString();
}

// "move+" and "move-" move the video 10 s from where its player last said it
// was, never before its start.
TEST_F(VideoShow, MoveGoesTenSecondsFromTheLastReportedPosition) {
    ScriptedVideoPlayer main;
    ASSERT_TRUE(join(main, "main video player", wire("open/")));
    remote("play 1");
    ASSERT_TRUE(main.waitForCommand("infade"));
    main.say("250");
    ASSERT_TRUE(WaitUntil([&] { return log().contains("MHandling: 250"); }, 5000));
    main.clear();
    remote("move+");
    ASSERT_TRUE(main.waitForCommand("goto"));
    remote("move-");
    remote("move-");
    ASSERT_TRUE(WaitUntil([&] { return main.commands().size() >= 3; }, 5000));
    main.say("40");
    ASSERT_TRUE(WaitUntil([&] { return log().contains("MHandling: 40"); }, 5000));
    remote("move-");
    ASSERT_TRUE(WaitUntil([&] { return main.commands().size() >= 4; }, 5000));
    EXPECT_EQ(main.commands(), (QList<QByteArray>{"goto350", "goto250", "goto150", "goto0"}));
}

// A network cue's absolute path (as the file browser stores it) is sent as
// it is, and "live" shows the live input on the network player.
TEST_F(VideoShow, NetworkCuesKeepAbsolutePathsAndLiveFeeds) {
    ScriptedVideoPlayer main, net1;
    ASSERT_TRUE(join(main, "main video player", wire("open/")));
    ASSERT_TRUE(join(net1, "network video player 1", wire("open/")));
    remote("play 7");
    ASSERT_TRUE(net1.waitForCommand("play"));
    EXPECT_EQ(net1.commands().value(0), "open" + path("clip.mp4"));
    net1.clear();
    remote("play 8");
    ASSERT_TRUE(net1.waitForCommand("play"));
    EXPECT_EQ(net1.commands().value(0), "livefeed") << net1.received().toStdString();
    EXPECT_FALSE(net1.hasCommand("open"));
    EXPECT_FALSE(main.hasCommand("livefeed"));
}

TEST_F(VideoShow, APlayerThatGoesAwayAndComesBackCarriesOnTheShow) {
    {
        ScriptedVideoPlayer first;
        ASSERT_TRUE(join(first, "main video player", wire("open/")));
        remote("play 1");
        ASSERT_TRUE(first.waitForCommand("infade"));
        first.say("120");
        first.disconnect(); // the player crashed mid-cue
    }
    ASSERT_TRUE(WaitUntil([&] { return log().contains("The main video player went away"); }, 5000));
    // A player started again takes its place: it is given the armed cue's
    // media, and the fade cue reaches it.
    ScriptedVideoPlayer again;
    ASSERT_TRUE(again.connectTo(ports["main video player"]));
    ASSERT_TRUE(again.waitForCommand("goto"));
    EXPECT_EQ(again.received(), "open" + path("clip.mp4") + RS + wire("goto0/"));
    again.clear();
    remote("play 4");
    ASSERT_TRUE(again.waitForCommand("outfade"));
    EXPECT_EQ(again.received(), wire("outfade1000/"));
    again.say("done");
    // The show goes on: the first cue again, opened anew on the new player,
    // which does not answer; the program is ended while it waits for that.
    again.clear();
    remote("play 1");
    ASSERT_TRUE(again.waitForCommand("open"));
    EXPECT_TRUE(again.hasCommand("open" + path("clip.mp4")));
    ASSERT_TRUE(program->terminate(20000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << program->stderrText().toStdString();
    // Its last words to the player, even from inside the wait for the open.
    EXPECT_TRUE(again.waitForCommand("close", 3000)) << again.received().toStdString();
}

} // namespace

// What players send never stops the show: an error is a notice (a box would
// take the next Return instead of a GO), and a player chattering "debug"
// messages fills the log by one short line per message at most, summed up
// once it floods.
TEST_F(VideoShow, PlayersErrorsAndChatterNeverStopTheShow) {
    ScriptedVideoPlayer main, net1;
    ASSERT_TRUE(join(main, "main video player", wire("open/")));
    ASSERT_TRUE(join(net1, "network video player 1", wire("open/\r\n")));
    main.say("error cannot decode");
    net1.say("error disk full");
    ASSERT_TRUE(program->waitFor(
        [&] {
            const QString err = program->stderrText();
            return err.contains(
                       "Notice: Check Host Computer: Host Player reports: cannot decode") &&
                   err.contains("Notice: Check Net Video: #1 Player reports: disk full");
        },
        10000))
        << program->stderrText().toStdString();
    EXPECT_FALSE(program->stderrText().contains("Error: Check"))
        << program->stderrText().toStdString();

    const qint64 before = QFileInfo(dir.filePath("LogFile.txt")).size();
    QByteArray burst;
    for (int i = 0; i < 200; ++i)
        burst += "debug " + QByteArray(4000, 'd') + RS;
    for (int i = 0; i < 10; ++i)
        main.send(burst); // 8 MB in 2000 messages
    ASSERT_TRUE(WaitUntil([&] { return log().contains("more in the last second"); }, 20000));
    Wait(1500);
    const qint64 grown = QFileInfo(dir.filePath("LogFile.txt")).size() - before;
    EXPECT_LT(grown, 512 * 1024) << "the log grew by " << grown << " bytes";
    for (const QString& line : log().split(QStringLiteral("\r\n")))
        EXPECT_LT(line.size(), 700);

    // The show goes on.
    main.clear();
    remote("play 1");
    EXPECT_TRUE(main.waitForCommand("infade")) << main.received().left(200).toStdString();
}
