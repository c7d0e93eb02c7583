// The USB DMX output on a pseudo-terminal standing for the interface: the
// start-up messages, universe frames byte by byte, the interface's answers,
// bad devices and an interface pulled out mid-show.
#include <array>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Log.h"
#include "lighting/DmxOutput.h"
#include "lighting/UsbDmxInterface.h"
#include "support/PseudoTerminal.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::lighting;
using tessaly::test::PseudoTerminal;
using tessaly::test::ScriptedPrompter;

namespace {
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

const QByteArray kFirstMessage = bytes({0x7E, 6, 1, 0, 0, 0xE7});
const QByteArray kParametersRequest = bytes({0x7E, 3, 2, 0, 0, 0, 0xE7});

DmxOutput::Ports quickPorts() {
    DmxOutput::Ports p;
    p.usbTimeoutMs = 150;
    return p;
}

// The log in a folder of its own while a test runs, at level 1.
struct LogHere {
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    LogHere() {
        QDir::setCurrent(dir.path());
        setLogLevel(1);
    }
    ~LogHere() {
        setLogLevel(0);
        QDir::setCurrent(before);
    }
    QString text() const {
        QFile f(dir.filePath("LogFile.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// The universe frame of the interface with channel 1 at `level`.
QByteArray frameWith(int level) {
    return bytes({0x7E, 6, 2, 2, 0, level}) + QByteArray(512, '\0') + bytes({0xE7});
}

} // namespace

TEST(UsbDmx, StartsTheInterfaceAndSendsUniverses) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ScriptedPrompter prompter;
    // The interface answers the parameters request with its firmware 1.68.
    pty.onData = [&pty](const QByteArray&) {
        if (pty.received.contains(kParametersRequest))
            pty.write(bytes({0x7E, 3, 5, 0, 0x44, 0x01, 9, 1, 40, 0xE7}));
    };

    DmxOutput out(quickPorts());
    ASSERT_TRUE(out.start(true, QStringLiteral("USB DMX"), pty.slaveName()));
    EXPECT_TRUE(out.isOpen());
    EXPECT_TRUE(out.usbChosen());
    EXPECT_EQ(out.interfaceText(), pty.slaveName());
    EXPECT_TRUE(prompter.asked.empty());
    ASSERT_TRUE(pty.waitForBytes(kFirstMessage.size() + kParametersRequest.size()));
    EXPECT_EQ(pty.take(kFirstMessage.size()), kFirstMessage);
    EXPECT_EQ(pty.take(kParametersRequest.size()), kParametersRequest);
    pty.onData = nullptr;

    std::array<std::uint8_t, kUniverseSize> universe{};
    universe[0] = 255;
    universe[512] = 44; // channel 513
    ASSERT_TRUE(out.sendUniverse(universe.data()));
    ASSERT_TRUE(pty.waitForBytes(519));
    const QByteArray frame = pty.take(519);
    EXPECT_EQ(frame.left(6), bytes({0x7E, 0x06, 0x02, 0x02, 0x00, 0xFF}));
    EXPECT_EQ(frame.mid(6, 511), QByteArray(511, '\0'));
    EXPECT_EQ(frame.right(2), bytes({44, 0xE7}));

    // "None" while levels are up: one all-zero universe, then no output.
    bool playerCleared = false;
    out.setOnBlackout([&] { playerCleared = true; });
    out.chooseNone();
    ASSERT_TRUE(pty.waitForBytes(519));
    EXPECT_EQ(pty.take(519), bytes({0x7E, 6, 2, 2}) + QByteArray(514, '\0') + bytes({0xE7}));
    EXPECT_TRUE(playerCleared);
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(out.sendUniverse(universe.data()));
    pty.waitForBytes(1, 200);
    EXPECT_TRUE(pty.received.isEmpty()) << "nothing goes out after None";
    EXPECT_TRUE(prompter.asked.empty());
}

TEST(UsbDmx, InterfacePulledOutIsReportedOnceAndTheShowGoesOn) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ScriptedPrompter prompter;
    DmxOutput out(quickPorts());
    ASSERT_TRUE(out.start(true, QStringLiteral("USB DMX"), pty.slaveName()));
    std::array<std::uint8_t, kUniverseSize> universe{};
    universe[4] = 200;
    ASSERT_TRUE(out.sendUniverse(universe.data()));

    pty.closeMaster();
    tessaly::Wait(50);
    EXPECT_FALSE(out.sendUniverse(universe.data()));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, DmxLostText());
    EXPECT_TRUE(prompter.asked[0].text.startsWith("What happened? The connection to the DMX "
                                                  "interface went away!\n\rPlease check it"));
    EXPECT_EQ(prompter.asked[0].kind, MsgKind::Error);
    // The next cues are logged, not boxed again.
    EXPECT_FALSE(out.sendUniverse(universe.data()));
    EXPECT_EQ(prompter.asked.size(), 1u);
    out.blackout(); // the program's end on a lost interface
}

TEST(UsbDmx, DevicesThatAreMissingOrNoInterface) {
    struct Case {
        const char* path;
        const char* title;
        QString text;
    };
    const Case cases[] = {
        {"/nonexistent/ttyUSB9", "DMX Interface missing", "Could not find a valid DMX interface."},
        {"/dev/null", "USB Device",
         "Failed to open DMX interface Serial #: /dev/null - Check Settings"},
    };
    for (const Case& c : cases) {
        ScriptedPrompter prompter;
        DmxOutput out(quickPorts());
        EXPECT_FALSE(out.start(true, QStringLiteral("USB DMX"), QString::fromLatin1(c.path)));
        EXPECT_FALSE(out.isOpen()) << c.path;
        ASSERT_FALSE(prompter.asked.empty()) << c.path;
        EXPECT_EQ(prompter.asked.back().title, QString::fromLatin1(c.title)) << c.path;
        EXPECT_EQ(prompter.asked.back().text, c.text) << c.path;
        EXPECT_EQ(prompter.asked.size(), 1u) << c.path << ": one box for one failure";
        std::array<std::uint8_t, kUniverseSize> universe{};
        EXPECT_FALSE(out.sendUniverse(universe.data()));
    }
}

TEST(UsbDmx, NoInterfaceTextMeansNoOutputAndNoSearch) {
    ScriptedPrompter prompter;
    DmxOutput out(quickPorts());
    EXPECT_FALSE(out.start(true, QString(), QStringLiteral("/nonexistent/tty")));
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(prompter.asked.empty());
}

TEST(UsbDmx, DeviceThatBabblesWithoutEndDoesNotHoldTheStart) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ScriptedPrompter prompter;
    // Garbage, a lot of it, at every byte the program writes and after.
    QTimer babble;
    QObject::connect(&babble, &QTimer::timeout, [&] { pty.write(QByteArray(4096, '\x55')); });
    babble.start(1);
    DmxOutput out(quickPorts());
    // Returns (a hang here is the fault) with the output open.
    EXPECT_TRUE(out.start(true, QStringLiteral("USB DMX"), pty.slaveName()));
    babble.stop();
    // The universe still goes out after the noise.
    pty.received.clear();
    std::array<std::uint8_t, kUniverseSize> universe{};
    universe[0] = 1;
    EXPECT_TRUE(out.sendUniverse(universe.data()));
    ASSERT_TRUE(pty.waitForBytes(519));
    EXPECT_TRUE(pty.received.contains(bytes({0x7E, 6, 2, 2, 0, 1})));
}

