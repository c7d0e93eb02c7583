// The WebSocket protocol pieces over bytes: the opening handshake and its
// answers, client frames (masked, or refused), server frames, fragmented
// messages, and which page origins may connect. The examples of RFC 6455
// are used where it gives them.
#include <gtest/gtest.h>

#include "remote/OriginPolicy.h"
#include "remote/WebSocketProtocol.h"
#include "tests/remote/OscBytes.h"

using namespace tessaly::remote;
using namespace tessaly::remote::ws;
using tessaly::remote::test::Hex;

namespace {

// Builds a GET request for /chat from the given header lines; the final "\r\n" ends the header
// block, so a caller that chops the last two bytes gets a request that never finishes.
QByteArray request(const QByteArray& headers) {
    return "GET /chat HTTP/1.1\r\nHost: server.example.com\r\n" + headers + "\r\n";
}
// The four header lines a valid upgrade needs; the refusal cases add a line to it, or swap one
// out, so that exactly one rule is broken.
const QByteArray kUpgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n";

} // namespace

TEST(WebSocketHandshake, AcceptsTheRfcExampleAndAnswersWithItsKey) {
    const QByteArray r = request(kUpgrade + "Origin: http://example.com\r\n") + "extra";
    const HandshakeRequest h = parseHandshake(r, 8192);
    ASSERT_EQ(h.state, HandshakeRequest::State::Complete);
    // The length stops at the blank line, so the five bytes of "extra" that follow are left over
    // for frame parsing rather than taken as part of the request.
    EXPECT_EQ(h.length, r.size() - 5);
    EXPECT_EQ(h.origin, QByteArray("http://example.com"));
    EXPECT_EQ(acceptKey(h.key), QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    EXPECT_TRUE(upgradeResponse(h.key).startsWith("HTTP/1.1 101 Switching Protocols\r\n"));
    EXPECT_TRUE(
        upgradeResponse(h.key).contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    // With no Origin header the field stays empty instead of holding an empty string; OriginPolicy
    // below allows the empty optional but refuses "".
    EXPECT_FALSE(parseHandshake(request(kUpgrade), 8192).origin.has_value());
}

TEST(WebSocketHandshake, RefusesWhatIsNotAWebSocketUpgrade) {
    const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // Each case breaks one rule: wrong method, HTTP/1.0, no Upgrade, a Connection without the
    // Upgrade token, version 8 (426), a key too short, a second key, two Origins, a line without a
    // colon, and headers past the 8192-byte limit (431), with or without a line end.
    const struct {
        QByteArray bytes;
        // Status 0 marks input that is only cut short; the parser must wait for more bytes instead
        // of refusing it.
        int status; // 0: incomplete
    } cases[] = {
        {request(kUpgrade).chopped(2), 0},
        {"POST /chat HTTP/1.1\r\n" + kUpgrade + "\r\n", 400},
        {"GET /chat HTTP/1.0\r\n" + kUpgrade + "\r\n", 400},
        {request("Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n" + key), 400},
        {request("Upgrade: websocket\r\nConnection: keep-alive\r\nSec-WebSocket-Version: 13\r\n" +
                 key),
         400},
        {request("Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
                 "Sec-WebSocket-Version: 8\r\n" +
                 key),
         426},
        {request("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Key: c2hvcnQ=\r\n"),
         400},
        {request(kUpgrade + key), 400},
        {request(kUpgrade + "Origin: http://a\r\nOrigin: http://b\r\n"), 400},
        {request(kUpgrade + "Bad header\r\n"), 400},
        {request(kUpgrade + "X: " + QByteArray(9000, 'x') + "\r\n"), 431},
        {QByteArray(9000, 'G'), 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.left(60).constData());
        const HandshakeRequest h = parseHandshake(c.bytes, 8192);
        // An incomplete request has no status, so the refusal checks are skipped for it.
        if (c.status == 0) {
            EXPECT_EQ(h.state, HandshakeRequest::State::Incomplete);
            continue;
        }
        ASSERT_EQ(h.state, HandshakeRequest::State::Refused);
        // The status that parseHandshake picks also sets the start line of refusalResponse.
        EXPECT_EQ(h.status, c.status);
        EXPECT_TRUE(
            refusalResponse(h.status).startsWith("HTTP/1.1 " + QByteArray::number(c.status)));
    }
    // A 426 answer must also name the version the server speaks.
    EXPECT_TRUE(refusalResponse(426).contains("Sec-WebSocket-Version: 13\r\n"));
}

TEST(WebSocketFrames, ReadsMaskedClientFramesAndRefusesTheRest) {
    using State = ClientFrame::State;
    // For Invalid cases, code is the close code: 1002 for breaches of the framing rules, and 1009
    // when the length in the header alone exceeds the limit, before any payload has arrived.
    const struct {
        const char* what;
        QByteArray bytes;
        State state;
        int opcode;
        QByteArray payload;
        quint16 code;
    } cases[] = {
        {"masked Hello (RFC)", Hex("81 85 37 fa 21 3d 7f 9f 4d 51 58"), State::Complete, 1, "Hello",
         0},
        {"unmasked Hello (RFC)", Hex("81 05 48 65 6c 6c 6f"), State::Invalid, 0, "", 1002},
        {"half a frame", Hex("81 85 37 fa 21 3d 7f"), State::Incomplete, 0, "", 0},
        {"one byte", Hex("81"), State::Incomplete, 0, "", 0},
        {"reserved bit", Hex("c1 80 00 00 00 00"), State::Invalid, 0, "", 1002},
        {"reserved opcode", Hex("83 80 00 00 00 00"), State::Invalid, 0, "", 1002},
        {"long control frame", Hex("89 fe 00 7e"), State::Invalid, 0, "", 1002},
        {"fragmented ping", Hex("09 80 00 00 00 00"), State::Invalid, 0, "", 1002},
        {"length not shortest", Hex("81 fe 00 05 00 00 00 00") + "hello", State::Invalid, 0, "",
         1002},
        {"too large, known from the header", Hex("81 ff 00 00 00 00 00 01 00 01"), State::Invalid,
         0, "", 1009},
        {"empty masked ping", Hex("89 80 01 02 03 04"), State::Complete, 9, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument is the payload limit; length counts the whole frame with its header
        // and mask, and each case holds exactly one frame, so it must equal the byte count.
        const ClientFrame f = parseClientFrame(c.bytes, 64 * 1024);
        ASSERT_EQ(f.state, c.state);
        if (c.state == State::Complete) {
            EXPECT_EQ(f.opcode, c.opcode);
            EXPECT_EQ(f.payload, c.payload);
            EXPECT_EQ(f.length, c.bytes.size());
        }
        if (c.state == State::Invalid) {
            EXPECT_EQ(f.closeCode, c.code);
        }
    }
    // A 256-byte masked binary frame with its 16-bit length.
    QByteArray big = Hex("82 fe 01 00 00 00 00 00") + QByteArray(256, 'b');
    // A payload of 256 bytes needs the 16-bit extended length form, which is used from 126 up to
    // 65535 bytes.
    const ClientFrame f = parseClientFrame(big, 64 * 1024);
    ASSERT_EQ(f.state, State::Complete);
    EXPECT_EQ(f.payload, QByteArray(256, 'b'));
}

TEST(WebSocketFrames, ServerFramesAreUnmaskedWithTheShortestLength) {
    // Server frames carry no mask and use the shortest length form: one byte up to 125, marker 126
    // with 16 bits, marker 127 with 64 bits from 65536, as the three checks show at their edges.
    EXPECT_EQ(serverFrame(OpText, "Hello"), Hex("81 05") + "Hello");
    EXPECT_EQ(serverFrame(OpPing, {}), Hex("89 00"));
    EXPECT_EQ(serverFrame(OpText, QByteArray(126, 'x')).left(4), Hex("81 7e 00 7e"));
    EXPECT_EQ(serverFrame(OpText, QByteArray(65536, 'x')).left(10),
              Hex("81 7f 00 00 00 00 00 01 00 00"));
    // closeFrame puts the two-byte code before the reason, so the payload length is 2 + 3 = 5.
    EXPECT_EQ(closeFrame(1002, "bad"), Hex("88 05 03 ea") + "bad");
}

TEST(WebSocketMessages, FragmentsMakeOneMessageAndFaultsEndTheConnection) {
    using Kind = MessageAssembler::Event::Kind;
    // Builds a frame already marked Complete, so the assembler is tested apart from byte parsing.
    auto frame = [](bool fin, int opcode, const QByteArray& payload) {
        ClientFrame f;
        f.state = ClientFrame::State::Complete;
        f.fin = fin;
        f.opcode = opcode;
        f.payload = payload;
        return f;
    };
    // 16 is the message size limit in bytes; the "longer than the limit" fault goes past it with
    // 10 + 7 = 17 bytes.
    MessageAssembler m(16);
    // "Hel" + "lo" (RFC), with a ping between the fragments.
    EXPECT_EQ(m.take(frame(false, OpText, "Hel")).kind, Kind::None);
    // A control frame between fragments is reported at once and leaves the partial text message in
    // place for the continuation.
    EXPECT_EQ(m.take(frame(true, OpPing, "p")).kind, Kind::Ping);
    const auto hello = m.take(frame(true, OpContinuation, "lo"));
    EXPECT_EQ(hello.kind, Kind::Text);
    EXPECT_EQ(hello.text, QStringLiteral("Hello"));
    // The text is checked and decoded as UTF-8, so two bytes make one character here.
    EXPECT_EQ(m.take(frame(true, OpText, "\xc3\x9c")).text, QStringLiteral("Ü"));

    const struct {
        const char* what;
        std::vector<ClientFrame> frames;
        quint16 code;
    } faults[] = {
        {"continuation of nothing", {frame(true, OpContinuation, "x")}, 1002},
        {"a new message inside one", {frame(false, OpText, "a"), frame(true, OpText, "b")}, 1002},
        {"invalid UTF-8", {frame(true, OpText, "\xc3\x28")}, 1007},
        {"UTF-8 cut between fragments, never completed",
         {frame(false, OpText, "\xe2\x82"), frame(true, OpContinuation, "")},
         1007},
        {"longer than the limit",
         {frame(false, OpText, "0123456789"), frame(true, 0, "0123456")},
         1009},
        {"close frame of one byte", {frame(true, OpClose, "\x03")}, 1002},
        {"close code 1005", {frame(true, OpClose, QByteArray("\x03\xed", 2))}, 1002},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        // A fresh assembler per case keeps any half-message from m out; only the last event is
        // checked, since earlier frames of a case may be accepted.
        MessageAssembler a(16);
        MessageAssembler::Event e;
        for (const ClientFrame& part : f.frames)
            e = a.take(part);
        EXPECT_EQ(e.kind, Kind::Error);
        EXPECT_EQ(e.code, f.code);
    }
    // m is still in a clean state because every fault used its own assembler; a well-formed close
    // frame yields its code.
    const auto close = m.take(frame(true, OpClose,
                                    QByteArray("\x03\xe8"
                                               "bye",
                                               5)));
    EXPECT_EQ(close.kind, Kind::Close);
    EXPECT_EQ(close.code, 1000);
}

TEST(OriginPolicy, OnlyThisComputersPagesAndNativeClients) {
    // The policy is built from the names and addresses counted as this computer; the cases show
    // names compared without case and an IPv4-mapped IPv6 address matching its IPv4 form.
    const OriginPolicy policy(
        {"localhost", "ShowPC", "showpc.local"},
        {QHostAddress("127.0.0.1"), QHostAddress("192.168.1.10"), QHostAddress("::1")});
    const struct {
        std::optional<QByteArray> origin;
        bool allowed;
    } cases[] = {
        {std::nullopt, true},
        {"http://192.168.1.10:8880", true},
        {"http://showpc:8880", true},
        {"http://SHOWPC.local", true},
        {"https://localhost", true},
        {"http://[::1]:8880", true},
        {"http://[::ffff:192.168.1.10]:8880", true},
        {"http://192.168.1.11:8880", false},
        {"http://evil.example", false},
        {"http://showpc.evil.example", false},
        {"http://192.168.1.10.nip.io", false},
        {"ws://192.168.1.10", false},
        {"null", false},
        {"", false},
        {"http://", false},
    };
    // A missing Origin is allowed, but "null", an empty value or a bare scheme is refused, as is a
    // host that only begins with an allowed name, or a ws scheme.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin.value_or("(none)").constData());
        // allows takes the optional as it is, so a missing header stays apart from an empty one.
        EXPECT_EQ(policy.allows(c.origin), c.allowed);
    }
}
