// Cost per stereo frame of the DSP blocks as the device callback runs them
// (512-frame buffers). Prints `name: value unit` lines.
#include "audio/dsp/ParametricEq.h"
#include "audio/dsp/Reverb.h"
#include "audio/dsp/Slide.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace tessaly::audio;

namespace {

// nsPerFrame steps through kFrames in blocks of this size, so the 882,000 frames of a figure take
// 1,723 calls of the block function.
constexpr std::size_t kBlock = 512;
constexpr int kChannels = 2;
constexpr std::size_t kFrames = 44100 * 20; // 20 s of sound per figure

// Makes one block of interleaved stereo noise in [-0.5, 0.5) from a fixed seed, so every run and
// every figure gets the same samples.
std::vector<float> noise() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(kBlock * kChannels);
    for (float& s : v) {
        s = dist(rng);
    }
    return v;
}

// Copies the same noise into buf before each call, so each block starts from fresh input and not
// from the last block's output. The copy is inside the timed span. The volatile sink reads one
// sample per block, so the processing cannot be optimised away. The result is the total elapsed
// nanoseconds divided by kFrames.
template <typename F> double nsPerFrame(F&& processBlock) {
    const std::vector<float> src = noise();
    std::vector<float> buf(src.size());
    volatile float sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < kFrames; done += kBlock) {
        buf = src;
        processBlock(buf.data());
        sink = sink + buf[0];
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / kFrames;
}

} // namespace

int main() {
    ParametricEqBand band;
    band.set(1000, 12, 6);
    band.reset();
    std::printf("eq_band_ns_per_frame: %.2f ns\n",
                nsPerFrame([&](float* b) { band.process(b, kBlock, kChannels); }));

    ParametricEqBand moving;
    int blocks = 0;
    std::printf("eq_band_gliding_ns_per_frame: %.2f ns\n", nsPerFrame([&](float* b) {
                    // Alternates the third setting between +12 and -12 on each block, so every
                    // block is processed just after a change of settings.
                    moving.set(1000, 12, (++blocks & 1) ? 12.0f : -12.0f);
                    moving.process(b, kBlock, kChannels);
                }));

    Reverb reverb;
    reverb.set({0, -6, 2000, 0.3f});
    std::printf("reverb_ns_per_frame: %.2f ns\n",
                nsPerFrame([&](float* b) { reverb.process(b, kBlock, kChannels); }));

    Reverb reverb8;
    reverb8.set({0, -6, 2000, 0.3f});
    std::vector<float> wide(kBlock * 8, 0.1f);
    // Ignores the stereo buffer that nsPerFrame passes and processes its own 8-channel buffer in
    // place. From the second block on, it runs on the previous output. The figure is per 8-channel
    // frame.
    std::printf("reverb_8ch_ns_per_frame: %.2f ns\n",
                nsPerFrame([&](float*) { reverb8.process(wide.data(), kBlock, 8); }));

    Slide slide;
    float acc = 0;
    // Restarts the slide whenever it is no longer active. Each block draws 512 values into acc.
    std::printf("slide_log_ns_per_frame: %.2f ns\n", nsPerFrame([&](float*) {
                    if (!slide.active()) {
                        slide.start(1.0f, 0.0f, 44100, SlideCurve::Logarithmic);
                    }
                    for (std::size_t i = 0; i < kBlock; ++i) {
                        acc += slide.next();
                    }
                }));
    // Uses acc in the exit status, so the slide's values are consumed.
    return acc < 0 ? 1 : 0;
}
