#include "audio/dsp/Reverb.h"

#include "audio/dsp/Denormals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaly::audio {

namespace {
// Mutually prime line lengths, 25..47 ms: dense modes without a common period.
constexpr std::array<std::size_t, Reverb::kLines> kLineLengths = {1117, 1229, 1361, 1499,
                                                                  1637, 1787, 1931, 2083};
constexpr std::array<std::size_t, Reverb::kDiffusers> kDiffuserLengths = {142, 107, 379, 277};
constexpr std::array<float, Reverb::kDiffusers> kDiffuserGains = {0.7f, 0.7f, 0.65f, 0.65f};
// Sign pattern of the input into the lines (not a row of the mixing matrix).
constexpr std::array<float, Reverb::kLines> kInputSigns = {1, -1, 1, 1, -1, 1, -1, -1};
// Output level of the network relative to its input.
constexpr float kWetScale = 0.6f;
constexpr float kSilentDb = -96.0f;

float dbToGain(float db) {
    return db <= kSilentDb ? 0.0f : std::pow(10.0f, db / 20.0f);
}

// In-place 8-point Walsh-Hadamard transform scaled to be orthogonal.
inline void hadamard8(float* v) {
    for (int h = 1; h < 8; h <<= 1) {
        for (int i = 0; i < 8; i += h << 1) {
            for (int j = i; j < i + h; ++j) {
                const float a = v[j];
                const float b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
        }
    }
    constexpr float kNorm = 0.35355339059327373f; // 1 / sqrt(8)
    for (int i = 0; i < 8; ++i) {
        v[i] *= kNorm;
    }
}
} // namespace

Reverb::Reverb() {
    for (int i = 0; i < kLines; ++i) {
        lines_[static_cast<std::size_t>(i)].buf.assign(kLineLengths[static_cast<std::size_t>(i)],
                                                       0.0f);
    }
    for (int i = 0; i < kDiffusers; ++i) {
        auto& d = diffusers_[static_cast<std::size_t>(i)];
        d.buf.assign(kDiffuserLengths[static_cast<std::size_t>(i)], 0.0f);
        d.gain = kDiffuserGains[static_cast<std::size_t>(i)];
    }
    // Bilinear one-pole low-pass at the crossover (unity at DC, zero at Nyquist).
    const double k = std::tan(std::numbers::pi * kCrossoverHz / kSampleRate);
    lpB_ = static_cast<float>(k / (1.0 + k));
    lpA_ = static_cast<float>((1.0 - k) / (1.0 + k));
    // Levels glide with a 5 ms time constant.
    glide_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * kSampleRate)));
    set(ReverbParams{});
    inGain_ = inGainTarget_;
    wetGain_ = wetGainTarget_;
}

void Reverb::set(const ReverbParams& p) {
    auto finiteOr = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    params_.inGainDb = std::clamp(finiteOr(p.inGainDb, 0.0f), kSilentDb, 0.0f);
    params_.reverbMixDb = std::clamp(finiteOr(p.reverbMixDb, 0.0f), kSilentDb, 0.0f);
    params_.reverbTimeMs = std::clamp(finiteOr(p.reverbTimeMs, 1000.0f), 0.001f, 3000.0f);
    params_.highFreqRtRatio = std::clamp(finiteOr(p.highFreqRtRatio, 0.001f), 0.001f, 0.999f);
    inGainTarget_ = dbToGain(params_.inGainDb);
    wetGainTarget_ = dbToGain(params_.reverbMixDb);
    updateLoopFilters();
}

void Reverb::updateLoopFilters() {
    // A trip through a line of d samples must lose 60 dB * d / (RT60 * rate).
    const double rtLow = params_.reverbTimeMs / 1000.0 * kSampleRate;
    const double rtHigh = rtLow * params_.highFreqRtRatio;
    for (int i = 0; i < kLines; ++i) {
        auto& line = lines_[static_cast<std::size_t>(i)];
        const double d = static_cast<double>(kLineLengths[static_cast<std::size_t>(i)]);
        const double low = std::pow(10.0, -3.0 * d / rtLow);
        const double high = std::pow(10.0, -3.0 * d / rtHigh);
        line.gain = static_cast<float>(low);
        line.hfRel = low > 0.0 ? static_cast<float>(high / low) : 0.0f;
    }
}

void Reverb::reset() {
    for (auto& line : lines_) {
        std::fill(line.buf.begin(), line.buf.end(), 0.0f);
        line.pos = 0;
        line.lpX1 = 0;
        line.lpY1 = 0;
    }
    for (auto& d : diffusers_) {
        std::fill(d.buf.begin(), d.buf.end(), 0.0f);
        d.pos = 0;
    }
    inGain_ = inGainTarget_;
    wetGain_ = wetGainTarget_;
    idle_ = false;
}

void Reverb::process(float* interleaved, std::size_t frames, int channels) {
    if (interleaved == nullptr || channels <= 0 || frames == 0) {
        return;
    }
    const bool silentTarget = wetGainTarget_ == 0.0f;
    if (silentTarget && wetGain_ == 0.0f) {
        // Dry only: the network stands still and its tail is dropped.
        if (!idle_) {
            reset();
            idle_ = true;
        }
        inGain_ = inGainTarget_;
        return;
    }
    idle_ = false;

    DenormalGuard guard;
    const std::size_t stride = static_cast<std::size_t>(channels);
    const int used = std::min(channels, kMaxChannels);
    const float inScale = 1.0f / static_cast<float>(channels);
    float v[kLines];
    float* frame = interleaved;
    for (std::size_t f = 0; f < frames; ++f, frame += stride) {
        inGain_ += (inGainTarget_ - inGain_) * glide_;
        wetGain_ += (wetGainTarget_ - wetGain_) * glide_;
        if (silentTarget && wetGain_ < 1e-6f) {
            wetGain_ = 0.0f;
        }

        float in = 0.0f;
        for (std::size_t c = 0; c < stride; ++c) {
            in += frame[c];
        }
        in *= inScale * inGain_;

        for (auto& d : diffusers_) {
            const float delayed = d.buf[d.pos];
            const float w = in + d.gain * delayed;
            d.buf[d.pos] = w;
            in = delayed - d.gain * w;
            if (++d.pos == d.buf.size()) {
                d.pos = 0;
            }
        }

        // Each line's output through its loop filter: gain below the
        // crossover, gain * hfRel above it.
        for (int i = 0; i < kLines; ++i) {
            auto& line = lines_[static_cast<std::size_t>(i)];
            const float x = line.buf[line.pos];
            const float lp = lpB_ * (x + line.lpX1) + lpA_ * line.lpY1;
            line.lpX1 = x;
            line.lpY1 = lp;
            v[i] = line.gain * (lp + line.hfRel * (x - lp));
        }
        hadamard8(v);
        for (int i = 0; i < kLines; ++i) {
            auto& line = lines_[static_cast<std::size_t>(i)];
            line.buf[line.pos] = v[i] + in * kInputSigns[static_cast<std::size_t>(i)];
            if (++line.pos == line.buf.size()) {
                line.pos = 0;
            }
        }

        // The rows of the mix are mutually orthogonal: one per channel.
        const float wet = wetGain_ * kWetScale;
        for (int c = 0; c < used; ++c) {
            frame[c] += wet * v[c];
        }
    }
}

} // namespace tessaly::audio
