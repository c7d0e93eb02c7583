#pragma once
// An algorithmic room reverb: a feedback delay network whose loop filters
// set the decay time of the tail, with a separate (shorter) decay for the
// high frequencies. Mono sum in, decorrelated taps spread to every channel.
#include <array>
#include <cstddef>
#include <vector>

namespace tessaly::audio {

struct ReverbParams {
    float inGainDb = 0;             // -96..0, applied to the signal fed to the reverb
    float reverbMixDb = 0;          // -96..0, level of the wet signal added to the dry one
    float reverbTimeMs = 1000;      // 0.001..3000, RT60 of the tail
    float highFreqRtRatio = 0.001f; // 0.001..0.999, RT60 of the highs relative to reverbTimeMs
};

class Reverb {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr float kSampleRate = 44100.0f;
    static constexpr int kLines = 8;

    Reverb(); // sized for 44100 Hz, up to kMaxChannels channels; the only allocation
    void set(const ReverbParams& p);
    ReverbParams params() const { return params_; }
    // In place: out = dry + wet * 10^(reverbMixDb / 20).
    void process(float* interleaved, std::size_t frames, int channels);
    void reset();

private:
    struct Line {
        std::vector<float> buf;
        std::size_t pos = 0;
        std::size_t length = 0;
        float lowGain = 0; // broadband loop gain for this line's delay
        float lpCoef = 0;  // one-pole damping coefficient
        float lpState = 0;
    };
    struct Allpass {
        std::vector<float> buf;
        std::size_t pos = 0;
        float gain = 0.5f;
    };
    void updateLoopFilters();

    ReverbParams params_;
    std::array<Line, kLines> lines_;
    std::array<Allpass, 4> diffusers_;
    std::vector<float> predelay_;
    std::size_t predelayPos_ = 0;
    // Smoothed gains so that set() while playing does not click.
    float inGain_ = 1, inGainTarget_ = 1;
    float wetGain_ = 1, wetGainTarget_ = 1;
};

} // namespace tessaly::audio
