/*
 * Checks the reverb block through its impulse response. impulseResponse puts a unit impulse into
 * each channel, runs it through in 512-frame blocks, takes the dry 1.0 back out of the chosen
 * channel and returns that channel alone. rt60Seconds turns a response into a decay time from its
 * backward-integrated energy and a fitted line, and band splits a response so the decay of lows
 * and highs can be measured apart. The tests compare these measures with the ReverbParams they
 * set: decay time, high-frequency ratio, mix and input gain, the silent mix, decorrelation across
 * channels and clamping.
 */
#include "audio/dsp/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tessaly::audio {
namespace {

// Every frame-to-seconds conversion and the band filter coefficient here assume this rate.
constexpr double kRate = 44100.0;

// The wet impulse response of one channel (dry part removed).
std::vector<double> impulseResponse(const ReverbParams& p, double seconds, int channels,
                                    int channel) {
    Reverb reverb;
    reverb.set(p);
    // reset() follows set() here, so the impulse meets the block from its reset state.
    reverb.reset();
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> buf(frames * static_cast<std::size_t>(channels), 0.0f);
    for (int c = 0; c < channels; ++c) {
        // Interleaved layout: indices 0 to channels-1 are frame 0, so this is one impulse per
        // channel.
        buf[static_cast<std::size_t>(c)] = 1.0f;
    }
    for (std::size_t at = 0; at < frames; at += 512) {
        // The last block is shorter: 0.6 s is 26460 frames, 51 full blocks cover 26112, leaving
        // 348.
        reverb.process(buf.data() + at * channels, std::min<std::size_t>(512, frames - at),
                       channels);
    }
    // Only frame 0 of the chosen channel holds the impulse, and the dry path passes it at unit
    // gain (see SilentMixLeavesTheDrySignal), so subtracting 1.0 there leaves only the wet part.
    buf[static_cast<std::size_t>(channel)] -= 1.0f;
    std::vector<double> ir(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Frame i of channel c sits at i * channels + c.
        ir[i] = buf[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
    }
    return ir;
}

// RT60 from the backward-integrated energy decay, fitted between -5 and -25 dB.
double rt60Seconds(const std::vector<double>& ir) {
    std::vector<double> edc(ir.size());
    double sum = 0;
    // Walking backwards, edc[i] is the energy from frame i to the end, so it never increases; `i--
    // > 0` lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = ir.size(); i-- > 0;) {
        sum += ir[i] * ir[i];
        edc[i] = sum;
    }
    // edc[0] is the whole energy, so the dB curve starts at 0.
    const double total = edc[0];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (std::size_t i = 0; i < edc.size(); ++i) {
        const double db = 10.0 * std::log10(edc[i] / total);
        // Because edc never rises, the frames between -5 and -25 dB are one contiguous run: skip
        // until it starts, stop once it ends.
        if (db > -5.0) {
            continue;
        }
        if (db < -25.0) {
            break;
        }
        const double t = static_cast<double>(i) / kRate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++n;
    }
    // Least-squares slope of dB against seconds; a slope of -120 dB/s gives -60 / -120 = 0.5 s.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx); // dB per second
    return -60.0 / slope;
}

// Crude band split of a response: one-pole low-pass or its high-pass complement.
std::vector<double> band(const std::vector<double>& x, double cutoffHz, bool high) {
    // At 300 Hz, 2π·300/44100 ≈ 0.0427 and a ≈ 0.958.
    const double a = std::exp(-2.0 * 3.141592653589793 * cutoffHz / kRate);
    std::vector<double> y(x.size());
    double lp = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        lp = (1 - a) * x[i] + a * lp;
        // The high output is x minus the low-pass, so the two outputs always sum back to x.
        y[i] = high ? x[i] - lp : lp;
    }
    return y;
}

TEST(Reverb, TailDecayFollowsReverbTime) {
    for (float ms : {250.0f, 500.0f, 2000.0f}) {
        for (int channels : {1, 2}) {
            ReverbParams p;
            p.reverbTimeMs = ms;
            p.highFreqRtRatio = 0.999f;
            // 1.5 times the reverb time plus 0.2 s, e.g. 0.575 s for 250 ms; the ratio 0.999 keeps
            // highs decaying like lows so the broadband fit sees one slope.
            const auto ir = impulseResponse(p, ms / 1000.0 * 1.5 + 0.2, channels, channels - 1);
            // Within 20% of the set time.
            EXPECT_NEAR(rt60Seconds(ir), ms / 1000.0, 0.2 * ms / 1000.0)
                << ms << " ms, " << channels << " channels";
        }
    }
}

TEST(Reverb, HighsDecayFasterByTheRatio) {
    ReverbParams p;
    p.reverbTimeMs = 2000;
    p.highFreqRtRatio = 0.25f;
    const auto ir = impulseResponse(p, 3.2, 2, 0);
    const double low = rt60Seconds(band(ir, 300, false));
    // The high-pass runs twice (cutoff 10 kHz each time) to push the low band further down before
    // fitting; a ratio of 0.25 means the highs should ring about 0.5 s against 2 s.
    const double high = rt60Seconds(band(band(ir, 10000, true), 10000, true));
    EXPECT_NEAR(low, 2.0, 0.4);
    EXPECT_NEAR(high / low, 0.25, 0.1);
}

