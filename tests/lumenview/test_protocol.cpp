// The player's side of the video protocol as pure functions: framing of
// tessaly's byte stream, the command table with its arguments, paths in
// either encoding, the messages sent back and the command line.
#include <gtest/gtest.h>

#include "core/Ansi.h"
#include "lumenview/CommandLine.h"
#include "lumenview/Protocol.h"

using namespace tessaly::lumenview;

namespace {
// One separator byte, used to build framed input and the framed output expected below.
const QByteArray RS(1, kSeparator);
}

TEST(LumenviewFraming, SplitsOnTheSeparatorAcrossReadsAndDropsEmptyPieces) {
    CommandFramer f;
    // feed returns only complete records; the trailing "volu" stays buffered, which hasPending
    // reports.
    EXPECT_EQ(f.feed("bright100" + RS + "volu"), (QList<QByteArray>{"bright100"}));
    EXPECT_TRUE(f.hasPending());
    // The buffered "volu" joins "me80" to give "volume80"; the empty record between two separators
    // and the one holding only a blank and a line end are both dropped, so two records come out.
    EXPECT_EQ(f.feed("me80" + RS + RS + " \r\n" + RS + "play" + RS),
              (QList<QByteArray>{"volume80", "play"}));
    // A chunk that ends exactly on a separator leaves nothing pending.
    EXPECT_FALSE(f.hasPending());
}

TEST(LumenviewFraming, StopAndSetvolComeWithoutSeparator) {
    // tessaly sends these two bare; they must act at once, not wait.
    CommandFramer f;
    // "stop" and "setvol35" each come out as a record with no separator behind them.
    EXPECT_EQ(f.feed("stop"), (QList<QByteArray>{"stop"}));
    EXPECT_EQ(f.feed("setvol35"), (QList<QByteArray>{"setvol35"}));
    // Anything else unterminated waits for the quiet time (takePending).
    EXPECT_TRUE(f.feed("open/a b.mp4").isEmpty());
    EXPECT_EQ(f.takePending(), QByteArray("open/a b.mp4"));
    // A bare "setvol" without its number is not taken at once, unlike "setvol35".
    EXPECT_TRUE(f.feed("setvol").isEmpty());
}

TEST(LumenviewFraming, AnEndlessRunWithoutSeparatorIsDroppedNotKept) {
    CommandFramer f;
    // Three times the record limit with no separator, which the framer must not buffer in full.
    const QByteArray junk(CommandFramer::kMaxRecord * 3, 'x');
    EXPECT_TRUE(f.feed(junk).isEmpty());
    // Whatever is still pending is at most kMaxRecord bytes.
    EXPECT_LT(f.takePending().size(), CommandFramer::kMaxRecord + 1);
    // After the overflow the next record is framed normally, with none of the junk in front of it.
    EXPECT_EQ(f.feed("play" + RS), (QList<QByteArray>{"play"}));
}

