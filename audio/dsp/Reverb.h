#pragma once
// An algorithmic room reverb: the channel mix goes through a short chain of
// diffusing all-passes into an eight-line feedback delay network. Each line's
// loop filter sets the decay (the RT60 of the tail) with a separate, shorter
// decay above a crossover; the network's orthogonal mix gives eight mutually
// decorrelated outputs, one per channel.
#include <array>
#include <cstddef>
#include <vector>

namespace tessaly::audio {

struct ReverbParams {
    float inGainDb = 0;             // -96..0: level of the signal fed to the reverb
    float reverbMixDb = 0;          // -96..0: level of the wet signal (-96 = dry only)
    float reverbTimeMs = 1000;      // 0.001..3000: RT60 of the tail
    float highFreqRtRatio = 0.001f; // 0.001..0.999: RT60 of the highs relative to reverbTimeMs
};

class Reverb {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr double kSampleRate = 44100.0;
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;
    // Above about this frequency the tail decays with the high-frequency RT60.
    static constexpr double kCrossoverHz = 3000.0;

    Reverb(); // sized for 44100 Hz and up to kMaxChannels channels; the only allocation
    // Values are clamped to the ranges above; real-time safe, may be called between
    // process() calls (levels glide over a few milliseconds).
    void set(const ReverbParams& p);
    ReverbParams params() const { return params_; }
    // In place: out = dry + wet * 10^(reverbMixDb / 20). Channels beyond
    // kMaxChannels pass through dry.
    void process(float* interleaved, std::size_t frames, int channels);
    // Silences the tail.
    void reset();

private:
    struct Line {
        std::vector<float> buf;
        std::size_t pos = 0;
        float gain = 0;  // loop gain below the crossover
        float hfRel = 1; // loop gain above the crossover, relative to `gain`
        float lpX1 = 0;  // crossover low-pass state
        float lpY1 = 0;
    };
    struct Allpass {
        std::vector<float> buf;
        std::size_t pos = 0;
        float gain = 0;
    };
    void updateLoopFilters();

    ReverbParams params_;
    std::array<Line, kLines> lines_;
    std::array<Allpass, kDiffusers> diffusers_;
    float lpB_ = 0; // crossover low-pass: y = lpB_ * (x + x1) + lpA_ * y1
    float lpA_ = 0;
    float inGain_ = 1, inGainTarget_ = 1;
    float wetGain_ = 1, wetGainTarget_ = 1;
    float glide_ = 0;   // per-frame smoothing coefficient for the two levels
    bool idle_ = false; // the network is not running (wet and input both at zero)
};

} // namespace tessaly::audio