TEST(Reverb, SilentMixLeavesTheDrySignal) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> in(4096 * 2);
    for (float& s : in) {
        s = dist(rng);
    }
    Reverb reverb;
    // Fields in order: inGainDb, reverbMixDb, reverbTimeMs, highFreqRtRatio; -96 dB is the mix
    // floor, and with it the output must match the input bit for bit.
    reverb.set({0, -96, 2000, 0.5f});
    reverb.reset();
    std::vector<float> out = in;
    reverb.process(out.data(), 4096, 2);
    EXPECT_EQ(out, in);

    // Turned down while a tail rings: it fades out within a few tens of ms.
    reverb.set({0, 0, 2000, 0.5f});
    out = in;
    // One block at 0 dB mix leaves a tail ringing before the mix is lowered again.
    reverb.process(out.data(), 4096, 2);
    reverb.set({0, -96, 2000, 0.5f});
    out = in;
    reverb.process(out.data(), 4096, 2);
    // From frame 2048 of the next block (about 46 ms at 44100) the leftover wet part must be below
    // 1e-4.
    for (std::size_t i = 2048 * 2; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], in[i], 1e-4f) << i;
    }
    out = in;
    // By the third block the output is exactly dry again.
    reverb.process(out.data(), 4096, 2);
    EXPECT_EQ(out, in);
}

TEST(Reverb, MixAndInputGainScaleTheWetLevel) {
    auto wetEnergy = [](const ReverbParams& p) {
        const auto ir = impulseResponse(p, 0.6, 2, 0);
        double e = 0;
        for (double x : ir) {
            e += x * x;
        }
        // Energy in dB: a -12 dB amplitude change shows as -12 here, since 10·log10 of energy
        // equals 20·log10 of amplitude.
        return 10.0 * std::log10(e);
    };
    const double ref = wetEnergy({0, 0, 500, 0.5f});
    EXPECT_NEAR(wetEnergy({0, -12, 500, 0.5f}) - ref, -12.0, 0.1);
    // Both gains must scale the wet level linearly, within 0.1 dB.
    EXPECT_NEAR(wetEnergy({-12, 0, 500, 0.5f}) - ref, -12.0, 0.1);
}

TEST(Reverb, ChannelsGetDecorrelatedTails) {
    constexpr int kChannels = 8;
    std::vector<std::vector<double>> irs;
    for (int c = 0; c < kChannels; ++c) {
        // Each response comes from an impulse into all 8 channels, with only channel c kept.
        irs.push_back(impulseResponse({0, 0, 1000, 0.5f}, 1.0, kChannels, c));
    }
    auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
        double s = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            s += a[i] * b[i];
        }
        return s;
    };
    for (int a = 0; a < kChannels; ++a) {
        const double ea = dot(irs[a], irs[a]);
        EXPECT_GT(ea, 1e-3) << a;
        for (int b = a + 1; b < kChannels; ++b) {
            // Zero-lag normalised correlation between two channels' tails; 1 would mean identical
            // shape.
            const double r = dot(irs[a], irs[b]) / std::sqrt(ea * dot(irs[b], irs[b]));
            EXPECT_LT(std::abs(r), 0.3) << a << "," << b;
        }
    }
}

TEST(Reverb, ParametersAreClampedToTheirRanges) {
    Reverb reverb;
    // Each value lies outside its range: the results show the upper limits 0 dB input gain, 3000
    // ms and ratio 0.999, and the mix floor of -96 dB.
    reverb.set({12, -200, 10000, 2});
    const ReverbParams p = reverb.params();
    EXPECT_EQ(p.inGainDb, 0);
    EXPECT_EQ(p.reverbMixDb, -96);
    EXPECT_EQ(p.reverbTimeMs, 3000);
    EXPECT_FLOAT_EQ(p.highFreqRtRatio, 0.999f);
    // The lower limits of time and ratio are both 0.001.
    reverb.set({-6, -3, 0, 0});
    EXPECT_FLOAT_EQ(reverb.params().reverbTimeMs, 0.001f);
    EXPECT_FLOAT_EQ(reverb.params().highFreqRtRatio, 0.001f);
}

TEST(Reverb, ShortestTimeLeavesNoTail) {
    const auto ir = impulseResponse({0, 0, 0.001f, 0.001f}, 0.2, 1, 0);
    double late = 0;
    // 4410 frames is 100 ms; after it the response must stay below 1e-6.
    for (std::size_t i = 4410; i < ir.size(); ++i) {
        late = std::max(late, std::abs(ir[i]));
    }
    EXPECT_LT(late, 1e-6);
}

} // namespace
} // namespace tessaly::audio
