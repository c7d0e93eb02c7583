#pragma once
// The four corner dots over the video edit dialog's picture: a transparent
// layer that draws the dots and the outline between them and lets the
// operator drag a corner with the left button.
#include <QWidget>

#include "editor/video/ShapeDots.h"

namespace tessaly::editor::video {

class ShapePanel : public QWidget {
    Q_OBJECT
public:
    explicit ShapePanel(QWidget* parent = nullptr);

    void setShape(const ShapePercent& shape);
    ShapePercent shape() const { return percentFor(dots_, width(), height()); }
    const Dots& dots() const { return dots_; }

signals:
    void dragged(); // a corner moved

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Dots dots_{};
    ShapePercent shape_;
    int dragging_ = -1;
    QPoint grabOffset_;
};

} // namespace tessaly::editor::video
