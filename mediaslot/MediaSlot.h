#pragma once
// One media player: a libmpv instance that decodes a video, picture or live
// feed and draws its frames through the render API into a framebuffer of the
// caller's OpenGL context. The video player's window composites two of these
// for cross-fades; the cue editor's preview draws one into a small widget.
#include <initializer_list>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "mediaslot/SlotSound.h"

struct mpv_handle;
struct mpv_render_context;
class QOpenGLContext;

namespace tessaly::mediaslot {

class MediaSlot : public QObject {
    Q_OBJECT
public:
    explicit MediaSlot(QObject* parent = nullptr, const SlotSound& sound = {});
    ~MediaSlot() override;
    MediaSlot(const MediaSlot&) = delete;
    MediaSlot& operator=(const MediaSlot&) = delete;

    // False (with the reason) when libmpv could not be started.
    bool isValid() const { return mpv_ != nullptr; }
    QString startError() const { return startError_; }

    // The slot will be drawn on a surface that does not exist yet (a
    // preview inside a dialog not yet shown): media opened before its
    // rendering is set up are loaded once it is, since libmpv gives no
    // pictures to a surface that came after the file.
    void awaitRendering() { awaitingRendering_ = true; }

    // Opens paused; loaded() or failed() follows. A file that is not there
    // fails at once (without asking libmpv).
    void open(const QString& pathOrAddress);
    // The first camera (V4L2); fails when the computer has none.
    void openLiveFeed();
    void play();
    void pause();
    // Unloads the media; the slot draws nothing until the next open.
    void stop();
    void seek(double seconds);
    // One frame forward; the media stays paused.
    void stepFrame();
    void setVolume(double percent); // 0..100
    void setSpeed(double factor);   // 1 = normal
    // The sound output by libmpv's name ("alsa/hw:1,0", "jack"); empty: the default.
    void setAudioDevice(const QString& name);
    // Plays from `from` to `to` seconds over and over; to <= from loops the
    // whole file; a negative `to` ends looping.
    void setLoop(double from, double to);

    bool hasMedia() const { return hasMedia_; }
    bool isLoaded() const { return loaded_; }
    bool isPicture() const { return picture_; }
    bool isPlaying() const { return hasMedia_ && !paused_ && !ended_; }
    bool isPaused() const { return paused_; }
    bool hasEnded() const { return ended_; }
    double position() const { return position_; }
    QString media() const { return media_; }

    // Rendering, with the window's context current.
    void initializeRendering(QOpenGLContext* context);
    void releaseRendering();
    // flipY: the framebuffer counts rows from the bottom (a window's own).
    // onlyNew: draw only when libmpv has a new frame (the framebuffer keeps
    // the last one); returns whether it drew. Never waits for a frame's time.
    bool render(unsigned framebuffer, int width, int height, bool flipY = false,
                bool onlyNew = false);
    // The frame drawn last is on the screen now (libmpv's timing uses it).
    void frameSwapped();
    bool hasRenderedFrame() const { return framesRendered_ > 0; }

    // How the media played since it was opened: the new frames drawn while
    // it played, over how long, and the frames libmpv dropped to keep time
    // (at the output, and in the decoder).
    struct PlayStats {
        quint64 framesShown = 0;
        double seconds = 0; // from the first frame shown to the last
        qint64 droppedByOutput = 0;
        qint64 droppedByDecoder = 0;
    };
    PlayStats playStats() const;

    static bool isPictureFile(const QString& path);

signals:
    void loaded();                     // the media is open and paused
    void failed(const QString& error); // it could not be opened or broke off
    void ended();                      // a video reached its end
    void frameReady();                 // a new frame wants to be drawn

private:
    void drainEvents();
    void command(std::initializer_list<const char*> args);
    void setFlag(const char* name, bool on);
    void setDouble(const char* name, double value);
    void setString(const char* name, const char* value);
    void fail(const QString& error);
    void load(const QByteArray& target);

    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    QString startError_;
    QString media_;
    bool hasMedia_ = false;
    bool loaded_ = false;
    bool picture_ = false;
    bool paused_ = true;
    bool ended_ = false;
    double position_ = 0.0;
    double pendingSeek_ = -1.0; // a seek asked for while the file was opening
    // While a seek is under way libmpv may still report positions from
    // before it: the target is reported until the seek has landed.
    enum class Seek { None, Asked, Started } seek_ = Seek::None;
    quint64 framesRendered_ = 0;
    quint64 framesWhilePlaying_ = 0;
    QElapsedTimer playClock_; // from the first frame drawn while playing
    qint64 lastFrameMs_ = 0;
    bool initialized_ = false;
    bool awaitingRendering_ = false;
    QByteArray pendingLoad_; // what loadfile gets once rendering is set up
};

} // namespace tessaly::mediaslot
