// Numbers in a show file beyond the ranges of their sliders, from the file on
// disk through the cue table and the loader to the rendered samples: they
// sound exactly as the slider's limit does, never louder.
#include <cmath>
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "audio/engine/Engine.h"
#include "audio/io/WavFile.h"
#include "playback/ArmedCue.h"
#include "playback/SoundLoader.h"
#include "show/Show.h"
#include "support/CueFixtures.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using test::RawRecord;

namespace {
// Record offsets of the numbers a damaged file may hold anything in.
constexpr int kRight = 244, kLeft = 248, kEndRight = 252, kEndLeft = 256, kEq80 = 272,
              kReverbMix = 292, kReverbTime = 296, kSpeed = 392;

// Writes one value into both start and both end levels, all five equaliser bands (4 bytes apart
// from kEq80), the reverb mix and time as 32-bit numbers, and the speed as a 16-bit one. One
// argument list therefore pushes every slider to the same edge.
RawRecord withValues(int level, int eq, int reverbMix, int reverbTime, int speed) {
    RawRecord r = RawRecord::sound("Cue", "tone.wav");
    for (int off : {kRight, kLeft, kEndRight, kEndLeft})
        r.i32(off, level);
    for (int band = 0; band < 5; ++band)
        r.i32(kEq80 + 4 * band, eq);
    r.i32(kReverbMix, reverbMix).i32(kReverbTime, reverbTime);
    r.i16(kSpeed, static_cast<std::int16_t>(speed));
    return r;
}
} // namespace

TEST(ShowFileLimits, ValuesBeyondTheirRangesPlayAtTheirLimits) {
    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    // Noise-like content across the equaliser's bands.
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = audio::kEngineRate;
    // The tone is half a second of stereo frames. Each of the five partials has amplitude 0.02, so
    // the written samples never exceed 0.1 in magnitude.
    for (int f = 0; f < audio::kEngineRate / 2; ++f) {
        float v = 0;
        for (double hz : {80.0, 250.0, 1000.0, 4000.0, 8000.0})
            v += 0.02f * static_cast<float>(std::sin(2 * M_PI * hz * f / audio::kEngineRate));
        tone.samples.insert(tone.samples.end(), {v, v});
    }
    ASSERT_TRUE(audio::writeWav(dir.filePath("tone.wav").toStdString(), tone));
    const QString path = dir.filePath("show.cue");
    // Row 0 holds the top of each slider and row 2 the bottom. Rows 1 and 3 hold the largest and
    // smallest values the 32-bit and 16-bit fields can carry. The minimum is spelled -2147483647 -
    // 1 because the literal 2147483648 does not fit in an int.
    ASSERT_TRUE(test::writeFile(
        path, test::joinRecords({withValues(100, 15, 0, 3000, 25),
                                 withValues(2147483647, 2147483647, 2147483647, 2147483647, 32767),
                                 withValues(0, -15, -20, 0, -25),
                                 withValues(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
                                            -2147483647 - 1, -32768)})));
    show::Show s;
    s.setPath(path);
    s.readCues({}, 0);
    ASSERT_TRUE(s.loaded());

    audio::EngineConfig config;
    config.devices = "null,2";
    config.updateThreads = 0;
    config.offline = true;
    audio::Engine engine(config);
    ASSERT_TRUE(engine.initDevice(1));
    ASSERT_TRUE(engine.setCurrentDevice(1));
    playback::SoundLoader loader(engine, s.table());
    // Arms one row, loads the shared tone, plays that row's own mixer and renders 8192 interleaved
    // stereo frames.
    auto render = [&](int row) {
        loader.setCue(playback::fromRow(s.table(), row));
        EXPECT_TRUE(loader.LoadBass(dir.filePath("tone.wav")));
        const audio::Handle mixer = s.table().runtime(row).mixer;
        EXPECT_TRUE(engine.play(mixer));
        std::vector<float> out(2 * 8192);
        EXPECT_TRUE(engine.renderMixer(mixer, out.data(), 8192));
        return out;
    };
    auto peak = [](const std::vector<float>& v) {
        float p = 0;
        for (float x : v)
            p = std::max(p, std::abs(x));
        return p;
    };
    const std::vector<float> loudest = render(0), beyond = render(1);
    const std::vector<float> quietest = render(2), below = render(3);
    // A peak above the file's 0.1 bound shows the top-of-range gains are applied. The equalities
    // below compare every sample exactly, not within a tolerance.
    EXPECT_GT(peak(loudest), 0.1f);
    EXPECT_EQ(beyond, loudest);
    EXPECT_EQ(below, quietest);
    // Out-of-range values are limited without asking the user anything.
    EXPECT_TRUE(prompts.asked.empty());
}
