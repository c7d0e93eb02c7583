/*
 * Table-driven checks of the core helpers: text-to-number conversion, text splitting, number
 * formatting and 8-bit text conversion. It also covers the ini file's case-insensitive lookup and
 * saving, and the five-part font text. Wait and WaitUntil are checked against real Qt timers.
 * Whole-file writes are checked under a file size limit to confirm that a failed save leaves the
 * earlier file untouched. Each test builds its own temporary folder or objects, so no order
 * between tests is needed.
 */
#include <gtest/gtest.h>
#include <limits>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "core/Ansi.h"
#include "core/FontSpec.h"
#include "core/Helpers.h"
#include "core/IniFile.h"
#include "core/TimeText.h"
#include "core/Wait.h"
#include "support/CueFixtures.h"
#include "support/FileSizeLimit.h"

using namespace tessaly;

TEST(Conversions, IntOfFloatOfAndIsNumeric) {
    struct Case {
        const char* text;
        int asInt;
        double asFloat;
        bool numeric;
    };
    // IntOf gives 0 for anything that is not a plain integer that fits, such as "0.5", "1E3" or
    // "99999999999". FloatOf does accept those, and both trim spaces, as " 7 " shows. "$1F" reads
    // as 31 for IntOf only, and "inf", "nan" and "1,5" are rejected by all three.
    const Case cases[] = {
        {"", 0, 0, false},     {"12a", 0, 0, false},  {"-5", -5, -5, true},
        {"12", 12, 12, true},  {"0.5", 0, 0.5, true}, {"1,5", 0, 0, false},
        {"1.5", 0, 1.5, true}, {" 7 ", 7, 7, true},   {"1E3", 0, 1000, true},
        {"$1F", 31, 0, false}, {"abc", 0, 0, false},  {"99999999999", 0, 99999999999.0, true},
        {"inf", 0, 0, false},  {"nan", 0, 0, false},  {"-0.25", 0, -0.25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntOf(QString::fromLatin1(c.text)), c.asInt);
        EXPECT_DOUBLE_EQ(FloatOf(QString::fromLatin1(c.text)), c.asFloat);
        EXPECT_EQ(IsNumeric(QString::fromLatin1(c.text)), c.numeric);
    }
}

TEST(TextFunctions, BeforeAfterSplitSwap) {
    EXPECT_EQ(TextBefore("-", "S1-Intro"), "S1");
    EXPECT_EQ(TextBefore("-", "Intro"), "Intro");
    EXPECT_EQ(TextAfter("-", "S1-Intro"), "Intro");
    EXPECT_EQ(TextAfter("-", "Intro"), "");
    EXPECT_EQ(TextBefore("GO", "cue go now"), "cue "); // separator matched without case
    // A trailing separator adds no empty last item, but an empty item between two separators is
    // kept.
    EXPECT_EQ(SplitText("a,b,", QLatin1Char(',')), QStringList({"a", "b"}));
    EXPECT_EQ(SplitText("a,,b", QLatin1Char(',')), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitText("", QLatin1Char(',')), QStringList());
    // The four bytes come back in reverse order.
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
}

TEST(NumberFormat, GeneralFormatFiveDigits) {
    // FormatGeneral keeps five significant digits and drops trailing zeros. It switches to
    // exponent form for large values, so 123456 becomes 1.2346E5, and for values below 0.0001, so
    // 0.000001 becomes 1E-6.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},         {1.5, "1.5"},           {183.456, "183.46"}, {12.0, "12"},
        {99999, "99999"}, {123456.0, "1.2346E5"}, {0.000001, "1E-6"},  {0.0001, "0.0001"},
        {-2.25, "-2.25"}, {1234.5678, "1234.6"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(FormatGeneral(v), QString::fromLatin1(text)) << v;
    EXPECT_EQ(FormatFixed(12.345, 2), "12.35");
    // Integers are padded with zeros to the requested number of decimals.
    EXPECT_EQ(FormatFixed(3, 2), "3.00");
}

TEST(Ansi, WesternCodePageRoundTrip) {
    // The explicit length is 15 bytes: "caf", 0xE9, a space, 0x80, a space, 0x93, "quoted" and
    // 0x94. The high bytes are é, €, “ and ” in Windows-1252.
    const QByteArray bytes("caf\xE9 \x80 \x93quoted\x94", 15);
    const QString text = fromAnsi(bytes);
    EXPECT_EQ(text, QString::fromUtf8("café € “quoted”"));
    EXPECT_EQ(toAnsi(text), bytes);
    EXPECT_FALSE(isAnsiRepresentable(QString::fromUtf8("日本")));
    // A character outside the code page becomes '?' and the rest of the text is kept.
    EXPECT_EQ(toAnsi(QString::fromUtf8("a日b")), QByteArray("a?b"));
}

TEST(IniFile, CaseInsensitiveKeysOrderAndDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    // The file starts with a UTF-8 byte order mark and uses CRLF line ends. The line "Bad=12x" is
    // there to exercise the default on unreadable numbers.
    ASSERT_TRUE(test::writeFile(path, "\xEF\xBB\xBF[Settings]\r\nClkcolor=255\r\nRunMode=3\r\n"
                                      "Bad=12x\r\nName=Ünïcode\r\n[DMX]\r\nUSB=0\r\n"));
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("settings", "ClkColor", 0), 255);
    EXPECT_EQ(ini.readInteger("SETTINGS", "Runmode", 0), 3);
    EXPECT_EQ(ini.readInteger("Settings", "Bad", 42), 42); // unreadable: default
    EXPECT_EQ(ini.readString("Settings", "name", ""), QString::fromUtf8("Ünïcode"));
    EXPECT_FALSE(ini.readBool("dmx", "usb", true));
    EXPECT_TRUE(ini.readBool("dmx", "missing", true));

    ini.writeInteger("settings", "RUNMODE", 4); // same key, first spelling kept
    ini.writeString("New", "Key", "v");
    ASSERT_TRUE(ini.save());
    const QByteArray text = test::readFile(path);
    // The saved file uses LF line ends, whatever the loaded file used.
    EXPECT_TRUE(text.contains("RunMode=4\n"));
    EXPECT_LT(text.indexOf("Clkcolor"), text.indexOf("RunMode"));
    // A new section goes at the end, followed by a blank line.
    EXPECT_TRUE(text.endsWith("[New]\nKey=v\n\n"));
    IniFile again(path);
    EXPECT_EQ(again.readInteger("Settings", "RunMode", 0), 4);
}

