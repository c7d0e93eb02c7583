// Decoding real files of every supported format, generated from known tones.
#include "Fixtures.h"

#include "audio/sources/FileSource.h"
#include "support/OpenCounter.h"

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

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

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

// Opening a file is one open of it: its length, format, channels and first
// block all come from there, and what it then plays from frame 0 is exactly
// what a fresh start of the file plays (here: after a seek back to 0, which
// starts the file afresh). Short files are measured whole, longer ones from
// their tail.
TEST_P(FormatTest, OpensTheFileOnceAndPlaysFromItsFirstFrame) {
    const FormatCase& fc = GetParam();
    if (!hasEncoder(fc.encoder))
        GTEST_SKIP() << "ffmpeg has no " << fc.encoder << " encoder";
    static const std::string longWav =
        writeSamples("pattern12.wav", kEngineRate, 2, pattern(kEngineRate, 2, 12.0), false);
    for (const auto& [wav, name] : {std::pair{stereoTone(), std::string("once-short-")},
                                    std::pair{longWav, std::string("once-long-")}}) {
        const std::string path = encode(wav, name + fc.file, fc.args);
        ASSERT_FALSE(path.empty());
        tessaly::test::OpenCounter counter(path);
        ASSERT_TRUE(counter.watching());
        AudioError err;
        auto src = openFile(path, {}, err);
        ASSERT_TRUE(src) << describe(err);
        EXPECT_EQ(counter.opens(), 1) << name << fc.name;
        const auto played = readAll(*src);
        EXPECT_EQ(static_cast<std::int64_t>(played.size() / 2), src->lengthFrames());

        ASSERT_TRUE(src->seek(src->lengthFrames() / 2));
        ASSERT_TRUE(src->seek(0));
        const auto fresh = readAll(*src);
        ASSERT_EQ(played.size(), fresh.size()) << name << fc.name;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < played.size(); ++i)
            differ += played[i] != fresh[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << name << fc.name;
    }
}

INSTANTIATE_TEST_SUITE_P(FileSource, FormatTest, testing::ValuesIn(kFormats),
                         [](const auto& param) { return std::string(param.param.name); });

// Other rates are resampled to the engine rate with an exact length.
TEST(FileSource, ResamplesOtherRatesToExactLength) {
    struct Case {
        int rate;
        double seconds;
        std::int64_t frames;
    };
    for (const Case c :
         {Case{48000, 1.0, 44100}, Case{22050, 1.5, 66150}, Case{96000, 0.5, 22050}}) {
        const std::string path =
            writeTone("rate" + std::to_string(c.rate) + ".wav", c.rate, 2, c.seconds, 1000.0, 0.5);
        AudioError err;
        auto src = openFile(path, {}, err);
        ASSERT_TRUE(src) << describe(err);
        EXPECT_EQ(src->lengthFrames(), c.frames) << c.rate;
        const auto all = readAll(*src);
        ASSERT_EQ(static_cast<std::int64_t>(all.size() / 2), c.frames) << c.rate;
        const std::size_t a = 4410, b = static_cast<std::size_t>(c.frames) - 4410;
        EXPECT_NEAR(dominantHz(all, 2, 0, a, b), 1000.0, 0.5) << c.rate;
        EXPECT_NEAR(rms(all, 2, 0, a, b), 0.5 / std::sqrt(2.0), 0.005) << c.rate;
        // Seeking in resampled material still lands where playing would.
        ASSERT_TRUE(src->seek(20000));
        std::vector<float> buf(2 * 100);
        ASSERT_EQ(src->read(buf.data(), 100), 100u);
        for (std::size_t i = 0; i < buf.size(); ++i)
            ASSERT_NEAR(buf[i], all[40000 + i], 1e-3) << c.rate << " sample " << i;
    }
}

// Frame N of a ramp is value N: seeking lands on exactly that sample, also
// far into the file, backwards, and at the last frame.
TEST(FileSource, SeekOnRampIsSampleExact) {
    constexpr std::size_t kRampFrames = 3 * 44100 + 123;
    std::vector<float> ramp(kRampFrames);
    for (std::size_t i = 0; i < kRampFrames; ++i)
        ramp[i] = static_cast<float>(i) / (1 << 20); // exact in 32-bit float
    const std::string path = writeSamples("ramp.wav", kEngineRate, 1, ramp, true);
    AudioError err;
    auto src = openFile(path, {}, err);
    ASSERT_TRUE(src) << describe(err);
    ASSERT_EQ(src->lengthFrames(), static_cast<std::int64_t>(kRampFrames));
    for (std::int64_t n :
         {std::int64_t{100000}, std::int64_t{7}, std::int64_t{0}, std::int64_t{131072},
          std::int64_t{44099}, std::int64_t{44100}, static_cast<std::int64_t>(kRampFrames) - 1}) {
        ASSERT_TRUE(src->seek(n));
        float v[3] = {-1, -1, -1};
        const std::size_t got = src->read(v, 3);
        ASSERT_GE(got, 1u);
        EXPECT_EQ(v[0] * (1 << 20), static_cast<float>(n)) << n;
        if (got > 1) {
            EXPECT_EQ(v[1] * (1 << 20), static_cast<float>(n + 1)) << n;
        }
    }
}

