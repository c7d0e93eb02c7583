/*
 * Configures one libmpv player and turns its events into Qt signals and cached state. The
 * constructor sets options before mpv_initialize, then watches time-pos and eof-reached. libmpv's
 * wakeup callback only queues drainEvents onto this object's thread, and drainEvents updates
 * loaded_, ended_, position_ and the seek state and emits loaded, ended and failed. open and
 * openLiveFeed clear the old media through stop, then queue loadfile through load; load holds the
 * file back while a rendering surface is awaited. The window calls initializeRendering once,
 * render on each paint and frameSwapped after each swap, and calls releaseRendering while its
 * context still exists.
 */
#include "mediaslot/MediaSlot.h"

#include <clocale>
#include <cmath>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QOpenGLContext>
#include <utility>

namespace tessaly::mediaslot {

namespace {

// libmpv's render API calls this with the context pointer given in mpv_opengl_init_params to look
// up each GL function by name, and gets back whatever Qt's context returns for it.
void* procAddress(void* context, const char* name) {
    auto* gl = static_cast<QOpenGLContext*>(context);
    return reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name)));
}

bool isAddress(const QString& path) {
    return path.contains(QStringLiteral("://"));
}

} // namespace

// initialized_ is still false here, so every setString below sets an option. When libmpv fails to
// start, mpv_ stays null: isValid() is false and each helper that checks mpv_ does nothing.
MediaSlot::MediaSlot(QObject* parent, const SlotSound& sound) : QObject(parent) {
    // libmpv reads numbers with the C locale and refuses to start otherwise.
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (!mpv_) {
        startError_ = QStringLiteral("libmpv could not be started");
        return;
    }
    setString("vo", "libmpv");
    setString("hwdec", "auto-safe");
    setString("keep-open", "yes"); // hold the last frame; the end is reported
    setString("idle", "yes");
    setString("image-display-duration", "inf");
    setString("audio-display", "no");
    setString("osc", "no");
    setString("input-default-bindings", "no");
    setString("input-vo-keyboard", "no");
    setString("terminal", "no");
    setString("ytdl", "no"); // web addresses are opened as they are, no helper scripts run
    setString("load-scripts", "no");
    setString("hr-seek", "yes"); // positions are exact to the frame
    // Keeping time before looks: frames that come late are dropped at the
    // output (the picture stays in step with the clock and the sound), and
    // each frame takes the few drawing passes that a computer without a
    // graphics card (software OpenGL) manages 25 or more times a second.
    setString("framedrop", "vo");
    setString("fbo-format", "rgba8");
    setString("scale", "bilinear");
    setString("cscale", "bilinear");
    setString("dscale", "bilinear");
    setString("dither-depth", "no");
    setString("correct-downscaling", "no");
    setString("linear-downscaling", "no");
    setString("sigmoid-upscaling", "no");
    setString("deband", "no");
    setString("hdr-compute-peak", "no");
    // Out::None turns the audio track off entirely, so no sound output is opened.
    if (sound.out == SlotSound::Out::None) {
        setString("aid", "no");
    } else {
        // A layout from these: a mono track comes out on both sides, not on
        // the first channel alone; stereo and surround tracks keep theirs.
        setString("audio-channels", "stereo,5.1,7.1");
    }
    // The File output writes 16-bit, 48 kHz WAV data to the given file instead of a sound device;
    // the channel layouts chosen above still apply.
    if (sound.out == SlotSound::Out::File) {
        setString("ao", "pcm");
        setString("ao-pcm-file", QFile::encodeName(sound.file).constData());
        setString("ao-pcm-waveheader", "yes");
        setString("audio-format", "s16");
        setString("audio-samplerate", "48000");
    }
    // On failure the handle is destroyed and nulled here, so the destructor and every later call
    // see no player.
    if (mpv_initialize(mpv_) < 0) {
        startError_ = QStringLiteral("libmpv could not be initialised");
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    initialized_ = true;
    // Reply id 0. Changes arrive as MPV_EVENT_PROPERTY_CHANGE in drainEvents, the only place where
    // position_ follows libmpv.
    mpv_observe_property(mpv_, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, 0, "eof-reached", MPV_FORMAT_FLAG);
    // The callback only queues drainEvents and makes no libmpv call itself, so the events are read
    // on this object's thread. The destructor clears it before destroying the handle.
    mpv_set_wakeup_callback(
        mpv_,
        [](void* self) {
            QMetaObject::invokeMethod(static_cast<MediaSlot*>(self), &MediaSlot::drainEvents,
                                      Qt::QueuedConnection);
        },
        this);
}

MediaSlot::~MediaSlot() {
    if (!mpv_)
        return;
    // Cleared first, so no further wakeup queues drainEvents for an object being destroyed.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    // The render context must be gone before the player (the window frees
    // it with its GL context current; this is the last resort).
    if (render_) {
        mpv_render_context_free(render_);
        render_ = nullptr;
    }
    mpv_terminate_destroy(mpv_);
}

// Decides by extension alone and ignores case: "Photo.JPG" is a picture, but a PNG named "x.dat"
// is not. A picture is never seeked or stepped, and it never reports an end.
bool MediaSlot::isPictureFile(const QString& path) {
    static const QStringList kPictures{"png", "gif", "jpg",  "jpeg", "jfif",
                                       "bmp", "tif", "tiff", "webp"};
    return kPictures.contains(QFileInfo(path).suffix().toLower());
}

// stop() runs first, so flags, a pending seek and statistics never carry over from the previous
// media. Each early failure goes through fail() and leaves hasMedia_ false. Addresses skip these
// checks, and their errors come later as END_FILE events.
void MediaSlot::open(const QString& pathOrAddress) {
    if (!mpv_) {
        fail(startError_);
        return;
    }
    stop();
    media_ = pathOrAddress;
    if (!isAddress(pathOrAddress)) {
        const QFileInfo info(pathOrAddress);
        if (!info.exists()) {
            fail(QStringLiteral("File not found: %1").arg(pathOrAddress));
            return;
        }
        if (!info.isFile() || !info.isReadable()) {
            fail(QStringLiteral("Not a readable file: %1").arg(pathOrAddress));
            return;
        }
        if (info.size() == 0) {
            fail(QStringLiteral("The file is empty: %1").arg(pathOrAddress));
            return;
        }
    }
    picture_ = isPictureFile(pathOrAddress);
    hasMedia_ = true;
    paused_ = true;
    // The pause is queued before loadfile, so the media opens paused. setLoop(0, -1) clears any
    // loop left over from the previous media.
    setFlag("pause", true);
    setLoop(0, -1);
    // Addresses go to libmpv as UTF-8; local paths go with native separators in the local 8-bit
    // encoding.
    load(isAddress(pathOrAddress) ? pathOrAddress.toUtf8()
                                  : QDir::toNativeSeparators(pathOrAddress).toLocal8Bit());
}

// The file is held back only while a surface is awaited and has not been created. A second open
// before then replaces the held file. Both outcomes of initializeRendering hand it on.
void MediaSlot::load(const QByteArray& target) {
    if (awaitingRendering_ && !render_) {
        pendingLoad_ = target;
        return;
    }
    command({"loadfile", target.constData(), "replace"});
}

void MediaSlot::openLiveFeed() {
    if (!mpv_) {
        fail(startError_);
        return;
    }
    stop();
    // Device nodes named video* under /dev, sorted by name, so video0 comes before video1.
    // QDir::System is what lets device nodes be listed.
    const QStringList cameras =
        QDir(QStringLiteral("/dev"))
            .entryList({QStringLiteral("video*")}, QDir::System | QDir::Files, QDir::Name);
    if (cameras.isEmpty()) {
        fail(QStringLiteral("No live video input: this computer has no camera (/dev/video*)"));
        return;
    }
    media_ = QStringLiteral("av://v4l2:/dev/") + cameras.first();
    picture_ = false;
    hasMedia_ = true;
    // Unlike open, a live feed starts playing at once.
    paused_ = false;
    setFlag("pause", false);
    load(media_.toUtf8());
}

void MediaSlot::play() {
    if (!hasMedia_)
        return;
    paused_ = false;
    setFlag("pause", false);
}

void MediaSlot::pause() {
    if (!hasMedia_)
        return;
    paused_ = true;
    setFlag("pause", true);
}

// Resets all per-media state, including the play statistics. "stop" is sent only when media was
// held. framesRendered_ returns to 0, so hasRenderedFrame() is false and the window blits nothing
// of the old media.
void MediaSlot::stop() {
    pendingLoad_.clear();
    if (hasMedia_ && mpv_)
        command({"stop"});
    hasMedia_ = loaded_ = ended_ = picture_ = false;
    paused_ = true;
    position_ = 0.0;
    pendingSeek_ = -1.0;
    seek_ = Seek::None;
    framesRendered_ = 0;
    framesWhilePlaying_ = 0;
    lastFrameMs_ = 0;
}

void MediaSlot::seek(double seconds) {
    if (!hasMedia_ || picture_)
        return;
    ended_ = false;
    position_ = std::max(0.0, seconds);
    if (!loaded_) {
        // libmpv refuses to seek in a file still opening: seek once it is open.
        pendingSeek_ = position_;
        return;
    }
    // Three decimals: 30 becomes "30.000".
    const QByteArray to = QByteArray::number(position_, 'f', 3);
    seek_ = Seek::Asked;
    command({"seek", to.constData(), "absolute+exact"});
}

void MediaSlot::stepFrame() {
    if (!hasMedia_ || picture_)
        return;
    // libmpv's frame-step leaves the player paused, so only paused_ is updated to match.
    paused_ = true;
    command({"frame-step"});
}

void MediaSlot::setVolume(double percent) {
    // Out-of-range values are clamped: 150 becomes 100, and -5 becomes 0.
    setDouble("volume", std::clamp(percent, 0.0, 100.0));
}

void MediaSlot::setAudioDevice(const QString& name) {
    setString("audio-device", name.isEmpty() ? "auto" : name.toUtf8().constData());
}

void MediaSlot::setSpeed(double factor) {
    // 0 or a negative factor becomes 0.01, and 250 becomes 100.
    setDouble("speed", std::clamp(factor, 0.01, 100.0));
}

// Examples: (0, -1) turns all looping off; (5, 5) and (5, 2) loop the whole file; (5, 8) repeats 5
// s to 8 s. Each branch switches off the other kind of loop, so only one kind is active.
void MediaSlot::setLoop(double from, double to) {
    if (to < 0) {
        setString("ab-loop-a", "no");
        setString("ab-loop-b", "no");
        setString("loop-file", "no");
    } else if (to <= from) {
        setString("ab-loop-a", "no");
        setString("ab-loop-b", "no");
        setString("loop-file", "inf");
    } else {
        setString("loop-file", "no");
        setDouble("ab-loop-a", from);
        setDouble("ab-loop-b", to);
    }
}

void MediaSlot::initializeRendering(QOpenGLContext* context) {
    // Without a player, or once a context exists, this does nothing; a new context needs
    // releaseRendering first.
    if (!mpv_ || render_)
        return;
    mpv_opengl_init_params glInit{&procAddress, context};
    char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[]{{MPV_RENDER_PARAM_API_TYPE, apiType},
                              {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
                              {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&render_, mpv_, params) < 0) {
        render_ = nullptr;
        startError_ = QStringLiteral("libmpv cannot draw with this OpenGL");
        // No pictures, but the media still play (positions, sound).
        awaitingRendering_ = false;
        if (!pendingLoad_.isEmpty())
            load(std::exchange(pendingLoad_, {}));
        return;
    }
    // libmpv calls this on its own threads when a frame may be ready. It becomes a queued
    // frameReady on this object's thread, which the window connects to update().
    mpv_render_context_set_update_callback(
        render_,
        [](void* self) {
            QMetaObject::invokeMethod(
                static_cast<MediaSlot*>(self),
                [s = static_cast<MediaSlot*>(self)] { emit s->frameReady(); },
                Qt::QueuedConnection);
        },
        this);
    if (!pendingLoad_.isEmpty())
        load(std::exchange(pendingLoad_, {}));
}

void MediaSlot::releaseRendering() {
    awaitingRendering_ = false;
    if (render_) {
        mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        mpv_render_context_free(render_);
        render_ = nullptr;
    }
}

// Returns false, leaving the framebuffer untouched, when there is no render context, or when
// onlyNew is set and libmpv reports no new frame. VideoWindow sets onlyNew only for a framebuffer
// it did not just create.
bool MediaSlot::render(unsigned framebuffer, int width, int height, bool flipY, bool onlyNew) {
    if (!render_)
        return false;
    // Frames are fetched even when nobody sees them, so that playback keeps time.
    const bool frame = mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME;
    if (onlyNew && !frame)
        return false;
    // An internal format of 0 leaves the format unstated to libmpv.
    mpv_opengl_fbo fbo{static_cast<int>(framebuffer), width, height, 0};
    int flip = flipY ? 1 : 0;
    // The frame is shown when the window is drawn, not held back for its
    // time: the window is drawn when a frame is due (and at GO at once).
    int block = 0;
    mpv_render_param params[]{{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                              {MPV_RENDER_PARAM_FLIP_Y, &flip},
                              {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                              {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render_, params);
    // Only frames drawn after loading count. The statistics also need playing and not ended, and
    // the clock starts at the first such frame. With frames at 0, 40 and 80 ms, lastFrameMs_ is
    // 80, and playStats reports 3 frames over 0.08 s.
    if (frame && loaded_) {
        ++framesRendered_;
        if (!paused_ && !ended_) {
            if (framesWhilePlaying_++ == 0)
                playClock_.start();
            lastFrameMs_ = playClock_.elapsed();
        }
    }
    return true;
}

// Tells libmpv that the last rendered frame reached the screen. VideoWindow calls this only for
// layers whose render() drew this time.
void MediaSlot::frameSwapped() {
    if (render_)
        mpv_render_context_report_swap(render_);
}

MediaSlot::PlayStats MediaSlot::playStats() const {
    PlayStats s;
    s.framesShown = framesWhilePlaying_;
    // seconds stays 0 until two frames have been drawn, since a single frame spans no time. Each
    // drop counter stays 0 when libmpv cannot supply its property.
    s.seconds = framesWhilePlaying_ > 1 ? lastFrameMs_ / 1000.0 : 0.0;
    if (mpv_) {
        int64_t n = 0;
        if (mpv_get_property(mpv_, "frame-drop-count", MPV_FORMAT_INT64, &n) >= 0)
            s.droppedByOutput = n;
        n = 0;
        if (mpv_get_property(mpv_, "decoder-frame-drop-count", MPV_FORMAT_INT64, &n) >= 0)
            s.droppedByDecoder = n;
    }
    return s;
}

void MediaSlot::drainEvents() {
    while (mpv_) {
        // Timeout 0: every waiting event is read without blocking until MPV_EVENT_NONE, since one
        // wakeup may stand for several events.
        mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_FILE_LOADED:
            // Only the first FILE_LOADED while media is held counts, so a load that finishes after
            // stop() is ignored. A seek asked for during opening is sent now, before loaded() is
            // emitted.
            if (hasMedia_ && !loaded_) {
                loaded_ = true;
                if (pendingSeek_ >= 0)
                    seek(std::exchange(pendingSeek_, -1.0));
                emit loaded();
            }
            break;
        // The seek state moves Asked on the command, Started on libmpv's SEEK, and None after
        // PLAYBACK_RESTART, an end of file, or a time-pos near the target.
        case MPV_EVENT_SEEK:
            if (seek_ == Seek::Asked)
                seek_ = Seek::Started;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (seek_ == Seek::Started)
                seek_ = Seek::None;
            break;
        case MPV_EVENT_END_FILE: {
            seek_ = Seek::None;
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            // An error ends the media through fail(). A normal end on loaded media emits ended()
            // once, because ended_ guards against eof-reached reporting the same end.
            if (end->reason == MPV_END_FILE_REASON_ERROR && hasMedia_) {
                fail(QStringLiteral("Cannot play %1: %2")
                         .arg(QFileInfo(media_).fileName(),
                              QString::fromUtf8(mpv_error_string(end->error))));
            } else if (end->reason == MPV_END_FILE_REASON_EOF && hasMedia_ && loaded_ && !ended_) {
                ended_ = true;
                emit ended();
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* prop = static_cast<mpv_event_property*>(event->data);
            const QByteArray name(prop->name);
            if (name == "time-pos" && prop->format == MPV_FORMAT_DOUBLE) {
                const double at = *static_cast<double*>(prop->data);
                if (seek_ != Seek::None && std::abs(at - position_) < 0.25)
                    seek_ = Seek::None; // landed (or playing on from the target)
                if (seek_ == Seek::None)
                    position_ = at;
            } else if (name == "eof-reached" && prop->format == MPV_FORMAT_FLAG) {
                const bool eof = *static_cast<int*>(prop->data) != 0;
                // Pictures never report an end: with an infinite display duration and keep-open
                // they simply stay on screen.
                if (eof && hasMedia_ && loaded_ && !picture_ && !ended_) {
                    ended_ = true;
                    emit ended();
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

// Emits failed even when nothing was loaded, so open's early checks reach the caller. Unlike stop,
// this keeps position_ and the statistics.
void MediaSlot::fail(const QString& error) {
    if (mpv_ && hasMedia_)
        command({"stop"});
    hasMedia_ = loaded_ = ended_ = picture_ = false;
    paused_ = true;
    emit failed(error);
}

void MediaSlot::command(std::initializer_list<const char*> args) {
    if (!mpv_)
        return;
    // At most seven arguments are copied, leaving a null after them as the end of the list libmpv
    // reads. Reply id 0, so results are not followed.
    const char* argv[8] = {};
    size_t i = 0;
    for (const char* a : args)
        if (i < 7)
            argv[i++] = a;
    mpv_command_async(mpv_, 0, argv);
}

void MediaSlot::setFlag(const char* name, bool on) {
    int value = on ? 1 : 0;
    // libmpv copies the value during the call, so passing the address of a local is enough.
    if (mpv_)
        mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_FLAG, &value);
}

void MediaSlot::setDouble(const char* name, double value) {
    if (mpv_)
        mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MediaSlot::setString(const char* name, const char* value) {
    if (!mpv_)
        return;
    // Before start-up these are options; afterwards every change goes
    // through the same ordered queue as the commands.
    if (!initialized_) {
        mpv_set_option_string(mpv_, name, value);
        return;
    }
    const char* text = value;
    mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_STRING, &text);
}

} // namespace tessaly::mediaslot
