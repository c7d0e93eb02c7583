// The whole video chain as an operator runs it: the real tessaly on a
// virtual X display starts the real lumenview built beside it, and a remote
// GOes through a show of two movies and a picture; what the audience would
// see is read back from the screen at each step, also after the player was
// killed and restarted from the menu.
#include <csignal>
#include <QRegularExpression>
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

// The process of the player tessaly started, found by the command line
// its log names ("Started <program> --port N").
qint64 startedPlayer(const QString& log) {
    static const QRegularExpression started(QStringLiteral("Started (\\S+) --port (\\d+)"));
    QRegularExpressionMatch m;
    for (auto it = started.globalMatch(log); it.hasNext();)
        m = it.next();
    if (!m.hasMatch())
        return -1;
    const QByteArray wanted =
        m.captured(1).toUtf8() + '\0' + "--port" + '\0' + m.captured(2).toUtf8() + '\0';
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted)
            return pid;
    }
    return -1;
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
    // What the audience sees: the colour at two points outside the operator's window.
    const auto shows = [&](Rgb wanted) {
        if (!waitForScreenColour(x, px, py, wanted, 15000, idle, &seen))
            return ::testing::AssertionFailure() << "seen " << seen << "\n" << log().toStdString();
        if (!waitForScreenColour(x, 50, 95, wanted, 2000, idle, &seen))
            return ::testing::AssertionFailure() << "at the bottom: " << seen;
        return ::testing::AssertionSuccess();
    };
    send("play");
    EXPECT_TRUE(shows(kRed)) << "the first movie";
    send("play");
    EXPECT_TRUE(shows(kBlue)) << "the second movie";

    // The player dies mid-show; the operator restarts it with Options >
    // "Reset Main Video" and GOes from the keyboard: the picture armed
    // before the player died is shown.
    const qint64 pid = startedPlayer(log());
    ASSERT_GT(pid, 0) << log().toStdString();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(tessaly.waitFor(
        [&] { return log().contains(QStringLiteral("main video player disconnected")); }, 10000));
    QString windows;
    ASSERT_EQ(x.xdotool({"search", "--name", "Tessaly Premium Plus - using"}, &windows), 0);
    const QString window = windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    ASSERT_EQ(x.xdotool({"windowfocus", "--sync", window}), 0);
    // From the bottom of the Options menu: the two MIDI ports, Play Button
    // Sync, Reset Second Video, Reset Main Video.
    x.xdotool({"key", "alt+o"});
    QThread::msleep(500);
    x.xdotool({"key", "--delay", "150", "Up", "Up", "Up", "Up", "Up", "Return"});
    ASSERT_TRUE(
        tessaly.waitFor([&] { return log().count(QStringLiteral("Started ")) >= 2; }, 10000))
        << "Reset Main Video was not chosen\n"
        << log().toStdString();
    ASSERT_TRUE(tessaly.waitFor(
        [&] { return log().count(QStringLiteral("main video player connected")) >= 2; }, 30000))
        << log().toStdString();
    EXPECT_TRUE(tessaly.stderrText().contains(QStringLiteral("Video player is being Reset.")));
    ASSERT_EQ(x.xdotool({"search", "--sync", "--name", "^Tessaly Video$"}), 0);
    EXPECT_TRUE(shows(kBlack)) << "the restarted player";
    ASSERT_EQ(x.xdotool({"windowfocus", "--sync", window}), 0);
    x.xdotool({"key", "Return"});
    EXPECT_TRUE(shows(kGreen)) << "the picture after the restart";

    send("stop");
    EXPECT_TRUE(shows(kBlack)) << "stopped";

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
