// MIDI files written by the test, rendered with the installed sound font.
#include "Fixtures.h"

#include "audio/sources/MidiSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace tessaly::audio {
namespace {

using namespace test;

using Bytes = std::vector<unsigned char>;

// Appends v as a MIDI variable-length quantity: 7 bits per byte, most significant group first,
// with the high bit set on every byte but the last. For example, 480 (0x1E0) splits into the
// groups 0x60 and 0x03 and is written as 0x83 0x60. Because of the do-while, a value of 0 still
// writes one 0x00 byte.
void varLen(Bytes& b, std::uint32_t v) {
    unsigned char tmp[4];
    int n = 0;
    do {
        tmp[n++] = static_cast<unsigned char>(v & 0x7f);
        v >>= 7;
    } while (v);
    // tmp holds the groups least significant first, so this walks it backwards. Only the final
    // byte, n == 0, is written without 0x80.
    while (n--)
        b.push_back(static_cast<unsigned char>(tmp[n] | (n ? 0x80 : 0)));
}

// Appends the low `bytes` bytes of v in big-endian order. For example, be(b, 480, 2) writes 0x01
// 0xE0.
void be(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

struct Note {
    std::uint32_t start, length; // ticks
    unsigned char key;
};

// A format 0 file at 480 ticks per quarter: an optional tempo change at
// `changeTick`, then the notes on a piano.
std::string writeMidi(const std::string& name, const std::vector<Note>& notes,
                      std::uint32_t changeTick = 0, std::uint32_t changeUs = 0) {
    // An event at an absolute tick, holding its raw bytes. The tick is turned into a delta only
    // once all events are sorted.
    struct Ev {
        std::uint32_t tick;
        Bytes data;
    };
    std::vector<Ev> evs;
    evs.push_back({0, {0xff, 0x51, 3, 0x07, 0xa1, 0x20}}); // 500000 us per quarter
    evs.push_back({0, {0xc0, 0}});                         // acoustic grand piano
    // A zero changeUs means no tempo change. Otherwise the value goes in as a 24-bit big-endian
    // count of microseconds per quarter.
    if (changeUs)
        evs.push_back(
            {changeTick,
             {0xff, 0x51, 3, static_cast<unsigned char>(changeUs >> 16),
              static_cast<unsigned char>(changeUs >> 8), static_cast<unsigned char>(changeUs)}});
    for (const Note& n : notes) {
        // Note-on goes on channel 0 at velocity 100. The matching note-off comes at start +
        // length.
        evs.push_back({n.start, {0x90, n.key, 100}});
        evs.push_back({n.start + n.length, {0x80, n.key, 0}});
    }
    // The stable sort keeps insertion order within a tick. The tempo and program events at tick 0,
    // and the tempo change, stay ahead of any notes at their tick. A note-off also stays ahead of
    // the next note's note-on at the same tick.
    std::stable_sort(evs.begin(), evs.end(),
                     [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    Bytes track;
    std::uint32_t at = 0;
    for (const Ev& e : evs) {
        // Deltas are measured from the previous event. The events are sorted, so the subtraction
        // never goes negative.
        varLen(track, e.tick - at);
        at = e.tick;
        track.insert(track.end(), e.data.begin(), e.data.end());
    }
    // End-of-track meta event at delta 0.
    track.insert(track.end(), {0x00, 0xff, 0x2f, 0x00});
    Bytes file = {'M', 'T', 'h', 'd'};
    // Header chunk: length 6, format 0, one track and 480 ticks per quarter.
    be(file, 6, 4);
    be(file, 0, 2);
    be(file, 1, 2);
    be(file, 480, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The chunk length counts only the track bytes that follow it.
    be(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    const std::string path = fixturePath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path;
}

// C, E, G as quarters at 120 bpm, then a chord for a half note: 2.5 s.
std::string writeSong() {
    // At 500000 us per quarter, 480 ticks last 0.5 s. The chord starts at tick 1440 (1.5 s) and
    // lasts 960 ticks (1 s).
    return writeMidi("song.mid", {{0, 480, 60},
                                  {480, 480, 64},
                                  {960, 480, 67},
                                  {1440, 960, 60},
                                  {1440, 960, 64},
                                  {1440, 960, 67}});
}

// Seconds are turned into frame indices at 44100 frames per second.
double blockRms(const std::vector<float>& s, double from, double to) {
    return rms(s, 2, 0, static_cast<std::size_t>(from * 44100),
               static_cast<std::size_t>(to * 44100));
}

TEST(MidiSource, RendersNotesForTheSongsLength) {
    if (findSoundFont().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    AudioError err;
    auto src = openMidi(writeSong(), err);
    ASSERT_TRUE(src) << describe(err);
    EXPECT_EQ(src->channels(), 2);
    // 2.5 s of notes and a short tail for the release.
    EXPECT_GE(src->lengthFrames(), static_cast<std::int64_t>(2.5 * 44100));
    EXPECT_LE(src->lengthFrames(), static_cast<std::int64_t>(4.0 * 44100));
    const auto all = readAll(*src);
    // Each frame is two interleaved floats, so the frame count is half the sample count.
    EXPECT_EQ(static_cast<std::int64_t>(all.size() / 2), src->lengthFrames());
    EXPECT_EQ(src->positionFrames(), src->lengthFrames());
    // Probes fall inside each quarter (0.1, 0.6 and 1.1 s) and twice inside the chord (1.7 and 2.2
    // s).
    for (double t : {0.1, 0.6, 1.1, 1.7, 2.2})
        EXPECT_GT(blockRms(all, t, t + 0.2), 0.005) << "silent at " << t << " s";
}

// The length follows the tempo map: two quarters at 120 bpm, two at 60 bpm.
TEST(MidiSource, LengthFollowsTempoChanges) {
    if (findSoundFont().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    // From tick 960 a quarter lasts 1000000 us (60 bpm). The first two quarters take 0.5 s each
    // and the last two take 1 s each, so the notes end at 3 s. The upper bound of 4.5 s leaves
    // room for the release.
    const std::string path = writeMidi(
        "tempo.mid", {{0, 480, 60}, {480, 480, 62}, {960, 480, 64}, {1440, 480, 65}}, 960, 1000000);
    AudioError err;
    auto src = openMidi(path, err);
    ASSERT_TRUE(src) << describe(err);
    const auto all = readAll(*src);
    const double seconds = static_cast<double>(all.size() / 2) / 44100;
    EXPECT_GE(seconds, 3.0);
    EXPECT_LE(seconds, 4.5);
    // The last note sounds from 2 s to 3 s.
    EXPECT_GT(blockRms(all, 2.3, 2.8), 0.005);
}

TEST(MidiSource, SeekStartsLaterInTheSong) {
    if (findSoundFont().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    AudioError err;
    auto src = openMidi(writeSong(), err);
    ASSERT_TRUE(src) << describe(err);
    const std::int64_t length = src->lengthFrames();
    // 66150 frames is 1.5 × 44100.
    ASSERT_TRUE(src->seek(66150)); // 1.5 s: the chord is 0.0 .. 1.0 s from here
    EXPECT_EQ(src->positionFrames(), 66150);
    const auto rest = readAll(*src);
    EXPECT_EQ(static_cast<std::int64_t>(rest.size() / 2), length - 66150);
    EXPECT_GT(blockRms(rest, 0.1, 0.5), 0.005);
    // Past the last note only the tail is left: silence, not the song again.
    ASSERT_TRUE(src->seek(2.6 * 44100));
    const auto tail = readAll(*src);
    EXPECT_EQ(static_cast<std::int64_t>(tail.size() / 2),
              length - static_cast<std::int64_t>(2.6 * 44100));
    EXPECT_LT(blockRms(tail, 0.05, 0.4), 0.001);
    // Seeking one frame past the end is refused.
    EXPECT_FALSE(src->seek(length + 1));
}

TEST(MidiSource, ReportsErrors) {
    AudioError err = AudioError::Ok;
    EXPECT_FALSE(openMidi(fixturePath("missing.mid"), err));
    EXPECT_EQ(err, AudioError::FileOpen);
    const std::string junk = fixturePath("junk.mid");
    // The file starts with the header's text but holds no valid header.
    std::ofstream(junk) << "MThd but not really a song";
    EXPECT_FALSE(openMidi(junk, err));
    EXPECT_EQ(err, AudioError::FileFormat);

    // Without a sound font MIDI is not available.
    const char* before = std::getenv("TESSALY_SOUNDFONT");
    // getenv's string may be overwritten by the setenv below, so it is copied first.
    const std::string saved = before ? before : "";
    setenv("TESSALY_SOUNDFONT", fixturePath("no-such-font.sf2").c_str(), 1);
    EXPECT_EQ(findSoundFont(), "");
    EXPECT_FALSE(openMidi(writeSong(), err));
    EXPECT_EQ(err, AudioError::NotAvailable);
    // Restores the variable, or removes it, so that later tests see the environment as it was.
    if (before)
        setenv("TESSALY_SOUNDFONT", saved.c_str(), 1);
    else
        unsetenv("TESSALY_SOUNDFONT");
}

} // namespace
} // namespace tessaly::audio
