/*
 * Turns OSC datagram bytes into a tree of TOSCBundle and TOSCMessage objects and back into bytes.
 * UnpackAt checks a bundle's header and element sizes recursively. TOSCMessage::FromBytes checks a
 * message's address, type tags and argument extents up front, but keeps the raw bytes and leaves
 * building the argument list to Decode. Arguments are held as host-order byte arrays, so the Add
 * methods, the accessors and ToOSCBytes share one representation. Every call that reads, appends
 * or re-encodes arguments runs Decode first.
 */
#include "remote/osc/OscPacket.h"

#include "core/Ansi.h"
#include "core/Helpers.h"
#include "remote/osc/OscPattern.h"

#include <cstring>
#include <QtEndian>

namespace tessaly::remote {

namespace {

const char BundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

// memcpy avoids unaligned reads, since element offsets inside a datagram need not suit the host's
// alignment.
quint32 ReadBig32(const char* p) {
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromBigEndian(v);
}

quint64 ReadBig64(const char* p) {
    quint64 v;
    std::memcpy(&v, p, 8);
    return qFromBigEndian(v);
}

// Host-order bytes of a value read from the wire.
template <typename T> QByteArray HostBytes(T value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Gives a zero value when the byte count differs from sizeof(T); this is how the accessors yield 0
// for a missing or wrongly sized argument.
template <typename T> T FromHostBytes(const QByteArray& bytes) {
    T value{};
    if (bytes.size() == qsizetype(sizeof value))
        std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

// An OSC-string at pos, ending before end: its text without the NUL, and the
// position after its padding. False when the NUL or the padding is missing.
bool ReadOSCString(const QByteArray& b, qsizetype pos, qsizetype end, QByteArray* text,
                   qsizetype& next) {
    if (pos >= end)
        return false;
    const char* start = b.constData() + pos;
    // The search is limited to end - pos, so it never leaves the given slice.
    const void* nul = std::memchr(start, 0, static_cast<size_t>(end - pos));
    if (!nul)
        return false;
    const qsizetype length = static_cast<const char*>(nul) - start;
    // Length 3 pads to 4 and length 4 pads to 8: the NUL always takes at least one byte.
    const qsizetype padded = (length / 4 + 1) * 4;
    // The padding must fit before end too, not just the NUL.
    if (padded > end - pos)
        return false;
    if (text)
        *text = QByteArray(start, length);
    next = pos + padded;
    return true;
}

// Addresses and type tags are 7-bit ASCII; any other byte reads as "?".
QString AsciiText(const QByteArray& bytes) {
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        s[i] = QChar(c < 0x80 ? c : '?');
    }
    return s;
}

// Keeps only the bytes before the first NUL, since an OSC-string cannot hold one; bytes without a
// NUL come back unchanged.
QByteArray CutAtNul(QByteArray bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

// Steps over the arguments that the tags describe, starting at pos; fills out
// (one entry per tag) when given. False when an argument runs past end.
bool WalkArguments(const QByteArray& b, qsizetype pos, qsizetype end, const QString& tags,
                   std::vector<QByteArray>* out) {
    if (out) {
        out->clear();
        out->reserve(static_cast<size_t>(tags.size()));
    }
    const char* data = b.constData();
    // Character 0 of tags is the leading ","; each later character describes one argument, in
    // order.
    for (qsizetype t = 1; t < tags.size(); ++t) {
        QByteArray value;
        switch (tags[t].unicode()) {
        case 'i':
        case 'f':
        case 'c':
        case 'r':
            // Each fixed-size read checks the remaining length first, so pos never passes end.
            if (end - pos < 4)
                return false;
            // Numbers are stored in host order so that the accessors and ToOSCBytes can memcpy
            // them directly.
            value = HostBytes(ReadBig32(data + pos));
            pos += 4;
            break;
        case 'm':
            if (end - pos < 4)
                return false;
            // These four bytes are kept as they arrived, not byte-swapped.
            value = QByteArray(data + pos, 4);
            pos += 4;
            break;
        case 'h':
        case 't':
        case 'd':
            if (end - pos < 8)
                return false;
            value = HostBytes(ReadBig64(data + pos));
            pos += 8;
            break;
        case 's':
        case 'S':
            // pos is both input and output here; with out null the text is only stepped over, not
            // copied.
            if (!ReadOSCString(b, pos, end, out ? &value : nullptr, pos))
                return false;
            break;
        case 'b': {
            if (end - pos < 4)
                return false;
            // The size is read as signed so that a huge value turns negative and is refused;
            // padded rounds up to 4, so size 5 gives 8.
            const qint64 size = static_cast<qint32>(ReadBig32(data + pos));
            const qint64 padded = (size + 3) & ~qint64(3);
            // The bound leaves out the 4 size bytes: with 12 bytes left, a blob of size 8 fits,
            // but size 9 (padded 12) does not.
            if (size < 0 || padded > end - pos - 4)
                return false;
            if (out)
                value = QByteArray(data + pos + 4, static_cast<qsizetype>(size));
            pos += 4 + static_cast<qsizetype>(padded);
            break;
        }
        default:
            // "T", "F", "N", "I", "[", "]" carry no data; an unknown tag
            // consumes none either.
            break;
        }
        // Tags without data still push an empty entry, so entry t - 1 always belongs to tag t.
        if (out)
            out->push_back(std::move(value));
    }
    return true;
}

} // namespace

QByteArray PadOSCString(const QByteArray& bytes) {
    QByteArray out = bytes;
    // Always appends 1 to 4 NULs: size 5 gets 3, size 8 gets 4.
    out.append(4 - bytes.size() % 4, '\0');
    return out;
}

QByteArray BigEndianBytes(quint32 value) {
    const quint32 big = qToBigEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&big), 4);
}

// --- TOSCPacket ---------------------------------------------------------------

std::unique_ptr<TOSCPacket> TOSCPacket::Unpack(const QByteArray& bytes, qsizetype offset,
                                               qsizetype count, double timeTag) {
    return UnpackAt(bytes, offset, count, timeTag, 0);
}

std::unique_ptr<TOSCPacket> TOSCPacket::Unpack(const QByteArray& bytes, qsizetype count) {
    return UnpackAt(bytes, 0, count, 0, 0);
}

std::unique_ptr<TOSCPacket> TOSCPacket::UnpackAt(const QByteArray& bytes, qsizetype offset,
                                                 qsizetype count, double timeTag, int depth) {
    // The range check comes before any read; with count at least 1, data[0] below is in bounds.
    if (offset < 0 || count <= 0 || offset > bytes.size() || count > bytes.size() - offset)
        return nullptr;
    const char* data = bytes.constData() + offset;
    // Anything not starting with "#" is tried as a message, from a copy of just its bytes.
    if (data[0] != '#')
        return TOSCMessage::FromBytes(bytes.mid(offset, count), timeTag);

    // 16 bytes is the tag plus the 8-byte time tag; depth stops the recursion into nested bundles.
    if (depth >= MaxBundleDepth || count < 16 || std::memcmp(data, BundleTag, 8) != 0)
        return nullptr;
    // The time tag is whole seconds plus a 32-bit binary fraction: a fraction word of 2147483648
    // adds 0.5.
    const double seconds = ReadBig32(data + 8);
    const double fraction = ReadBig32(data + 12) / 4294967296.0;
    auto bundle = std::make_unique<TOSCBundle>(seconds + fraction);
    const qsizetype end = offset + count;
    qsizetype pos = offset + 16;
    while (pos < end) {
        if (end - pos < 4)
            return nullptr;
        // Each element size must be positive and fit in what remains; one bad element fails the
        // whole bundle rather than returning part of it.
        const qint64 size = static_cast<qint32>(ReadBig32(bytes.constData() + pos));
        pos += 4;
        if (size <= 0 || size > end - pos)
            return nullptr;
        // A nested element gets this bundle's time tag and one more level of depth.
        auto element =
            UnpackAt(bytes, pos, static_cast<qsizetype>(size), bundle->FTimeTag, depth + 1);
        if (!element)
            return nullptr;
        bundle->Add(std::move(element));
        pos += static_cast<qsizetype>(size);
    }
    // A bundle of exactly 16 bytes comes back with no elements.
    return bundle;
}

// --- TOSCMessage --------------------------------------------------------------

TOSCMessage::TOSCMessage(const QString& address) : FAddress(fromAnsi(toAnsi(address))) {}

std::unique_ptr<TOSCMessage> TOSCMessage::FromBytes(const QByteArray& bytes, double timeTag) {
    QByteArray address;
    qsizetype pos = 0;
    // The address must be present and start with "/"; the end of its padding becomes the type-tag
    // offset.
    if (!ReadOSCString(bytes, 0, bytes.size(), &address, pos) || !address.startsWith('/'))
        return nullptr;
    std::unique_ptr<TOSCMessage> m(new TOSCMessage());
    m->FAddress = AsciiText(address);
    m->FTimeTag = timeTag;
    m->FTypeTagOffset = pos;
    m->FBytes = bytes;
    if (pos == bytes.size())
        return m; // no type-tag string at all: a message without arguments
    QByteArray tags;
    qsizetype argsAt = 0;
    if (!ReadOSCString(bytes, pos, bytes.size(), &tags, argsAt) || !tags.startsWith(','))
        return nullptr;
    m->FTypeTags = AsciiText(tags);
    // Only the extents are checked here (out is null), so a malformed argument list is refused now
    // and the walk in Decode can be expected to succeed.
    if (!WalkArguments(bytes, argsAt, bytes.size(), m->FTypeTags, nullptr))
        return nullptr;
    // False marks FBytes as still to be decoded; a message built by the public constructor starts
    // decoded with no arguments.
    m->FIsDecoded = false;
    return m;
}

bool TOSCMessage::Decode() {
    if (FIsDecoded)
        return true;
    // Set before decoding so that a failed decode is not retried; on failure the message keeps no
    // arguments and type tags ",".
    FIsDecoded = true;
    qsizetype argsAt = 0;
    // The type-tag string is stepped over again from FTypeTagOffset to find where the arguments
    // begin.
    if (ReadOSCString(FBytes, FTypeTagOffset, FBytes.size(), nullptr, argsAt) &&
        WalkArguments(FBytes, argsAt, FBytes.size(), FTypeTags, &FArguments))
        return true;
    FArguments.clear();
    FTypeTags = QStringLiteral(",");
    return false;
}

TOSCMessage* TOSCMessage::MatchAddress(const QString& address) {
    // A message matches only once until Unmatch, so repeated MatchAddress calls on one packet
    // never return the same message twice.
    if (FMatched || !MatchOSCPattern(FAddress, address))
        return nullptr;
    FMatched = true;
    return this;
}

QByteArray TOSCMessage::ToOSCBytes() {
    // Decode first so that a received message is re-encoded from its arguments; one that failed to
    // decode writes only its address and ",".
    Decode();
    // Cutting at a NUL keeps the address a valid OSC-string.
    QByteArray out = PadOSCString(CutAtNul(FAddress.toUtf8()));
    out += PadOSCString(FTypeTags.toLatin1());
    for (qsizetype t = 1; t < FTypeTags.size(); ++t) {
        // After Decode there is one entry per tag after the ",", so t - 1 is in range.
        const QByteArray& value = FArguments[static_cast<size_t>(t - 1)];
        switch (FTypeTags[t].unicode()) {
        case 'i':
        case 'f':
        case 'c':
        case 'r':
            out += BigEndianBytes(FromHostBytes<quint32>(value));
            break;
        case 'h':
        case 't':
        case 'd': {
            const quint64 big = qToBigEndian(FromHostBytes<quint64>(value));
            out.append(reinterpret_cast<const char*>(&big), 8);
            break;
        }
        case 'm':
            // Truncates or pads to exactly 4 bytes.
            out += value.leftJustified(4, '\0', true);
            break;
        case 's':
        case 'S':
            out += PadOSCString(value);
            break;
        case 'b':
            out += BigEndianBytes(static_cast<quint32>(value.size()));
            out += value;
            // Blob padding is 0 to 3 bytes, unlike a string's: size 5 gets 3, size 8 gets none.
            out.append((4 - value.size() % 4) % 4, '\0');
            break;
        default:
            break;
        }
    }
    return out;
}

void TOSCMessage::AddString(const QString& value) {
    Decode();
    // Decode before appending, so a received message keeps its decoded arguments ahead of the new
    // one.
    FTypeTags += QLatin1Char('s');
    FArguments.push_back(CutAtNul(fromAnsi(toAnsi(value)).toUtf8()));
}

void TOSCMessage::AddInteger(qint32 value) {
    Decode();
    FTypeTags += QLatin1Char('i');
    FArguments.push_back(HostBytes(value));
}

void TOSCMessage::AddFloat(float value) {
    Decode();
    FTypeTags += QLatin1Char('f');
    FArguments.push_back(HostBytes(value));
}

void TOSCMessage::AddBlob(const QByteArray& value) {
    Decode();
    FTypeTags += QLatin1Char('b');
    FArguments.push_back(value);
}

int TOSCMessage::AddAsBytes(char typeTag, const QString& value) {
    switch (typeTag) {
    case 'f': {
        double v = 0;
        // The text is converted before anything is added, so a result of 2 leaves the message
        // unchanged.
        if (!TryFloatOf(value, v))
            return 2;
        AddFloat(static_cast<float>(v));
        return 0;
    }
    case 'i': {
        int v = 0;
        if (!TryIntOf(value, v))
            return 2;
        AddInteger(v);
        return 0;
    }
    case 's':
        AddString(value);
        return 0;
    default:
        return 1;
    }
}

int TOSCMessage::ArgumentCount() {
    Decode();
    return static_cast<int>(FArguments.size());
}

QByteArray TOSCMessage::GetArgument(int Index) {
    Decode();
    if (Index < 0 || static_cast<size_t>(Index) >= FArguments.size())
        return {};
    return FArguments[static_cast<size_t>(Index)];
}

float TOSCMessage::GetArgumentAsFloat(int Index) {
    return FromHostBytes<float>(GetArgument(Index));
}

qint32 TOSCMessage::GetArgumentAsInt(int Index) {
    return FromHostBytes<qint32>(GetArgument(Index));
}

char TOSCMessage::GetTypeTag(int Index) const {
    // Argument 0 maps to tag character 1 because of the leading ",".
    const qsizetype at = qsizetype(Index) + 1;
    if (Index < 0 || at >= FTypeTags.size())
        return '\0';
    return static_cast<char>(FTypeTags[at].unicode());
}

// --- TOSCBundle ---------------------------------------------------------------

TOSCMessage* TOSCBundle::MatchAddress(const QString& address) {
    // Depth first: a nested bundle is searched fully before the next element.
    for (auto& p : FPackets) {
        if (TOSCMessage* m = p->MatchAddress(address))
            return m;
    }
    return nullptr;
}

QByteArray TOSCBundle::ToOSCBytes() {
    // Whatever time tag was received, the bundle is written with seconds 0 and fraction 1.
    QByteArray out(BundleTag, 8);
    out += BigEndianBytes(0);
    out += BigEndianBytes(1); // time tag 1: "immediately"
    for (auto& p : FPackets) {
        const QByteArray element = p->ToOSCBytes();
        // Each element is preceded by its size in bytes; elements are whole packets, already
        // padded.
        out += BigEndianBytes(static_cast<quint32>(element.size()));
        out += element;
    }
    return out;
}

void TOSCBundle::Unmatch() {
    for (auto& p : FPackets)
        p->Unmatch();
}

} // namespace tessaly::remote
