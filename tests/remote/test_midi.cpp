// MIDI output commands read into bytes, and MIDI input acting on the show,
// through a recording port object; the ALSA sequencer path where the
// machine has one.
#include <filesystem>
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include "core/Wait.h"
#include "remote/midi/MidiCommand.h"
#include "remote/midi/MidiLink.h"
#include "remote/midi/RtMidiPorts.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::remote;

namespace {

struct CommandCase {
    const char* text;
    bool ok;
    playback::MidiBytes expected; // after the parse, from {0x00, 0x00, 0x55}
    const char* message;          // the first message box, "" for none
};

// Each case parses its text with MidiChannel set to 1 into bytes seeded {0x00, 0x00, 0x55}. The
// seed's third byte shows whether a two-part command keeps data 2 from the previous cue. Every
// refused case expects {0, 0, 0x55}: status and data 1 cleared and data 2 untouched.
TEST(MidiCommand, ReadsCommandsAndRefusesWhatItCannotRead) {
    const CommandCase cases[] = {
        {"91.3C.7F", true, {0x91, 0x3C, 0x7F}, ""},
        {"$B1.$07.64", true, {0xB1, 0x07, 0x64}, ""},
        {"B1.07.64", true, {0xB1, 0x07, 0x64}, ""},
        {"b1.07.64", true, {0xB1, 0x07, 0x64}, ""},
        {" 91 . 3C . 7F ", true, {0x91, 0x3C, 0x7F}, ""},
        // Two parts: data 1 decimal, data 2 kept from the previous cue.
        {"C1.5", true, {0xC1, 5, 0x55}, ""},
        {"C1.127", true, {0xC1, 127, 0x55}, ""},
        // Device digit 0 (MIDI channel 1 on the wire) is refused.
        {"90.3C.7F", false, {0, 0, 0x55}, "Device number cannot be 0."},
        {"90.3C", false, {0, 0, 0x55}, "Device number cannot be 0."},
        {"913C7F", false, {0, 0, 0x55}, "Midi commands must have at least one \".\"."},
        {"", false, {0, 0, 0x55}, "Midi commands must have at least one \".\"."},
        {"9A.3C.7F", false, {0, 0, 0x55}, "Device number must be 1 to 9 (\"9A\")."},
        {"71.3C.7F",
         false,
         {0, 0, 0x55},
         "Midi status \"71\" is not a channel message (80 to E9)."},
        {"9.3C.7F",
         false,
         {0, 0, 0x55},
         "Midi status \"9\" must be two hexadecimal digits, for example 90."},
        {"XY.3C.7F",
         false,
         {0, 0, 0x55},
         "Midi status \"XY\" must be two hexadecimal digits, for example 90."},
        {"91.3C.80", false, {0, 0, 0x55}, "Midi data byte \"80\" must be hexadecimal 00 to 7F."},
        {"91.G1.10", false, {0, 0, 0x55}, "Midi data byte \"G1\" must be hexadecimal 00 to 7F."},
        {"91.3C.", false, {0, 0, 0x55}, "Midi data byte \"\" must be hexadecimal 00 to 7F."},
        {"91.", false, {0, 0, 0x55}, "Midi data byte \"\" must be a decimal number 0 to 127."},
        {"C1.X", false, {0, 0, 0x55}, "Midi data byte \"X\" must be a decimal number 0 to 127."},
        {"C1.128",
         false,
         {0, 0, 0x55},
         "Midi data byte \"128\" must be a decimal number 0 to 127."},
        {"91.3C.7F.01",
         false,
         {0, 0, 0x55},
         "Midi commands have at most three parts: status.data1.data2"},
    };
    // The seed is rebuilt for each case so that the bytes left by one case never reach the next.
    for (const CommandCase& c : cases) {
        playback::MidiBytes bytes{0x00, 0x00, 0x55};
        const MidiCommandResult r = ParseMidiCommand(QString::fromLatin1(c.text), 1, bytes);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(bytes, c.expected) << c.text;
        // Only the first note is compared. The empty string stands for no note, matching the ""
        // entries in the table.
        const QString first = r.notes.empty() ? QString() : r.notes.front().text;
        EXPECT_EQ(first.toStdString(), c.message) << c.text;
    }
}

// With MidiChannel 1, device digit 2 is one above the setting. That gives a warning note, yet the
// parse succeeds and writes all three bytes.
TEST(MidiCommand, ADeviceDigitOfMidiChannelPlusOneWarnsAndStillReads) {
    // The bytes start at zero, so the expected value proves that all three were written by the
    // parse.
    playback::MidiBytes bytes{};
    const MidiCommandResult r = ParseMidiCommand(QStringLiteral("B2.07.64"), 1, bytes);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_TRUE(r.notes[0].warning);
    EXPECT_EQ(r.notes[0].text, QStringLiteral("Device number cannot be the same as MidiChannel\r"
                                              "(defined in the .ini file)"));
    EXPECT_EQ(bytes, (playback::MidiBytes{0xB2, 0x07, 0x64}));
}

// The system's devices as a test sees them: named ports that open or not,
// what was sent, and input messages the test puts in.
class RecordingPorts final : public MidiPorts {
public:
    QStringList inputNames() override { return ins; }
    QStringList outputNames() override { return outs; }
    // Opening is refused for a name not in the list or a name in failing; error must then point
    // somewhere to take "refused". openIn changes only on success.
    bool openInput(const QString& name, QString* error) override {
        if (!ins.contains(name) || failing.contains(name)) {
            *error = QStringLiteral("refused");
            return false;
        }
        openIn = name;
        return true;
    }
    void closeInput() override { openIn.clear(); }
    bool openOutput(const QString& name, QString* error) override {
        if (!outs.contains(name) || failing.contains(name)) {
            *error = QStringLiteral("refused");
            return false;
        }
        openOut = name;
        return true;
    }
    void closeOutput() override { openOut.clear(); }
    // The output counts as open exactly while openOut holds a name; closeOutput clears it.
    bool outputOpen() const override { return !openOut.isEmpty(); }
    // Every message is recorded and accepted, so ports.sent shows exactly what MidiLink chose to
    // send.
    bool putShort(const MidiShort& m) override {
        sent.push_back(m);
        return true;
    }
    // Messages come out first in, first out and false means none are waiting; the tests then
    // expect the link to have drained the queue.
    bool nextMessage(MidiShort& m) override {
        if (waiting.empty())
            return false;
        m = waiting.front();
        waiting.erase(waiting.begin());
        return true;
    }
    // onInput runs synchronously inside this call, so by the time input() returns the link has
    // acted and host.did can be checked directly.
    void input(std::vector<MidiShort> messages) {
        waiting.insert(waiting.end(), messages.begin(), messages.end());
        if (onInput)
            onInput();
    }

