#include "app/Colors.h"

namespace tessaly {
namespace {
bool darkStyle(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}
} // namespace

QColor colorOf(int value, const QPalette& palette) {
    const auto v = static_cast<unsigned>(value);
    if ((v & 0xFF000000u) == 0xFF000000u) {
        // The system colours that cue files and the colour schemes use; the
        // rest fall back to text.
        switch (v & 0xFFu) {
        case 5: // window background
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 15: // button face; under a dark style a shade lighter, so that the
                 // Light and Dark schemes look apart
            return darkStyle(palette) ? palette.color(QPalette::Button).lighter(125)
                                      : palette.color(QPalette::Button);
        case 16: // button shadow: the face darkened as the desktop's own shadow is
            return palette.color(QPalette::Button).darker(darkStyle(palette) ? 250 : 150);
        case 17: // gray (disabled) text
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        case 13: // highlight
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        default:
            return palette.color(QPalette::Text);
        }
    }
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

int colorValueOf(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

int rgbValueOf(int value, const QPalette& palette) {
    return colorValueOf(colorOf(value, palette));
}

} // namespace tessaly
