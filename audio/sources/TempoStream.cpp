/*
 * Changes the speed of an inner Source without changing its pitch. At tempo 0, read, seek and
 * position go straight to the inner source. At other tempos, inner frames are pushed through
 * SoundTouch in 1024-frame blocks and the processed output is returned. processing_, innerEnded_,
 * flushed_ and runPosition_ describe the current run, and restartRun begins a new one after a seek
 * or a change from tempo 0. setTempoPercent may be called between reads.
 */
#include "audio/sources/TempoStream.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace tessaly::audio {
namespace {

constexpr std::size_t kBlockFrames = 1024;
constexpr float kMinTempo = -95.0f;
constexpr float kMaxTempo = 500.0f;

} // namespace

TempoStream::TempoStream(std::unique_ptr<Source> inner)
    : inner_(std::move(inner)), channels_(inner_ ? inner_->channels() : 0) {
    // At least one channel's worth, so that a missing inner source still gets a buffer.
    scratch_.resize(kBlockFrames * static_cast<std::size_t>(std::max(channels_, 1)));
}

TempoStream::~TempoStream() = default;

// NaN and infinity mean normal speed; other values are clamped to -95..500, so ratio() stays
// between 0.05 and 6.0.
void TempoStream::setTempoPercent(float percent) {
    if (!std::isfinite(percent))
        percent = 0.0f;
    percent = std::clamp(percent, kMinTempo, kMaxTempo);
    if (percent == tempo_)
        return;
    const bool wasProcessing = processing_;
    // Read before tempo_ changes, because positionFrames depends on the current processing state.
    const std::int64_t at = positionFrames();
    tempo_ = percent;
    if (tempo_ != 0.0f) {
        if (!st_) {
            st_ = std::make_unique<soundtouch::SoundTouch>();
            st_->setSampleRate(kEngineRate);
            st_->setChannels(static_cast<uint>(channels_));
        }
        st_->setTempo(ratio());
        // A change during a run only retunes the processor and keeps its buffered samples; a run
        // starts only when coming from pass-through.
        if (!wasProcessing)
            restartRun();
        return;
    }
    // Back to the untouched samples: continue from the frame that was due
    // next. A source that cannot seek stays in the processor at normal speed.
    if (wasProcessing) {
        // The processor has read ahead of what it delivered, so the inner source is moved back to
        // the frame that was due next. If that seek fails, the run continues at ratio 1.0.
        if (inner_->canSeek() && inner_->seek(at)) {
            processing_ = false;
            st_->clear();
        } else {
            st_->setTempo(1.0);
        }
    }
}

int TempoStream::channels() const {
    return channels_;
}

std::int64_t TempoStream::lengthFrames() const {
    return inner_->lengthFrames();
}

bool TempoStream::isEightBit() const {
    return inner_->isEightBit();
}

bool TempoStream::canSeek() const {
    return inner_->canSeek();
}

std::int64_t TempoStream::positionFrames() const {
    if (!processing_)
        return inner_->positionFrames();
    if (flushed_ && st_->numSamples() == 0)
        return inner_->positionFrames();
    // runPosition_ counts inner frames behind the output delivered. A run started at 1000 with
    // ratio 2.0 that has delivered 441 frames stands at 1882. It is capped at what the inner
    // source has actually read.
    return std::min(static_cast<std::int64_t>(std::llround(runPosition_)),
                    inner_->positionFrames());
}

bool TempoStream::seek(std::int64_t frame) {
    if (!inner_->seek(frame))
        return false;
    // A failed inner seek returns early and leaves the run untouched. A successful one discards
    // buffered samples by starting a new run.
    if (processing_ || tempo_ != 0.0f) {
        processing_ = false;
        restartRun();
    }
    return true;
}

void TempoStream::restartRun() {
    if (tempo_ == 0.0f || !st_) {
        processing_ = false;
        return;
    }
    st_->clear();
    st_->setTempo(ratio());
    processing_ = true;
    innerEnded_ = false;
    flushed_ = false;
    runPosition_ = static_cast<double>(inner_->positionFrames());
}

std::size_t TempoStream::read(float* out, std::size_t frames) {
    if (channels_ <= 0 || frames == 0)
        return 0;
    if (!processing_)
        return inner_->read(out, frames);
    return readProcessed(out, frames);
}

// Loops until `frames` are produced: drain the processor, otherwise feed it a block. After the
// inner source ends it is flushed once, and whatever remains is drained. A return below `frames`,
// or 0, means the end.
std::size_t TempoStream::readProcessed(float* out, std::size_t frames) {
    const auto ch = static_cast<std::size_t>(channels_);
    std::size_t produced = 0;
    while (produced < frames) {
        const uint got =
            st_->receiveSamples(out + produced * ch, static_cast<uint>(frames - produced));
        if (got > 0) {
            produced += got;
            continue;
        }
        if (flushed_)
            break;
        if (innerEnded_) {
            // Pushes out what the processor still holds, trimmed to the
            // length the input promises at this tempo.
            st_->flush();
            flushed_ = true;
            continue;
        }
        const std::size_t n = inner_->read(scratch_.data(), kBlockFrames);
        if (n == 0) {
            innerEnded_ = true;
            continue;
        }
        st_->putSamples(scratch_.data(), static_cast<uint>(n));
    }
    runPosition_ += static_cast<double>(produced) * ratio();
    return produced;
}

} // namespace tessaly::audio
