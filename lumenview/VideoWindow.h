#pragma once
// The player's full-screen window: black, borderless, on the chosen screen.
// It composites the layers it is given over black, the first one drawn
// first, each with its own placement and opacity, so that fades to black
// and cross-fades are real mixes of the two pictures.
#include <array>
#include <memory>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QOpenGLWidget>

#include "lumenview/Layer.h"

class QOpenGLFramebufferObject;

namespace tessaly::lumenview {

class VideoWindow : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    VideoWindow(const QString& title, std::array<Layer*, 2> layers, QWidget* parent = nullptr);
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
    int screen_ = -1;
};

} // namespace tessaly::lumenview
