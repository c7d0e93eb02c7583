#pragma once
// The level of a device's output, channel by channel, for the operator's
// meters: the peak since the last reading and the RMS of about the last
// 300 ms. The audio thread feeds every buffer as it goes out and only stores
// to atomics (no lock, no allocation); one reader (the window's meter)
// takes the readings.
#include <array>
#include <atomic>
#include <cstddef>

namespace tessaly::audio {

// One channel's reading, 0..1 of full scale (above 1 when the output clips).
struct MeterReading {
    float peak = 0;
    float rms = 0;
};

constexpr int kMaxMeterChannels = 32;

class OutputMeter {
public:
    // The RMS's time constant.
    static constexpr double kRmsSeconds = 0.3;

    // Audio thread: one buffer of interleaved frames at `rate`.
    void feed(const float* interleaved, std::size_t frames, int channels, int rate) noexcept;
    // The reader: up to `maxChannels` readings (the peak since the previous
    // reading, the RMS now); returns how many channels the output has.
    int read(MeterReading* out, int maxChannels) noexcept;
    int channels() const noexcept { return channels_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> channels_{0};
    std::array<std::atomic<float>, kMaxMeterChannels> peak_{};
    std::array<std::atomic<float>, kMaxMeterChannels> rms_{};
    std::array<double, kMaxMeterChannels> meanSquare_{}; // the audio thread's own
};

static_assert(std::atomic<float>::is_always_lock_free, "the meter never locks the audio thread");

} // namespace tessaly::audio
