// Lengths of movies read from their containers: silent videos included,
// which the sound decoders cannot measure.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "audio/sources/MediaDuration.h"
#include "Fixtures.h"

using namespace tessaly::audio;

namespace {

std::string lavfi(const std::string& name, const std::string& args) {
    const std::string out = tessaly::audio::test::fixturePath(name);
    const std::string cmd = "ffmpeg -loglevel error -y " + args + " '" + out + "'";
    // The path is returned only when ffmpeg exits with status 0; otherwise the result is empty.
    return std::system(cmd.c_str()) == 0 ? out : std::string();
}

TEST(MediaDuration, SilentAndSoundedMoviesInTheirRunningTime) {
    // 95.3 s at 10 frames per second; the 0.11 tolerance allows about one frame of 0.1 s.
    const std::string silent = lavfi(
        "silent.mp4", "-f lavfi -i testsrc=size=64x48:rate=10:duration=95.3 -pix_fmt yuv420p");
    ASSERT_FALSE(silent.empty());
    EXPECT_NEAR(mediaDurationSeconds(silent), 95.3, 0.11);

    const std::string sounded =
        lavfi("sounded.mkv", "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 "
                             "-f lavfi -i sine=duration=2 -shortest");
    ASSERT_FALSE(sounded.empty());
    EXPECT_NEAR(mediaDurationSeconds(sounded), 2.0, 0.11);
}

TEST(MediaDuration, PicturesTextAndMissingFilesHaveNoLength) {
    const std::string picture = lavfi("still.png", "-f lavfi -i color=c=red:s=32x32 -frames:v 1");
    ASSERT_FALSE(picture.empty());
    const std::string text = tessaly::audio::test::fixturePath("notes.mp4");
    std::ofstream(text) << "not a movie";
    const std::string empty = tessaly::audio::test::fixturePath("empty.mov");
    // The temporary stream creates a zero-byte file and closes it right away.
    std::ofstream{empty};
    // Each case is a still picture, text, an empty file or a missing path, and each must give a
    // negative length.
    for (const std::string& path : {picture, text, empty, std::string("/no/such/movie.mp4")})
        EXPECT_LT(mediaDurationSeconds(path), 0) << path;
}

} // namespace
