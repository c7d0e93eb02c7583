/*
 * Checks Slide, a value that moves from a start to a target over a set number of frames, one step
 * per next() or several per advance(). start() arms it; active(), value(), target() and
 * remainingFrames() report it; stop() freezes it. The tests show that each next() returns the
 * value after its step, so a slide of N frames yields N values ending exactly on the target.
 * Logarithmic slides step evenly in dB, treat 0 as -80 dB and fall back to linear when a bound is
 * negative.
 */
#include "audio/dsp/Slide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaly::audio {
namespace {

// Drains a slide: for N frames, N values, the first already one step from the start.
std::vector<float> run(Slide& s) {
    std::vector<float> v;
    while (s.active()) {
        v.push_back(s.next());
    }
    return v;
}

// Only called on positive values, since log10 of 0 is minus infinity.
double db(float v) {
    return 20.0 * std::log10(v);
}

TEST(Slide, LinearStepsEvenlyAndLandsOnTarget) {
    Slide s;
    s.start(0.2f, 1.0f, 100, SlideCurve::Linear);
    EXPECT_TRUE(s.active());
    EXPECT_EQ(s.remainingFrames(), 100);
    EXPECT_FLOAT_EQ(s.value(), 0.2f);
    EXPECT_FLOAT_EQ(s.target(), 1.0f);
    const auto v = run(s);
    ASSERT_EQ(v.size(), 100u);
    // After 50 of 100 steps: 0.2 + 0.8 · 50/100 = 0.6.
    EXPECT_FLOAT_EQ(v[49], 0.6f);
    EXPECT_EQ(v.back(), 1.0f);
    for (std::size_t i = 1; i < v.size(); ++i) {
        EXPECT_NEAR(v[i] - v[i - 1], 0.008f, 1e-5f);
    }
    EXPECT_FALSE(s.active());
    // Once finished, next() keeps returning the target.
    EXPECT_EQ(s.next(), 1.0f);
}

TEST(Slide, LogarithmicStepsEvenlyInDecibels) {
    Slide s;
    s.start(1.0f, 0.01f, 200, SlideCurve::Logarithmic); // 0 dB to -40 dB
    const auto v = run(s);
    ASSERT_EQ(v.size(), 200u);
    EXPECT_NEAR(db(v[99]), -20.0, 1e-3);
    // 40 dB over 200 steps is 0.2 dB per step, so the first value is already -0.2 dB.
    EXPECT_NEAR(db(v[0]), -0.2, 1e-3);
    EXPECT_EQ(v.back(), 0.01f);
}

TEST(Slide, LogarithmicFadeToSilenceEndsAtZero) {
    // 0 counts as -80 dB: halfway is -40 dB, and the last frame is exactly 0.
    Slide s;
    s.start(1.0f, 0.0f, 1000, SlideCurve::Logarithmic);
    const auto v = run(s);
    ASSERT_EQ(v.size(), 1000u);
    EXPECT_NEAR(db(v[499]), -40.0, 1e-3);
    EXPECT_EQ(v.back(), 0.0f);
    for (std::size_t i = 1; i < v.size(); ++i) {
        EXPECT_LE(v[i], v[i - 1]);
    }

    // And up from silence: starts at -80 dB.
    s.start(0.0f, 1.0f, 100, SlideCurve::Logarithmic);
    // From -80 dB up to 0 dB in 100 steps: the first value is -80 + 0.8 = -79.2 dB.
    EXPECT_NEAR(db(s.next()), -79.2, 1e-3);
    // Advancing past the end stops on the target.
    EXPECT_EQ(s.advance(1000), 1.0f);
    EXPECT_FALSE(s.active());
}

TEST(Slide, LogarithmicOverNegativeRangeFallsBackToLinear) {
    Slide s;
    s.start(-1.0f, 1.0f, 4, SlideCurve::Logarithmic);
    // Linear from -1 to 1 in 4 steps of 0.5.
    EXPECT_EQ(run(s), (std::vector<float>{-0.5f, 0.0f, 0.5f, 1.0f}));
}

TEST(Slide, ZeroFramesJumpsAndStopFreezes) {
    Slide s;
    s.start(0.0f, 0.5f, 0, SlideCurve::Linear);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.value(), 0.5f);

    s.start(0.0f, 1.0f, 10, SlideCurve::Linear);
    s.next();
    s.next();
    s.stop();
    EXPECT_FALSE(s.active());
    // Two of ten steps from 0 to 1 reach 0.2; stop() makes that the target as well.
    EXPECT_FLOAT_EQ(s.value(), 0.2f);
    EXPECT_FLOAT_EQ(s.target(), 0.2f);
    EXPECT_FLOAT_EQ(s.next(), 0.2f);
}

TEST(Slide, AdvanceMatchesFrameByFrame) {
    Slide a;
    Slide b;
    a.start(0.9f, 0.05f, 1000, SlideCurve::Logarithmic);
    b.start(0.9f, 0.05f, 1000, SlideCurve::Logarithmic);
    float last = 0;
    for (int i = 0; i < 300; ++i) {
        last = a.next();
    }
    // advance(300) must equal 300 next() calls exactly, not just closely.
    EXPECT_EQ(b.advance(300), last);
    EXPECT_EQ(b.remainingFrames(), 700);
}

} // namespace
} // namespace tessaly::audio
