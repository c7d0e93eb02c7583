#include "lumenview/VideoWindow.h"

#include <cmath>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QScreen>
#include <utility>

#include "mediaslot/MediaSlot.h"

namespace tessaly::lumenview {

VideoWindow::VideoWindow(const QString& title, std::array<Layer*, 2> layers)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), layers_(layers) {
    setTitle(title);
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setCursor(Qt::BlankCursor);
    for (Layer* layer : layers_)
        connect(layer->slot, &MediaSlot::frameReady, this,
                qOverload<>(&QPaintDeviceWindow::update));
    connect(this, &QOpenGLWindow::frameSwapped, this, [this] {
        for (int i = 0; i < 2; ++i)
            if (std::exchange(swapReported_[size_t(i)], false))
                layers_[size_t(i)]->slot->frameSwapped();
    });
}

VideoWindow::~VideoWindow() {
    releaseGL();
    // The base class destroys the context after this object is gone: its
    // signal must not come back here.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

void VideoWindow::showOnScreen(int screen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        showFullScreen();
        return;
    }
    screen_ = (screen >= 0 && screen < screens.size()) ? screen : int(screens.size()) - 1;
    QScreen* target = screens[screen_];
    setScreen(target);
    setGeometry(target->geometry());
    showFullScreen();
    raise();
}

void VideoWindow::initializeGL() {
    initializeOpenGLFunctions();
    blitter_.create();
    for (Layer* layer : layers_)
        layer->slot->initializeRendering(context());
    // The render contexts and framebuffers belong to this GL context: free
    // them while it still exists.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &VideoWindow::releaseGL,
            Qt::DirectConnection);
}

void VideoWindow::releaseGL() {
    if (!context())
        return;
    makeCurrent();
    for (Layer* layer : layers_)
        layer->slot->releaseRendering();
    for (auto& t : targets_)
        t.reset();
    if (blitter_.isCreated())
        blitter_.destroy();
    doneCurrent();
}

void VideoWindow::paintGL() {
    const qreal ratio = devicePixelRatio();
    const int width = int(std::lround(this->width() * ratio));
    const int height = int(std::lround(this->height() * ratio));
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawLayer(1 - top_, width, height);
    drawLayer(top_, width, height);
}

void VideoWindow::drawLayer(int index, int width, int height) {
    Layer& layer = *layers_[size_t(index)];
    MediaSlot* slot = layer.slot;
    if (!slot->hasMedia() || width <= 0 || height <= 0)
        return;
    const QRect full(0, 0, width, height);
    const QRect placed = layer.placement.inWindow(width, height).toAlignedRect() & full;
    const QRect area = layer.mask ? full : placed;
    if (area.isEmpty())
        return;

    auto& target = targets_[size_t(index)];
    const bool fresh = !target || target->size() != area.size();
    if (fresh)
        target = std::make_unique<QOpenGLFramebufferObject>(area.size());
    // libmpv draws each new frame, also while the layer is invisible: that is
    // how it hands over frames and keeps its clock going, and how the first
    // frame of a prepared cue is ready before its GO. Otherwise the layer's
    // framebuffer still holds the frame and is only shown again.
    swapReported_[size_t(index)] =
        slot->render(target->handle(), area.width(), area.height(), false, !fresh);
    QOpenGLFramebufferObject::bindDefault();
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glViewport(0, 0, width, height);

    const double opacity = std::clamp(layer.opacity(), 0.0, 1.0);
    if (opacity <= 0.0 || !slot->hasRenderedFrame())
        return;
    if (layer.mask) {
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom.
        glScissor(placed.x(), height - placed.y() - placed.height(), placed.width(),
                  placed.height());
    }
    if (opacity < 1.0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(0.f, 0.f, 0.f, float(opacity));
    }
    blitter_.bind();
    // libmpv writes the top row first (no flip asked for).
    blitter_.blit(target->texture(), QOpenGLTextureBlitter::targetTransform(area, full),
                  QOpenGLTextureBlitter::OriginTopLeft);
    blitter_.release();
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace tessaly::lumenview
