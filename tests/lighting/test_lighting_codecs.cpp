// The USB interface's message framing and the Art-Net packets, byte by byte.
#include <array>
#include <gtest/gtest.h>

#include "lighting/ArtNetPackets.h"
#include "lighting/UsbDmxMessage.h"

using namespace tessaly::lighting;

namespace {
// Builds a byte array from ints, each cast to char, so values 128..255 keep their low byte as in
// the framed messages.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

// Makes an Art-Net poll reply of `size` bytes with the address at offsets 10..13; the loop bound
// keeps sizes under 14 from writing past the end, so a 13-byte reply holds only three address
// bytes.
QByteArray pollReply(int size, std::array<int, 4> ip) {
    QByteArray p(size, '\0');
    p.replace(0, 8, QByteArray("Art-Net\0", 8));
    p[8] = 0x00;
    p[9] = 0x21;
    for (int i = 0; i < 4 && 10 + i < size; ++i)
        p[10 + i] = static_cast<char>(ip[static_cast<std::size_t>(i)]);
    return p;
}
} // namespace

TEST(UsbDmxMessage, FramesTheStartUpMessagesAndAUniverse) {
    EXPECT_EQ(FrameUsbMessage(kLabelSendDmx, QByteArray(1, '\0')),
              bytes({0x7E, 6, 1, 0, 0x00, 0xE7}));
    EXPECT_EQ(FrameUsbMessage(kLabelGetParameters, QByteArray(2, '\0')),
              bytes({0x7E, 3, 2, 0, 0x00, 0x00, 0xE7}));

    std::array<std::uint8_t, kUniverseSize> universe{};
    universe[0] = 255;
    universe[512] = 7; // channel 513 travels over USB
    // Expected frame: 4 header bytes, then 514 data bytes (a leading zero, then the 513 channels),
    // then the end byte; the length 514 = 0x0202 is written low byte first, as the 1-byte and
    // 2-byte messages above show.
    const QByteArray frame = FrameUsbMessage(kLabelSendDmx, UniverseData(universe.data()));
    ASSERT_EQ(frame.size(), 4 + 514 + 1);
    EXPECT_EQ(frame.left(6), bytes({0x7E, 0x06, 0x02, 0x02, 0x00, 0xFF}));
    EXPECT_EQ(frame.mid(6, 511), QByteArray(511, '\0'));
    // universe[512] lands at 5 + 512 = 517, just before the end byte at 518.
    EXPECT_EQ(static_cast<unsigned char>(frame[517]), 7);
    EXPECT_EQ(static_cast<unsigned char>(frame[518]), 0xE7);
}

TEST(UsbDmxMessage, RefusesDataTheLengthFieldCannotHold) {
    // 0x10000 is one past what the two length bytes can hold, so framing returns nothing; 0xFFFF
    // still fits and gains the 4 header bytes and the end byte.
    EXPECT_TRUE(FrameUsbMessage(kLabelSendDmx, QByteArray(0x10000, 'x')).isEmpty());
    EXPECT_EQ(FrameUsbMessage(kLabelSendDmx, QByteArray(0xFFFF, 'x')).size(), 0xFFFF + 5);
}

TEST(UsbDmxMessage, HexDumpMarksEveryFiftiethByte) {
    EXPECT_EQ(HexDump(bytes({0x7E, 0x0a, 0xff})), QByteArray("7E 0A FF "));
    const QByteArray dump = HexDump(QByteArray(101, '\x01'));
    // Each byte prints as three characters, so the first mark follows character 150; 101 bytes
    // pass both the 50th and the 100th byte, giving two marks.
    EXPECT_EQ(dump.count("* "), 2);
    EXPECT_EQ(dump.indexOf("* "), 150); // after the 50th "01 "
    EXPECT_TRUE(HexDump({}).isEmpty());
}

TEST(UsbDmxMessage, FirmwareComesFromTheParametersAnswerOnly) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString firmware;
    };
    // The first two data bytes give the firmware as second.first: 0x44, 0x01 reads "1.68" and
    // 0x02, 0x04 reads "4.2"; in the second case, bytes before the start byte are skipped.
    const Case cases[] = {
        {"answer", bytes({0x7E, 3, 5, 0, 0x44, 0x01, 9, 1, 40, 0xE7}), "1.68"},
        {"after noise", bytes({0x00, 0x7E, 0x7E, 3, 2, 0, 0x02, 0x04, 0xE7}), "4.2"},
        {"cut short", bytes({0x7E, 3, 5, 0, 0x44, 0x01, 9}), ""},
        {"other label", bytes({0x7E, 5, 2, 0, 0x44, 0x01, 0xE7}), ""},
        {"length past end", bytes({0x7E, 3, 0xFF, 0xFF, 1, 2, 0xE7}), ""},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareOfReply(c.bytes), c.firmware) << c.name;
}

TEST(ArtNetPackets, ArtDmxCarriesChannelsOneTo512) {
    std::array<std::uint8_t, kUniverseSize> universe{};
    universe[0] = 128;
    universe[511] = 9;
    universe[512] = 77; // channel 513 has no place in ArtDmx
    const QByteArray p = ArtDmxPacket(0, 0, universe.data());
    // 18 header bytes plus channels 1..512, so 512 + 18 = 530.
    ASSERT_EQ(p.size(), 530);
    EXPECT_EQ(p.left(18),
              QByteArray("Art-Net\0", 8) + bytes({0x00, 0x50, 0, 14, 0, 1, 0, 0, 2, 0}));
    EXPECT_EQ(static_cast<unsigned char>(p[18]), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(p[529]), 9);
    EXPECT_EQ(p.count(static_cast<char>(77)), 0);
    // Sub-net and universe share byte 14.
    EXPECT_EQ(static_cast<unsigned char>(ArtDmxPacket(2, 0x13, universe.data())[14]), 0x23);
}

TEST(ArtNetPackets, ArtPollIsFourteenBytes) {
    EXPECT_EQ(ArtPollPacket(), QByteArray("Art-Net\0", 8) + bytes({0x00, 0x20, 0, 14, 0, 0}));
}

TEST(ArtNetPackets, PollRepliesGiveAddressAndNames) {
    QByteArray full = pollReply(239, {10, 0, 0, 42});
    full.replace(26, 6, "Dimmer");
    full.replace(44, 11, "Rack\x01 left\n");
    // The address comes from bytes 10..13, the short name from offset 26 and the long name from
    // offset 44.
    const auto node = ParseArtPollReply(full);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->address, "10.0.0.42");
    EXPECT_EQ(node->shortName, "Dimmer");
    EXPECT_EQ(node->longName, "Rack left"); // control characters dropped

    // 14 bytes hold the address and nothing more, which is still a valid reply with empty names.
    const auto bare = ParseArtPollReply(pollReply(14, {192, 168, 1, 255}));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->address, "192.168.1.255");
    EXPECT_TRUE(bare->shortName.isEmpty());

    // A reply of 65507 bytes, the largest UDP payload over IPv4, is still parsed.
    EXPECT_TRUE(ParseArtPollReply(pollReply(65507, {1, 2, 3, 4})));
    EXPECT_FALSE(ParseArtPollReply(pollReply(13, {1, 2, 3, 4}))) << "too short for the address";
    EXPECT_FALSE(ParseArtPollReply(ArtPollPacket())) << "a poll is no reply";
    EXPECT_FALSE(ParseArtPollReply(QByteArray(9, '\0')));
    EXPECT_FALSE(ParseArtPollReply({}));
}
