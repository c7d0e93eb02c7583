// lumenview against the wall clock: positions at real-time rate, the end of
// a video on time, and the mix halfway through a fade and a cross-fade.
#include "lumenview/PlayerFixture.h"

using namespace tessaly::test;

namespace {

class LumenviewTiming : public PlayerFixture {};

TEST_F(LumenviewTiming, PositionsAdvanceInRealTimeAndDoneComesAtTheEnd) {
    ASSERT_TRUE(open("clip.mp4"));
    const size_t from = player_.messages().size();
    player_.send(
        {"goto0", "bright100", "volume80", "size0|0|100|100", "speed0", "play", "infade200"});
    const qint64 sentAt = player_.now();
    const int done = player_.waitFor("done", 10000, from);
    ASSERT_GE(done, 0);
    const auto& messages = player_.messages();
    const qint64 playedMs = messages[size_t(done)].atMs - sentAt;
    EXPECT_GT(playedMs, 2500);
    EXPECT_LT(playedMs, 4500);

    std::vector<std::pair<qint64, int>> positions; // arrival, tenths
    for (size_t i = from; i < size_t(done); ++i) {
        bool isNumber = false;
        const int tenths = messages[i].text.toInt(&isNumber);
        if (isNumber)
            positions.emplace_back(messages[i].atMs, tenths);
    }
    ASSERT_GE(positions.size(), 15u); // every 100 ms over 3 s
    EXPECT_LE(positions.size(), 45u);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_GE(positions[i].second, positions[i - 1].second);
    EXPECT_GE(positions.back().second, 28);
    EXPECT_LE(positions.back().second, 30);
    // Tenths per second of wall clock between the first and the last report.
    const double rate = (positions.back().second - positions.front().second) * 1000.0 /
                        double(positions.back().first - positions.front().first);
    EXPECT_NEAR(rate, 10.0, 2.0);
}

TEST_F(LumenviewTiming, MidGreyHalfwayThroughAFadeFromWhite) {
    ASSERT_TRUE(open("white.png"));
    player_.send({"size0|0|100|100", "play", "infade4000"});
    const qint64 sentAt = player_.now();
    player_.pump(2000);
    const qint64 before = player_.now() - sentAt;
    const Rgb grey = colourNow(50, 50);
    const qint64 after = player_.now() - sentAt;
    // The level the fade had between the two clock readings, with some slack
    // for the frame on screen being a little older.
    const int low = int(255.0 * (before - 250) / 4000.0) - 20;
    const int high = int(255.0 * after / 4000.0) + 20;
    EXPECT_GE(grey.r, low) << grey;
    EXPECT_LE(grey.r, high) << grey;
    EXPECT_TRUE(near(grey, {grey.r, grey.r, grey.r}, 6)) << grey; // a grey, no tint
    EXPECT_TRUE(waitForColour(50, 50, kWhite, 5000)) << lastSeen_;
}

TEST_F(LumenviewTiming, CrossFadeMixesBothPicturesHalfway) {
    ASSERT_TRUE(open("red.png"));
    player_.send({"size0|0|100|100", "play", "infade0"});
    ASSERT_TRUE(waitForColour(50, 50, kRed)) << lastSeen_;
    ASSERT_TRUE(open("blue.png", "xopen"));
    player_.send({"xfade4000", "size0|0|100|100", "xplay"});
    player_.pump(2000);
    const Rgb mix = colourNow(50, 50);
    EXPECT_NEAR(mix.r, 128, 60) << mix;
    EXPECT_NEAR(mix.b, 128, 60) << mix;
    EXPECT_NEAR(mix.r + mix.b, 255, 25) << mix; // a mix, not a dip to black
    EXPECT_TRUE(waitForColour(50, 50, kBlue, 5000)) << lastSeen_;
}

} // namespace
