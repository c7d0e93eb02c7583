#pragma once
// An attribute moving from one value to another, one step per frame.
#include <cstdint>

namespace tessaly::audio {

enum class SlideCurve { Linear, Logarithmic };

class Slide {
public:
    // Logarithmic slides interpolate in dB (values at or below 0.0001 count as
    // -80 dB); when either end is negative they fall back to linear.
    void start(float from, float to, std::int64_t frames, SlideCurve curve);
    // Value for the next frame; the last frame of the slide returns exactly `to`.
    float next();
    // Advances by n frames at once and returns the value reached.
    float advance(std::int64_t n);
    bool active() const { return remaining_ > 0; }
    float value() const { return value_; }
    float target() const { return to_; }
    std::int64_t remainingFrames() const { return remaining_; }
    void stop(); // freeze at the current value

private:
    float valueAt(std::int64_t step) const;

    float from_ = 0, to_ = 0, value_ = 0;
    double a_ = 0, b_ = 0; // interpolation ends (dB for logarithmic slides)
    bool log_ = false;
    std::int64_t total_ = 0, remaining_ = 0;
};

} // namespace tessaly::audio
