#include "app/Colors.h"

namespace tessaly {

QColor colorOf(int value, const QPalette& palette) {
    const auto v = static_cast<unsigned>(value);
    if ((v & 0xFF000000u) == 0xFF000000u) {
        // The system colours that cue files use; the rest fall back to text.
        switch (v & 0xFFu) {
        case 5: // window background
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 15: // button face
            return palette.color(QPalette::Button);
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

} // namespace tessaly
