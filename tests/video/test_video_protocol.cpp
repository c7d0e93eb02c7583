// The video player protocol as pure functions: framing per port kind, what a
// message means, the file field and the play message.
#include <functional>
#include <gtest/gtest.h>
#include <QList>

#include "video/FileField.h"
#include "video/Framing.h"
#include "video/PlayerMessages.h"
#include "video/PlayMessage.h"

namespace tessaly::video {
namespace {

// One byte holding the separator, so cases can be built by joining it to text, as in "OK" + RS.
const QByteArray RS(1, kRecordSeparator);

// One framer handles every read in turn, so a message split across reads is joined. A trailing
// piece with no end mark stays held inside the framer and is not returned.
QList<QByteArray> feedAll(FramingRule rule, const QList<QByteArray>& reads) {
    MessageFramer f(rule);
    QList<QByteArray> out;
    for (const QByteArray& r : reads)
        for (const QByteArray& m : f.feed(r))
            out << m;
    return out;
}

TEST(VideoFraming, EachPortKindCutsItsOwnWay) {
    struct Case {
        const char* name;
        FramingRule rule;
        QList<QByteArray> reads;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"two messages in one read",
         FramingRule::Record,
         {"OK" + RS + "done" + RS},
         {"OK", "done"}},
        {"one message over three reads", FramingRule::Record, {"do", "ne", "PF" + RS}, {"donePF"}},
        {"unfinished message is held", FramingRule::Record, {"12" + RS + "34"}, {"12"}},
        {"main keeps CR and short pieces",
         FramingRule::Record,
         {"a\r" + RS + "b" + RS},
         {"a\r", "b"}},
        {"net 1-2 ignore CR LF", FramingRule::NetRecord, {"op\r\nen" + RS}, {"open"}},
        {"net 1-2 drop short pieces", FramingRule::NetRecord, {"x" + RS + RS + "OK" + RS}, {"OK"}},
        {"net 3-4 end with CR", FramingRule::NetLine, {"open\r\nOK\r"}, {"open", "OK"}},
        {"net 3-4 pass empty pieces", FramingRule::NetLine, {"\r\n\rdone\r"}, {"", "", "done"}},
        {"net 3-4 keep separator 30", FramingRule::NetLine, {"a" + RS + "b\r"}, {"a" + RS + "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedAll(c.rule, c.reads), c.expected) << c.name;
    // Network ports 1 and 2 use separator-ended records, and ports 3 and 4 use CR-ended lines.
    EXPECT_EQ(networkFraming(1), FramingRule::NetRecord);
    EXPECT_EQ(networkFraming(2), FramingRule::NetRecord);
    EXPECT_EQ(networkFraming(3), FramingRule::NetLine);
    EXPECT_EQ(networkFraming(4), FramingRule::NetLine);
}

TEST(VideoFraming, AMegabyteWithoutSeparatorStaysBounded) {
    MessageFramer f(FramingRule::Record);
    // Sixteen 64 KiB reads add up to 1 MiB with no separator. After every read the held bytes must
    // stay at or under the framer's limit.
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(f.feed(chunk).empty());
        EXPECT_LE(f.pending(), MessageFramer::kDefaultLimit);
    }
    // The over-long piece is counted once, even though the limit is passed on many of the reads.
    EXPECT_EQ(f.discarded(), 1);
    // The tail of the over-long piece is dropped; the next message gets through.
    const auto after = f.feed("tail" + RS + "OK" + RS);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], "OK");
}

TEST(VideoFraming, SeparatorAddedOnce) {
    // A separator is added only when the text does not already end with one, so the second call
    // gives the same bytes as the first.
    EXPECT_EQ(withSeparator("play"), "play" + RS);
    EXPECT_EQ(withSeparator("play" + RS), "play" + RS);
}

// Longer prefixes are tested before shorter ones: "doneXF" and "donePF" before "done", "pictXF"
// before "pict". The expected kinds also show that "OK" and "showing" must match exactly, prefixes
// such as "done7" or "opened" still match, and case matters ("Done" and "ok" are Other).
TEST(VideoMessages, MainAndSecondaryTestsInOrder) {
    struct Case {
        const char* text;
        PlayerMsg kind;
    };
    const Case cases[] = {
        {"123", PlayerMsg::Position},
        {"OK", PlayerMsg::Ok},
        {"ok", PlayerMsg::Other},
        {"OKAY", PlayerMsg::Other},
        {"error bad file", PlayerMsg::Error},
        {"ping", PlayerMsg::Ping},
        {"doneXF", PlayerMsg::DoneXF},
        {"donePF", PlayerMsg::DonePF},
        {"done", PlayerMsg::Done},
        {"done7", PlayerMsg::Done},
        {"paused", PlayerMsg::Paused},
        {"pictXF", PlayerMsg::PictXF},
        {"pict", PlayerMsg::Pict},
        {"opened", PlayerMsg::Open},
        {"debug x", PlayerMsg::Debug},
        {"showing", PlayerMsg::Showing},
        {"showing1", PlayerMsg::Other},
        {"", PlayerMsg::Other},
        {"Done", PlayerMsg::Other},
        {"12a", PlayerMsg::Other},
        {"-", PlayerMsg::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyPlayerMessage(QString::fromLatin1(c.text)).kind, c.kind) << c.text;
    // The part after "error" is returned as the rest, with no space needed between them.
    EXPECT_EQ(classifyPlayerMessage(QStringLiteral("errorNo file")).rest,
              QStringLiteral("No file"));
}

TEST(VideoMessages, PositionsOutOfRangeAreMarked) {
    struct Case {
        const char* text;
        bool inRange;
    };
    // A message made only of digits, with an optional leading minus, counts as a Position. In
    // range means from 0 to 2147483647; -5 and 2147483648, one past that, keep the Position kind
    // but are marked out of range.
    const Case cases[] = {{"0", true},   {"299", true},         {"2147483647", true},
                          {"-5", false}, {"2147483648", false}, {"99999999999999999999999", false}};
    for (const Case& c : cases) {
        const PlayerMessage m = classifyPlayerMessage(QString::fromLatin1(c.text));
        EXPECT_EQ(m.kind, PlayerMsg::Position) << c.text;
        EXPECT_EQ(m.positionInRange, c.inRange) << c.text;
    }
}

TEST(VideoMessages, NetworkPlayersHaveTheirOwnOrder) {
    struct Case {
        const char* text;
        PlayerMsg kind;
    };
    // Network players do not send positions, ping, paused or showing, so those texts come back as
    // Other.
    const Case cases[] = {
        {"OK", PlayerMsg::Ok},         {"error x", PlayerMsg::Error}, {"open", PlayerMsg::Open},
        {"pictXF", PlayerMsg::PictXF}, {"pict", PlayerMsg::Pict},     {"doneXF", PlayerMsg::DoneXF},
        {"donePF", PlayerMsg::DonePF}, {"done", PlayerMsg::Done},     {"debug", PlayerMsg::Debug},
        {"123", PlayerMsg::Other},     {"ping", PlayerMsg::Other},    {"paused", PlayerMsg::Other},
        {"showing", PlayerMsg::Other}, {"", PlayerMsg::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyNetworkMessage(QString::fromLatin1(c.text)).kind, c.kind) << c.text;
}

TEST(VideoFileField, FormsOfTheField) {
    struct Case {
        const char* field;
        bool live, hasFile;
        const char* file;
        const char* positions;
    };
    // "live" in any case marks a live feed; anything after its ';' is ignored and the file becomes
    // LIVE. Only the first ';' splits file from positions, so "a.mp4;0;5" leaves "0;5". Without a
    // ';' there is no file and the whole field is positions. Blanks inside positions are removed.
    const Case cases[] = {
        {"live;", true, false, "LIVE", ""},
        {"Live;12", true, false, "LIVE", ""},
        {"LIVE", true, false, "LIVE", ""},
        {"clip.mp4;0,300", false, true, "clip.mp4", "0,300"},
        {" my clip.mp4 ; 5 , 30 ", false, true, "my clip.mp4 ", "5,30"},
        {"clip.mp4", false, false, "", "clip.mp4"},
        {"120", false, false, "", "120"},
        {"a.mp4;0;5", false, true, "a.mp4", "0;5"},
    };
    for (const Case& c : cases) {
        const FileField f = splitFileField(QString::fromLatin1(c.field));
        EXPECT_EQ(f.live, c.live) << c.field;
        EXPECT_EQ(f.hasFile, c.hasFile) << c.field;
        EXPECT_EQ(f.file, QString::fromLatin1(c.file)) << c.field;
        EXPECT_EQ(f.positions, QString::fromLatin1(c.positions)) << c.field;
    }
}

TEST(VideoFileField, Positions) {
    using E = Positions::Error;
    struct Case {
        const char* text;
        E error;
        bool hasStops;
        int start;
        std::array<int, 3> stops;
        int end;
        int ignored;
    };
    // A field without a comma is just a start time. With commas, the first value is the start, the
    // next three at most are stops, and end repeats the last filled stop. So "5,10,20,30,40,50"
    // keeps 10, 20 and 30, has end 30 and counts 2 ignored. Unreadable entries give MissingTime
    // and leave kNoStop in their slot.
    const Case cases[] = {
        {"120", E::None, false, 120, {kNoStop, kNoStop, kNoStop}, 0, 0},
        {"clip.mp4", E::NotNumeric, false, 0, {kNoStop, kNoStop, kNoStop}, 0, 0},
        {"", E::NotNumeric, false, 0, {kNoStop, kNoStop, kNoStop}, 0, 0},
        {"0;5", E::NotNumeric, false, 0, {kNoStop, kNoStop, kNoStop}, 0, 0},
        {"0,300", E::None, true, 0, {300, kNoStop, kNoStop}, 300, 0},
        {"50,300,600", E::None, true, 50, {300, 600, kNoStop}, 600, 0},
        {"5,10,20,30", E::None, true, 5, {10, 20, 30}, 30, 0},
        {"5,10,20,30,40,50", E::None, true, 5, {10, 20, 30}, 30, 2},
        {"0,abc", E::None, true, 0, {100, kNoStop, kNoStop}, 100, 0},
        {"0,10,x", E::MissingTime, true, 0, {10, kNoStop, kNoStop}, kNoStop, 0},
        {"0,,20", E::MissingTime, true, 0, {kNoStop, 20, kNoStop}, 20, 0},
        {"x,20", E::MissingTime, true, 0, {20, kNoStop, kNoStop}, 20, 0},
    };
    for (const Case& c : cases) {
        const Positions p = parsePositions(QString::fromLatin1(c.text));
        EXPECT_EQ(p.error, c.error) << c.text;
        EXPECT_EQ(p.hasStops, c.hasStops) << c.text;
        EXPECT_EQ(p.start, c.start) << c.text;
        EXPECT_EQ(p.stops, c.stops) << c.text;
        EXPECT_EQ(p.end, c.end) << c.text;
        EXPECT_EQ(p.ignoredStops, c.ignored) << c.text;
    }
    // For network players the start stays as text and end is taken from the second value, so 450
    // here; the third value does not appear in the result.
    const NetworkPositions n = parseNetworkPositions(QStringLiteral("30,450,900"));
    EXPECT_TRUE(n.hasStart);
    EXPECT_EQ(n.startText, QStringLiteral("30"));
    EXPECT_EQ(n.end, 450);
    EXPECT_FALSE(parseNetworkPositions(QStringLiteral("30")).hasStart);
}

TEST(VideoPlayMessage, SubCommandsInThePlayersOrder) {
    // Shared settings for every case; each case's setter changes only the fields it tests.
    auto base = [] {
        PlayRequest r;
        r.brightness = 100;
        r.volume = 80;
        r.placement = QStringLiteral("0|0|100|100");
        r.speed = 0;
        r.fadeMs = 2000;
        return r;
    };
    struct Case {
        const char* name;
        std::function<void(PlayRequest&)> set;
        const char* expected; // "|" here stands for the separator between sub-commands
    };
    const Case cases[] = {
        {"plain video", [](PlayRequest&) {},
         "bright100/volume80/size0|0|100|100/speed0/play/infade2000"},
        {"mask and loop",
         [](PlayRequest& r) {
             r.useMask = true;
             r.loop = true;
             r.loopEnd = 600;
         },
         "bright100/volume80/mask0|0|100|100/speed0/loop600/play/infade2000"},
        {"cross-fade video", [](PlayRequest& r) { r.crossFade = true; },
         "xfade2000/bright100/volume80/size0|0|100|100/speed0/xplay"},
        {"paused at a stop point", [](PlayRequest& r) { r.pausedAtStop = true; },
         "bright100/volume80/size0|0|100|100/speed0/play"},
        {"continuing media", [](PlayRequest& r) { r.continuing = true; },
         "volume80/bright100/upfade2000"},
        {"network with loop",
         [](PlayRequest& r) {
             r.network = true;
             r.networkLoop = true;
             r.networkEnd = 450;
             r.loop = true;
         },
         "bright100/volume80/size0|0|100|100/speed0/play/infade2000/loop450"},
        {"network ignores continuing",
         [](PlayRequest& r) {
             r.network = true;
             r.continuing = true;
         },
         "bright100/volume80/size0|0|100|100/speed0/play/infade2000"},
        {"picture", [](PlayRequest& r) { r.picture = true; },
         "bright100/size0|0|100|100/play/infade2000"},
        {"picture cross-fade",
         [](PlayRequest& r) {
             r.picture = true;
             r.crossFade = true;
             r.useMask = true;
         },
         "xfade2000/bright100/mask0|0|100|100/xplay"},
    };
    for (const Case& c : cases) {
        PlayRequest r = base();
        c.set(r);
        QByteArray expected(c.expected);
        // Slashes in the expected text become the record separator, while the vertical bars stay
        // because they belong to the placement value.
        expected.replace('/', kRecordSeparator);
        EXPECT_EQ(buildPlayMessage(r), expected) << c.name;
    }
}

TEST(VideoPlayMessage, RunTimerInterval) {
    // The expected values fit 10000 / (100 − speed), rounded. For example, 30 gives 10000 / 70 ≈
    // 142.9, which becomes 143, and −100 gives 50.
    EXPECT_EQ(videoRunTimerInterval(0), 100);
    EXPECT_EQ(videoRunTimerInterval(50), 200);
    EXPECT_EQ(videoRunTimerInterval(-100), 50);
    EXPECT_EQ(videoRunTimerInterval(30), 143);
    EXPECT_EQ(videoRunTimerInterval(100), 100); // no division by zero
    // At a speed of 100 or more, the test expects the plain 100 result.
    EXPECT_EQ(videoRunTimerInterval(150), 100);
}

} // namespace
} // namespace tessaly::video