    // By default there is one input "Keys" and one output "Desk". A name in failing refuses to
    // open even when it is listed.
    QStringList ins{QStringLiteral("Keys")}, outs{QStringLiteral("Desk")}, failing;
    QString openIn, openOut;
    std::vector<MidiShort> sent, waiting;
};

// What MIDI input did to the show, as one line per action.
class RecordingHost final : public MidiHost {
public:
    // When this is false the link drops incoming messages (see
    // InputBeforeACueFileIsReadIsDropped).
    bool showLoaded() const override { return loaded; }
    int selectedRow() const override { return selected; }
    // A row outside 0..rows-1 returns false and records nothing. With rows 5, the note 99 case
    // therefore shows the link falling back to row 0.
    bool selectRow(int row) override {
        if (row < 0 || row >= rows)
            return false;
        selected = row;
        did << QStringLiteral("select %1").arg(row);
        return true;
    }
    void ClickCueList() override { did << QStringLiteral("arm %1").arg(selected); }
    // Records the row selected at the time of the GO and the trigger text. onGo lets a test act
    // while a GO is still running.
    void PlayaFile(const QString& trigger) override {
        did << QStringLiteral("go %1 ").arg(selected) + trigger;
        if (onGo)
            onGo();
    }
    void btnStopAllClick() override { did << QStringLiteral("stop all"); }
    void StopPlay(int row) override { did << QStringLiteral("stop %1").arg(row); }
    void DoRewind() override { did << QStringLiteral("rewind"); }
    void pauseRow(int row) override { did << QStringLiteral("pause %1").arg(row); }

