// The mixer's text-to-OSC encoder, quirks included.
#include "remote/osc/OscTextEncoder.h"
#include "tests/remote/OscBytes.h"

#include <gtest/gtest.h>

using namespace tessaly::remote;
using namespace tessaly::remote::test;

TEST(OscTextEncoder, CommandLinesToDatagrams) {
    const struct {
        const char* command;
        bool result;
        QByteArray datagram;
    } cases[] = {
        {"/ch/01/mix/on ,i 1", true, Str("/ch/01/mix/on\0\0\0,i\0\0", 20) + Hex("00000001")},
        {"/ch/01/mix/fader ,f 0.75", true,
         Str("/ch/01/mix/fader\0\0\0\0,f\0\0", 24) + Hex("3f400000")},
        {"/ch/01/mix/on i -2", true, Str("/ch/01/mix/on\0\0\0,i\0\0", 20) + Hex("fffffffe")},
        {"/a ,i x7", true, Str("/a\0\0,i\0\0", 8) + Hex("00000000")}, // not a number: 0
        {"/a ,f 1,5", true, Str("/a\0\0,f\0\0", 8) + Hex("00000000")},
        // A string value is the word as written; quotes stay in it.
        {"/ch/01/config/name ,s \"Lead Vox\"", true,
         Str("/ch/01/config/name\0\0,s\0\0\"Lead Vox\"\0\0", 36)},
        {"/ch/01/config/name ,s Vox", true, Str("/ch/01/config/name\0\0,s\0\0Vox\0", 28)},
        {"/ch/01/config/name ,s abcd", true, Str("/ch/01/config/name\0\0,s\0\0abcd\0\0\0\0", 32)},
        {"/a ,s", true, Str("/a\0\0,s\0\0\0\0\0\0", 12)},
        // Without a type tag: "," and three NULs.
        {"/xremote", false, Str("/xremote\0\0\0\0,\0\0\0", 16)},
        {"/abc ,", false, Str("/abc\0\0\0\0,\0\0\0", 12)},
        // A one-character tag other than i, f, s carries no value.
        {"/a ,T 1", true, Str("/a\0\0,T\0\0", 8)},
        // A longer tag: no type-tag string at all.
        {"/a ,ii 1 2", true, Str("/a\0\0", 4)},
        // Runs of blanks separate words like one blank.
        {"/a   ,i   3", true, Str("/a\0\0,i\0\0", 8) + Hex("00000003")},
        // Not a command for the mixer.
        {"ch/01 ,i 1", false, QByteArray()},
        {"", false, QByteArray()},
    };
    for (const auto& c : cases) {
        OSCTextEncoder e;
        EXPECT_EQ(e.StrToOsc(QString::fromUtf8(c.command)), c.result) << c.command;
        EXPECT_EQ(e.OSCSendMsg(), c.datagram) << c.command;
    }
}

TEST(OscTextEncoder, EachCommandStartsFromClearedValues) {
    OSCTextEncoder e;
    e.StrToOsc("/a ,i 5");
    e.StrToOsc("no slash");
    EXPECT_TRUE(e.OSCSendMsg().isEmpty());
    EXPECT_EQ(e.IntValue(), 0);
}

TEST(OscTextEncoder, Words) {
    const QString line = QStringLiteral("/a ,s \"two words\" \"unclosed rest");
    EXPECT_EQ(OSCTextEncoder::GetWord(line, 1), "/a");
    EXPECT_EQ(OSCTextEncoder::GetWord(line, 2), ",s");
    EXPECT_EQ(OSCTextEncoder::GetWord(line, 3), "\"two words\"");
    EXPECT_EQ(OSCTextEncoder::GetWord(line, 4), "\"unclosed rest");
    EXPECT_EQ(OSCTextEncoder::GetWord(line, 5), "");
    EXPECT_EQ(OSCTextEncoder::NPos("\"", line, 2), 17);
    EXPECT_EQ(OSCTextEncoder::NPos("\"", line, 4), 0);
    EXPECT_EQ(OSCTextEncoder::IntToCharStr(0x01020304u), Hex("01020304"));
    EXPECT_EQ(OSCTextEncoder::ReadableDump(Str("/a\0\0,i\0\0", 8)), "/a[00][00],i[00][00]");
}
