// Audio CD tracks: the no-drive answer, and real reading through a disc
// image (cue/bin) that the test writes, which libcdio opens like a drive.
#include "Fixtures.h"

#include "audio/sources/CdSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace tessaly::audio {
namespace {

using namespace test;

// Each path is probed with an error_code so a permission error counts as absent instead of
// throwing; any one that exists counts as a drive.
bool machineHasDrive() {
    std::error_code ec;
    for (const char* d : {"/dev/sr0", "/dev/cdrom", "/dev/sr1"})
        if (std::filesystem::exists(d, ec))
            return true;
    return false;
}

TEST(CdSource, WithoutADriveReportsNoCd) {
    const std::string notADrive = fixturePath("not-a-drive.txt");
    std::ofstream(notADrive) << "plain text";
    // Each name must fail in both calls with NoCd: a missing node, a device that is not a CD, and
    // a plain file.
    std::vector<std::string> drives = {"/nonexistent/sr9", "/dev/null", notADrive};
    // The empty name is added only when no drive node exists, because on a machine with a drive it
    // could open a real disc and fail the expectation.
    if (!machineHasDrive())
        drives.push_back(""); // the first drive: there is none
    for (const std::string& d : drives) {
        // err is reset to Ok before each call, so the NoCd check proves that the call itself wrote
        // it.
        AudioError err = AudioError::Ok;
        EXPECT_FALSE(openCdTrack(d, 1, err)) << d;
        EXPECT_EQ(err, AudioError::NoCd) << "'" << d << "': " << describe(err);
        err = AudioError::Ok;
        EXPECT_EQ(cdTrackCount(d, err), -1) << d;
        EXPECT_EQ(err, AudioError::NoCd) << d;
    }
}

// Track 1: 2 s of 1 kHz; track 2: 1 s whose frame i holds the value i mod 30000.
std::string writeDiscImage() {
    const std::string bin = fixturePath("disc.bin");
    std::ofstream out(bin, std::ios::binary);
    // Writes one frame as raw 16-bit little-endian samples, left then right, with no header, as a
    // bin image holds CD audio.
    auto put = [&](double left, double right) {
        for (double v : {left, right}) {
            // Scaling by 32767 and rounding: 0.5 becomes 16384, and (i % 30000) / 32767.0 goes
            // back to exactly i % 30000.
            const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
            const unsigned char b[2] = {static_cast<unsigned char>(s & 0xff),
                                        static_cast<unsigned char>((s >> 8) & 0xff)};
            out.write(reinterpret_cast<const char*>(b), 2);
        }
    };
    // Gives 2.0 s × 44100 = 88200 frames, left at peak 0.5 and right at 0.25, because tone divides
    // the amplitude by channel + 1.
    const auto t1 = tone(kEngineRate, 2, 2.0, 1000.0, 0.5);
    for (std::size_t i = 0; i < t1.size(); i += 2)
        put(t1[i], t1[i + 1]);
    for (int i = 0; i < 44100; ++i)
        put((i % 30000) / 32767.0, -(i % 30000) / 32767.0 / 2);
    out.close();
    const std::string cue = fixturePath("disc.cue");
    // The INDEX time is mm:ss:ff, so 00:02:00 starts track 2 at 2 s, right after track 1's 88200
    // frames.
    std::ofstream(cue) << "FILE \"disc.bin\" BINARY\n"
                          "  TRACK 01 AUDIO\n"
                          "    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n"
                          "    INDEX 01 00:02:00\n";
    return cue;
}

TEST(CdSource, ReadsTracksOfADiscImage) {
    const std::string cue = writeDiscImage();
    AudioError err;
    const int tracks = cdTrackCount(cue, err);
    // A NoCd from the image itself means this libcdio build cannot open images, so the test is
    // skipped instead of failed.
    if (err == AudioError::NoCd)
        GTEST_SKIP() << "this libcdio does not open cue/bin images";
    ASSERT_EQ(tracks, 2);

    auto src = openCdTrack(cue, 1, err);
    ASSERT_TRUE(src) << describe(err);
    EXPECT_EQ(cdSourceTrack(*src), 1);
    EXPECT_EQ(src->channels(), 2);
    EXPECT_EQ(src->lengthFrames(), 88200);
    const auto all = readAll(*src, 1000);
    ASSERT_EQ(all.size(), 2u * 88200);
    EXPECT_NEAR(dominantHz(all, 2, 0, 4410, 83790), 1000.0, 0.5);
    // The range 4410..83790 leaves out 0.1 s at each end; a sine with peak 0.5 has an RMS of
    // 0.5/√2 ≈ 0.354.
    EXPECT_NEAR(rms(all, 2, 0, 4410, 83790), 0.5 / std::sqrt(2.0), 0.002);
    EXPECT_NEAR(rms(all, 2, 1, 4410, 83790), 0.25 / std::sqrt(2.0), 0.002);

    // Continuing on the next track; seeks land on the exact frame.
    ASSERT_TRUE(cdSourceSetTrack(*src, 2));
    EXPECT_EQ(cdSourceTrack(*src), 2);
    EXPECT_EQ(src->lengthFrames(), 44100);
    EXPECT_EQ(src->positionFrames(), 0);
    // 587 and 588 sit on either side of a sector boundary, since a 2352-byte sector holds 588
    // stereo 16-bit frames; 30001 checks the wrap, since 30001 mod 30000 = 1.
    for (std::int64_t n : {std::int64_t{30001}, std::int64_t{587}, std::int64_t{588},
                           std::int64_t{0}, std::int64_t{44099}}) {
        ASSERT_TRUE(src->seek(n));
        float f[2];
        ASSERT_EQ(src->read(f, 1), 1u) << n;
        // Multiplying by 32768 recovers the integer that was written, so the source scales CD
        // samples by 1/32768.
        EXPECT_EQ(std::lround(f[0] * 32768), n % 30000) << n;
        EXPECT_EQ(src->positionFrames(), n + 1);
    }
    // The last seek was to 44099 and one frame was read, so the position is at the end and nothing
    // more comes.
    EXPECT_EQ(src->read(std::vector<float>(20).data(), 10), 0u);
    EXPECT_FALSE(cdSourceSetTrack(*src, 3));
    // Here a disc is present but the track is not, so the error is NotAvailable, not NoCd.
    EXPECT_FALSE(openCdTrack(cue, 3, err));
    EXPECT_EQ(err, AudioError::NotAvailable);
}

TEST(CdSource, TrackNamesAndNumbers) {
    struct Case {
        const char* path;
        int track;
    };
    // The number after "Track" is parsed whatever folder or separator comes before it; a name with
    // no digits gives 0.
    for (const Case c :
         {Case{"Track05.cda", 5}, Case{"/media/cdrom/Track 12.cda", 12}, Case{"D:\\Track01.cda", 1},
          Case{"track.cda", 0}, Case{"/media/cd3/Track.cda", 0}})
        EXPECT_EQ(cdTrackFromPath(c.path), c.track) << c.path;
    // The track number is zero-padded to two digits, and the round trip through cdTrackFromPath
    // returns 42.
    EXPECT_EQ(cdTrackPath(7), "Track07.cda");
    EXPECT_EQ(cdTrackFromPath(cdTrackPath(42)), 42);
}

} // namespace
} // namespace tessaly::audio
