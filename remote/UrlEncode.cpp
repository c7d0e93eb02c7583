/*
 * Percent-encodes the text's UTF-8 bytes one at a time: ASCII letters, digits and a small set of
 * punctuation stay as they are, a blank becomes a plus, and every other byte becomes an escape.
 */
#include "remote/UrlEncode.h"

#include <QByteArray>

namespace tessaly::remote {

namespace {
bool keptAsIs(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '$':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '_':
    case '@':
        return true;
    default:
        return false;
    }
}
} // namespace

QString UrlEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    // The worst case is three output characters for each byte.
    out.reserve(bytes.size() * 3);
    // Bytes above 0x7F fall outside every kept range, so each byte of a multi-byte character is
    // escaped on its own. For example, "a b&" becomes "a+b%26".
    for (const char c : bytes) {
        if (keptAsIs(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xf]);
        }
    }
    return out;
}

} // namespace tessaly::remote
