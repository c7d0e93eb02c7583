/*
 * Test sources that compute each sample on demand from a function of frame index and channel, with
 * no decoder or stored buffer. FunctionSource keeps a read position that read advances and seek
 * sets. The helper functions wrap it with a ramp, per-channel constant or sine generator. Reads
 * stop at the length, so once the end is reached read returns zero frames.
 */
#pragma once
// Small in-memory sources for engine tests and benchmarks: no decoder involved.
#include "audio/sources/Source.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tessaly::audio::testing {

// Every sample is f(frame, channel).
class FunctionSource : public Source {
public:
    FunctionSource(int channels, std::int64_t length, std::function<float(std::int64_t, int)> f)
        : channels_(channels), length_(length), f_(std::move(f)) {}
    int channels() const override { return channels_; }
    std::int64_t lengthFrames() const override { return length_; }
    std::size_t read(float* out, std::size_t frames) override {
        // Clamps the request to the frames left and never below zero; for example, length 10,
        // position 8 and a request for 4 gives 2.
        const auto n = static_cast<std::size_t>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(frames, length_ - pos_)));
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels_; ++c)
                out[i * channels_ + c] = f_(pos_ + static_cast<std::int64_t>(i), c);
        pos_ += static_cast<std::int64_t>(n);
        return n;
    }
    bool seek(std::int64_t frame) override {
        // Seeking to exactly length is accepted and leaves the source at its end.
        if (frame < 0 || frame > length_)
            return false;
        pos_ = frame;
        return true;
    }
    std::int64_t positionFrames() const override { return pos_; }

private:
    int channels_;
    std::int64_t length_;
    std::function<float(std::int64_t, int)> f_;
    std::int64_t pos_ = 0;
};

// Sample value = frame index (exact in float below 2^24): positions can be read off the output.
inline std::unique_ptr<Source> rampSource(std::int64_t length, int channels = 2) {
    return std::make_unique<FunctionSource>(
        channels, length, [](std::int64_t f, int) { return static_cast<float>(f); });
}

inline std::unique_ptr<Source> constantSource(std::int64_t length, std::vector<float> values) {
    // The number of values sets the channel count, so {0.5f, -0.5f} gives stereo with left 0.5 and
    // right -0.5.
    const int ch = static_cast<int>(values.size());
    return std::make_unique<FunctionSource>(
        ch, length, [values](std::int64_t, int c) { return values[static_cast<std::size_t>(c)]; });
}

inline std::unique_ptr<Source> sineSource(std::int64_t length, double hz, float amp,
                                          int channels = 2) {
    return std::make_unique<FunctionSource>(channels, length, [hz, amp](std::int64_t f, int) {
        // Uses kEngineRate as the sample rate, so the phase is 2π·hz·frame/kEngineRate, and every
        // channel gets the same sample.
        return amp *
               static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(f) / kEngineRate));
    });
}

} // namespace tessaly::audio::testing