TEST(FileSource, EightBitMaterialIsFlagged) {
    const std::string wav16 = writeTone("eight-src.wav", kEngineRate, 1, 0.5);
    const std::string wav8 = encode(wav16, "eight.wav", "-c:a pcm_u8");
    ASSERT_FALSE(wav8.empty());
    AudioError err;
    auto eight = openFile(wav8, {}, err);
    ASSERT_TRUE(eight) << describe(err);
    EXPECT_TRUE(eight->isEightBit());
    // It still decodes (the playback code decides to refuse it).
    const auto all = readAll(*eight);
    EXPECT_EQ(all.size(), 22050u);
    EXPECT_NEAR(rms(all, 1, 0, 0, all.size()), 0.5 / std::sqrt(2.0), 0.01);
    auto sixteen = openFile(wav16, {}, err);
    ASSERT_TRUE(sixteen);
    EXPECT_FALSE(sixteen->isEightBit());
}

// Mono mode folds every channel into one (their average), whatever the format.
TEST(FileSource, MonoModeDownmixesToOneChannel) {
    const std::string wav = writeTone("mono-src.wav", kEngineRate, 2, 1.0, 1000.0, 0.5);
    std::vector<std::string> files = {wav};
    if (hasEncoder("flac"))
        files.push_back(encode(wav, "mono-src.flac", "-c:a flac"));
    for (const std::string& path : files) {
        AudioError err;
        auto src = openFile(path, OpenOptions{.mono = true}, err);
        ASSERT_TRUE(src) << describe(err);
        EXPECT_EQ(src->channels(), 1);
        EXPECT_EQ(src->lengthFrames(), 44100);
        const auto all = readAll(*src);
        ASSERT_EQ(all.size(), 44100u);
        // Left 0.5 and right 0.25 peak, in phase: the mono peak is 0.375.
        EXPECT_NEAR(rms(all, 1, 0, 0, all.size()), 0.375 / std::sqrt(2.0), 0.003) << path;
    }
}

// Up to eight channels keep their count and order.
TEST(FileSource, KeepsMultichannelLayouts) {
    for (int channels : {1, 6, 8}) {
        const std::string path = writeTone("ch" + std::to_string(channels) + ".wav", kEngineRate,
                                           channels, 0.25, 1000.0, 0.8);
        AudioError err;
        auto src = openFile(path, {}, err);
        ASSERT_TRUE(src) << describe(err);
        ASSERT_EQ(src->channels(), channels);
        const auto all = readAll(*src);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(11025 * channels));
        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR(rms(all, channels, c, 0, 11025), 0.8 / (c + 1) / std::sqrt(2.0), 0.003)
                << channels << " channels, channel " << c;
    }
}

TEST(FileSource, ReportsErrorsForBadFiles) {
    const std::string empty = fixturePath("empty.mp3");
    std::ofstream(empty).close();
    const std::string text = fixturePath("notes.mp3");
    std::ofstream(text) << "These are the director's notes for act two, not a sound.\n";
    const std::string dir = fixturePath("folder.wav");
    std::filesystem::create_directories(dir);
    // A proper WAV container around a codec nobody decodes (format tag 0x4242).
    const std::string odd = fixturePath("odd-codec.wav");
    {
        const unsigned char header[44] = {
            'R', 'I', 'F', 'F', 36 + 64, 0,    0,    0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
            ' ', 16,  0,   0,   0,       0x42, 0x42, 2,   0,   0x44, 0xac, 0,   0,   0x10, 0xb1,
            2,   0,   4,   0,   16,      0,    'd',  'a', 't', 'a',  64,   0,   0,   0};
        std::ofstream out(odd, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(std::string(64, '\x01').data(), 64);
    }

    struct Case {
        std::string path;
        AudioError expected;
    };
    const Case cases[] = {
        {fixturePath("missing.wav"), AudioError::FileOpen},
        {dir, AudioError::FileOpen},
        {empty, AudioError::FileFormat},
        {text, AudioError::FileFormat},
        {odd, AudioError::Codec},
    };
    for (const Case& c : cases) {
        AudioError err = AudioError::Ok;
        auto src = openFile(c.path, {}, err);
        EXPECT_FALSE(src) << c.path;
        EXPECT_EQ(err, c.expected) << c.path << ": " << describe(err);
    }
}

// A file cut off while copying plays what it has.
TEST(FileSource, TruncatedFilesPlayWhatTheyHave) {
    const std::string wav = writeTone("whole.wav", kEngineRate, 2, 4.0);
    std::vector<std::pair<std::string, std::string>> sources = {{wav, "cut.wav"}};
    if (hasEncoder("libmp3lame"))
        sources.emplace_back(encode(wav, "whole.mp3", "-c:a libmp3lame -b:a 128k"), "cut.mp3");
    if (hasEncoder("aac"))
        sources.emplace_back(encode(wav, "whole.m4a", "-c:a aac -movflags +faststart"), "cut.m4a");
    for (const auto& [whole, cutName] : sources) {
        ASSERT_FALSE(whole.empty());
        const std::string cut = fixturePath(cutName);
        const auto size = std::filesystem::file_size(whole);
        std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, size / 2);

        AudioError err;
        auto src = openFile(cut, {}, err);
        ASSERT_TRUE(src) << cutName << ": " << describe(err);
        const auto all = readAll(*src);
        const auto frames = static_cast<std::int64_t>(all.size() / 2);
        // About half of the 4 s plays, and the length agrees with it.
        EXPECT_NEAR(static_cast<double>(frames), 2.0 * 44100, 0.3 * 44100) << cutName;
        EXPECT_EQ(src->lengthFrames(), frames) << cutName;
        EXPECT_NEAR(dominantHz(all, 2, 0, 4410, 44100), 1000.0, 1.0) << cutName;
    }
}

