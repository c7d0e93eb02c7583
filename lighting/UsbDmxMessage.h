#pragma once
// The message format of a USB DMX interface of the "Pro" kind: every message
// is 0x7E, a label, the data length (low byte, high byte), the data and 0xE7.
// Pure functions over bytes; the serial port is UsbDmxInterface's business.
#include <cstddef>
#include <cstdint>
#include <QByteArray>
#include <QString>

namespace tessaly::lighting {

// The universe the show holds: channel n (1..513) at byte n - 1.
constexpr std::size_t kUniverseSize = 513;

constexpr std::uint8_t kLabelSendDmx = 6;       // start code + levels
constexpr std::uint8_t kLabelGetParameters = 3; // the interface answers with its parameters
constexpr std::uint8_t kStartDelimiter = 0x7E;
constexpr std::uint8_t kEndDelimiter = 0xE7;

// Frames one message. Data longer than the 16-bit length field can say is
// refused with an empty result (nothing the program sends comes near it).
QByteArray FrameUsbMessage(std::uint8_t label, const QByteArray& data);

// The data of a universe send: the DMX start code 0x00 and the 513 levels.
QByteArray UniverseData(const std::uint8_t* universe);

// The log's hexadecimal dump: each byte as two upper-case digits and a blank,
// and "* " after every 50th byte.
QByteArray HexDump(const QByteArray& bytes);

// The firmware version "major.minor" from the interface's answer to label 3
// (firmware low byte, then high byte, at the start of its data); empty when
// the bytes hold no complete answer.
QString FirmwareOfReply(const QByteArray& bytes);

} // namespace tessaly::lighting
