// Messages and bundles against hand-made packets, byte by byte, and the
// decoder against hostile datagrams.
#include "remote/osc/OscPacket.h"
#include "tests/remote/OscBytes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QDir>
#include <QFile>

using namespace tessaly::remote;
using namespace tessaly::remote::test;

namespace {

// Encodes through the base TOSCPacket interface, so the corpus test treats messages and bundles
// alike.
QByteArray Encoded(TOSCPacket& p) {
    return p.ToOSCBytes();
}

// Takes ownership of the decoded packet and gives it back as a message, or null when Unpack failed
// or produced a bundle; tests that expect a single message check it with ASSERT_TRUE.
std::unique_ptr<TOSCMessage> AsMessage(std::unique_ptr<TOSCPacket> p) {
    return std::unique_ptr<TOSCMessage>(dynamic_cast<TOSCMessage*>(p.release()));
}

} // namespace

// A string gets 4 - length % 4 NULs, so a length that is already a multiple of four still gains a
// full word: "abcd" becomes 4 characters plus 4 NULs, 8 bytes, and "" becomes 4 NULs.
TEST(OscPacket, StringPaddingAlwaysEndsInOneToFourNuls) {
    const struct {
        const char* text;
        const char* wire;
    } cases[] = {
        {"", "00000000"},
        {"a", "61000000"},
        {"ab", "61620000"},
        {"abc", "61626300"},
        {"abcd", "6162636400000000"},
        {"abcde", "6162636465000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PadOSCString(c.text), Hex(c.wire)) << c.text;
        // The same rule holds for a string argument inside a message.
        TOSCMessage m("/a");
        m.AddString(QString::fromLatin1(c.text));
        // "/a" needs two NULs (2f610000) and the one-tag list ",s" also pads to four bytes
        // (2c730000), so the string's own bytes follow from offset 8.
        EXPECT_EQ(m.ToOSCBytes(), Hex("2f610000 2c730000") + Hex(c.wire)) << c.text;
    }
}

TEST(OscPacket, MessageWithEveryMainTypeMatchesTheReferenceBytes) {
    TOSCMessage m("/foo");
    m.AddInteger(1000);
    m.AddInteger(-1);
    m.AddString("hello");
    m.AddFloat(1.234f);
    m.AddFloat(5.678f);
    // Six tags ",iisff" plus two NULs fill two words (2c696973 66660000); 1000 is 0x3e8 and -1 is
    // ffffffff, both written big-endian.
    EXPECT_EQ(m.ToOSCBytes(), Hex("2f666f6f 00000000 2c696973 66660000 000003e8 ffffffff"
                                  "68656c6c 6f000000 3f9df3b6 40b5b22d"));
    // A message with no arguments still carries a type tag string: "," padded to four bytes.
    EXPECT_EQ(TOSCMessage("/a").ToOSCBytes(), Hex("2f610000 2c000000"));
}

TEST(OscPacket, BlobsArePaddedWithZeroToThreeNuls) {
    const char* wire[] = {"00000000",          "00000001 61000000", "00000002 61620000",
                          "00000003 61626300", "00000004 61626364", "00000005 61626364 65000000"};
    // A blob is a 4-byte big-endian size, then the data padded to a multiple of four, so unlike a
    // string a 4-byte blob gets no padding; n = 5 gives 00000005, five bytes and three NULs.
    for (int n = 0; n <= 5; ++n) {
        TOSCMessage m("/b");
        m.AddBlob(QByteArray("abcde", n));
        const QByteArray bytes = m.ToOSCBytes();
        EXPECT_EQ(bytes, Hex("2f620000 2c620000") + Hex(wire[n])) << n;
        // Decoding must hand back only the data, without the size word or the padding.
        auto back = AsMessage(TOSCPacket::Unpack(bytes));
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(back->GetArgument(0), QByteArray("abcde", n));
    }
}

TEST(OscPacket, AddressAndStringsGoThroughTheWindowsCodePageThenUtf8) {
    TOSCMessage m(QStringLiteral("/caf\u00e9\u2192"));
    m.AddString(QStringLiteral("\u00e9\u0142"));
    // "é" survives as UTF-8; "→" and "ł" are not in the code page and become "?".
    EXPECT_EQ(m.ToOSCBytes(), Hex("2f636166 c3a93f00 2c730000 c3a93f00"));
}

// A return of 0 means the argument was added, 1 that tag 'b' is not taken from text, and 2 that
// the text did not parse; only the three accepted arguments reach TypeTags. Blanks around an
// integer are allowed, but "0,5" with a comma separator is refused.
TEST(OscPacket, AddAsBytesConvertsByTypeTag) {
    TOSCMessage m("/x");
    EXPECT_EQ(m.AddAsBytes('i', " 42 "), 0);
    EXPECT_EQ(m.AddAsBytes('f', "0.5"), 0);
    EXPECT_EQ(m.AddAsBytes('s', "abc"), 0);
    EXPECT_EQ(m.AddAsBytes('b', "abc"), 1);
    EXPECT_EQ(m.AddAsBytes('i', "4x"), 2);
    EXPECT_EQ(m.AddAsBytes('f', "0,5"), 2);
    EXPECT_EQ(m.TypeTags(), ",ifs");
    EXPECT_EQ(m.GetArgumentAsInt(0), 42);
    EXPECT_EQ(m.GetArgumentAsFloat(1), 0.5f);
}

// Decoding must undo the big-endian layout and keep every byte, since re-encoding has to give back
// the same wire.
TEST(OscPacket, DecodesArgumentsIntoHostOrder) {
    const QByteArray wire = Hex("2f666f6f 00000000 2c696973 66000000 000003e8 ffffffff"
                                "68656c6c 6f000000 3f9df3b6");
    auto m = AsMessage(TOSCPacket::Unpack(wire));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Address(), "/foo");
    EXPECT_EQ(m->TimeTag(), 0.0);
    ASSERT_EQ(m->ArgumentCount(), 4);
    EXPECT_EQ(m->GetTypeTag(0), 'i');
    EXPECT_EQ(m->GetTypeTag(2), 's');
    // An index past the last argument, or a negative one, gives '\0' rather than failing.
    EXPECT_EQ(m->GetTypeTag(4), '\0');
    EXPECT_EQ(m->GetTypeTag(-1), '\0');
    EXPECT_EQ(m->GetArgumentAsInt(0), 1000);
    EXPECT_EQ(m->GetArgumentAsInt(1), -1);
    EXPECT_EQ(m->GetArgument(2), "hello");
    EXPECT_EQ(m->GetArgumentAsFloat(3), 1.234f);
    EXPECT_EQ(m->GetArgumentAsInt(2), 0); // not four bytes
    EXPECT_TRUE(m->GetArgument(9).isEmpty());
    EXPECT_EQ(m->ToOSCBytes(), wire);
}

