// The tempo stream over real decoded files.
#include "Fixtures.h"

#include "audio/sources/FileSource.h"
#include "audio/sources/TempoStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaly::audio {
namespace {

using namespace test;

constexpr std::int64_t kTenSeconds = 10 * 44100;
constexpr double kTwentyMs = 0.020 * 44100;

std::unique_ptr<TempoStream> tenSecondTone() {
    static const std::string path = writeTone("tempo-tone.wav", kEngineRate, 2, 10.0, 1000.0, 0.5);
    AudioError err;
    auto file = openFile(path, {}, err);
    EXPECT_TRUE(file) << describe(err);
    return file ? std::make_unique<TempoStream>(std::move(file)) : nullptr;
}

TEST(TempoStream, TempoZeroIsBitExact) {
    const std::string path =
        writeSamples("tempo-pattern.wav", kEngineRate, 2, pattern(kEngineRate, 2, 1.5), false);
    AudioError err;
    auto direct = openFile(path, {}, err);
    ASSERT_TRUE(direct);
    const auto expected = readAll(*direct);
    TempoStream ts(openFile(path, {}, err));
    EXPECT_EQ(ts.tempoPercent(), 0.0f);
    EXPECT_EQ(ts.channels(), 2);
    EXPECT_EQ(ts.lengthFrames(), direct->lengthFrames());
    EXPECT_EQ(readAll(ts, 777), expected); // odd block size on purpose
    EXPECT_EQ(ts.positionFrames(), ts.lengthFrames());
}

// Tempo changes the duration, not the pitch; the end of the file flushes the
// processor so that the output is as long as the tempo promises.
TEST(TempoStream, TempoChangesDurationButNotPitch) {
    for (float percent : {10.0f, -50.0f, 100.0f}) {
        auto ts = tenSecondTone();
        ASSERT_TRUE(ts);
        ts->setTempoPercent(percent);
        EXPECT_EQ(ts->tempoPercent(), percent);
        EXPECT_EQ(ts->lengthFrames(), kTenSeconds); // positions stay in file frames
        const auto out = readAll(*ts, 1000);
        const double frames = static_cast<double>(out.size() / 2);
        EXPECT_NEAR(frames, kTenSeconds / (1.0 + percent / 100.0), kTwentyMs) << percent;
        const auto mid = static_cast<std::size_t>(frames / 2);
        EXPECT_NEAR(dominantHz(out, 2, 0, mid - 22050, mid + 22050), 1000.0, 2.0) << percent;
        EXPECT_NEAR(rms(out, 2, 0, mid - 22050, mid + 22050), 0.5 / std::sqrt(2.0), 0.03)
            << percent;
        EXPECT_EQ(ts->positionFrames(), kTenSeconds) << percent;
    }
}

// The position is the file frame of what plays next, also while stretched.
TEST(TempoStream, PositionFollowsTheFileAndSeekRestarts) {
    auto ts = tenSecondTone();
    ASSERT_TRUE(ts);
    ts->setTempoPercent(25.0f);
    std::vector<float> buf(2 * 4096);
    std::size_t out = 0;
    while (out < 176400) // 4 s of output
        out += ts->read(buf.data(), 4096);
    EXPECT_NEAR(static_cast<double>(ts->positionFrames()), static_cast<double>(out) * 1.25,
                0.05 * 44100);

    ASSERT_TRUE(ts->seek(5 * 44100));
    EXPECT_EQ(ts->positionFrames(), 5 * 44100);
    const auto rest = readAll(*ts, 1000);
    EXPECT_NEAR(static_cast<double>(rest.size() / 2), 5 * 44100 / 1.25, kTwentyMs);
}

// Tempo may change between reads; going back to 0 continues bit-exactly
// from the frame that was due.
TEST(TempoStream, TempoChangesWhilePlaying) {
    auto ts = tenSecondTone();
    ASSERT_TRUE(ts);
    std::vector<float> buf(2 * 44100);
    ASSERT_EQ(ts->read(buf.data(), 44100), 44100u); // 1 s untouched
    ts->setTempoPercent(100.0f);
    std::size_t fast = 0;
    while (fast < 44100) // 1 s of output = about 2 s of file
        fast += ts->read(buf.data(), 44100 - fast);
    const std::int64_t at = ts->positionFrames();
    EXPECT_NEAR(static_cast<double>(at), 3 * 44100, 0.05 * 44100);

    ts->setTempoPercent(0.0f);
    EXPECT_EQ(ts->positionFrames(), at);
    ASSERT_EQ(ts->read(buf.data(), 1000), 1000u);
    AudioError err;
    auto file = openFile(fixturePath("tempo-tone.wav"), {}, err);
    ASSERT_TRUE(file && file->seek(at));
    std::vector<float> expected(2 * 1000);
    ASSERT_EQ(file->read(expected.data(), 1000), 1000u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buf.begin()));

    // The rest at -20 %: 7 s of file less the 1000 frames just read, stretched.
    ts->setTempoPercent(-20.0f);
    const auto rest = readAll(*ts, 4096);
    const double remaining = static_cast<double>(kTenSeconds - at - 1000);
    EXPECT_NEAR(static_cast<double>(rest.size() / 2), remaining / 0.8, kTwentyMs);
}

TEST(TempoStream, TempoIsLimited) {
    auto ts = tenSecondTone();
    ASSERT_TRUE(ts);
    ts->setTempoPercent(-200.0f);
    EXPECT_EQ(ts->tempoPercent(), -95.0f);
    ts->setTempoPercent(900.0f);
    EXPECT_EQ(ts->tempoPercent(), 500.0f);
    const auto out = readAll(*ts, 4096);
    EXPECT_NEAR(static_cast<double>(out.size() / 2), kTenSeconds / 6.0, kTwentyMs);
}

} // namespace
} // namespace tessaly::audio
