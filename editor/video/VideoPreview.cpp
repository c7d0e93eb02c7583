#include "editor/video/VideoPreview.h"

#include <cmath>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "mediaslot/MediaSlot.h"

namespace tessaly::editor::video {

bool VideoPreview::available() {
    static const bool withOpenGL = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return withOpenGL;
}

VideoPreview::VideoPreview(mediaslot::MediaSlot& media, QWidget* parent)
    : QOpenGLWidget(parent), media_(&media) {
    // The dialog opens its file before it shows this widget.
    media_->awaitRendering();
    connect(media_, &mediaslot::MediaSlot::frameReady, this, qOverload<>(&QWidget::update));
}

VideoPreview::~VideoPreview() {
    releaseGL();
    // The base class destroys the context after this object is gone: its
    // signal must not come back here.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

void VideoPreview::initializeGL() {
    media_->initializeRendering(context());
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &VideoPreview::releaseGL,
            Qt::DirectConnection);
}

void VideoPreview::releaseGL() {
    if (!context())
        return;
    makeCurrent();
    media_->releaseRendering();
    doneCurrent();
}

void VideoPreview::paintGL() {
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0.f, 0.f, 0.f, 1.f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!media_->hasMedia())
        return;
    const qreal ratio = devicePixelRatio();
    media_->render(defaultFramebufferObject(), int(std::lround(width() * ratio)),
                   int(std::lround(height() * ratio)), true);
}

} // namespace tessaly::editor::video
