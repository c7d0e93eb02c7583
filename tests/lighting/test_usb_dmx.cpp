// The USB DMX output on a pseudo-terminal standing for the interface: the
// start-up messages, universe frames byte by byte, the interface's answers,
// bad devices and an interface pulled out mid-show.
#include <array>
#include <gtest/gtest.h>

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

TEST(UsbDmx, DriverStatusTexts) {
    EXPECT_EQ(DriverStatusText(2), " - Device not found...");
    EXPECT_EQ(DriverStatusText(8), " Device not opened for erase...");
    EXPECT_EQ(DriverStatusText(17), " - Other error ...");
    EXPECT_EQ(DriverStatusText(99), " - Other error ...");
    EXPECT_EQ(DriverStatusText(DriverStatusOf(QSerialPort::WriteError)), " - Failed to write...");
    EXPECT_EQ(DriverStatusText(DriverStatusOf(QSerialPort::ResourceError)),
              " - General IO error...");
}
