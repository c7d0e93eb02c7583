/*
 * Runs one peaking EQ band in place over interleaved float audio. set only clamps and stores a
 * target; process walks the current settings toward it one 32-frame block at a time. For each
 * block it designs a biquad from the glided settings and interpolates the coefficients sample by
 * sample, so a change never jumps. Once the settings are close enough they snap to the target, and
 * the band runs on fixed coefficients until the next set. reset jumps straight to the target and
 * clears the filter history.
 */
#include "audio/dsp/ParametricEq.h"

#include "audio/dsp/Denormals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaly::audio {

namespace {
// Settings move in blocks of this many frames; inside a block the
// coefficients are interpolated sample by sample.
constexpr std::size_t kBlock = 32;
// One-pole glide per block: about 5 ms to cover 63 % of a change.
const double kGlide = 1.0 - std::exp(-static_cast<double>(kBlock) / (0.005 * 44100.0));

} // namespace

// At 0 dB, a is 1, so b0 is 1, b1 equals a1 and b2 equals a2, and the section passes its input
// through unchanged.
ParametricEqBand::ParametricEqBand() {
    target_ = {std::log(1000.0), 12.0, 0.0};
    current_ = target_;
    coeffs_ = design(current_);
}

// The centre is kept as a natural log so that the glide moves it evenly in pitch. a is the square
// root of the linear peak gain: +12 dB gives a ≈ 1.995, a peak of about 3.98. Every coefficient is
// divided by a0, so the recursion in process has no leading denominator.
ParametricEqBand::Coeffs ParametricEqBand::design(const Settings& s) {
    // Peaking section from the bilinear transform of the analogue prototype,
    // with the bandwidth prewarped so that it holds in octaves at any centre.
    const double f0 = std::exp(s.logHz);
    const double w0 = 2.0 * std::numbers::pi * f0 / kSampleRate;
    const double octaves = s.semitones / 12.0;
    const double sinW = std::sin(w0);
    const double cosW = std::cos(w0);
    const double alpha = sinW * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sinW);
    const double a = std::pow(10.0, s.gainDb / 40.0);
    const double a0 = 1.0 + alpha / a;
    Coeffs c;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = -2.0 * cosW / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a1 = c.b1;
    c.a2 = (1.0 - alpha / a) / a0;
    return c;
}

// Any non-finite argument leaves the band exactly as it was. Out-of-range values are clamped, so
// 30000 Hz is stored as 20000 Hz. Clearing settled_ makes the next process block glide.
void ParametricEqBand::set(float centerHz, float bandwidthSemitones, float gainDb) {
    if (!std::isfinite(centerHz) || !std::isfinite(bandwidthSemitones) || !std::isfinite(gainDb)) {
        return;
    }
    centerHz_ = std::clamp(centerHz, 20.0f, 20000.0f);
    bandwidth_ = std::clamp(bandwidthSemitones, 0.1f, 48.0f);
    gainDb_ = std::clamp(gainDb, -30.0f, 30.0f);
    target_ = {std::log(static_cast<double>(centerHz_)), bandwidth_, gainDb_};
    settled_ = false;
}

// Each call covers kGlide of the remaining distance. The snap thresholds end the approach, which
// would otherwise never quite arrive, and stop the per-block redesign.
void ParametricEqBand::glide() {
    current_.logHz += (target_.logHz - current_.logHz) * kGlide;
    current_.semitones += (target_.semitones - current_.semitones) * kGlide;
    current_.gainDb += (target_.gainDb - current_.gainDb) * kGlide;
    if (std::abs(target_.logHz - current_.logHz) < 1e-4 &&
        std::abs(target_.semitones - current_.semitones) < 1e-3 &&
        std::abs(target_.gainDb - current_.gainDb) < 1e-3) {
        current_ = target_;
        settled_ = true;
    }
}

// Channels past kMaxChannels are left untouched, but the stride still steps over all the channels
// in each frame.
void ParametricEqBand::process(float* interleaved, std::size_t frames, int channels) {
    if (interleaved == nullptr || channels <= 0) {
        return;
    }
    const int used = std::min(channels, kMaxChannels);
    const std::size_t stride = static_cast<std::size_t>(channels);
    if (bypassed()) {
        // At 0 dB the section is the identity and its state stays at zero.
        state_ = {};
        return;
    }
    DenormalGuard guard;
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min(kBlock, frames - done);
        float* block = interleaved + done * stride;
        if (settled_) {
            const Coeffs c = coeffs_;
            for (int ch = 0; ch < used; ++ch) {
                State s = state_[static_cast<std::size_t>(ch)];
                float* p = block + ch;
                // Transposed direct form II, with the two state values kept in double between
                // blocks.
                for (std::size_t i = 0; i < n; ++i, p += stride) {
                    const double x = *p;
                    const double y = c.b0 * x + s.z1;
                    s.z1 = c.b1 * x - c.a1 * y + s.z2;
                    s.z2 = c.b2 * x - c.a2 * y;
                    *p = static_cast<float>(y);
                }
                state_[static_cast<std::size_t>(ch)] = s;
            }
        } else {
            const Coeffs from = coeffs_;
            glide();
            const Coeffs to = design(current_);
            // t runs from 1/n to 1, so with n = 32 the first sample uses 1/32 of the change and
            // the last uses exactly to. That value becomes coeffs_, so the next block starts where
            // this one ended.
            const double step = 1.0 / static_cast<double>(n);
            for (int ch = 0; ch < used; ++ch) {
                State s = state_[static_cast<std::size_t>(ch)];
                float* p = block + ch;
                for (std::size_t i = 0; i < n; ++i, p += stride) {
                    const double t = static_cast<double>(i + 1) * step;
                    const double b0 = from.b0 + (to.b0 - from.b0) * t;
                    const double b1 = from.b1 + (to.b1 - from.b1) * t;
                    const double b2 = from.b2 + (to.b2 - from.b2) * t;
                    const double a1 = from.a1 + (to.a1 - from.a1) * t;
                    const double a2 = from.a2 + (to.a2 - from.a2) * t;
                    const double x = *p;
                    const double y = b0 * x + s.z1;
                    s.z1 = b1 * x - a1 * y + s.z2;
                    s.z2 = b2 * x - a2 * y;
                    *p = static_cast<float>(y);
                }
                state_[static_cast<std::size_t>(ch)] = s;
            }
            coeffs_ = to;
            // Once the glide reaches bypass, the history is cleared and the frames after this
            // block are left as they are, just as the bypass path above leaves them.
            if (bypassed()) {
                state_ = {};
                return;
            }
        }
        done += n;
    }
}

// Skips the glide and drops the filter history, so the next block runs on the target's
// coefficients.
void ParametricEqBand::reset() {
    current_ = target_;
    coeffs_ = design(current_);
    settled_ = true;
    state_ = {};
}

} // namespace tessaly::audio