// A WAV whose samples are followed by another chunk (tags written after the
// sound): the length is the samples' count from the header, and it is what plays.
TEST(FileSource, ChunksAfterTheSamplesAreNotCounted) {
    const std::string wav = writeTone("tagged.wav", kEngineRate, 2, 1.0);
    {
        std::ofstream f(wav, std::ios::binary | std::ios::app);
        const char list[] = "LIST\x10\0\0\0INFOISFT\x04\0\0\0abc";
        f.write(list, sizeof list - 1);
    }
    AudioError err;
    auto src = openFile(wav, {}, err);
    ASSERT_TRUE(src) << describe(err);
    EXPECT_EQ(src->lengthFrames(), 44100);
    EXPECT_EQ(static_cast<std::int64_t>(readAll(*src).size() / 2), 44100);
}

// A compressed file's length is measured once while the file stays as it
// is; a file written anew under the same name is measured afresh.
TEST(FileSource, ALengthIsKeptOnlyWhileTheFileIsUnchanged) {
    if (!hasEncoder("libmp3lame"))
        GTEST_SKIP() << "ffmpeg has no mp3 encoder";
    const std::string two =
        encode(writeTone("two.wav", kEngineRate, 2, 12.0), "two.mp3", "-c:a libmp3lame -b:a 128k");
    const std::string three = encode(writeTone("three.wav", kEngineRate, 2, 13.0), "three.mp3",
                                     "-c:a libmp3lame -b:a 128k");
    ASSERT_FALSE(two.empty());
    ASSERT_FALSE(three.empty());
    const std::string path = fixturePath("same-name.mp3");
    AudioError err;
    std::int64_t lengths[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::filesystem::copy_file(i == 0 ? two : three, path,
                                   std::filesystem::copy_options::overwrite_existing);
        for (int again = 0; again < 2; ++again) {
            auto src = openFile(path, {}, err);
            ASSERT_TRUE(src) << describe(err);
            lengths[i] = src->lengthFrames();
            EXPECT_EQ(static_cast<std::int64_t>(readAll(*src).size() / 2), lengths[i]) << i;
        }
    }
    EXPECT_NEAR(static_cast<double>(lengths[1] - lengths[0]), 44100.0, 2000.0);
}

// A file that disappears while loaded (a pulled USB stick) must not crash
// reading or seeking; what is decoded already may still play.
TEST(FileSource, SurvivesTheFileDisappearing) {
    if (!hasEncoder("libmp3lame"))
        GTEST_SKIP() << "ffmpeg has no mp3 encoder";
    const std::string path =
        encode(writeTone("gone.wav", kEngineRate, 2, 3.0), "gone.mp3", "-c:a libmp3lame -b:a 128k");
    ASSERT_FALSE(path.empty());
    AudioError err;
    auto src = openFile(path, {}, err);
    ASSERT_TRUE(src) << describe(err);
    std::vector<float> buf(2 * 4096);
    ASSERT_EQ(src->read(buf.data(), 4096), 4096u);
    std::filesystem::remove(path);
    src->seek(0); // may fail: the file is gone
    src->seek(44100);
    while (src->read(buf.data(), 4096) > 0) {
    }
    EXPECT_LE(src->positionFrames(), src->lengthFrames());
}

} // namespace
} // namespace tessaly::audio