    bool loaded = true;
    int rows = 5;
    int selected = 0;
    QStringList did;
    std::function<void()> onGo;
};

// The link is declared last and holds ports and host, which are built before it and destroyed
// after it. boxes collects the message boxes raised, read back through asked.
class MidiLinkTest : public ::testing::Test {
protected:
    test::ScriptedPrompter boxes;
    RecordingPorts ports;
    RecordingHost host;
    MidiLink link{ports, host};
};

TEST_F(MidiLinkTest, OpensTheNamedDevicesAndReportsTheOnesThatCannotBeOpened) {
    link.GetMidi(QStringLiteral("Keys"), QStringLiteral("Desk"));
    EXPECT_EQ(ports.openIn, QStringLiteral("Keys"));
    EXPECT_EQ(ports.openOut, QStringLiteral("Desk"));
    EXPECT_TRUE(link.isOpen());
    EXPECT_TRUE(boxes.asked.empty());

    // A device that refuses to open, one that is not there at all.
    ports.failing << QStringLiteral("Keys");
    // The devices are closed first so that the second GetMidi opens from nothing and its failures
    // are not hidden by devices already open.
    link.CloseDevs();
    // "Keys" is listed but is in failing; "Gone" is not an output at all. Both give a box.
    link.GetMidi(QStringLiteral("Keys"), QStringLiteral("Gone"));
    // There is one box per side, input first, and each side falls back to "None".
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0].title, QStringLiteral("Midi Input problem"));
    EXPECT_EQ(boxes.asked[0].text,
              QStringLiteral("Keys could not be opened or started.\n\rMidi In will be set to "
                             "\"None\"."));
    EXPECT_EQ(boxes.asked[1].title, QStringLiteral("Midi Output problem"));
    EXPECT_EQ(boxes.asked[1].text,
              QStringLiteral("Gone could not be opened or started.\n\rMidi Out will be set to "
                             "\"None\"."));
    EXPECT_EQ(link.inputIndex(), -1);
    EXPECT_EQ(link.inputName(), QStringLiteral("None"));
    EXPECT_EQ(link.outputName(), QStringLiteral("None"));
    EXPECT_FALSE(link.isOpen());
}

TEST_F(MidiLinkTest, NoneForTheInputKeepsTheOutputOpen) {
    link.GetMidi(QStringLiteral("Keys"), QStringLiteral("Desk"));
    // Closes only the input: the output stays open for MIDI output cues.
    link.NoMidiClick();
    EXPECT_TRUE(ports.openIn.isEmpty());
    EXPECT_EQ(link.inputName(), QStringLiteral("None"));
    EXPECT_TRUE(link.isOpen()) << "MIDI output cues must still go out";
    // Index 0 of inputNames() is "Keys", so the input reopens by position.
    link.MidiClick(0);
    EXPECT_EQ(ports.openIn, QStringLiteral("Keys"));
}

