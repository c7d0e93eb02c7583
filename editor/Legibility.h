#pragma once
// Text that reads in a dark booth (the dialogs and the main window use it): the contrast ratio of
// two colours as the web's accessibility guidelines define it, and a text colour brought to a
// legible contrast against its background while keeping its hue.
#include <QColor>

namespace tessaly {

// WCAG AA for normal text.
constexpr double kLegibleContrast = 4.5;

// Relative luminance, 0 (black) .. 1 (white).
double relativeLuminance(const QColor& color);
// (lighter + 0.05) / (darker + 0.05): 1 (same) .. 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// `text` when it reads on `background`; otherwise `text` mixed toward black
// (on a light background) or white (on a dark one), as little as it takes.
QColor legibleOn(const QColor& text, const QColor& background, double minRatio = kLegibleContrast);

} // namespace tessaly