// The interface answers the parameters request at once, while the program
// is still writing its log line about the request.
TEST(UsbDmx, TheFirmwareReplyThatComesAtOnceIsRead) {
    LogHere log;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ScriptedPrompter prompter;
    pty.onData = [&pty](const QByteArray&) {
        if (pty.received.contains(kParametersRequest))
            pty.write(bytes({0x7E, 3, 5, 0, 0x44, 0x01, 9, 1, 40, 0xE7}));
    };
    DmxOutput out(quickPorts());
    ASSERT_TRUE(out.start(true, QStringLiteral("USB DMX"), pty.slaveName()));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Output on USBDMX Pro port: ") +
                                    pty.slaveName() + QStringLiteral("  Firmware: 1.68")))
        << log.text().toStdString();
}

// A device that keeps talking (a byte every 0.2 s, or live DMX input passed
// on) does not hold the program's start for as long as it talks.
TEST(UsbDmx, AnInterfaceThatKeepsTalkingDoesNotHoldTheStart) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ScriptedPrompter prompter;
    QTimer talk;
    QObject::connect(&talk, &QTimer::timeout, [&] { pty.write(QByteArray(1, '\x42')); });
    talk.start(200);
    QTimer quiet; // it would stop by itself only after 20 s
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &talk, &QTimer::stop);
    quiet.start(20000);
    DmxOutput::Ports ports;
    ports.usbTimeoutMs = 500; // the interface's own read time-out
    DmxOutput out(ports);
    EXPECT_TRUE(out.start(true, QStringLiteral("USB DMX"), pty.slaveName()));
    EXPECT_TRUE(talk.isActive()) << "the start waited until the interface fell silent";
    EXPECT_TRUE(prompter.asked.empty());
}

