/*
 * A transparent widget holding the dots in pixels and the shape in percent. setShape and
 * resizeEvent derive the dots from the percent shape; a left-button drag moves a dot through
 * dragDot, derives the percent shape back and emits dragged on every move.
 */
#include "editor/video/ShapePanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessaly::editor::video {

ShapePanel::ShapePanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::SizeAllCursor);
    // Without tracking, mouseMoveEvent arrives only while a button is held.
    setMouseTracking(false);
}

void ShapePanel::setShape(const ShapePercent& shape) {
    shape_ = shape;
    dots_ = dotsFor(shape, width(), height());
    update();
}

void ShapePanel::resizeEvent(QResizeEvent*) {
    // Rebuilt from the stored percent so a resize keeps the placement in proportion.
    dots_ = dotsFor(shape_, width(), height());
}

void ShapePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The outline runs round the outer edges of the four dots.
    const QPoint tl = dots_[0];
    // QRect(tl, br) includes br, so adding kDotSize - 1 reaches the last pixel of dot 3.
    const QPoint br = dots_[2] + QPoint(kDotSize - 1, kDotSize - 1);
    p.setPen(QColor(0xF0, 0xFB, 0xFF)); // cream
    p.drawRect(QRect(tl, br));
    for (int i = 0; i < 4; ++i) {
        const QRect dot(dots_[size_t(i)], QSize(kDotSize, kDotSize));
        p.fillRect(dot, i == dragging_ ? QColor(Qt::yellow) : QColor(Qt::green));
    }
}

void ShapePanel::mousePressEvent(QMouseEvent* e) {
    // Every press clears the drag first, so right clicks or presses away from a dot start none.
    dragging_ = -1;
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint at = e->position().toPoint();
    for (int i = 0; i < 4; ++i) {
        const QRect dot(dots_[size_t(i)], QSize(kDotSize, kDotSize));
        // The hit area is 2 px larger on each side (12 x 12 round an 8 x 8 dot); where dots
        // overlap, the lower index wins.
        if (dot.adjusted(-2, -2, 2, 2).contains(at)) {
            dragging_ = i;
            // The grab offset keeps the dot from jumping: its top-left follows the cursor minus
            // where it was grabbed.
            grabOffset_ = at - dots_[size_t(i)];
            setToolTip(QString::number(i + 1));
            break;
        }
    }
    update();
}

void ShapePanel::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_ < 0)
        return;
    dots_ = dragDot(dots_, dragging_, e->position().toPoint() - grabOffset_, width(), height());
    // shape_ follows the drag so a later resize keeps the dragged placement.
    shape_ = percentFor(dots_, width(), height());
    const QPoint d = dots_[size_t(dragging_)];
    setToolTip(QStringLiteral("%1,%2").arg(d.x()).arg(d.y()));
    update();
    emit dragged();
}

void ShapePanel::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = -1;
    update();
}

} // namespace tessaly::editor::video
