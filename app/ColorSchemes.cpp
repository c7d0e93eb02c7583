/*
 * Maps the DarkColor setting to a scheme and computes each cue line's cell colours. Values stay as
 * stored 32-bit integers, and system colours are left for the painter to resolve.
 */
#include "app/ColorSchemes.h"

#include <cstdint>

namespace tessaly {

ColorScheme schemeOf(int darkColor) {
    if (darkColor == 0)
        return ColorScheme::Light;
    return darkColor == 1 ? ColorScheme::Dark : ColorScheme::Black;
}

bool isSystemColor(int value) {
    // A top byte of all ones marks a system colour; for example, ButtonFace, -16777201, is
    // 0xFF00000F.
    return (static_cast<std::uint32_t>(value) & 0xFF000000u) == 0xFF000000u;
}

int addColors(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

LinePaint schemeLinePaint(ColorScheme scheme, int rowBgnd, int rowText, int defaultBgnd) {
    using namespace SchemeColor;
    LinePaint p;
    p.background.fill(None);
    p.text.fill(None);
    if (scheme == ColorScheme::Black) {
        // Black row text would vanish on the Black scheme's black cells, so cream replaces it.
        const int text = rowText != Black ? rowText : Cream;
        for (int c = 2; c <= 5; ++c) {
            p.background[c] = Black;
            p.text[c] = text;
        }
        return p;
    }
    const bool dark = scheme == ColorScheme::Dark;
    // A row on the default background takes the scheme's own face or shadow colour instead.
    const int bg = rowBgnd == defaultBgnd ? (dark ? ButtonShadow : ButtonFace) : rowBgnd;
    int text = rowText;
    int countdownText = rowText;
    // Text in the line's own background colour would vanish: move it off.
    if (bg == text) {
        text = addColors(text, bg);
        // Text is changed first, so countdownText ends as three times bg: bg 0x10 gives text 0x20
        // and countdown 0x30.
        countdownText = addColors(bg, text);
    }
    // Dark paints cells 2–5 and sets cell 5's text; Light stops at 4.
    for (int c = 2; c <= (dark ? 5 : 4); ++c)
        p.background[c] = bg;
    p.text[2] = text;
    p.text[4] = countdownText;
    if (dark)
        p.text[5] = rowText;
    return p;
}

int schemeListBackground(ColorScheme scheme) {
    switch (scheme) {
    case ColorScheme::Light:
        return SchemeColor::ButtonFace;
    case ColorScheme::Dark:
        return SchemeColor::ButtonShadow;
    case ColorScheme::Black:
        break;
    }
    return SchemeColor::Black;
}

int highlightColor(ColorScheme scheme) {
    return scheme == ColorScheme::Black ? SchemeColor::Gray : SchemeColor::Cream;
}

int darkSavedColor(int rowBgndRgb, int shadowRgb, int faceRgb) {
    // The sum is computed in long long so that it cannot overflow before the range check.
    const long long sum = static_cast<long long>(rowBgndRgb) + shadowRgb - faceRgb;
    if (sum < 0 || sum > 0xFFFFFF)
        return SchemeColor::ButtonShadow;
    return static_cast<int>(sum);
}

} // namespace tessaly
