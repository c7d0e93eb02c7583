/*
 * Computes the relative luminance of a colour and the contrast ratio of two colours, both from
 * linearized sRGB channels. legibleOn builds on these. It returns the text colour unchanged when
 * it already reaches minRatio. Otherwise it picks black or white, whichever contrasts more with
 * the background, and mixes the text toward it in twentieths. It returns the first mix that
 * reaches the ratio.
 */
#include "editor/Legibility.h"

#include <cmath>

namespace tessaly {
namespace {
double channel(int value) {
    const double c = value / 255.0;
    // Turns an 8-bit sRGB channel into linear light: dark values use the straight segment, all
    // others the 2.4 power curve; 128 gives about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor mix(const QColor& from, const QColor& to, double t) {
    // Each channel is rounded after the linear blend; t = 0.5 from 100 to 255 gives 177.5, which
    // lround makes 178.
    auto m = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(m(from.red(), to.red()), m(from.green(), to.green()), m(from.blue(), to.blue()));
}
} // namespace

double relativeLuminance(const QColor& color) {
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 on both sides keeps pure black from dividing by zero; white against black gives
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleOn(const QColor& text, const QColor& background, double minRatio) {
    if (contrastRatio(text, background) >= minRatio)
        return text;
    const QColor target =
        contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
            ? QColor(Qt::black)
            : QColor(Qt::white);
    // Step 20 mixes fully, so its colour is the target itself; the final return is reached only
    // when even black or white misses minRatio.
    for (int step = 1; step <= 20; ++step) {
        const QColor c = mix(text.toRgb(), target, step / 20.0);
        if (contrastRatio(c, background) >= minRatio)
            return c;
    }
    return target;
}

} // namespace tessaly
