#pragma once
// Colour values as the show stores them: 0x00BBGGRR, or 0xFF0000nn for the
// system colour nn, resolved against the palette when painted.
#include <QColor>
#include <QPalette>

namespace tessaly {

QColor colorOf(int value, const QPalette& palette);

} // namespace tessaly
