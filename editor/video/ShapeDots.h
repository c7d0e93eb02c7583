#pragma once
// The four corner dots of the video edit dialog's shape panel: where they
// stand for a placement in percent, how dragging one moves its neighbours,
// and the placement they give back. Dots are 8 x 8 pixels, numbered from the
// top-left corner clockwise (1 top-left, 2 top-right, 3 bottom-right,
// 4 bottom-left); a dot's position is its top-left pixel.
#include <array>
#include <QPoint>

namespace tessaly::editor::video {

inline constexpr int kDotSize = 8;

struct ShapePercent {
    int left = 0, top = 0, right = 100, bottom = 100;
    bool operator==(const ShapePercent&) const = default;
};

using Dots = std::array<QPoint, 4>; // index 0 is dot 1

Dots dotsFor(const ShapePercent& p, int width, int height);
ShapePercent percentFor(const Dots& dots, int width, int height);
// Moves dot `index` (0..3) to `to`, kept inside the panel; the two
// neighbours follow along one axis each so the dots keep a rectangle.
Dots dragDot(Dots dots, int index, QPoint to, int width, int height);

} // namespace tessaly::editor::video