// The seven tags plus one NUL fill two words. The 3-byte blob takes a size word and one padding
// byte, 'h' takes eight bytes, and 'T' and the unknown 'x' take none, so the 7 comes right after
// "ok".
TEST(OscPacket, OtherTypesAreSteppedOverByTheirSizesAndUnknownTagsTakeNoData) {
    // ",bhTsx i": a 3-byte blob, a 64-bit int, True, a string, an unknown "x"
    // (no data) and an int that follows directly.
    const QByteArray wire = Hex("2f610000 2c626854 73786900") + Be32(3) + Hex("01020300") +
                            Hex("00000000 00000005") + Hex("6f6b0000") + Be32(7);
    auto m = AsMessage(TOSCPacket::Unpack(wire));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->ArgumentCount(), 6);
    EXPECT_EQ(m->GetArgument(0), Hex("010203"));
    EXPECT_EQ(m->GetArgument(1).size(), 8);
    EXPECT_TRUE(m->GetArgument(2).isEmpty());
    EXPECT_EQ(m->GetArgument(3), "ok");
    EXPECT_TRUE(m->GetArgument(4).isEmpty());
    EXPECT_EQ(m->GetArgumentAsInt(5), 7);
    // The unknown tag is kept in the type tags, so the packet re-encodes byte for byte.
    EXPECT_EQ(m->ToOSCBytes(), wire);
}

