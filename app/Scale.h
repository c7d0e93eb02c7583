#pragma once
// Pixel sizes are designed at 96 dots per inch; Scale() turns them into the
// screen's pixels so the window keeps its proportions on any display.
namespace tessaly {

int Scale(int pixelsAt96Dpi);

} // namespace tessaly