TEST_F(MidiLinkTest, OutputCuesSendTheirBytesAndARefusedCommandSendsNothing) {
    link.GetMidi(QStringLiteral("None"), QStringLiteral("Desk"));
    playback::MidiBytes bytes{};
    ASSERT_TRUE(link.ParseMidi(QStringLiteral("$B1.$07.64"), bytes));
    ASSERT_TRUE(link.sendShort(bytes));
    // A two-part command: data 1 is the decimal 5 and data 2 stays 0x64 from the previous parse,
    // as sent[1] confirms.
    ASSERT_TRUE(link.ParseMidi(QStringLiteral("C3.5"), bytes));
    ASSERT_TRUE(link.sendShort(bytes));
    // The next cue's command cannot be read: its GO must not repeat the last message.
    EXPECT_FALSE(link.ParseMidi(QStringLiteral("90.3C"), bytes));
    // sendShort still reports success, but ports.sent stays at two, so the refused command is not
    // sent and the previous message is not repeated.
    EXPECT_TRUE(link.sendShort(bytes));
    ASSERT_EQ(ports.sent.size(), 2u);
    EXPECT_EQ(ports.sent[0].status, 0xB1);
    EXPECT_EQ(ports.sent[0].data1, 0x07);
    EXPECT_EQ(ports.sent[0].data2, 0x64);
    EXPECT_EQ(ports.sent[1].status, 0xC3);
    EXPECT_EQ(ports.sent[1].data1, 5);
    EXPECT_EQ(ports.sent[1].data2, 0x64);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].title, QStringLiteral("Midi Command problem"));
    EXPECT_EQ(boxes.asked[0].text, QStringLiteral("Device number cannot be 0."));

    // Once the output is closed, the link is no longer open and sending fails.
    link.NomidioutClick();
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.sendShort(bytes)); // GO then reports "MIDI interface problem"
}

// channelSetting is 1-based, and 0 accepts every channel; did lists the expected host actions in
// order.
struct InputCase {
    const char* what;
    int channelSetting;
    std::vector<MidiShort> messages;
    QStringList did;
};

// Note n plays line n, i.e. row n-1, and out-of-range notes fall back to row 0. A note on with
// velocity 0 acts as a note off. A note off with velocity 64 stops and rewinds, while velocity 0
// pauses. A row other than the selected one is selected and armed first. Program change selects
// and arms, and controller 123 is Stop All followed by re-arming the selected row.
TEST_F(MidiLinkTest, InputSelectsPlaysPausesAndStopsCues) {
    const InputCase cases[] = {
        {"note on 1 plays line 1", 1, {{0x90, 1, 100}}, {"arm 0", "go 0 midi"}},
        {"note on 3 selects and plays line 3",
         1,
         {{0x90, 3, 1}},
         {"select 2", "arm 2", "go 2 midi"}},
        {"note 0 is no line: line 1 instead",
         1,
         {{0x90, 0, 100}},
         {"select 0", "arm 0", "go 0 midi"}},
        {"note 99 is beyond the list: line 1 instead",
         1,
         {{0x90, 99, 100}},
         {"select 0", "arm 0", "go 0 midi"}},
        {"note off with velocity 64 stops and rewinds", 1, {{0x80, 1, 64}}, {"stop 0", "rewind"}},
        {"note off with velocity 0 pauses", 1, {{0x80, 1, 0}}, {"pause 0"}},
        {"note on with velocity 0 is a note off", 1, {{0x90, 1, 0}}, {"pause 0"}},
        {"note off of another line selects it first",
         1,
         {{0x80, 2, 64}},
         {"select 1", "arm 1", "stop 1", "rewind"}},
        {"program change selects", 1, {{0xC0, 4, 0}}, {"select 3", "arm 3"}},
        {"controller 123 stops everything", 1, {{0xB0, 123, 0}}, {"stop all", "arm 0"}},
        {"other controllers do nothing", 1, {{0xB0, 7, 100}}, {}},
        {"channel 2 is not channel 1", 1, {{0x91, 1, 100}}, {}},
        {"channel 2 setting takes channel 2",
         2,
         {{0x91, 1, 100}, {0x90, 2, 100}},
         {"arm 0", "go 0 midi"}},
        {"channel 0 takes every channel", 0, {{0x9F, 2, 100}}, {"select 1", "arm 1", "go 1 midi"}},
        {"system messages do nothing", 0, {{0xF0, 1, 2}, {0xFE, 0, 0}}, {}},
        {"every waiting message is taken",
         1,
         {{0x90, 1, 100}, {0x90, 2, 100}},
         {"arm 0", "go 0 midi", "select 1", "arm 1", "go 1 midi"}},
    };
    // The recorded actions and the selection are reset for each case. The channel setting is
    // applied afresh, so no case depends on the one before it.
    for (const InputCase& c : cases) {
        host.did.clear();
        host.selected = 0;
        link.setMidiChannel(c.channelSetting);
        ports.input(c.messages);
        EXPECT_EQ(host.did, c.did) << c.what;
        // However many messages a case sends, the queue is emptied.
        EXPECT_TRUE(ports.waiting.empty()) << c.what;
    }
}