// After "/stp" and its four NULs the datagram ends, yet TypeTags still reports "," for the empty
// list.
TEST(OscPacket, MessageWithoutTypeTagStringHasNoArguments) {
    auto m = AsMessage(TOSCPacket::Unpack(Hex("2f737470 00000000")));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Address(), "/stp");
    EXPECT_EQ(m->ArgumentCount(), 0);
    EXPECT_EQ(m->TypeTags(), ",");
}

TEST(OscPacket, ReceivedAddressIsReadAsSevenBitAscii) {
    auto m = AsMessage(TOSCPacket::Unpack(Hex("2fc3a961 00000000 2c000000")));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Address(), "/??a");
}

// Header "#bundle\0", then time tag 00000000 00000001, then element size 0x18 = 24. That is
// "/reply/ping\0" (12) + ",s\0\0" (4) + "pong" and four NULs (8). An empty bundle is the 16-byte
// header alone.
TEST(OscPacket, ReplyBundleMatchesTheReferenceBytes) {
    auto m = std::make_unique<TOSCMessage>("/reply/ping");
    m->AddString("pong");
    TOSCBundle b;
    b.Add(std::move(m));
    EXPECT_EQ(b.ToOSCBytes(), Str("#bundle\0", 8) + Hex("00000000 00000001 00000018") +
                                  Str("/reply/ping\0,s\0\0pong\0\0\0\0", 24));
    EXPECT_EQ(TOSCBundle().ToOSCBytes(), Str("#bundle\0", 8) + Hex("00000000 00000001"));
}

// A fraction of 0x80000000 is half of 2^32, so the outer tag is 2 s + 0.5 = 2.5. "/a" takes the
// outer tag, while "/b" takes its own bundle's 3 s.
TEST(OscPacket, NestedBundlesHandTheirTimeTagsToTheirMessages) {
    const QByteArray a = Str("/a\0\0,\0\0\0", 8);
    const QByteArray b = Str("/b\0\0,i\0\0", 8) + Be32(5);
    const QByteArray c = Str("/c\0\0,\0\0\0", 8);
    const QByteArray wire =
        Bundle({a, Bundle({b}, 3, 0), c}, 2, 0x80000000u); // 2.5 s outside, 3 s inside
    auto p = TOSCPacket::Unpack(wire);
    ASSERT_TRUE(p);
    auto* outer = dynamic_cast<TOSCBundle*>(p.get());
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->TimeTag(), 2.5);
    ASSERT_EQ(outer->Packets().size(), 3u);
    auto* inner = dynamic_cast<TOSCBundle*>(outer->Packets()[1].get());
    ASSERT_TRUE(inner);
    auto* mb = dynamic_cast<TOSCMessage*>(inner->Packets()[0].get());
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->TimeTag(), 3.0);
    EXPECT_EQ(mb->GetArgumentAsInt(0), 5);
    EXPECT_EQ(dynamic_cast<TOSCMessage*>(outer->Packets()[0].get())->TimeTag(), 2.5);
    // Sent again, every bundle says "immediately".
    EXPECT_EQ(p->ToOSCBytes(), Bundle({a, Bundle({b}), c}));
}

TEST(OscPacket, MatchingIsDepthFirstAndOncePerMessageUntilUnmatched) {
    const QByteArray wire =
        Bundle({Bundle({Str("/x/1\0\0\0\0,\0\0\0", 12)}), Str("/x/*\0\0\0\0,\0\0\0", 12)});
    auto p = TOSCPacket::Unpack(wire);
    ASSERT_TRUE(p);
    TOSCMessage* first = p->MatchAddress("/x/1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Address(), "/x/1");
    TOSCMessage* second = p->MatchAddress("/x/1");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Address(), "/x/*");
    EXPECT_EQ(p->MatchAddress("/x/1"), nullptr);
    p->Unmatch();
    EXPECT_EQ(p->MatchAddress("/x/1"), first);
}

