/*
 * Moves a value from `from` to `to` over a set number of frames, either linearly or in dB. start()
 * stores both ends and the frame count; next() and advance() lower `remaining_` and ask valueAt()
 * for step `total_ - remaining_`, so the last step is exactly `to_`. Logarithmic slides
 * interpolate between dB ends that bottom out at -80 dB. stop() ends the slide and makes the
 * current value the target.
 */
#include "audio/dsp/Slide.h"

#include <algorithm>
#include <cmath>

namespace tessaly::audio {

namespace {
constexpr float kSilenceLevel = 0.0001f; // -80 dB
constexpr double kSilenceDb = -80.0;

double toDb(float v) {
    return v <= kSilenceLevel ? kSilenceDb : 20.0 * std::log10(static_cast<double>(v));
}
} // namespace

void Slide::start(float from, float to, std::int64_t frames, SlideCurve curve) {
    from_ = from;
    to_ = to;
    value_ = from;
    // A negative frame count is treated as zero, which finishes the slide at once.
    total_ = std::max<std::int64_t>(frames, 0);
    remaining_ = total_;
    // Either end being negative selects linear interpolation between the raw values.
    log_ = curve == SlideCurve::Logarithmic && from >= 0.0f && to >= 0.0f;
    if (log_) {
        a_ = toDb(from);
        b_ = toDb(to);
    } else {
        a_ = from;
        b_ = to;
    }
    // A zero-length slide lands on the target at once, and active() is false from the start.
    if (total_ == 0) {
        value_ = to;
    }
}

float Slide::valueAt(std::int64_t step) const {
    // The final step returns `to_` itself rather than an interpolated float. For a logarithmic
    // fade from 1 to 0 over 100 frames, a_ = 0 and b_ = -80, so step 50 gives -40 dB, a gain of
    // 0.01.
    if (step >= total_) {
        return to_;
    }
    const double t = static_cast<double>(step) / static_cast<double>(total_);
    const double x = a_ + (b_ - a_) * t;
    if (!log_) {
        return static_cast<float>(x);
    }
    // Below -80 dB counts as silence, so a fade to 0 leaves the last steps at 0.
    if (x <= kSilenceDb) {
        return std::min(from_, to_) <= kSilenceLevel ? 0.0f : kSilenceLevel;
    }
    return static_cast<float>(std::pow(10.0, x / 20.0));
}

float Slide::next() {
    if (remaining_ <= 0) {
        return value_;
    }
    --remaining_;
    // Steps run from 1 to total_, so the first next() already returns one step past `from`.
    value_ = valueAt(total_ - remaining_);
    return value_;
}

float Slide::advance(std::int64_t n) {
    if (n <= 0 || remaining_ <= 0) {
        return value_;
    }
    // Advancing past the end clamps to zero frames left, so the value returned is the target.
    remaining_ = std::max<std::int64_t>(remaining_ - n, 0);
    value_ = valueAt(total_ - remaining_);
    return value_;
}

void Slide::stop() {
    // Setting `to_` to the frozen value means target() then reports where the slide stopped.
    remaining_ = 0;
    to_ = value_;
}

} // namespace tessaly::audio
