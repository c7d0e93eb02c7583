// The whole video chain as an operator runs it: the real tessaly on a
// virtual X display starts the real lumenview built beside it, and a remote
// GOes through a show of two movies and a picture; what the audience would
// see is read back from the screen at each step.
#include <QUdpSocket>

#include "e2e/TessalyProcess.h"
#include "lumenview/PlayerFixture.h"
#include "remote/osc/OscPacket.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A video cue (type 4) filling the whole player screen at full brightness;
// the file field is "file;start,end" in tenths. GO moves on to the next cue
// and prepares it.
RawRecord videoCue(const QByteArray& description, const QByteArray& field) {
    RawRecord r = RawRecord::sound(description, field);
    r.text(300, "4").text(303, "2");
    r.i32(244, 100).i32(248, 100).i32(252, 100).i32(256, 100); // full brightness
    r.i16(356, 0).i16(358, 0).i16(360, 100).i16(362, 100);
    return r;
}

QStringList lavfi(const char* source) {
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QString::fromLatin1(source)};
}

TEST(LumenviewShow, GoThroughTwoMoviesAndAPictureOnThePlayerTessalyStarts) {
    VirtualDisplay x;
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(makeMedia(path("red.mp4"), lavfi("color=c=red:s=320x240:d=3") << "-pix_fmt"
                                                                              << "yuv420p"));
    ASSERT_TRUE(makeMedia(path("blue.mp4"), lavfi("color=c=blue:s=320x240:d=3") << "-pix_fmt"
                                                                                << "yuv420p"));
    ASSERT_TRUE(makeMedia(path("green.png"), lavfi("color=c=lime:s=320x240") << "-frames:v"
                                                                             << "1"));
    const QString cue = path("show.cue");
    ASSERT_TRUE(writeFile(cue, joinRecords({videoCue("Q1-Red movie", "red.mp4;0,30"),
                                            videoCue("Q2-Blue movie", "blue.mp4;0,30"),
                                            videoCue("Q3-Green picture", "green.png;0,99999")})));

    quint16 oscPort = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        oscPort = probe.localPort();
    }
    const QString ini = path("tessaly.ini");
    {
        IniFile s(ini);
        const QString S = QStringLiteral("Settings");
        s.writeInteger(S, QStringLiteral("OSCListen"), oscPort);
        // The video servers on free ports: tessaly gives the player it
        // starts the port it really listens on.
        s.writeInteger(S, QStringLiteral("NetPort"), 0);
        s.writeInteger(S, QStringLiteral("NetVideo"), 0);
        s.writeInteger(S, QStringLiteral("Logging"), 2);
        // The operator's window in the top-left corner; the points looked at
        // below lie outside it, where only the player's screen can be.
        s.writeInteger(S, QStringLiteral("Top"), 0);
        s.writeInteger(S, QStringLiteral("Left"), 0);
        s.writeInteger(S, QStringLiteral("Width"), 700);
        s.writeInteger(S, QStringLiteral("Height"), 500);
        ASSERT_TRUE(s.save());
    }
    const auto log = [&] { return QString::fromUtf8(readFile(path("LogFile.txt"))); };

    TessalyProcess tessaly({QStringLiteral("--batch"), QStringLiteral("--settings"), ini,
                            QStringLiteral("--audio"), QStringLiteral("null"), cue});
    tessaly.setDisplay(x.display());
    ASSERT_TRUE(tessaly.start());
    // tessaly finds lumenview beside itself and starts it for the show's video cues.
    ASSERT_TRUE(tessaly.waitFor(
        [&] { return log().contains(QStringLiteral("main video player connected")); }, 30000))
        << log().toStdString() << tessaly.stderrText().toStdString();
    QString found;
    ASSERT_EQ(x.xdotool({"search", "--sync", "--name", "^Tessaly Video$"}, &found), 0);
    const auto idle = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    Rgb seen{-1, -1, -1};
    const double px = 85, py = 90; // outside the operator's window
    ASSERT_TRUE(waitForScreenColour(x, px, py, kBlack, 15000, idle, &seen))
        << "the idle player is not black: " << seen;

    QUdpSocket remote;
    const auto send = [&](const char* command) {
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(QString::fromLatin1(command));
        remote.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, oscPort);
    };
    struct Step {
        const char* command;
        Rgb shown;
        const char* what;
    };
    const Step steps[] = {{"play", kRed, "the first movie"},
                          {"play", kBlue, "the second movie"},
                          {"play", kGreen, "the picture"},
                          {"stop", kBlack, "stopped"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        send(step.command);
        EXPECT_TRUE(waitForScreenColour(x, px, py, step.shown, 15000, idle, &seen))
            << "seen " << seen << "\n"
            << log().toStdString();
        EXPECT_TRUE(waitForScreenColour(x, 50, 95, step.shown, 2000, idle, &seen)) << seen;
    }

    // Leaving the program closes the player it started.
    ASSERT_TRUE(tessaly.terminate(20000));
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = x.xdotool({"search", "--name", "^Tessaly Video$"}) != 0;
        if (!gone)
            QThread::msleep(100);
    }
    EXPECT_TRUE(gone) << "the player outlived tessaly";
}

} // namespace
