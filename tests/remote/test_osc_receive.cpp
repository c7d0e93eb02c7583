// Datagrams on the OSC listen port turned into remote commands, and the reply
// datagram.
#include "remote/osc/OscPacket.h"
#include "remote/osc/OscReceive.h"
#include "tests/remote/OscBytes.h"

#include <gtest/gtest.h>

using namespace tessaly::remote;
using namespace tessaly::remote::test;

namespace {

const QString Prefix = QStringLiteral("/vxsound");
const QChar RS(30);

QByteArray StringMessage(const char* address, const char* text) {
    TOSCMessage m(QString::fromUtf8(address));
    m.AddString(QString::fromUtf8(text));
    return m.ToOSCBytes();
}

QByteArray Message(const char* address) {
    return TOSCMessage(QString::fromUtf8(address)).ToOSCBytes();
}

QStringList Commands(const QByteArray& datagram, const QString& prefix = Prefix) {
    QStringList out;
    for (const OSCCommand& c : OSCCommandsFromDatagram(datagram, prefix))
        out << c.message;
    return out;
}

} // namespace

// A command sent as the text of a message to the prefix address gets a record separator (RS)
// appended. Only `message` loses a leading "/"; `logLine` keeps the text as received.
TEST(OscReceive, PrefixAddressCarriesAWholeCommand) {
    const auto commands = OSCCommandsFromDatagram(StringMessage("/vxsound", "play 4"), Prefix);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].message, QStringLiteral("play 4") + RS);
    EXPECT_EQ(commands[0].logLine, QStringLiteral("OSC msg in: play 4") + RS);
    // A leading "/" is dropped after logging.
    const auto slashed = OSCCommandsFromDatagram(StringMessage("/vxsound", "/play 4"), Prefix);
    ASSERT_EQ(slashed.size(), 1);
    EXPECT_EQ(slashed[0].message, QStringLiteral("play 4") + RS);
    EXPECT_EQ(slashed[0].logLine, QStringLiteral("OSC msg in: /play 4") + RS);
}

// Only the first argument is read. An integer or float becomes its decimal text, and a string is
// decoded as UTF-8. No arguments, a missing type-tag string, or a blob all yield the literal text
// "UNKNOWN_TYPETAG".
TEST(OscReceive, FirstArgumentOfThePrefixMessageByType) {
    TOSCMessage i("/vxsound");
    i.AddInteger(-12);
    TOSCMessage f("/vxsound");
    f.AddFloat(2.5f);
    TOSCMessage blob("/vxsound");
    blob.AddBlob("play");
    const struct {
        const char* what;
        QByteArray datagram;
        QString text;
    } cases[] = {
        {"integer", i.ToOSCBytes(), "-12"},
        {"float", f.ToOSCBytes(), "2.5"},
        {"UTF-8 string", StringMessage("/vxsound", "goto caf\xc3\xa9"), "goto caf\u00e9"},
        {"no arguments", Message("/vxsound"), "UNKNOWN_TYPETAG"},
        {"no type-tag string", Str("/vxsound\0\0\0\0", 12), "UNKNOWN_TYPETAG"},
        {"blob", blob.ToOSCBytes(), "UNKNOWN_TYPETAG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Commands(c.datagram), QStringList{c.text + RS}) << c.what;
}

// A suffix after the prefix becomes the command word, with a string argument appended after one
// blank and no RS. A non-string argument leaves the word and blank alone, as "goto 7" as an
// integer shows. The bundle case expects pause before resume even though the bundle holds resume
// first.
TEST(OscReceive, SuffixAddressesBecomeCommands) {
    TOSCMessage gotoInt("/vxsound/goto");
    gotoInt.AddInteger(7);
    const struct {
        const char* what;
        QByteArray datagram;
        QStringList commands;
    } cases[] = {
        {"goto with a string", StringMessage("/vxsound/goto", "7"), {"goto 7"}},
        {"goto with an integer has no argument", gotoInt.ToOSCBytes(), {"goto "}},
        {"stop without arguments", Message("/vxsound/stop"), {"stop"}},
        {"play", StringMessage("/vxsound/play", "12"), {"play 12"}},
        {"move", StringMessage("/vxsound/move", "3 5"), {"move 3 5"}},
        {"pattern matching the prefix", StringMessage("/vx*", "stop"), {"stop" + QString(RS)}},
        {"unknown suffix", Message("/vxsound/jump"), {}},
        {"bundle: pause then resume",
         Bundle({Message("/vxsound/resume"), Message("/vxsound/pause")}),
         {"pause", "resume"}},
        {"a string carries over to a later match in the same datagram",
         Bundle({StringMessage("/vxsound/goto", "9"), Message("/vxsound/move")}),
         {"goto 9", "move 9"}},
        {"one pattern message can serve one address only",
         Message("/vxsound/{stop,fade}"),
         {"fade"}},
        {"plain text", Str("play 4"), {}},
        {"empty datagram", QByteArray(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Commands(c.datagram), c.commands) << c.what;
}

// Only the play suffix fills `logLine`, with the argument after "OSC Play: ". The stop suffix
// leaves it empty.
TEST(OscReceive, PlayIsLogged) {
    const auto commands = OSCCommandsFromDatagram(StringMessage("/vxsound/play", "4"), Prefix);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].logLine, "OSC Play: 4");
    EXPECT_TRUE(OSCCommandsFromDatagram(Message("/vxsound/stop"), Prefix)[0].logLine.isEmpty());
}

// The reply builder's own datagram is read as a prefix command under "/vxsound", but a receiver
// with prefix "/show" drops it. That receiver still accepts "/show/goto".
TEST(OscReceive, ADifferentPrefixIgnoresSyncMessagesToVxsound) {
    const QByteArray sync = OSCMessageDatagram("/vxsound", "play");
    EXPECT_EQ(Commands(sync), QStringList{QStringLiteral("play") + RS});
    EXPECT_TRUE(Commands(sync, QStringLiteral("/show")).isEmpty());
    EXPECT_EQ(Commands(StringMessage("/show/goto", "2"), QStringLiteral("/show")),
              QStringList{"goto 2"});
}

// The reply starts with "#bundle", then an 8-byte time tag of 1, then the element size 0x28 = 40.
// Those 40 bytes are the 14-character address padded to 16, ",s" padded to 4, and the 16-character
// quoted path padded to 20, since a string needs at least one NUL.
TEST(OscReceive, ReplyDatagramIsABundleWithOneStringMessage) {
    EXPECT_EQ(OSCMessageDatagram("/reply/cuefile", "\"C:\\shows\\a.cue\""),
              Str("#bundle\0", 8) + Hex("00000000 00000001 00000028") +
                  Str("/reply/cuefile\0\0,s\0\0\"C:\\shows\\a.cue\"\0\0\0\0", 40));
}