// Extreme values: INT_MIN, negative zero (checked by sign bit, since -0.0f == 0.0f), a float near
// the maximum, an empty string that is four NULs, and a blob holding NUL and 0xff. The braces in
// the address are plain characters when sending.
TEST(OscPacket, RoundTripKeepsEveryArgument) {
    TOSCMessage m("/mix/ch/{1,2}");
    m.AddInteger(std::numeric_limits<qint32>::min());
    m.AddFloat(-0.0f);
    m.AddFloat(3.0e38f);
    m.AddString("");
    m.AddString("tab\there");
    m.AddBlob(QByteArray("\0\xff", 2));
    m.AddInteger(0x01020304);
    auto b = std::make_unique<TOSCBundle>();
    b->Add(std::make_unique<TOSCMessage>(m));
    const QByteArray wire = b->ToOSCBytes();
    auto p = TOSCPacket::Unpack(wire);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ToOSCBytes(), wire);
    auto* back = dynamic_cast<TOSCMessage*>(dynamic_cast<TOSCBundle&>(*p).Packets()[0].get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->TypeTags(), ",iffssbi");
    EXPECT_EQ(back->GetArgumentAsInt(0), std::numeric_limits<qint32>::min());
    EXPECT_TRUE(std::signbit(back->GetArgumentAsFloat(1)));
    EXPECT_EQ(back->GetArgumentAsFloat(2), 3.0e38f);
    EXPECT_EQ(back->GetArgument(3), "");
    EXPECT_EQ(back->GetArgument(4), "tab\there");
    EXPECT_EQ(back->GetArgument(5), QByteArray("\0\xff", 2));
    EXPECT_EQ(back->GetArgumentAsInt(6), 0x01020304);
}

// Offset 4 skips "junk" and the count stops before "tail"; the last argument becomes the decoded
// message's time tag.
TEST(OscPacket, UnpackHonoursOffsetAndCount) {
    const QByteArray msg = Str("/a\0\0,i\0\0", 8) + Be32(9);
    const QByteArray wire = Str("junk") + msg + Str("tail");
    auto m = AsMessage(TOSCPacket::Unpack(wire, 4, msg.size(), 1.5));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetArgumentAsInt(0), 9);
    EXPECT_EQ(m->TimeTag(), 1.5);
    // Each call below reaches outside the message or the buffer and must give null.
    EXPECT_FALSE(TOSCPacket::Unpack(wire, 4, msg.size() - 1, 0)); // argument cut off
    EXPECT_FALSE(TOSCPacket::Unpack(wire, 4, wire.size(), 0));    // count past the end
    EXPECT_FALSE(TOSCPacket::Unpack(wire, -1, 4, 0));
    EXPECT_FALSE(TOSCPacket::Unpack(wire, wire.size(), 0, 0));
    // Only the leading msg.size() bytes are decoded; "tail" by itself would fail as an address
    // without a slash.
    EXPECT_TRUE(TOSCPacket::Unpack(msg + Str("tail"), msg.size()));
}

namespace {

// depth bundles, one inside the other, around one message; every size is right.
QByteArray NestedBundles(int depth) {
    const QByteArray message = Str("/n\0\0,\0\0\0", 8);
    QByteArray out;
    // Each level adds a 16-byte header (tag and time tag) and a 4-byte size word, 20 bytes per
    // bundle. For depth 2 the outer element is 28 = 16 + 4 + 8 and the inner one is 8.
    for (int level = 0; level < depth; ++level) {
        out += Str("#bundle\0", 8) + Be32(0) + Be32(1);
        const int inside = depth - level - 1; // bundles inside this one's element
        out += Be32(static_cast<quint32>(message.size() + 20 * inside));
    }
    return out + message;
}

} // namespace

