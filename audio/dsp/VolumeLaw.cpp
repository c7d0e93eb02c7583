/*
 * Turns a clamped 0..1 volume into a linear gain, directly or over 60 dB, and a pan into per-side
 * gains.
 */
#include "audio/dsp/VolumeLaw.h"

#include <algorithm>
#include <cmath>

namespace tessaly::audio {

float gainForVolume(float volume, VolumeCurve curve) {
    const float v = std::clamp(volume, 0.0f, 1.0f);
    if (curve == VolumeCurve::Linear) {
        return v;
    }
    if (v <= 0.0f) {
        return 0.0f;
    }
    // For example, v = 0.5 gives 10^-1.5, about 0.0316 (-30 dB).
    return std::pow(10.0f, (v - 1.0f) * 3.0f);
}

PanGains panGains(float pan) {
    const float p = std::clamp(pan, -1.0f, 1.0f);
    if (p < 0.0f) {
        return {1.0f, 1.0f + p};
    }
    if (p > 0.0f) {
        return {1.0f - p, 1.0f};
    }
    return {1.0f, 1.0f};
}

} // namespace tessaly::audio
