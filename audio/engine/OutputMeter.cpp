/*
 * Measures each output channel, buffer by buffer, on the audio thread and hands the results to one
 * reader through relaxed atomics. feed() raises a held peak and advances an exponential mean
 * square per channel. read() takes the peak, resetting it to zero, and copies the current RMS.
 * Only the first kMaxMeterChannels channels are metered, but the stride through the buffer stays
 * the full channel count.
 */
#include "audio/engine/OutputMeter.h"

#include <algorithm>
#include <cmath>

namespace tessaly::audio {

void OutputMeter::feed(const float* interleaved, std::size_t frames, int channels,
                       int rate) noexcept {
    if (frames == 0 || channels <= 0 || rate <= 0)
        return;
    const int n = std::min(channels, kMaxMeterChannels);
    channels_.store(n, std::memory_order_relaxed);
    // The share of the new block in the running mean square: an exponential
    // average over kRmsSeconds, whatever the buffer size.
    const double share = 1.0 - std::exp(-static_cast<double>(frames) / (kRmsSeconds * rate));
    for (int c = 0; c < n; ++c) {
        float peak = 0;
        double sum = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            const float s = interleaved[f * static_cast<std::size_t>(channels) + c];
            peak = std::max(peak, std::fabs(s));
            sum += static_cast<double>(s) * s;
        }
        double& ms = meanSquare_[c];
        // Moves ms toward this block's mean square by `share`: 512 frames at 48000 Hz give 1 -
        // exp(-512/14400) ≈ 0.035.
        ms += share * (sum / static_cast<double>(frames) - ms);
        rms_[c].store(static_cast<float>(std::sqrt(ms)), std::memory_order_relaxed);
        // The largest since the reader last took it.
        float held = peak_[c].load(std::memory_order_relaxed);
        while (peak > held &&
               !peak_[c].compare_exchange_weak(held, peak, std::memory_order_relaxed))
            ;
    }
}

int OutputMeter::read(MeterReading* out, int maxChannels) noexcept {
    const int n = channels();
    for (int c = 0; c < std::min(n, maxChannels); ++c) {
        out[c].peak = peak_[c].exchange(0.0f, std::memory_order_relaxed);
        out[c].rms = rms_[c].load(std::memory_order_relaxed);
    }
    return n;
}

} // namespace tessaly::audio
