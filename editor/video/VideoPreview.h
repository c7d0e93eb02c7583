#pragma once
// A small picture of a video inside a dialog, drawn by the same libmpv
// render path as the video player program, so that the editor shows exactly
// what the player will show.
#include <QOpenGLWidget>

namespace tessaly::mediaslot {
class MediaSlot;
}

namespace tessaly::editor::video {

class VideoPreview : public QOpenGLWidget {
    Q_OBJECT
public:
    VideoPreview(mediaslot::MediaSlot& media, QWidget* parent = nullptr);
    ~VideoPreview() override;

    // False where there is no OpenGL (the offscreen platform): the dialog
    // then works without a picture.
    static bool available();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseGL();
    mediaslot::MediaSlot* media_;
};

} // namespace tessaly::editor::video
