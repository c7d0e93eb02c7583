#pragma once
#include <QSplashScreen>

namespace tessaly {

// Borderless, always on top: the product name and its version. A double
// click sends it behind other windows.
class Splash : public QSplashScreen {
public:
    Splash();

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { lower(); }
    void mousePressEvent(QMouseEvent*) override {}
};

} // namespace tessaly
