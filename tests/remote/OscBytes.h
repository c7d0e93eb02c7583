#pragma once
// Byte strings for hand-made packets: Hex("2f 61 00 00") and Str("/a") glued
// with "+".
#include <QByteArray>
#include <QString>

namespace tessaly::remote::test {

inline QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
inline QByteArray Str(const char* text, int length = -1) {
    return length < 0 ? QByteArray(text) : QByteArray(text, length);
}
inline QByteArray Be32(quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}
// A bundle around the given elements, each prefixed with its size.
inline QByteArray Bundle(std::initializer_list<QByteArray> elements, quint32 seconds = 0,
                         quint32 fraction = 1) {
    QByteArray out = Str("#bundle\0", 8) + Be32(seconds) + Be32(fraction);
    for (const QByteArray& e : elements)
        out += Be32(static_cast<quint32>(e.size())) + e;
    return out;
}

} // namespace tessaly::remote::test
