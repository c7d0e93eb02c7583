#pragma once
// The cue list's colour schemes (Light, Dark, Black) and its highlight
// colours, as colour values: 0x00BBGGRR, or 0xFF0000nn for system colour nn.
// Pure rules; the list and the window apply what they return.
#include <array>

namespace tessaly {

enum class ColorScheme { Light = 0, Dark = 1, Black = 2 };

// The DarkColor setting: 0 Light, 1 Dark, anything else Black.
ColorScheme schemeOf(int darkColor);

namespace SchemeColor {
constexpr int Black = 0;
constexpr int White = 16777215;
constexpr int Cream = 15793151;
constexpr int Gray = 8421504;
constexpr int Silver = 12632256;
constexpr int ButtonFace = -16777201;
constexpr int ButtonShadow = -16777200;
constexpr int GrayText = -16777199;
// No colour of the cell's own: it shows the list's.
constexpr int None = 0x1FFFFFFF;
} // namespace SchemeColor

bool isSystemColor(int value);
// Two colour values added as integers (wrapping, as the stored 32-bit values do).
int addColors(int a, int b);

// Colours of one line's six cells; None where the scheme leaves a cell alone.
struct LinePaint {
    std::array<int, 6> background;
    std::array<int, 6> text;
};

// A line under a scheme, from the row's BgndColor and TextColor and the
// default background setting (BgndColor of the settings).
LinePaint schemeLinePaint(ColorScheme scheme, int rowBgnd, int rowText, int defaultBgnd);

// The list's (and the window's) own background under a scheme.
int schemeListBackground(ColorScheme scheme);
// Background of the highlighted line: cream, or gray in the Black scheme.
int highlightColor(ColorScheme scheme);

// The Dark scheme's saved highlight colour: the row's background in RGB plus
// the difference between the button-shadow and button-face colours in RGB;
// the button-shadow colour when the sum is no colour.
int darkSavedColor(int rowBgndRgb, int shadowRgb, int faceRgb);

} // namespace tessaly