// With no cue file, both messages are taken off the queue and discarded rather than kept for
// later.
TEST_F(MidiLinkTest, InputBeforeACueFileIsReadIsDropped) {
    host.loaded = false;
    ports.input({{0x90, 1, 100}, {0xB0, 123, 0}});
    EXPECT_TRUE(host.did.isEmpty());
    EXPECT_TRUE(ports.waiting.empty()) << "dropped, not kept for later";
}

// The hook clears itself before injecting a note off. The expected order shows that the nested
// message waits until PlayaFile returns and is then handled in turn.
TEST_F(MidiLinkTest, MessagesArrivingWhileACueStartsAreTakenInTurn) {
    // GO waits (arming, the engine); input that arrives then is not lost
    // and not run inside the GO.
    host.onGo = [this] {
        host.onGo = nullptr;
        ports.input({{0x80, 1, 64}});
        host.did << QStringLiteral("go done");
    };
    ports.input({{0x90, 1, 100}});
    EXPECT_EQ(host.did, (QStringList{"arm 0", "go 0 midi", "go done", "stop 0", "rewind"}));
}

// A trailing " client:port" pair such as " 24:0" is removed; a name without one passes unchanged.
TEST(RtMidiPorts, NamesLoseTheirChangingPortNumbers) {
    EXPECT_EQ(RtMidiPorts::productName("KeyStep:KeyStep MIDI 1 24:0"),
              QStringLiteral("KeyStep:KeyStep MIDI 1"));
    EXPECT_EQ(RtMidiPorts::productName("Midi Through:Midi Through Port-0 14:0"),
              QStringLiteral("Midi Through:Midi Through Port-0"));
    EXPECT_EQ(RtMidiPorts::productName("Plain"), QStringLiteral("Plain"));
}

TEST(RtMidiPorts, InputWaitingForTheEventLoopIsBounded) {
    RtMidiPorts ports;
    int calls = 0;
    ports.onInput = [&] { ++calls; };
    // A long system exclusive message and running-status leftovers carry no command.
    std::vector<unsigned char> sysex(64 * 1024, 0x10);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    // A 64 KiB system exclusive message carries no command and is not queued; dropped() counts
    // only overflow, as the 500 below shows.
    ports.received(sysex.data(), sysex.size());
    const unsigned char dataOnly[2] = {0x3C, 0x40};
    // Data bytes with no status byte are discarded as well.
    ports.received(dataOnly, 2);
    const unsigned char program[2] = {0xC0, 7};
    // This sends 500 more program changes than the cap allows, so exactly 500 are dropped.
    for (std::size_t i = 0; i < RtMidiPorts::kMaxWaiting + 500; ++i)
        ports.received(program, 2);
    EXPECT_EQ(ports.dropped(), 500);
    // onInput arrives through the event loop, which WaitUntil runs; the whole burst gives a single
    // call.
    WaitUntil([&] { return calls > 0; }, 1000);
    EXPECT_EQ(calls, 1) << "one call for a burst";
    MidiShort m;
    std::size_t taken = 0;
    // Each queued message is the two-byte program change, padded with data2 = 0.
    while (ports.nextMessage(m)) {
        ++taken;
        EXPECT_EQ(m.status, 0xC0);
        EXPECT_EQ(m.data1, 7);
        EXPECT_EQ(m.data2, 0);
    }
    EXPECT_EQ(taken, RtMidiPorts::kMaxWaiting);
}

