#pragma once
// Colour values as the show stores them: 0x00BBGGRR, or 0xFF0000nn for the
// system colour nn, resolved against the palette when painted.
#include <QColor>
#include <QPalette>

namespace tessaly {

QColor colorOf(int value, const QPalette& palette);
// A fixed colour as a colour value (0x00BBGGRR).
int colorValueOf(const QColor& color);
// A colour value with a system colour resolved: always 0x00BBGGRR.
int rgbValueOf(int value, const QPalette& palette);

} // namespace tessaly
