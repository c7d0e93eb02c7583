#pragma once
// The server side of the WebSocket protocol (RFC 6455) as pure functions over
// bytes: the opening handshake a client sends and the answers to it, the
// frames a client sends (which must be masked) and the frames the server
// sends, and the putting together of fragmented messages. No sockets here;
// WebSocketConnection feeds it what arrives.
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace tessaly::remote::ws {

// Close codes used here.
enum CloseCode : quint16 {
    CloseNormal = 1000,
    CloseGoingAway = 1001,
    CloseProtocolError = 1002,
    CloseInvalidData = 1007,
    ClosePolicy = 1008,
    CloseTooBig = 1009,
    CloseTryLater = 1013,
};

enum Opcode : int {
    OpContinuation = 0x0,
    OpText = 0x1,
    OpBinary = 0x2,
    OpClose = 0x8,
    OpPing = 0x9,
    OpPong = 0xA,
};

// --- Opening handshake -------------------------------------------------------

struct HandshakeRequest {
    enum class State { Incomplete, Complete, Refused };
    State state = State::Incomplete;
    // Bytes of the request head, its blank line included (when Complete).
    qsizetype length = 0;
    QByteArray key;                   // Sec-WebSocket-Key
    std::optional<QByteArray> origin; // absent for native clients
    int status = 0;                   // the refusal's HTTP status
    QByteArray reason;                // why it was refused, for the log
};

// Reads a client's opening handshake from the start of `bytes`. A head
// without its end yet is Incomplete unless it is already longer than
// `maxHeadBytes`.
HandshakeRequest parseHandshake(QByteArrayView bytes, qsizetype maxHeadBytes);

// The Sec-WebSocket-Accept value for a key.
QByteArray acceptKey(QByteArrayView key);
// "101 Switching Protocols" for an accepted handshake.
QByteArray upgradeResponse(QByteArrayView key);
// An HTTP refusal that ends the connection (400, 403, 426, 431, 503).
QByteArray refusalResponse(int status);

// --- Frames -------------------------------------------------------------------

struct ClientFrame {
    enum class State { Incomplete, Complete, Invalid };
    State state = State::Incomplete;
    qsizetype length = 0; // bytes of the whole frame (when Complete)
    bool fin = true;
    int opcode = 0;
    QByteArray payload; // unmasked
    quint16 closeCode = 0;
    QByteArray reason; // why it is invalid, for the log
};

// Reads one client frame from the start of `bytes`. Frames that are not
// masked, use reserved bits or opcodes, or carry a payload above
// `maxPayload` are Invalid as soon as their header shows it.
ClientFrame parseClientFrame(QByteArrayView bytes, qint64 maxPayload);

// A frame as the server sends it (never masked).
QByteArray serverFrame(int opcode, QByteArrayView payload);
QByteArray closeFrame(quint16 code, QByteArrayView reason = {});

// Whole messages out of a client's frames: text, binary, the control frames,
// or the error that ends the connection.
class MessageAssembler {
public:
    explicit MessageAssembler(qint64 maxMessageBytes) : maxMessage_(maxMessageBytes) {}

    struct Event {
        enum class Kind { None, Text, Binary, Ping, Pong, Close, Error };
        Kind kind = Kind::None;
        QString text;    // Text
        QByteArray data; // Binary, Ping, Pong
        quint16 code = 0;
        QByteArray reason; // Close, Error
    };
    // Takes a complete, valid frame.
    Event take(const ClientFrame& frame);

private:
    qint64 maxMessage_;
    bool inMessage_ = false;
    int messageOpcode_ = 0;
    QByteArray parts_;
};

} // namespace tessaly::remote::ws
