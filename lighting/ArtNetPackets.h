#pragma once
// Art-Net (protocol version 14) packets: the DMX data packet and the poll the
// program sends, and the poll reply it reads. Pure functions over bytes; the
// socket is ArtNetSocket's business.
#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QString>

namespace tessaly::lighting {

constexpr quint16 kArtNetPort = 6454;
constexpr std::uint16_t kOpPoll = 0x2000;
constexpr std::uint16_t kOpPollReply = 0x2100;
constexpr std::uint16_t kOpDmx = 0x5000;
constexpr int kArtDmxSize = 530; // 18-byte header and 512 channels
constexpr int kArtPollSize = 14;

// ArtDmx of channels 1..512 at `dmx` (512 bytes are read), sequence 0,
// physical port 1, net 0.
QByteArray ArtDmxPacket(std::uint8_t subnet, std::uint8_t universe, const std::uint8_t* dmx);

// ArtPoll, TalkToMe 0.
QByteArray ArtPollPacket();

// A node as its poll reply describes it.
struct ArtNode {
    QString address;   // "a.b.c.d"
    QString shortName; // empty when the reply is too short to hold it
    QString longName;
};

// A node's address as the settings and the dialog hold it: exactly four
// decimal numbers 0..255 joined by "." ("10.0.0" is no address here, though
// the system's own parser would read it as 10.0.0.0).
bool isArtNetAddress(const QString& text);

// True for a poll reply: OpCode 0x2100 at offset 8, low byte first.
bool isArtPollReply(const QByteArray& packet);

// The node of a poll reply; nothing when the packet is no poll reply or too
// short to hold the address (bytes 10..13). The names are read when present
// (short name at 26, 18 bytes; long name at 44, 64 bytes), up to their first
// zero byte and without control characters.
std::optional<ArtNode> ParseArtPollReply(const QByteArray& packet);

} // namespace tessaly::lighting