TEST(FontText, ReadFontAppliesEachPart) {
    IniFile ini;
    // The five parts are name, charset, color, size and style.
    ini.writeString("Settings", "Font", "Arial,0,255,14,1");
    FontSpec f;
    ReadFont(ini, "Settings", f);
    EXPECT_EQ(f.name, "Arial");
    EXPECT_EQ(f.charset, 0);
    EXPECT_EQ(f.color, 255); // red
    EXPECT_EQ(f.size, 14);
    // The style value 1 maps to Bold.
    EXPECT_EQ(f.style, FontSpec::Bold);

    FontSpec g = f;
    applyFontText(",,x,20,", g); // empty parts and a non-number keep what was there
    EXPECT_EQ(g.name, "Arial");
    EXPECT_EQ(g.color, 255);
    EXPECT_EQ(g.size, 20);
    WriteFont(ini, "Other", g);
    // Writing produces the same five-part order that reading takes.
    EXPECT_EQ(ini.readString("Other", "Font", ""), "Arial,0,255,20,1");
}

TEST(Wait, RunsTheEventLoopAndZeroReturnsAtOnce) {
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    Wait(0);
    EXPECT_FALSE(fired); // Wait(0) processes nothing
    QElapsedTimer t;
    t.start();
    Wait(60);
    EXPECT_TRUE(fired);
    // The bound is 59 rather than 60 to allow for millisecond rounding of the timers.
    EXPECT_GE(t.elapsed(), 59);

    bool flag = false;
    QTimer::singleShot(30, [&] { flag = true; });
    // True once the flag is set, after about 30 ms. The second call gives up after its 30 ms and
    // returns false.
    EXPECT_TRUE(WaitUntil([&] { return flag; }, 2000));
    EXPECT_FALSE(WaitUntil([] { return false; }, 30));
}

// A full disk while a file is replaced (the settings, a copy): the write is
// reported as failed and the file keeps what it held. A large file fills
// the limit in the middle of a write, a small one at its very start.
TEST(WholeFileWrites, AFullDiskLeavesTheEarlierFile) {
    QTemporaryDir dir;
    const QByteArray earlier = "[Settings]\nRunMode=3\n";
    // Both sizes are larger than the limit set below.
    for (int size : {200, 3 << 20}) {
        SCOPED_TRACE(size);
        IniFile ini;
        ini.writeString("Settings", "Long", QString(size, QLatin1Char('v')));
        const QString settings = dir.filePath("t.ini");
        const QString source = dir.filePath("source.bin");
        const QString copy = dir.filePath("copy.bin");
        ASSERT_TRUE(test::writeFile(settings, earlier));
        ASSERT_TRUE(test::writeFile(copy, earlier));
        ASSERT_TRUE(test::writeFile(source, QByteArray(size, 'x')));
        QString iniError, copyError;
        {
            // The limit lasts only for this block, so the files can be read back afterwards.
            test::FileSizeLimit fullDisk(earlier.size() + 10);
            EXPECT_FALSE(ini.saveAs(settings, &iniError));
            EXPECT_FALSE(CopyFileTo(source, copy, &copyError));
        }
        // "File too large" is the system's message for EFBIG.
        EXPECT_TRUE(iniError.contains("File too large")) << iniError.toStdString();
        EXPECT_TRUE(copyError.contains("File too large")) << copyError.toStdString();
        EXPECT_EQ(test::readFile(settings), earlier);
        EXPECT_EQ(test::readFile(copy), earlier);
        // Only settings, source and copy remain, so no temporary file is left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3); // no half-file left
    }
}

// Every time the operator reads: "mm:ss", time played rounded down, time to
// come rounded up, so that a cue shows 00:00 left only once it has ended.
TEST(TimeText, OneRuleForEveryTimeShown) {
    struct Case {
        double seconds;
        const char* played;
        const char* left;
    };
    // For negative times, played rounds down and left rounds up: -1.2 gives -00:02 and -00:01. A
    // value a hair off a whole second counts as that second. NaN shows 00:00. 1e300 is capped at
    // 1000000000 s, which is 16666666 min 40 s. Minutes never roll over into hours, so 4503 s
    // shows 75:03.
    const Case cases[] = {
        {0, "00:00", "00:00"},          {0.2, "00:00", "00:01"},
        {0.999, "00:00", "00:01"},      {1.0, "00:01", "00:01"},
        {3.5, "00:03", "00:04"},        {59.01, "00:59", "01:00"},
        {183.27, "03:03", "03:04"},     {4503.0, "75:03", "75:03"},
        {-0.4, "-00:01", "00:00"},      {-1.2, "-00:02", "-00:01"},
        {2.0000000001, "00:02", "00:02"}, // a position read a hair past a second
        {1.9999999999, "00:02", "00:02"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00", "00:00"},
        {1e300, "16666666:40", "16666666:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(playedText(c.seconds), c.played);
        EXPECT_EQ(leftText(c.seconds), c.left);
    }
}