// An interface that stops reading for a moment (its buffer full) is not a
// lost one: the universes meanwhile are merged into the newest, which goes
// out when it reads again.
TEST(UsbDmx, AnInterfaceThatStopsReadingForAMomentIsNotLost) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ScriptedPrompter prompter;
    DmxOutput out(quickPorts());
    ASSERT_TRUE(out.start(true, QStringLiteral("USB DMX"), pty.slaveName()));
    ASSERT_TRUE(pty.waitForBytes(kFirstMessage.size() + kParametersRequest.size()));
    pty.received.clear();

    pty.pauseReading(true);
    std::array<std::uint8_t, kUniverseSize> universe{};
    for (int i = 1; i <= 400; ++i) {
        universe[0] = static_cast<std::uint8_t>(i % 250 + 1);
        out.sendUniverse(universe.data());
        QCoreApplication::processEvents();
    }
    tessaly::Wait(300);
    EXPECT_TRUE(out.isOpen());
    EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front().text.toStdString();

    pty.pauseReading(false);
    const QByteArray newest = frameWith(universe[0]);
    ASSERT_TRUE(WaitUntil([&] { return pty.received.endsWith(newest); }, 5000))
        << "the newest universe did not go out";
    // Whole frames only: what was merged away was never begun.
    EXPECT_EQ(pty.received.size() % 519, 0);
    EXPECT_LT(pty.received.size(), 400 * 519) << "stale universes were all sent";

    // And the next one goes out at once.
    pty.received.clear();
    universe[0] = 7;
    EXPECT_TRUE(out.sendUniverse(universe.data()));
    ASSERT_TRUE(pty.waitForBytes(519));
    EXPECT_EQ(pty.take(519), frameWith(7));
    EXPECT_TRUE(prompter.asked.empty());
}

// The interface is pulled out and plugged in again: the device appears at the
// same place (a fixed name of the system's, here a link in a folder), and the
// program opens it again by itself and sends the universe it holds.
TEST(UsbDmx, ALostInterfaceThatComesBackIsOpenedAgainBySelf) {
    LogHere log;
    QTemporaryDir links;
    const QString device = links.filePath("usb-dmx");
    auto first = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(first->ok());
    ASSERT_TRUE(QFile::link(first->slaveName(), device));
    ScriptedPrompter prompter;
    DmxOutput out(quickPorts());
    ASSERT_TRUE(out.start(true, QStringLiteral("USB DMX"), device));
    std::array<std::uint8_t, kUniverseSize> universe{};
    universe[0] = 200;
    ASSERT_TRUE(out.sendUniverse(universe.data()));
    ASSERT_TRUE(first->waitForBytes(13 + 519));

    first.reset(); // pulled out
    QFile::remove(device);
    tessaly::Wait(50);
    universe[0] = 100;
    EXPECT_FALSE(out.sendUniverse(universe.data()));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, DmxLostText());

    PseudoTerminal second; // plugged in again
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(QFile::link(second.slaveName(), device));
    ASSERT_TRUE(second.waitForBytes(13 + 519, 8000)) << "not opened again";
    EXPECT_EQ(second.take(13), kFirstMessage + kParametersRequest);
    EXPECT_EQ(second.take(519), frameWith(100)) << "the universe held now";
    EXPECT_TRUE(out.isOpen());
    EXPECT_EQ(log.text().count(QStringLiteral("USB DMX: the interface is back")), 1)
        << log.text().toStdString();
    universe[0] = 5;
    EXPECT_TRUE(out.sendUniverse(universe.data()));
    ASSERT_TRUE(second.waitForBytes(519));
    EXPECT_EQ(second.take(519), frameWith(5));
    EXPECT_EQ(prompter.asked.size(), 1u);
}

TEST(UsbDmx, DriverStatusTexts) {
    EXPECT_EQ(DriverStatusText(2), " - Device not found...");
    EXPECT_EQ(DriverStatusText(8), " Device not opened for erase...");
    EXPECT_EQ(DriverStatusText(17), " - Other error ...");
    EXPECT_EQ(DriverStatusText(99), " - Other error ...");
    EXPECT_EQ(DriverStatusText(DriverStatusOf(QSerialPort::WriteError)), " - Failed to write...");
    EXPECT_EQ(DriverStatusText(DriverStatusOf(QSerialPort::ResourceError)),
              " - General IO error...");
}
