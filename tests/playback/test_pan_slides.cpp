// Levels and pans as they are heard, through the real engine on a WAV capture
// device: unequal start levels, a cue's own move to its end levels, a control
// cue's level change and the pan slider. Each is heard once (not doubled, not
// lost), glides sample by sample and ends exactly at its end levels; the main
// window's level display follows the move.
#include <gtest/gtest.h>

#include <cmath>

#include "TransportFixture.h"

namespace tessaly::playback {
namespace {

using fixtures::kRate;
using show::Col;

class PanSlideTest : public fixtures::TransportTest {
protected:
    // The capture, channel c, at `seconds` after frame f0.
    float sample(const fixtures::Envelope& e, std::uint64_t f0, double seconds, int c) const {
        const auto f = static_cast<std::size_t>(f0 + static_cast<std::uint64_t>(seconds * kRate));
        return e.wav.samples[f * static_cast<std::size_t>(e.wav.channels) + c];
    }
    // Root mean square of channel c over 100 ms from `seconds` after f0.
    static double rms(const fixtures::Envelope& e, std::uint64_t f0, double seconds, int c) {
        const auto start =
            static_cast<std::size_t>(f0 + static_cast<std::uint64_t>(seconds * kRate));
        double sum = 0;
        const std::size_t n = kRate / 10;
        for (std::size_t i = start; i < start + n; ++i) {
            const double v = e.wav.samples[i * static_cast<std::size_t>(e.wav.channels) + c];
            sum += v * v;
        }
        return std::sqrt(sum / n);
    }
    // The largest step between neighbouring frames of channel c in [from, to) seconds.
    static float largestStep(const fixtures::Envelope& e, std::uint64_t f0, double from, double to,
                             int c) {
        float worst = 0;
        const auto a = static_cast<std::size_t>(f0 + static_cast<std::uint64_t>(from * kRate));
        const auto b = static_cast<std::size_t>(f0 + static_cast<std::uint64_t>(to * kRate));
        for (std::size_t i = a + 1; i < b; ++i)
            worst =
                std::max(worst, std::fabs(e.wav.samples[i * 2 + c] - e.wav.samples[i * 2 - 2 + c]));
        return worst;
    }
    void levels(int row, int l, int r, int el, int er) {
        set(row, Col::LeftLevel, QString::number(l));
        set(row, Col::RightLevel, QString::number(r));
        set(row, Col::EndLeftLevel, QString::number(el));
        set(row, Col::EndRightLevel, QString::number(er));
    }
};

// A 0.5 tone at 100/50 plays L 0.354, R 0.177 (RMS): the pan is applied once.
TEST_F(PanSlideTest, UnequalLevelsAreHeardOnce) {
    build(1);
    audio::WavData d;
    d.channels = 2;
    d.sampleRate = kRate;
    for (int f = 0; f < kRate; ++f) {
        const auto v = static_cast<float>(0.5 * std::sin(2 * M_PI * 441.0 * f / kRate));
        d.samples.push_back(v);
        d.samples.push_back(v);
    }
    ASSERT_TRUE(audio::writeWav(dir.filePath("sine.wav").toStdString(), d,
                                audio::WavSampleFormat::Float32));
    soundRow(0, QStringLiteral("sine.wav"));
    levels(0, 100, 50, 100, 50);
    arm(0);
    const std::uint64_t f0 = go();
    waitPlayed(f0, 0.5);
    const fixtures::Envelope e = heard();
    EXPECT_NEAR(rms(e, f0, 0.2, 0), 0.354, 0.002);
    EXPECT_NEAR(rms(e, f0, 0.2, 1), 0.177, 0.002);
}

// A cue from 100/50 to 50/100 over 2 s: the balance glides frame by frame
// from one side to the other and ends exactly at its end levels; the level
// display follows it.
TEST_F(PanSlideTest, ACuesMoveToItsEndLevelsIsHeardAndShown) {
    build(1);
    tone(QStringLiteral("dc.wav"), 0.5f, 0.5f, 4.0);
    soundRow(0, QStringLiteral("dc.wav"));
    levels(0, 100, 50, 50, 100);
    set(0, Col::MixTime, "20");
    arm(0);
    const std::uint64_t f0 = go();
    waitPlayed(f0, 2.3);
    // The display follows while it moves and for two ticks after.
    EXPECT_TRUE(WaitUntil([&] { return view.left == 50 && view.right == 100; }, 2000))
        << view.left << "/" << view.right;
    EXPECT_EQ(view.pan, 50);
    const fixtures::Envelope e = heard();
    EXPECT_NEAR(sample(e, f0, 0.01, 0), 0.5f, 0.005f);
    EXPECT_NEAR(sample(e, f0, 0.01, 1), 0.25f, 0.005f);
    EXPECT_NEAR(sample(e, f0, 0.5, 1), 0.375f, 0.01f); // pan -0.25
    EXPECT_NEAR(sample(e, f0, 1.0, 0), 0.5f, 0.01f);
    EXPECT_NEAR(sample(e, f0, 1.0, 1), 0.5f, 0.01f);
    EXPECT_NEAR(sample(e, f0, 1.5, 0), 0.375f, 0.01f);
    EXPECT_FLOAT_EQ(sample(e, f0, 2.2, 0), 0.25f); // exactly the end levels
    EXPECT_FLOAT_EQ(sample(e, f0, 2.2, 1), 0.5f);
    // No steps: a glide of 0.25 over 88200 frames moves a few millionths a frame.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(largestStep(e, f0, 0.01, 2.2, c), 1e-5f) << c;
}

// A "Play" control cue taking a 100/100 cue to 100/20 over 1 s.
TEST_F(PanSlideTest, AControlCuesLevelChangeMovesTheBalance) {
    build(2);
    tone(QStringLiteral("dc.wav"), 0.5f, 0.5f, 4.0);
    soundRow(0, QStringLiteral("dc.wav"));
    controlRow(1, QStringLiteral("1"), ActPlay, 10);
    levels(1, 100, 20, 100, 20);
    arm(0);
    waitPlayed(go(), 0.1);
    arm(1);
    const std::uint64_t f0 = go();
    waitPlayed(f0, 1.3);
    EXPECT_TRUE(WaitUntil([&] { return view.left == 100 && view.right == 20; }, 2000))
        << view.left << "/" << view.right;
    EXPECT_EQ(view.pan, -80);
    const fixtures::Envelope e = heard();
    EXPECT_NEAR(sample(e, f0, 0.5, 1), 0.3f, 0.02f);
    EXPECT_FLOAT_EQ(sample(e, f0, 1.2, 0), 0.5f);
    EXPECT_FLOAT_EQ(sample(e, f0, 1.2, 1), 0.1f);
    EXPECT_LT(largestStep(e, f0, 0.0, 1.2, 1), 1e-5f);
}

// The pan slider moves the balance of the playing cue: heard once, and the
// channel's pan follows it, so a later move starts from there.
TEST_F(PanSlideTest, ThePanSliderIsHeardOnce) {
    build(1);
    tone(QStringLiteral("dc.wav"), 0.4f, 0.4f, 4.0);
    soundRow(0, QStringLiteral("dc.wav"));
    arm(0);
    waitPlayed(go(), 0.2);
    view.left = view.right = 80;
    player->RxSlider1Change();
    const std::uint64_t f0 = now();
    player->Pan1Change(-50);
    EXPECT_EQ(view.left, 80);
    EXPECT_EQ(view.right, 40);
    EXPECT_EQ(table.runtime(0).balance, -50);
    float pan = 0;
    audio->engine().getAttribute(table.runtime(0).source, audio::Attribute::Pan, pan);
    EXPECT_FLOAT_EQ(pan, -0.5f);
    waitPlayed(f0, 0.3);
    const fixtures::Envelope e = heard();
    EXPECT_NEAR(sample(e, f0, 0.2, 0), 0.32f, 0.002f);
    EXPECT_NEAR(sample(e, f0, 0.2, 1), 0.16f, 0.002f);
}

} // namespace
} // namespace tessaly::playback
