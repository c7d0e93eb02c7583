/*
 * Draws a vertical level meter on black, from the bottom up in blocks of 5 units, green below 35
 * and red from 35 up; setValue stores a clamped 0..100 value and asks for a repaint only when it
 * changes.
 */
#include "editor/preview/LevelMeter.h"

#include <algorithm>
#include <QPainter>

namespace tessaly::editor::preview {
namespace {
constexpr int kBar = 5;
constexpr int kRedFrom = 35;
} // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setMinimumSize(8, 60);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelMeter::setValue(int value) {
    value = std::clamp(value, 0, 100);
    if (value == value_)
        return;
    value_ = value;
    update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const int h = height();
    // One block per bar of 5, from the bottom up.
    for (int level = 0; level < value_; level += kBar) {
        // The height is split into 100 units. With h = 100 and level 0, top = 95 and bottom = 100,
        // so a 4-pixel block is filled from y 96 with a 1-pixel gap left above it. Value 37 draws
        // 8 blocks, and the last one, at level 35, is red and fills up to 40.
        const int top = h - (level + kBar) * h / 100;
        const int bottom = h - level * h / 100;
        p.fillRect(QRect(1, top + 1, width() - 2, std::max(1, bottom - top - 1)),
                   level < kRedFrom ? QColor(0, 255, 0) : QColor(255, 0, 0));
    }
}

} // namespace tessaly::editor::preview
