#pragma once
// The player's full-screen window: black, borderless, on the chosen screen.
// It composites the layers it is given over black, the first one drawn
// first, each with its own placement and opacity, so that fades to black
// and cross-fades are real mixes of the two pictures. An OpenGL window of
// its own draws straight into what goes to the screen, without the extra
// pass a widget takes (which costs a frame's time without a graphics card).
#include <array>
#include <memory>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QOpenGLWindow>

#include "lumenview/Layer.h"

class QOpenGLFramebufferObject;

namespace tessaly::lumenview {

class VideoWindow : public QOpenGLWindow, protected QOpenGLFunctions {
    Q_OBJECT
public:
    VideoWindow(const QString& title, std::array<Layer*, 2> layers);
    ~VideoWindow() override;

    // Full screen on screen `screen` (0 = first); out of range: the last one.
    void showOnScreen(int screen);
    // Layer index drawn last (on top); the other one is drawn below it.
    void setTopLayer(int index) { top_ = index; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseGL();
    void drawLayer(int index, int width, int height);

    std::array<Layer*, 2> layers_;
    std::array<std::unique_ptr<QOpenGLFramebufferObject>, 2> targets_;
    QOpenGLTextureBlitter blitter_;
    int top_ = 0;
    // The layers that drew a new frame into their framebuffer this time.
    std::array<bool, 2> swapReported_{false, false};
    int screen_ = -1;
};

} // namespace tessaly::lumenview
