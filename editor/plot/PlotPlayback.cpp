/*
 * Plays a sound file through the engine for the plot window. open() picks a decoder by extension,
 * wraps it in an engine channel, and places that channel in a mixer made on the chosen device.
 * play() seeks the channel and starts the mixer. setStopPoint() hangs one position notification on
 * the channel, which either jumps back to the start or stops the mixer. close() removes that
 * notification before freeing the handles, and open() and the destructor both call it, so one
 * object can be reopened any number of times.
 */
#include "editor/plot/PlotPlayback.h"

#include <QFileInfo>

#include "playback/SoundLoader.h"

namespace tessaly::editor::plot {

EnginePlotPlayback::EnginePlotPlayback(audio::Engine& engine) : engine_(engine) {}

EnginePlotPlayback::~EnginePlotPlayback() {
    close();
}

bool EnginePlotPlayback::open(const QString& path) {
    // Any file already open is closed first, so only one channel and mixer exist at a time.
    close();
    const QString ext = QStringLiteral(".") + QFileInfo(path).suffix();
    std::unique_ptr<audio::Source> decoder;
    // Tries each decoder the chain lists for the extension and keeps the first that opens. The
    // error code it reports is not read.
    for (const playback::Decoder kind : playback::decoderChain(ext)) {
        audio::AudioError err = audio::AudioError::Ok;
        decoder = playback::openDecoder(kind, path.toStdString(), false, err);
        if (decoder)
            break;
    }
    if (!decoder)
        return false;
    channels_ = decoder->channels();
    lengthFrames_ = decoder->lengthFrames();
    channel_ = engine_.createChannel(std::move(decoder));
    if (!channel_)
        return false;
    if (device_ > 0) {
        // Made on the audition output; the current device stays the show's.
        const int current = engine_.currentDevice();
        if (engine_.setCurrentDevice(device_))
            mixer_ = engine_.createMixer();
        if (current > 0)
            engine_.setCurrentDevice(current);
    } else {
        mixer_ = engine_.createMixer();
    }
    audio::Routing routing;
    routing.autoFree = false;
    // A missing mixer or a failed add goes through close(), which frees the channel (or the mixer
    // if one was made), so nothing stays open on failure.
    if (!mixer_ || !engine_.addToMixer(mixer_, channel_, routing)) {
        close();
        return false;
    }
    return true;
}

void EnginePlotPlayback::close() {
    removeStopNotification();
    // When a mixer exists, only the mixer is freed. The channel is freed directly only when no
    // mixer was made.
    if (mixer_) {
        engine_.stop(mixer_);
        engine_.freeChannel(mixer_);
    } else if (channel_) {
        engine_.freeChannel(channel_);
    }
    mixer_ = 0;
    channel_ = 0;
    channels_ = 0;
    // A length of -1 means unknown, which setStopPoint() treats as having no end limit.
    lengthFrames_ = -1;
}

bool EnginePlotPlayback::play(std::int64_t startFrame, int& errorCode) {
    errorCode = 0;
    if (!mixer_) {
        errorCode = static_cast<int>(audio::AudioError::Handle);
        return false;
    }
    // The engine takes positions in bytes, converted with the open file's channel count. A failed
    // seek or start reports the engine's last error.
    if (!engine_.setPosition(channel_, audio::framesToBytes(startFrame, channels_)) ||
        !engine_.play(mixer_, true)) {
        errorCode = static_cast<int>(engine_.lastError());
        return false;
    }
    return true;
}

void EnginePlotPlayback::stop() {
    if (mixer_)
        engine_.stop(mixer_);
}

void EnginePlotPlayback::removeStopNotification() {
    if (stopNote_)
        engine_.removeNotification(stopNote_);
    stopNote_ = 0;
}

void EnginePlotPlayback::setStopPoint(std::int64_t stopFrame, std::int64_t startFrame, bool loop) {
    removeStopNotification();
    // Nothing is armed for an empty or reversed range, or for a stop at or past the end, so
    // playing runs to the file's end. For example, with length 44100 and stop 44100 it returns
    // here.
    if (!channel_ || stopFrame <= startFrame || (lengthFrames_ >= 0 && stopFrame >= lengthFrames_))
        return;
    audio::Notification n;
    n.event = audio::NotifyEvent::Position;
    n.bytePos = audio::framesToBytes(stopFrame, channels_);
    n.delivery = audio::Delivery::MixingThread;
    if (loop) {
        // The loop relies on jumpToBytes sending the channel back to the start's byte position.
        // The callback itself does nothing.
        n.jumpToBytes = audio::framesToBytes(startFrame, channels_);
        n.proc = [](audio::Handle, audio::Handle, std::int64_t) {};
    } else {
        // Runs on the mixing thread: stopping is one of the calls allowed there.
        audio::Engine* engine = &engine_;
        // Copies of the engine pointer and mixer handle are captured, so the callback reads no
        // member of this object from the mixing thread.
        const audio::Handle mixer = mixer_;
        n.proc = [engine, mixer](audio::Handle, audio::Handle, std::int64_t) {
            engine->stop(mixer);
        };
    }
    stopNote_ = engine_.addNotification(channel_, n);
}

std::int64_t EnginePlotPlayback::positionFrames() const {
    // Without an open channel, or with no channel count to divide by, the frame cannot be
    // computed, so the result is -1.
    if (!channel_ || channels_ <= 0)
        return -1;
    const std::int64_t bytes = engine_.position(channel_);
    return bytes < 0 ? -1 : audio::bytesToFrames(bytes, channels_);
}

bool EnginePlotPlayback::isPlaying() const {
    // Only the mixer's state counts, so a file whose mixer was never made never reports playing.
    return mixer_ && engine_.state(mixer_) == audio::PlayState::Playing;
}

} // namespace tessaly::editor::plot
