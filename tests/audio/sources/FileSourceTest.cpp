// Decoding real files of every supported format, generated from known tones.
#include "Fixtures.h"

#include "audio/sources/FileSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tessaly::audio {
namespace {

using namespace test;

constexpr double kSeconds = 2.0;
constexpr std::int64_t kFrames = 88200;

const std::string& stereoTone() {
    static const std::string path = writeTone("tone.wav", kEngineRate, 2, kSeconds);
    return path;
}

struct FormatCase {
    const char* name;
    const char* file;
    const char* encoder;
    const char* args;
    std::int64_t lengthSlack; // encoder delay and padding the container may leave in
    double levelSlackDb;
};

// Lengths: lossless formats are exact; lossy ones may carry up to a few
// codec frames of priming and padding.
const FormatCase kFormats[] = {
    {"wav", "f.wav", "pcm_s16le", "-c:a pcm_s16le", 0, 0.1},
    {"aiff", "f.aiff", "pcm_s16be", "-c:a pcm_s16be", 0, 0.1},
    {"aif", "f.aif", "pcm_s16be", "-c:a pcm_s16be -f aiff", 0, 0.1},
    {"flac", "f.flac", "flac", "-c:a flac", 0, 0.1},
    {"alac", "f-alac.m4a", "alac", "-c:a alac", 0, 0.1},
    {"mp3", "f.mp3", "libmp3lame", "-c:a libmp3lame -b:a 192k", 1152 + 1105, 0.5},
    {"ogg", "f.ogg", "libvorbis", "-c:a libvorbis -q:a 5", 2048, 0.5},
    {"aac", "f-aac.m4a", "aac", "-c:a aac -b:a 192k", 2048, 0.5},
    {"wma", "f.wma", "wmav2", "-c:a wmav2 -b:a 192k", 4096, 1.0},
    {"ac3", "f.ac3", "ac3", "-c:a ac3 -b:a 192k", 1536 + 256, 0.5},
};

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, DecodesToneWithChannelsLengthPitchAndLevel) {
    const FormatCase& fc = GetParam();
    if (!hasEncoder(fc.encoder))
        GTEST_SKIP() << "ffmpeg has no " << fc.encoder << " encoder";
    const std::string path = encode(stereoTone(), fc.file, fc.args);
    ASSERT_FALSE(path.empty());

    AudioError err = AudioError::Unknown;
    auto src = openFile(path, {}, err);
    ASSERT_TRUE(src) << describe(err);
    EXPECT_EQ(err, AudioError::Ok);
    EXPECT_EQ(src->channels(), 2);
    EXPECT_FALSE(src->isEightBit());
    EXPECT_TRUE(src->canSeek());
    EXPECT_NEAR(static_cast<double>(src->lengthFrames()), kFrames, fc.lengthSlack);

    const auto all = readAll(*src);
    const auto frames = static_cast<std::int64_t>(all.size() / 2);
    EXPECT_NEAR(static_cast<double>(frames), kFrames, fc.lengthSlack);
    // What plays is exactly what the length promised.
    EXPECT_EQ(frames, src->lengthFrames());
    EXPECT_EQ(src->positionFrames(), frames);

    // Middle second: 1 kHz on both channels, left at peak 0.5, right at 0.25.
    const std::size_t a = 22050, b = 66150;
    EXPECT_NEAR(dominantHz(all, 2, 0, a, b), 1000.0, 1.0);
    EXPECT_NEAR(dominantHz(all, 2, 1, a, b), 1000.0, 1.0);
    const double leftDb = 20 * std::log10(rms(all, 2, 0, a, b) / (0.5 / std::sqrt(2.0)));
    const double rightDb = 20 * std::log10(rms(all, 2, 1, a, b) / (0.25 / std::sqrt(2.0)));
    EXPECT_NEAR(leftDb, 0.0, fc.levelSlackDb);
    EXPECT_NEAR(rightDb, 0.0, fc.levelSlackDb);
}

// Seeking anywhere gives the same frames as playing up to that point, and
// the length of a longer file (measured from its tail) is exact.
TEST_P(FormatTest, SeekLandsOnTheExactFrame) {
    const FormatCase& fc = GetParam();
    if (!hasEncoder(fc.encoder))
        GTEST_SKIP() << "ffmpeg has no " << fc.encoder << " encoder";
    static const std::string wav =
        writeSamples("pattern.wav", kEngineRate, 2, pattern(kEngineRate, 2, 10.0), false);
    const std::string path = encode(wav, std::string("seek-") + fc.file, fc.args);
    ASSERT_FALSE(path.empty());

    AudioError err;
    auto ref = openFile(path, {}, err);
    ASSERT_TRUE(ref) << describe(err);
    const auto all = readAll(*ref);
    const auto total = static_cast<std::int64_t>(all.size() / 2);
    EXPECT_EQ(ref->lengthFrames(), total);

    auto src = openFile(path, {}, err);
    ASSERT_TRUE(src);
    EXPECT_EQ(src->lengthFrames(), total);
    // Lossless material must match bit for bit; lossy decoders may differ a
    // little after a restart, far less than a one-frame shift would.
    const float tolerance = fc.lengthSlack == 0 ? 0.0f : 0.01f;
    const std::int64_t targets[] = {44100 * 5 + 17, 1000,  0,          3 * 44100 + 1,
                                    44100 * 7,      12345, total - 500};
    std::vector<float> buf(2 * 1500);
    for (std::int64_t t : targets) {
        ASSERT_TRUE(src->seek(t)) << t;
        EXPECT_EQ(src->positionFrames(), t);
        const std::size_t n = src->read(buf.data(), 1500);
        ASSERT_EQ(static_cast<std::int64_t>(n), std::min<std::int64_t>(1500, total - t)) << t;
        float worst = 0;
        for (std::size_t i = 0; i < n * 2; ++i)
            worst = std::max(worst, std::abs(buf[i] - all[static_cast<std::size_t>(t) * 2 + i]));
        EXPECT_LE(worst, tolerance) << fc.name << " at frame " << t;
        EXPECT_EQ(src->positionFrames(), t + static_cast<std::int64_t>(n));
    }
    EXPECT_TRUE(src->seek(total));
    EXPECT_EQ(src->read(buf.data(), 10), 0u);
    EXPECT_FALSE(src->seek(total + 1));
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, testing::ValuesIn(kFormats),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace tessaly::audio
