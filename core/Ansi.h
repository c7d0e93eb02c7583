#pragma once
// Cue files store texts as 8-bit characters in the Western Windows code page
// (1252): files written on Windows must read back with the same characters.
#include <QByteArray>
#include <QString>

namespace tessaly {

QString fromAnsi(const char* bytes, int length);
inline QString fromAnsi(const QByteArray& b) {
    return fromAnsi(b.constData(), b.size());
}
// Characters that the code page cannot hold become "?" (the only lossy case).
QByteArray toAnsi(const QString& text);
// True when every character of text survives toAnsi unchanged.
bool isAnsiRepresentable(const QString& text);

} // namespace tessaly
