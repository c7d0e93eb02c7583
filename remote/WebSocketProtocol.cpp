/*
 * Works the WebSocket wire format on byte arrays. parseHandshake checks a request head and pulls
 * out its key and origin; upgradeResponse and refusalResponse build the answers. parseClientFrame
 * decodes one masked client frame; serverFrame and closeFrame build the unmasked frames the server
 * sends. MessageAssembler is the only part that keeps state: it holds one fragmented message
 * across take() calls and checks close payloads and UTF-8. The parsers answer Incomplete when
 * bytes are missing, so callers parse again from the same start once more arrive.
 */
#include "remote/WebSocketProtocol.h"

#include <QCryptographicHash>
#include <QList>

namespace tessaly::remote::ws {

namespace {

// The fixed string appended to the client's key before hashing in acceptKey().
const QByteArray kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

HandshakeRequest refused(int status, const QByteArray& reason) {
    HandshakeRequest r;
    r.state = HandshakeRequest::State::Refused;
    r.status = status;
    r.reason = reason;
    return r;
}

// True when the comma-separated header value holds `token` (any case).
bool hasToken(const QByteArray& value, const char* token) {
    // For example "keep-alive, Upgrade" holds "upgrade". The trailing comma that parseHandshake
    // adds leaves an empty part, which never matches.
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isTextLine(QByteArrayView line) {
    // Control bytes other than tab, and DEL, are refused; bytes from 0x80 up pass because the cast
    // makes them large.
    for (char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return false;
    return true;
}

ClientFrame invalidFrame(quint16 code, const QByteArray& reason) {
    ClientFrame f;
    f.state = ClientFrame::State::Invalid;
    f.closeCode = code;
    f.reason = reason;
    return f;
}

bool validCloseCode(quint16 code) {
    // Accepts 1000–1003, 1007–1014 and 3000–4999; 1004–1006, anything below 1000 and 1015–2999 are
    // refused.
    if (code >= 3000 && code <= 4999)
        return true;
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || code == 1012 ||
           code == 1013 || code == 1014;
}

// The whole text as UTF-8, or nothing when it is not valid UTF-8.
std::optional<QString> decodeUtf8(QByteArrayView bytes) {
    // Stateless makes each call stand alone, so a sequence cut off at the end counts as an error;
    // ConvertInitialBom keeps a leading byte-order mark as a character instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// --- Opening handshake -------------------------------------------------------

HandshakeRequest parseHandshake(QByteArrayView bytes, qsizetype maxHeadBytes) {
    qsizetype end = bytes.indexOf(QByteArrayView("\r\n\r\n"));
    qsizetype endLength = 4;
    // With maxHeadBytes 8192: no blank line after 8000 bytes is Incomplete, no blank line after
    // 9000 bytes is 431, and a blank line found at 9000 is also 431.
    if (end < 0 || end > maxHeadBytes) {
        if (end < 0 && bytes.size() <= maxHeadBytes)
            return {};
        return refused(431, "request head too large");
    }
    // Splitting on '\n' leaves each '\r' behind, to be trimmed or chopped line by line.
    const QList<QByteArray> lines = bytes.first(end).toByteArray().split('\n');
    const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET" || requestLine[1].isEmpty() ||
        requestLine[2] != "HTTP/1.1")
        return refused(400, "not a GET request over HTTP/1.1");

    HandshakeRequest r;
    QByteArray upgrade, connection, version;
    bool keySeen = false;
    // Header names are matched without case. Repeated Upgrade and Connection headers are joined
    // with commas, and a later version header replaces an earlier one.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, is refused.
        if (colon <= 0 || !isTextLine(line))
            return refused(400, "malformed header line");
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (name == "upgrade") {
            upgrade += value + ',';
        } else if (name == "connection") {
            connection += value + ',';
        } else if (name == "sec-websocket-version") {
            version = value;
        } else if (name == "sec-websocket-key") {
            if (keySeen)
                return refused(400, "more than one key");
            keySeen = true;
            r.key = value;
        } else if (name == "origin") {
            // Two origins could be read two ways; neither is taken.
            if (r.origin)
                return refused(400, "more than one origin");
            r.origin = value;
        }
    }
    if (!hasToken(upgrade, "websocket") || !hasToken(connection, "upgrade"))
        return refused(400, "not a WebSocket upgrade");
    if (version != "13")
        return refused(426, "WebSocket version not 13");
    // The key must decode from base64 to exactly 16 bytes.
    if (QByteArray::fromBase64(r.key).size() != 16)
        return refused(400, "malformed key");
    r.state = HandshakeRequest::State::Complete;
    // Includes the four-byte blank line, so the caller can remove exactly the head.
    r.length = end + endLength;
    return r;
}

QByteArray acceptKey(QByteArrayView key) {
    // SHA-1 over the key as sent plus kGuid, then base64.
    return QCryptographicHash::hash(key.toByteArray() + kGuid, QCryptographicHash::Sha1).toBase64();
}

QByteArray upgradeResponse(QByteArrayView key) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           acceptKey(key) + "\r\n\r\n";
}

QByteArray refusalResponse(int status) {
    QByteArray text;
    QByteArray extra;
    switch (status) {
    case 403:
        text = "403 Forbidden";
        break;
    case 426:
        text = "426 Upgrade Required";
        extra = "Sec-WebSocket-Version: 13\r\n";
        break;
    case 431:
        text = "431 Request Header Fields Too Large";
        break;
    case 503:
        text = "503 Service Unavailable";
        break;
    default:
        text = "400 Bad Request";
        break;
    }
    // Content-Length counts the newline: "400 Bad Request\n" is 16 bytes.
    const QByteArray body = text + "\n";
    return "HTTP/1.1 " + text + "\r\n" + extra +
           "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// --- Frames -------------------------------------------------------------------

ClientFrame parseClientFrame(QByteArrayView bytes, qint64 maxPayload) {
    if (bytes.size() < 2)
        return {};
    const auto* b = reinterpret_cast<const uchar*>(bytes.data());
    // Byte 0 holds FIN in its top bit, three reserved bits (0x70) and the opcode in its low four
    // bits.
    const bool fin = b[0] & 0x80;
    const int opcode = b[0] & 0x0f;
    if (b[0] & 0x70)
        return invalidFrame(CloseProtocolError, "reserved bits set");
    // Close, ping and pong all have bit 0x08 set.
    const bool control = opcode & 0x08;
    if (opcode != OpContinuation && opcode != OpText && opcode != OpBinary && opcode != OpClose &&
        opcode != OpPing && opcode != OpPong)
        return invalidFrame(CloseProtocolError, "reserved opcode");
    if (!(b[1] & 0x80))
        return invalidFrame(CloseProtocolError, "unmasked client frame");
    quint64 length = b[1] & 0x7f;
    qsizetype at = 2;
    // Tested before the extended length, so a control frame that announces 126 or 127 is refused
    // at once.
    if (control && (length > 125 || !fin))
        return invalidFrame(CloseProtocolError, "malformed control frame");
    if (length == 126) {
        if (bytes.size() < 4)
            return {};
        // A 16-bit length below 126 should have used the 7-bit form.
        length = (quint64(b[2]) << 8) | b[3];
        if (length < 126)
            return invalidFrame(CloseProtocolError, "length not in its shortest form");
        at = 4;
    } else if (length == 127) {
        if (bytes.size() < 10)
            return {};
        length = 0;
        for (int i = 0; i < 8; ++i)
            length = (length << 8) | b[2 + i];
        // A 64-bit length must have its top bit clear and be at least 65536.
        if (length >> 63)
            return invalidFrame(CloseProtocolError, "length out of range");
        if (length < 65536)
            return invalidFrame(CloseProtocolError, "length not in its shortest form");
        at = 10;
    }
    // Checked before the payload arrives, so a frame that announces too much ends things without
    // being buffered.
    if (length > quint64(maxPayload))
        return invalidFrame(CloseTooBig, "frame too large");
    // The header, four mask bytes and the whole payload must be present.
    if (bytes.size() < at + 4 + qsizetype(length))
        return {};
    const uchar* mask = b + at;
    at += 4;
    ClientFrame f;
    f.state = ClientFrame::State::Complete;
    f.fin = fin;
    f.opcode = opcode;
    f.payload = bytes.sliced(at, qsizetype(length)).toByteArray();
    for (qsizetype i = 0; i < f.payload.size(); ++i)
        f.payload[i] = char(uchar(f.payload[i]) ^ mask[i % 4]);
    f.length = at + qsizetype(length);
    return f;
}

QByteArray serverFrame(int opcode, QByteArrayView payload) {
    QByteArray out;
    out.reserve(payload.size() + 10);
    // FIN is always set: the server never sends fragments.
    out += char(0x80 | (opcode & 0x0f));
    const quint64 n = quint64(payload.size());
    // A 300-byte payload gets 126 followed by 0x01 0x2C; 70000 bytes get 127 and eight length
    // bytes.
    if (n < 126) {
        out += char(n);
    } else if (n < 65536) {
        out += char(126);
        out += char(n >> 8);
        out += char(n & 0xff);
    } else {
        out += char(127);
        for (int i = 7; i >= 0; --i)
            out += char((n >> (8 * i)) & 0xff);
    }
    out += payload;
    return out;
}

QByteArray closeFrame(quint16 code, QByteArrayView reason) {
    QByteArray payload;
    payload += char(code >> 8);
    payload += char(code & 0xff);
    // The reason is cut to 123 bytes, so with the two code bytes the payload stays within a
    // control frame's 125.
    payload += reason.first(std::min<qsizetype>(reason.size(), 123));
    return serverFrame(OpClose, payload);
}

// --- Messages ----------------------------------------------------------------

MessageAssembler::Event MessageAssembler::take(const ClientFrame& frame) {
    using Kind = Event::Kind;
    Event e;
    // Returns a copy of e turned into an Error.
    auto error = [&e](quint16 code, const QByteArray& reason) {
        e.kind = Kind::Error;
        e.code = code;
        e.reason = reason;
        return e;
    };
    switch (frame.opcode) {
    case OpPing:
        e.kind = Kind::Ping;
        e.data = frame.payload;
        return e;
    case OpPong:
        e.kind = Kind::Pong;
        e.data = frame.payload;
        return e;
    case OpClose: {
        e.kind = Kind::Close;
        // A close frame without payload reports CloseNormal and an empty reason.
        e.code = CloseNormal;
        const QByteArray& p = frame.payload;
        if (p.size() == 1)
            return error(CloseProtocolError, "malformed close frame");
        if (p.size() >= 2) {
            e.code = quint16((uchar(p[0]) << 8) | uchar(p[1]));
            if (!validCloseCode(e.code))
                return error(CloseProtocolError, "invalid close code");
            if (!decodeUtf8(QByteArrayView(p).sliced(2)))
                return error(CloseInvalidData, "close reason not UTF-8");
            e.reason = p.sliced(2);
        }
        return e;
    }
    case OpContinuation:
        // A continuation is accepted only inside a message that a text or binary frame began.
        if (!inMessage_)
            return error(CloseProtocolError, "continuation without a message");
        break;
    default: // text or binary
        if (inMessage_)
            return error(CloseProtocolError, "new message inside a fragmented one");
        inMessage_ = true;
        messageOpcode_ = frame.opcode;
        parts_.clear();
        break;
    }
    // The cap counts the whole message: with a 65536 limit, 60000 bytes held and a 6000-byte
    // continuation give 66000, an error, and the partial message is cleared.
    if (parts_.size() + frame.payload.size() > maxMessage_) {
        inMessage_ = false;
        parts_.clear();
        return error(CloseTooBig, "message too large");
    }
    parts_ += frame.payload;
    // A fragment that is not the last returns the None event, which the caller ignores.
    if (!frame.fin)
        return e;
    inMessage_ = false;
    // Leaves parts_ empty for the next message.
    const QByteArray whole = std::exchange(parts_, QByteArray());
    if (messageOpcode_ == OpBinary) {
        e.kind = Kind::Binary;
        e.data = whole;
        return e;
    }
    // UTF-8 is checked only on the whole message, so a character split between fragments still
    // decodes.
    const std::optional<QString> text = decodeUtf8(whole);
    if (!text)
        return error(CloseInvalidData, "text not UTF-8");
    e.kind = Kind::Text;
    e.text = *text;
    return e;
}

} // namespace tessaly::remote::ws
