/*
 * Converts between a placement in percent and the four dot positions in pixels, and moves one dot
 * while its two neighbours follow, so the four always mark a rectangle.
 */
#include "editor/video/ShapeDots.h"

#include <algorithm>
#include <cmath>

namespace tessaly::editor::video {

namespace {
int percentOf(int pixels, int whole) {
    // A zero-sized panel gives 0 instead of dividing by zero.
    return whole > 0 ? int(std::lround(pixels * 100.0 / whole)) : 0;
}
int pixelsOf(int percent, int whole) {
    return int(std::lround(whole * percent / 100.0));
}
} // namespace

Dots dotsFor(const ShapePercent& p, int width, int height) {
    const QPoint d1(pixelsOf(p.left, width), pixelsOf(p.top, height));
    // The far dots are pulled in by one dot size so they stay inside: right 100 on a 200 px panel
    // puts dot 3 at x 192.
    const QPoint d3(pixelsOf(p.right, width) - kDotSize, pixelsOf(p.bottom, height) - kDotSize);
    return {d1, QPoint(d3.x(), d1.y()), d3, QPoint(d1.x(), d3.y())};
}

ShapePercent percentFor(const Dots& dots, int width, int height) {
    // Adding kDotSize back undoes the shift in dotsFor, so dots to percent to dots returns the
    // same positions up to rounding.
    return {percentOf(dots[0].x(), width), percentOf(dots[0].y(), height),
            percentOf(dots[2].x() + kDotSize, width), percentOf(dots[2].y() + kDotSize, height)};
}

Dots dragDot(Dots dots, int index, QPoint to, int width, int height) {
    if (index < 0 || index > 3)
        return dots;
    // std::max keeps the upper bound at 0 or above, so a panel smaller than a dot still gives
    // std::clamp a valid range.
    to.setX(std::clamp(to.x(), 0, std::max(0, width - kDotSize)));
    to.setY(std::clamp(to.y(), 0, std::max(0, height - kDotSize)));
    dots[size_t(index)] = to;
    switch (index) {
    case 0: // top-left: top-right shares its top, bottom-left its left
        dots[1].setY(to.y());
        dots[3].setX(to.x());
        break;
    // Top-right: top-left shares its top, bottom-right its right; cases 2 and 3 follow the same
    // pattern.
    case 1:
        dots[0].setY(to.y());
        dots[2].setX(to.x());
        break;
    case 2:
        dots[1].setX(to.x());
        dots[3].setY(to.y());
        break;
    case 3:
        dots[0].setX(to.x());
        dots[2].setY(to.y());
        break;
    }
    return dots;
}

} // namespace tessaly::editor::video
