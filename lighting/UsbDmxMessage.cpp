/*
 * Builds and reads the byte frames of the interface's message format, with no state shared between
 * calls. FrameUsbMessage wraps a label and its data between the two delimiters with a
 * little-endian length, and UniverseData supplies the data for a universe send. HexDump formats
 * any bytes for the log, and FirmwareOfReply scans received bytes for a complete label-3 answer.
 */
#include "lighting/UsbDmxMessage.h"

namespace tessaly::lighting {

QByteArray FrameUsbMessage(std::uint8_t label, const QByteArray& data) {
    if (data.size() > 0xFFFF)
        return {};
    const auto length = static_cast<unsigned>(data.size());
    QByteArray message;
    message.reserve(data.size() + 5);
    message.append(static_cast<char>(kStartDelimiter));
    message.append(static_cast<char>(label));
    // The length goes low byte first; for example, 514 bytes of universe data (0x0202) give 0x02
    // then 0x02, and the whole message is 519 bytes.
    message.append(static_cast<char>(length & 0xFF));
    message.append(static_cast<char>(length >> 8));
    message.append(data);
    message.append(static_cast<char>(kEndDelimiter));
    return message;
}

QByteArray UniverseData(const std::uint8_t* universe) {
    // Byte 0 stays zero as the start code, so each level moves up by one: universe[0] lands at
    // data[1], giving 514 bytes in all.
    QByteArray data(static_cast<qsizetype>(kUniverseSize + 1), '\0');
    for (std::size_t i = 0; i < kUniverseSize; ++i)
        data[static_cast<qsizetype>(i + 1)] = static_cast<char>(universe[i]);
    return data;
}

QByteArray HexDump(const QByteArray& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray dump;
    dump.reserve(bytes.size() * 3 + bytes.size() / 25 + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dump.append(digits[b >> 4]);
        dump.append(digits[b & 0x0F]);
        dump.append(' ');
        // The marker goes after every 50th byte: at i = 49, 99, and so on.
        if ((i + 1) % 50 == 0)
            dump.append("* ");
    }
    return dump;
}

QString FirmwareOfReply(const QByteArray& bytes) {
    for (qsizetype i = bytes.indexOf(static_cast<char>(kStartDelimiter)); i >= 0;
         i = bytes.indexOf(static_cast<char>(kStartDelimiter), i + 1)) {
        // The label and both length bytes must be present after the start byte. Otherwise the next
        // 0x7E is tried, since that value can also occur inside data.
        if (i + 4 > bytes.size() || static_cast<unsigned char>(bytes[i + 1]) != kLabelGetParameters)
            continue;
        const int length = static_cast<unsigned char>(bytes[i + 2]) |
                           static_cast<unsigned char>(bytes[i + 3]) << 8;
        const qsizetype end = i + 4 + length;
        // Fewer than two data bytes would hold no version, and the end delimiter must sit exactly
        // where the length points. An answer still arriving fails this check until more bytes
        // come.
        if (length < 2 || end >= bytes.size() ||
            static_cast<unsigned char>(bytes[end]) != kEndDelimiter)
            continue;
        // The high byte comes first as the major number; for example, data 0x04 0x02 gives "2.4".
        return QString::number(static_cast<unsigned char>(bytes[i + 5])) + QLatin1Char('.') +
               QString::number(static_cast<unsigned char>(bytes[i + 4]));
    }
    return {};
}

} // namespace tessaly::lighting
