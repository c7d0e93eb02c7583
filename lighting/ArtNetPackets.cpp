/*
 * Builds the ArtDmx and ArtPoll packets and reads ArtPollReply packets as plain byte arrays.
 * putHeader writes the 12 bytes both outgoing packets start with: the ID with its closing zero,
 * the OpCode low byte first, then the protocol version high byte first (0, 14). The reply parser
 * checks the OpCode and then the length before reading the address and the two names.
 */
#include "lighting/ArtNetPackets.h"

#include <cstring>
#include <QStringList>

namespace tessaly::lighting {

namespace {
constexpr char kId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};
constexpr std::uint8_t kProtocolVersion = 14;

// The packet must already hold at least 12 bytes; both callers size it before calling.
void putHeader(QByteArray& packet, std::uint16_t opCode) {
    std::memcpy(packet.data(), kId, sizeof kId);
    packet[8] = static_cast<char>(opCode & 0xFF);
    packet[9] = static_cast<char>(opCode >> 8);
    packet[10] = 0;
    packet[11] = static_cast<char>(kProtocolVersion);
}

// mid stops at the end of the packet, so a reply cut short gives a shorter name or, past the
// offset, an empty one. Bytes below 0x20 and 0x7F are dropped; bytes from 0x80 up are kept as
// Latin-1.
QString nameAt(const QByteArray& packet, qsizetype offset, qsizetype length) {
    if (packet.size() <= offset)
        return {};
    const QByteArray field = packet.mid(offset, length);
    QString name;
    for (const char c : field) {
        if (c == '\0')
            break;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F)
            name.append(QChar::fromLatin1(c));
    }
    return name.trimmed();
}
} // namespace

QByteArray ArtDmxPacket(std::uint8_t subnet, std::uint8_t universe, const std::uint8_t* dmx) {
    QByteArray packet(kArtDmxSize, '\0');
    putHeader(packet, kOpDmx);
    packet[12] = 0; // sequencing off
    packet[13] = 1; // physical port
    // Subnet in the high four bits, universe in the low four: subnet 2, universe 5 gives 37. A
    // subnet above 15 wraps: subnet 16, universe 0 gives 0.
    packet[14] = static_cast<char>((subnet * 16 + (universe & 15)) & 0xFF);
    packet[15] = 0; // net
    packet[16] = 2; // length 512, high byte first
    packet[17] = 0;
    // Exactly 512 bytes are read from dmx, whatever the caller holds.
    std::memcpy(packet.data() + 18, dmx, 512);
    return packet;
}

QByteArray ArtPollPacket() {
    QByteArray packet(kArtPollSize, '\0');
    putHeader(packet, kOpPoll);
    packet[12] = 0; // TalkToMe
    packet[13] = 0;
    return packet;
}

bool isArtPollReply(const QByteArray& packet) {
    if (packet.size() < 10)
        return false;
    // Low byte first: bytes 0x00 then 0x21 give 0x2100.
    const auto op = static_cast<std::uint16_t>(static_cast<unsigned char>(packet[8]) |
                                               static_cast<unsigned char>(packet[9]) << 8);
    return op == kOpPollReply;
}

std::optional<ArtNode> ParseArtPollReply(const QByteArray& packet) {
    if (!isArtPollReply(packet) || packet.size() < 14)
        return std::nullopt;
    ArtNode node;
    for (int i = 10; i < 14; ++i) {
        if (i > 10)
            node.address.append(QLatin1Char('.'));
        node.address.append(QString::number(static_cast<unsigned char>(packet[i])));
    }
    node.shortName = nameAt(packet, 26, 18);
    node.longName = nameAt(packet, 44, 64);
    return node;
}

bool isArtNetAddress(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // At most three digits, so "010" passes as 10 while "0010" fails.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        // "256" passes the digit checks and is refused here.
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace tessaly::lighting
