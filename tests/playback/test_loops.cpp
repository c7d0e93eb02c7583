// Loop cues through the real engine on a WAV capture device. The looping file
// carries its own position on the left channel (a ramp of seconds / 10), so
// the capture tells which part of the file was heard when: a loop pass shows
// as the ramp falling back from the stop point to the start point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TransportFixture.h"

namespace tessaly::playback {
namespace {

using fixtures::kRate;
using show::Col;

class LoopTest : public fixtures::TransportTest {
protected:
    // Left: the position in seconds / 10; right: silent.
    void ramp(const QString& name, double seconds) {
        audio::WavData d;
        d.channels = 2;
        d.sampleRate = kRate;
        const auto frames = static_cast<int>(seconds * kRate);
        for (int f = 0; f < frames; ++f) {
            d.samples.push_back(static_cast<float>(f) / kRate / 10.0f);
            d.samples.push_back(0.0f);
        }
        ASSERT_TRUE(
            audio::writeWav(dir.filePath(name).toStdString(), d, audio::WavSampleFormat::Float32));
    }

    // Row 0 loops the ramp from 1 s to 2 s.
    void loopRow() {
        ramp(QStringLiteral("ramp.wav"), 3.0);
        soundRow(0, QStringLiteral("ramp.wav"));
        set(0, Col::LoopMode, "1");
        set(0, Col::StartTime, "1");
        set(0, Col::StopTime, "2");
    }

    // What the capture shows of the ramp (left channel) between two device frames.
    struct Heard {
        int passes = 0;     // falls from the stop point back to the start point
        float lastLoud = 0; // the last ramp value heard (position / 10)
        std::int64_t lastLoudFrame = -1;
        bool steady = true; // apart from the passes, one frame of the file per frame
    };
    static Heard ramps(const fixtures::Envelope& e, std::uint64_t from, std::uint64_t to) {
        std::vector<std::pair<std::size_t, float>> loud;
        const std::size_t end = std::min<std::size_t>(to, e.wav.frames());
        for (std::size_t f = from; f < end; ++f)
            if (e.wav.samples[f * 2] != 0.0f)
                loud.emplace_back(f, e.wav.samples[f * 2]);
        Heard h;
        if (loud.empty())
            return h;
        h.lastLoud = loud.back().second;
        h.lastLoudFrame = static_cast<std::int64_t>(loud.back().first);
        // The last frames may be a stop's ramp: they fall without a pass.
        const std::size_t checked =
            loud.size() > 2 * audio::kRampFrames ? loud.size() - 2 * audio::kRampFrames : 0;
        for (std::size_t i = 1; i < loud.size(); ++i) {
            const float prev = loud[i - 1].second, v = loud[i].second;
            if (v < prev - 0.05f)
                ++h.passes;
            else if (i < checked && std::fabs(v - prev - 1.0f / kRate / 10.0f) > 1e-6f)
                h.steady = false;
        }
        if (checked > 0)
            h.lastLoud = loud[checked].second;
        return h;
    }
    // The first frame from `from` on where the right channel is heard.
    static std::int64_t firstRight(const fixtures::Envelope& e, std::uint64_t from) {
        for (std::size_t f = from; f < e.wav.frames(); ++f)
            if (e.wav.samples[f * 2 + 1] != 0.0f)
                return static_cast<std::int64_t>(f);
        return -1;
    }
};

// Cue 1 loops with Adv at Start, so cue 2 ("Wait for End" on cue 1, Adv at End)
// is armed while it loops; cue 3 is an Auto Play cue. Arming cue 2 must not end
// the loop: it loops until cue 2 is played, then finishes its pass to the stop
// point, and only then does cue 3 start.
TEST_F(LoopTest, WaitForEndReleasesTheLoopOnlyWhenItIsPlayed) {
    build(3);
    loopRow();
    set(0, Col::Advance, "2");
    controlRow(1, QStringLiteral("1"), ActWaitForEnd);
    set(1, Col::Advance, "1");
    tone(QStringLiteral("right.wav"), 0.0f, 0.4f, 1.0);
    soundRow(2, QStringLiteral("right.wav"));
    set(2, Col::AutoPlay, "1");

    arm(0);
    const std::uint64_t f0 = go();
    EXPECT_EQ(player->state().selectedRow, 1); // Adv at Start armed cue 2
    waitPlayed(f0, 2.6);
    // Still looping, nobody pressed Play: cue 3 has not started.
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_EQ(player->state().selectedRow, 1);
    EXPECT_FALSE(table.runtime(2).active);

    const std::uint64_t fRelease = go();
    EXPECT_TRUE(WaitUntil([&] { return table.runtime(2).active; }, 2500)) << "cue 3 never started";
    EXPECT_EQ(player->state().selectedRow, 2);
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(table.runtime(0).active);
    waitPlayed(now(), 0.2);

    const fixtures::Envelope e = heard();
    const Heard looping = ramps(e, f0, fRelease);
    EXPECT_GE(looping.passes, 2); // 1.0 s to 2.0 s, again and again
    EXPECT_TRUE(looping.steady);
    const Heard released = ramps(e, fRelease, e.wav.frames());
    EXPECT_EQ(released.passes, 0);
    EXPECT_TRUE(released.steady);
    // The pass ends at the stop point (2.0 s reads 0.2): the stop ramp starts there.
    EXPECT_NEAR(released.lastLoud, 0.2f, 0.1f * 2 * audio::kRampFrames / kRate);
    const std::int64_t third = firstRight(e, f0);
    ASSERT_GE(third, 0);
    // Cue 3 only after cue 1's end (its stop's ramp may still be fading out).
    EXPECT_GT(third, released.lastLoudFrame - audio::kRampFrames);
}

// Pausing and resuming a loop keeps it looping, and a "Wait for End" played
// later still releases it at its stop point; the same holds for a vamp.
TEST_F(LoopTest, ALoopOrVampKeepsLoopingAfterAPauseAndIsStillReleased) {
    for (const char* mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        build(2);
        loopRow();
        set(0, Col::LoopMode, mode);
        controlRow(1, QStringLiteral("1"), ActWaitForEnd);
        arm(0);
        const std::uint64_t f0 = go();
        waitPlayed(f0, 0.7);
        player->btnPauseClick();
        EXPECT_EQ(stateOf(0), audio::PlayState::Paused);
        Wait(100);
        const std::uint64_t fResume = now();
        player->btnNotClick();
        EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
        waitPlayed(fResume, 2.6);
        EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
        EXPECT_TRUE(table.runtime(0).active);

        arm(1);
        const std::uint64_t fRelease = go();
        EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 2500));
        EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
        const fixtures::Envelope e = heard();
        const Heard resumed = ramps(e, fResume, fRelease);
        EXPECT_GE(resumed.passes, 2);
        EXPECT_TRUE(resumed.steady);
        const Heard released = ramps(e, fRelease, e.wav.frames());
        EXPECT_EQ(released.passes, 0);
        EXPECT_NEAR(released.lastLoud, 0.2f, 0.1f * 2 * audio::kRampFrames / kRate);
        audio.reset();
    }
}

} // namespace
} // namespace tessaly::playback
