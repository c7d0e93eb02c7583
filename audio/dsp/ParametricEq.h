#pragma once
// One peaking band of a parametric equaliser: a second-order section per
// channel whose settings glide to new values over a few milliseconds, so
// that moving a band while a cue plays never clicks.
#include <array>
#include <cstddef>

namespace tessaly::audio {

class ParametricEqBand {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr double kSampleRate = 44100.0;

    ParametricEqBand();

    // centerHz: centre frequency (20 Hz..20 kHz); bandwidthSemitones: width
    // between the half-gain points (12 = one octave); gainDb: boost or cut at
    // the centre. May be called between process() calls; the band glides there.
    void set(float centerHz, float bandwidthSemitones, float gainDb);
    // Filters in place; channels beyond kMaxChannels are left untouched.
    void process(float* interleaved, std::size_t frames, int channels);
    // Clears the filter state and jumps to the asked settings.
    void reset();

    float centerHz() const { return centerHz_; }
    float bandwidthSemitones() const { return bandwidth_; }
    float gainDb() const { return gainDb_; }
    // True when the band sits at 0 dB: process() then leaves the samples alone.
    bool bypassed() const { return settled_ && gainDb_ == 0.0f; }

private:
    struct Coeffs {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct Settings {
        double logHz = 0, semitones = 12, gainDb = 0;
    };
    struct State {
        double z1 = 0, z2 = 0;
    };
    static Coeffs design(const Settings& s);
    void glide();

    float centerHz_ = 1000.0f;
    float bandwidth_ = 12.0f;
    float gainDb_ = 0.0f;
    Settings target_;
    Settings current_;
    Coeffs coeffs_;
    bool settled_ = true;
    std::array<State, kMaxChannels> state_{};
};

} // namespace tessaly::audio
