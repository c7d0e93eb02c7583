/*
 * Scales a 96-dpi size by the primary screen's logical dpi, rounded: 10 at 144 dpi gives 15.
 */
#include "app/Scale.h"

#include <cmath>
#include <QGuiApplication>
#include <QScreen>

namespace tessaly {

int Scale(int pixelsAt96Dpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(std::lround(pixelsAt96Dpi * dpi / 96.0));
}

} // namespace tessaly
