/*
 * Converts between cue-file bytes and QString one character per byte: bytes below 0x80 and from
 * 0xA0 up keep their own code point, and 0x80..0x9F go through kHigh. Any text that
 * isAnsiRepresentable accepts survives toAnsi then fromAnsi unchanged, and encodeChar's -1 is the
 * single signal behind both toAnsi's "?" and isAnsiRepresentable's false.
 */
#include "core/Ansi.h"

namespace tessaly {
namespace {

// Code points of bytes 0x80..0x9F; 0 marks the five bytes the code page leaves
// undefined, which are kept as the same-numbered control characters.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A zero table entry falls through to returning the byte itself, so every byte decodes to exactly
// one UTF-16 unit.
char16_t decodeByte(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

// Anything outside the direct ranges is searched in the table; a match at index i gives byte 0x80
// + i.
int encodeChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return 0x80 + i;
        // An undefined slot gives back its own control character, the reverse of decodeByte's
        // fallback.
        if (kHigh[i] == 0 && c == 0x80 + i)
            return c;
    }
    return -1;
}

} // namespace

QString fromAnsi(const char* bytes, int length) {
    QString out;
    // Sized up front because each byte yields exactly one QChar; a length of 0 gives an empty
    // string.
    out.resize(length);
    for (int i = 0; i < length; ++i)
        out[i] = QChar(decodeByte(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray toAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int b = encodeChar(c.unicode());
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

bool isAnsiRepresentable(const QString& text) {
    for (QChar c : text)
        if (encodeChar(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace tessaly
