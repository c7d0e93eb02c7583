/*
 * Checks ParametricEqBand by feeding it interleaved sines and comparing output with input. sine
 * builds the signal, rms reads one channel of it, and measuredGainDb turns the two into a gain in
 * dB for each channel. The tests cover the gain at the centre across widths, where half the gain
 * falls, exact pass-through at 0 dB, gain changes without clicks, and channels past the eighth.
 */
#include "audio/dsp/ParametricEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tessaly::audio {
namespace {

constexpr double kRate = 44100.0;

// Interleaved frames with the same sample on every channel, so a gain measured on any channel
// should match the others.
std::vector<float> sine(double hz, std::size_t frames, int channels, float amp = 0.25f) {
    std::vector<float> v(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * i / kRate));
        for (int c = 0; c < channels; ++c) {
            v[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = s;
        }
    }
    return v;
}

// Root mean square of one channel from fromFrame to the end of the buffer; n counts frames, not
// samples.
double rms(const std::vector<float>& v, int channels, int channel, std::size_t fromFrame) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = fromFrame; i * channels < v.size(); ++i, ++n) {
        const double x =
            v[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
        sum += x * x;
    }
    return std::sqrt(sum / static_cast<double>(n));
}

// Gain in dB the band applies to a steady sine, measured on every channel
// after the filter has settled. Processed in device-sized blocks.
std::vector<double> measuredGainDb(ParametricEqBand& band, double hz, int channels) {
    // One second at kRate, processed in 512-frame blocks (the last one 68 frames), and measured
    // only from frame 22050 on, so the gain glide and the filter's settling in the first half
    // don't count.
    const std::size_t frames = 44100;
    std::vector<float> in = sine(hz, frames, channels);
    std::vector<float> out = in;
    for (std::size_t at = 0; at < frames; at += 512) {
        band.process(out.data() + at * channels, std::min<std::size_t>(512, frames - at), channels);
    }
    std::vector<double> gains;
    for (int c = 0; c < channels; ++c) {
        gains.push_back(20.0 * std::log10(rms(out, channels, c, frames / 2) /
                                          rms(in, channels, c, frames / 2)));
    }
    return gains;
}

struct CentreCase {
    float hz;
    float gainDb;
};

class EqCentreGain : public ::testing::TestWithParam<CentreCase> {};

TEST_P(EqCentreGain, MatchesAskedGainAtCentreOnEveryChannel) {
    const auto [hz, gainDb] = GetParam();
    // Semitone widths of a quarter octave, one octave and two octaves, each on 8 channels and
    // within 0.5 dB of the asked gain.
    for (float semitones : {3.0f, 12.0f, 24.0f}) {
        ParametricEqBand band;
        band.set(hz, semitones, gainDb); // glides from 0 dB while the sine plays
        for (double g : measuredGainDb(band, hz, 8)) {
            EXPECT_NEAR(g, gainDb, 0.5) << hz << " Hz, " << semitones << " semitones";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Centres, EqCentreGain,
                         ::testing::Values(CentreCase{80, 15}, CentreCase{80, -15},
                                           CentreCase{250, 15}, CentreCase{250, -15},
                                           CentreCase{1000, 15}, CentreCase{1000, -15},
                                           CentreCase{4000, 15}, CentreCase{4000, -15},
                                           CentreCase{8000, 15}, CentreCase{8000, -15}));

TEST(ParametricEqBand, BandwidthIsInSemitonesBetweenHalfGainPoints) {
    // One octave wide: half the dB gain half an octave either side of the centre,
    // and next to nothing four octaves away.
    ParametricEqBand band;
    band.set(1000, 12, 12);
    band.reset();
    // A 12-semitone width is one octave, so the half-gain points sit half an octave either side:
    // 1000/√2 ≈ 707 Hz and 1000·√2 ≈ 1414 Hz, each expected near 12/2 = 6 dB.
    EXPECT_NEAR(measuredGainDb(band, 1000 / std::sqrt(2.0), 1)[0], 6.0, 0.5);
    band.reset();
    EXPECT_NEAR(measuredGainDb(band, 1000 * std::sqrt(2.0), 1)[0], 6.0, 0.5);
    band.reset();
    // 62.5 Hz is 1000/16, four octaves below the centre.
    EXPECT_NEAR(measuredGainDb(band, 62.5, 1)[0], 0.0, 0.3);
}

TEST(ParametricEqBand, ZeroDbIsTransparent) {
    std::vector<float> in = sine(440, 4096, 2);
    std::vector<float> out = in;
    ParametricEqBand band;
    band.set(1000, 12, 0);
    band.process(out.data(), 4096, 2);
    EXPECT_EQ(out, in);

    // Back to 0 dB after a boost: once the glide is over, samples pass untouched.
    band.set(1000, 12, 9);
    // After a 9 dB boost, one 4096-frame block (about 93 ms) at the new 0 dB setting must finish
    // the glide, so that bypassed() is true and the next block is left bit for bit the same.
    band.process(out.data(), 4096, 2);
    band.set(1000, 12, 0);
    out = in;
    band.process(out.data(), 4096, 2);
    EXPECT_TRUE(band.bypassed());
    out = in;
    band.process(out.data(), 4096, 2);
    EXPECT_EQ(out, in);
}

TEST(ParametricEqBand, ChangingGainWhilePlayingDoesNotClick) {
    // A low sine has a tiny second difference; a step in the output (a click)
    // shows up as a large one.
    const std::size_t frames = 22050;
    std::vector<float> out = sine(100, frames, 1);
    ParametricEqBand band;
    band.set(100, 12, -15);
    band.reset();
    float steadyMax = 0;
    float changeMax = 0;
    for (std::size_t at = 0; at < frames; at += 256) {
        // 11264 is 44 blocks of 256, so the gain jump from -15 to +15 dB lands on a block
        // boundary, as a change between device callbacks would.
        if (at == 11264) {
            band.set(100, 12, 15);
        }
        band.process(out.data() + at, std::min<std::size_t>(256, frames - at), 1);
    }
    for (std::size_t i = 2; i < frames; ++i) {
        const float d2 = std::abs(out[i] - 2 * out[i - 1] + out[i - 2]);
        // Frames after 20000 give the settled +15 dB level; all earlier frames, including the gain
        // change, must stay under twice that worst second difference.
        float& worst = i > 20000 ? steadyMax : changeMax;
        worst = std::max(worst, d2);
    }
    EXPECT_LT(changeMax, 2.0f * steadyMax);
}

TEST(ParametricEqBand, ChannelsBeyondEightPassThrough) {
    std::vector<float> in = sine(1000, 2048, 10);
    std::vector<float> out = in;
    ParametricEqBand band;
    band.set(1000, 12, -15);
    band.reset();
    band.process(out.data(), 2048, 10);
    for (std::size_t i = 1024; i < 2048; ++i) {
        EXPECT_EQ(out[i * 10 + 9], in[i * 10 + 9]);
        // Channel 7 is the eighth and is cut by 15 dB (0.25 × about 0.18 ≈ 0.044, under 0.075);
        // channel 9 is beyond eight and must come out unchanged.
        EXPECT_LT(std::abs(out[i * 10 + 7]), 0.25f * 0.3f);
    }
}

} // namespace
} // namespace tessaly::audio
