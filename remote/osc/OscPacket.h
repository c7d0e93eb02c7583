#pragma once
// OSC 1.0 packets: messages and bundles, to and from datagram bytes.
//
// Wire rules kept here:
// - an OSC-string is its bytes, then 1 to 4 zero bytes to a multiple of 4 (a
//   string whose length is already a multiple of 4 gets 4 zero bytes);
// - a blob is a 32-bit big-endian size, the bytes, then 0 to 3 zero bytes;
// - "i" and "f" are 32 bits big-endian;
// - a bundle is "#bundle\0", an 8-byte time tag, then per element a 32-bit
//   big-endian size and the element. Bundles we send always carry time tag 1
//   ("immediately"); a received time tag is handed to the messages but not
//   acted on.
//
// Received packets come from anyone on the network. Unpack never reads past
// the bytes it is given, never allocates more than the datagram's size, caps
// the nesting of bundles and returns nullptr for anything malformed: a missing
// NUL, a type-tag string that does not start with ",", an argument or bundle
// element that runs past its end, an address that does not start with "/".
// The types "i", "f" and "s" are what the program uses; the other OSC 1.0
// argument types are stepped over by their sizes ("b", "h", "t", "d", "S",
// "c", "r", "m"; "T", "F", "N", "I", "[", "]" carry no data). A tag we do not
// know at all consumes no data.
#include <memory>
#include <QByteArray>
#include <QString>
#include <vector>

namespace tessaly::remote {

class TOSCMessage;

class TOSCPacket {
public:
    virtual ~TOSCPacket() = default;

    // The first message, depth first, whose address pattern matches the fixed
    // address and that has not matched before; it is marked as matched.
    virtual TOSCMessage* MatchAddress(const QString& address) = 0;
    virtual QByteArray ToOSCBytes() = 0;
    // Clears the matched marks so that the packet can match again.
    virtual void Unmatch() = 0;

    // Reads the packet in bytes[offset, offset + count); a bundle when its
    // first byte is "#", a message otherwise. timeTag is handed to messages
    // (that of the enclosing bundle, 0 outside one). nullptr when malformed.
    static std::unique_ptr<TOSCPacket> Unpack(const QByteArray& bytes, qsizetype offset,
                                              qsizetype count, double timeTag);
    // The whole datagram, or its first count bytes.
    static std::unique_ptr<TOSCPacket> Unpack(const QByteArray& bytes, qsizetype count);
    static std::unique_ptr<TOSCPacket> Unpack(const QByteArray& bytes) {
        return Unpack(bytes, bytes.size());
    }

    // Bundles nested deeper than this are rejected.
    static constexpr int MaxBundleDepth = 16;

protected:
    static std::unique_ptr<TOSCPacket> UnpackAt(const QByteArray& bytes, qsizetype offset,
                                                qsizetype count, double timeTag, int depth);
};

class TOSCMessage : public TOSCPacket {
public:
    // A message to send: the address goes through the Windows code page (so
    // that what we send is what the cue file can hold), then out as UTF-8.
    explicit TOSCMessage(const QString& address);
    // A received message: its own bytes (copied); nullptr when malformed.
    static std::unique_ptr<TOSCMessage> FromBytes(const QByteArray& bytes, double timeTag = 0);

    TOSCMessage* MatchAddress(const QString& address) override;
    QByteArray ToOSCBytes() override;
    void Unmatch() override { FMatched = false; }

    // Arguments to send. Strings go through the Windows code page, then out as
    // UTF-8; an OSC-string ends at its first NUL, so the text is cut there.
    void AddString(const QString& value);
    void AddInteger(qint32 value);
    void AddFloat(float value);
    void AddBlob(const QByteArray& value);
    // Adds value converted by type tag "f", "i" or "s". 0 when added, 1 for
    // another type tag, 2 when the text is not a number of that type.
    // Numbers are read in the program's fixed format ("." decimal).
    int AddAsBytes(char typeTag, const QString& value);

    // Reads the arguments; done on first use by the accessors. False when the
    // argument data is malformed, in which case the message has no arguments.
    bool Decode();

    const QString& Address() const { return FAddress; }
    const QString& TypeTags() const { return FTypeTags; }
    double TimeTag() const { return FTimeTag; }
    int ArgumentCount();
    // Argument bytes in host order ("i", "f"), a string's bytes without its
    // padding, a blob's data; empty when Index is out of range.
    QByteArray GetArgument(int Index);
    // 0 when the argument is not four bytes long.
    float GetArgumentAsFloat(int Index);
    qint32 GetArgumentAsInt(int Index);
    // The type-tag character of argument Index; '\0' when out of range.
    char GetTypeTag(int Index) const;

private:
    TOSCMessage() = default;

    QString FAddress;
    std::vector<QByteArray> FArguments;
    bool FIsDecoded = true;
    bool FMatched = false;
    double FTimeTag = 0;
    qsizetype FTypeTagOffset = 0;
    QString FTypeTags = QStringLiteral(",");
    QByteArray FBytes; // the received message, kept for lazy decoding
};

class TOSCBundle : public TOSCPacket {
public:
    TOSCBundle() = default;
    explicit TOSCBundle(double timeTag) : FTimeTag(timeTag) {}

    TOSCMessage* MatchAddress(const QString& address) override;
    QByteArray ToOSCBytes() override;
    void Unmatch() override;

    void Add(std::unique_ptr<TOSCPacket> Packet) { FPackets.push_back(std::move(Packet)); }
    const std::vector<std::unique_ptr<TOSCPacket>>& Packets() const { return FPackets; }
    double TimeTag() const { return FTimeTag; }

private:
    friend class TOSCPacket;
    std::vector<std::unique_ptr<TOSCPacket>> FPackets;
    double FTimeTag = 0;
};

// The wire helpers, also used by the mixer's text encoder.
// bytes followed by 1 to 4 zero bytes to a multiple of 4.
QByteArray PadOSCString(const QByteArray& bytes);
// Four bytes, most significant first.
QByteArray BigEndianBytes(quint32 value);

} // namespace tessaly::remote