TEST(LumenviewCommands, EveryCommandOfTheTable) {
    struct Case {
        const char* text;
        Verb verb;
        int number;
    };
    // Each case pairs a text with its verb and the number read from the digits after the word;
    // verbs without a number expect 0.
    const Case cases[] = {
        {"goto150", Verb::Goto, 150},
        {"livefeed", Verb::LiveFeed, 0},
        {"bright75", Verb::Bright, 75},
        {"volume0", Verb::Volume, 0},
        {"speed-20", Verb::Speed, -20},
        {"loop300", Verb::Loop, 300},
        {"play", Verb::Play, 0},
        {"xplay", Verb::XPlay, 0},
        {"xfade2000", Verb::XFade, 2000},
        {"infade1500", Verb::InFade, 1500},
        {"upfade500", Verb::UpFade, 500},
        {"outfade1000", Verb::OutFade, 1000},
        {"pausefade800", Verb::PauseFade, 800}, // not "pause" + junk
        {"pause", Verb::Pause, 0},
        {"cpause", Verb::CPause, 0},
        {"resume", Verb::Resume, 0},
        {"stop", Verb::Stop, 0},
        {"setvol60", Verb::SetVol, 60},
        {"close", Verb::Close, 0},
        {"reset", Verb::Reset, 0},
        {"restore", Verb::Restore, 0},
        {" play \r\n", Verb::Play, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParseResult r = parseCommand(c.text);
        // A failed parse leaves command empty; its error text is printed to show why.
        ASSERT_TRUE(r.command) << r.error.toStdString();
        EXPECT_EQ(r.command->verb, c.verb);
        EXPECT_EQ(r.command->number, c.number);
    }
}

TEST(LumenviewCommands, OpenPlacementAndMask) {
    // The path is everything after the word, blanks and non-ASCII letters included.
    const ParseResult open = parseCommand("open/shows/Act 1/Été clip.mp4");
    ASSERT_TRUE(open.command);
    EXPECT_EQ(open.command->verb, Verb::Open);
    EXPECT_EQ(open.command->path, QStringLiteral("/shows/Act 1/Été clip.mp4"));
    const ParseResult xopen = parseCommand("xopen/a.png");
    ASSERT_TRUE(xopen.command);
    EXPECT_EQ(xopen.command->verb, Verb::XOpen);

    const ParseResult size = parseCommand("size10|20|60|90");
    ASSERT_TRUE(size.command);
    EXPECT_EQ(size.command->verb, Verb::Size);
    // Placement fields compare in the order the command writes them: top, left, bottom, right.
    EXPECT_EQ(size.command->placement, (Placement{10, 20, 60, 90}));
    // top|left|bottom|right in percent of a 1000x500 window.
    EXPECT_EQ(size.command->placement.inWindow(1000, 500), QRectF(200, 50, 700, 250));
    const ParseResult mask = parseCommand("mask0|0|50|50");
    ASSERT_TRUE(mask.command);
    EXPECT_EQ(mask.command->verb, Verb::Mask);
}

TEST(LumenviewCommands, BadArgumentsGiveAReadableErrorUnknownWordsAreNoted) {
    struct Case {
        const char* text;
        bool unknown;
    };
    // Missing, non-numeric, out-of-range, trailing-junk and overflowing numbers, the wrong count
    // of fields, bottom above top, a mask past 100, and open with no path (even with blanks after
    // it) are bad arguments; only words that match no command set unknownCommand.
    const Case cases[] = {
        {"bright", false},          {"brightabc", false},
        {"bright101", false},       {"volume-1", false},
        {"goto12x", false},         {"infade", false},
        {"speed1e400", false},      {"size1|2|3", false},
        {"size0|0|100|abc", false}, {"size50|0|40|100", false},
        {"mask0|0|100|120", false}, {"open", false},
        {"open   ", false},         {"hello", true},
        {"stopnow", true},          {"PLAY", true}, // commands are lower case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParseResult r = parseCommand(c.text);
        EXPECT_FALSE(r.command);
        EXPECT_EQ(r.unknownCommand, c.unknown);
        // Both kinds of failure carry a non-empty error text.
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(LumenviewCommands, PathsInUtf8OrInTheWindowsCodePage) {
    const QString name = QStringLiteral("/m/Café Müller.mp4");
    EXPECT_EQ(decodePath(name.toUtf8()), name);
    // The same name encoded by toAnsi decodes back to the same QString, so either encoding is
    // accepted.
    EXPECT_EQ(decodePath(tessaly::toAnsi(name)), name);
}

TEST(LumenviewMessages, FramedPositionsInTenthsAndErrors) {
    EXPECT_EQ(message("OK"), "OK" + RS);
    // 12.34 s gives 123 tenths.
    EXPECT_EQ(positionMessage(12.34), "123" + RS);
    EXPECT_EQ(positionMessage(0.3), "3" + RS); // 0.3 s is 3 tenths, not 2
    // A position below zero is reported as 0.
    EXPECT_EQ(positionMessage(-0.04), "0" + RS);
    // The 0x1e byte inside the text becomes a blank, so the error stays one record.
    EXPECT_EQ(errorMessage(QStringLiteral("File not found: /x\x1ey")),
              "errorFile not found: /x y" + RS);
}

TEST(LumenviewCommandLine, PortsHostsAndScreens) {
    // parsePlayerCommandLine takes the whole argument list with the program name first, so each
    // case gets one prepended.
    const auto parse = [](QStringList a) {
        a.prepend(QStringLiteral("lumenview"));
        return parsePlayerCommandLine(a);
    };
    const PlayerCommandLine main = parse({});
    EXPECT_EQ(main.port, 5065);
    EXPECT_EQ(main.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Tessaly Video"));
    const PlayerCommandLine second = parse({"--secondary"});
    EXPECT_EQ(second.port, 5066);
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Secondary Video"));
    const PlayerCommandLine net =
        parse({"--secondary", "--host", "10.0.0.5", "--port", "5900", "--screen", "2"});
    EXPECT_TRUE(net.error.isEmpty());
    EXPECT_EQ(net.port, 5900);
    EXPECT_EQ(net.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(net.screen, 2);
    // crMessages stays off unless --cr is given.
    EXPECT_FALSE(net.crMessages);
    EXPECT_TRUE(parse({"--port", "5902", "--cr"}).crMessages);
    using Out = tessaly::mediaslot::SlotSound::Out;
    // Sound goes to the device by default; "wav:" followed by a path writes a file, with the path
    // kept as given, blanks and all.
    EXPECT_EQ(main.sound.out, Out::Device);
    EXPECT_EQ(parse({"--sound", "none"}).sound.out, Out::None);
    const PlayerCommandLine wav = parse({"--sound", "wav:/tmp/a b.wav"});
    EXPECT_EQ(wav.sound.out, Out::File);
    EXPECT_EQ(wav.sound.file, QStringLiteral("/tmp/a b.wav"));
    // Each of these must set an error: a port that is missing, zero or not a number, screen 0, an
    // empty host, an unknown option, an unknown sound, or wav with no path.
    for (const QStringList& bad :
         {QStringList{"--port"}, QStringList{"--port", "0"}, QStringList{"--port", "x"},
          QStringList{"--screen", "0"}, QStringList{"--host", ""}, QStringList{"--fullscreen"},
          QStringList{"--sound", "loud"}, QStringList{"--sound", "wav:"}})
        EXPECT_FALSE(parse(bad).error.isEmpty()) << bad.join(' ').toStdString();
}