// The ALSA sequencer is detected by its device node; the next two tests split on this.
bool haveSequencer() {
    return std::filesystem::exists("/dev/snd/seq");
}

TEST(RtMidiPorts, WithoutASequencerThereAreNoDevicesAndNothingOpens) {
    if (haveSequencer())
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    RtMidiPorts ports;
    EXPECT_TRUE(ports.inputNames().isEmpty());
    EXPECT_TRUE(ports.outputNames().isEmpty());
    QString error;
    // Without a sequencer, even the built-in virtual port names fail to open and nothing can be
    // sent.
    EXPECT_FALSE(ports.openInput(RtMidiPorts::kVirtualIn, &error));
    EXPECT_FALSE(ports.openOutput(RtMidiPorts::kVirtualOut, &error));
    EXPECT_FALSE(ports.putShort({0x91, 1, 1}));
}

// Through the ALSA sequencer: a virtual keyboard port of the test plays
// into our input; our output plays into a virtual port of the test.
TEST(RtMidiPorts, AlsaVirtualPortsCarryShortMessagesBothWays) {
    if (!haveSequencer())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq): the ALSA path was not run; the same "
                        "cases ran through the parser and a recording port object";
    // These are the test's own virtual ALSA ports. RtMidiPorts lists them as "client:port", with
    // the port numbers removed.
    RtMidiOut keyboard(RtMidi::LINUX_ALSA, "Test Keyboard");
    keyboard.openVirtualPort("Keys");
    RtMidiIn listener(RtMidi::LINUX_ALSA, "Test Listener");
    listener.openVirtualPort("Ears");
    RtMidiPorts ports;
    const QString keys = QStringLiteral("Test Keyboard:Keys");
    const QString ears = QStringLiteral("Test Listener:Ears");
    ASSERT_TRUE(ports.inputNames().contains(keys)) << ports.inputNames().join(", ").toStdString();
    ASSERT_TRUE(ports.outputNames().contains(ears));
    QString error;
    ASSERT_TRUE(ports.openInput(keys, &error)) << error.toStdString();
    ASSERT_TRUE(ports.openOutput(ears, &error)) << error.toStdString();

    const std::vector<unsigned char> noteOn{0x90, 0x01, 0x64};
    keyboard.sendMessage(&noteOn);
    // The system exclusive message sits between the two short messages and must not arrive, which
    // is why exactly two messages are expected.
    const std::vector<unsigned char> sysex{0xF0, 0x7E, 0x00, 0xF7};
    keyboard.sendMessage(&sysex);
    const std::vector<unsigned char> program{0xC0, 0x05};
    keyboard.sendMessage(&program);
    MidiShort m;
    std::vector<MidiShort> got;
    // The queue is drained on every poll until both short messages have arrived or three seconds
    // pass.
    WaitUntil(
        [&] {
            while (ports.nextMessage(m))
                got.push_back(m);
            return got.size() >= 2;
        },
        3000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].status, 0x90);
    EXPECT_EQ(got[1].status, 0xC0);
    EXPECT_EQ(got[1].data1, 5);

    ASSERT_TRUE(ports.putShort({0xB1, 0x07, 0x64}));
    std::vector<unsigned char> heard;
    WaitUntil(
        [&] {
            // getMessage leaves heard empty until the listener's port has received something.
            listener.getMessage(&heard);
            return !heard.empty();
        },
        3000);
    EXPECT_EQ(heard, (std::vector<unsigned char>{0xB1, 0x07, 0x64}));
}

} // namespace