// 65,507 bytes is the largest UDP payload over IPv4. Size words such as 0xfffffffc are negative
// when read as signed 32-bit, and 0x7ffffffd promises far more data than any datagram holds.
TEST(OscPacket, HostileDatagramsAreRejected) {
    const QByteArray ok = Str("/a\0\0,i\0\0", 8) + Be32(1);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty datagram", QByteArray()},
        {"plain text", Str("play 4")},
        {"65,507 bytes without a NUL", QByteArray(65507, 'A')},
        {"65,507 zero bytes (empty address)", QByteArray(65507, '\0')},
        {"address without leading slash", Str("play\0\0\0\0", 8)},
        {"address NUL but padding cut off", Str("/abc\0\0", 6)},
        {"type tags without NUL", Str("/a\0\0,iii")},
        {"type tags not starting with a comma", Str("/a\0\0iii\0", 8) + Be32(1)},
        {"type tag without its argument", Str("/a\0\0,i\0\0", 8)},
        {"argument past the end", ok.left(ok.size() - 1)},
        {"string argument without NUL", Str("/a\0\0,s\0\0abcd", 12)},
        {"string argument padding cut off", Str("/a\0\0,s\0\0abcd\0", 13)},
        {"blob size past the end", Str("/a\0\0,b\0\0", 8) + Be32(5) + Str("abcd")},
        {"blob size negative", Str("/a\0\0,b\0\0", 8) + Be32(0xfffffffcu) + Str("abcd")},
        {"blob size huge", Str("/a\0\0,b\0\0", 8) + Be32(0x7ffffffdu)},
        {"64-bit argument cut off", Str("/a\0\0,d\0\0", 8) + Be32(1)},
        {"bundle header only partly", Str("#bund")},
        {"bundle without time tag", Str("#bundle\0", 8) + Be32(0)},
        {"not a bundle tag", Str("#bundlX\0", 8) + Be32(0) + Be32(1)},
        {"element size past the end", Bundle({}) + Be32(64) + ok},
        {"element size negative", Bundle({}) + Be32(0xfffffff0u) + ok},
        {"element size zero", Bundle({}) + Be32(0)},
        {"element size partly there", Bundle({ok}) + Hex("0000")},
        {"malformed element", Bundle({ok, ok.left(8)})},
        {"bundles nested too deeply", NestedBundles(TOSCPacket::MaxBundleDepth + 1)},
        {"3,000 nested bundles in one datagram", NestedBundles(3000)},
    };
    // Every case must come back as null, not as a partial packet.
    for (const auto& c : cases)
        EXPECT_FALSE(TOSCPacket::Unpack(c.bytes)) << c.what;
}

TEST(OscPacket, LimitsThatAreStillValid) {
    // Exactly MaxBundleDepth levels and a bundle with no elements are both valid.
    EXPECT_TRUE(TOSCPacket::Unpack(NestedBundles(TOSCPacket::MaxBundleDepth)));
    EXPECT_TRUE(TOSCPacket::Unpack(Bundle({})));
    // A full-size datagram: one string that takes all but the last 3 bytes.
    QByteArray big = Str("/a\0\0,s\0\0", 8) + QByteArray(65495, 'x');
    // 8 header bytes plus 65495 characters is 65503; four NULs bring the datagram to 65507.
    big.append(65507 - big.size(), '\0');
    auto m = AsMessage(TOSCPacket::Unpack(big));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetArgument(0).size(), 65495);
    // Non-UTF-8 string bytes are kept as they came.
    auto raw = AsMessage(TOSCPacket::Unpack(Str("/a\0\0,s\0\0\xff\xfe\xc3\0", 12)));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->GetArgument(0), "\xff\xfe\xc3");
}

TEST(OscPacket, SeedCorpusDecodesAndReencodesStably) {
    // OSC_CORPUS_DIR supplies the seed directory; an empty directory fails the test, so it cannot
    // pass on nothing.
    const QDir dir(QStringLiteral(OSC_CORPUS_DIR));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        auto p = TOSCPacket::Unpack(f.readAll());
        if (!p)
            continue; // some seeds are deliberately broken
        // The second encoding is compared with the first, not with the file, since re-encoding may
        // rewrite parts such as bundle time tags.
        const QByteArray once = Encoded(*p);
        auto again = TOSCPacket::Unpack(once);
        ASSERT_TRUE(again) << name.toStdString();
        EXPECT_EQ(Encoded(*again), once) << name.toStdString();
    }
}
