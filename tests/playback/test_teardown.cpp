// The player goes (the window closing) while its sounds play on a device that
// keeps running: every cue's channel and mixer leave the engine with it, so
// the audio thread never mixes a sound whose cue data is gone.
#include "playback/TransportFixture.h"

namespace tessaly::playback::fixtures {

TEST_F(TransportTest, ThePlayerTakesItsSoundsWithItWhenItGoes) {
    build(4);
    set(0, Col::Eq1000, "6"); // equaliser and reverb on the channel
    set(0, Col::ReverbMix, "-6");
    set(0, Col::ReverbTime, "1000");
    set(1, Col::Stereo, "0");   // mono: a sample procedure on the channel
    set(2, Col::LoopMode, "1"); // a loop jumping on the audio thread
    set(2, Col::StopTime, "0.5");
    set(3, Col::FadeTime, "5"); // a fade still sliding
    std::vector<audio::Handle> mixers;
    for (int row = 0; row < 4; ++row) {
        arm(row);
        go();
        ASSERT_TRUE(WaitUntil([&] { return stateOf(row) == audio::PlayState::Playing; }, 2000))
            << row;
        mixers.push_back(table.runtime(row).mixer);
    }
    player->btnFadeClick(); // fades the selected (last) cue
    const std::uint64_t before = now();
    ASSERT_TRUE(waitPlayed(before, 0.3));

    player.reset();
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_LE(audio->engine().channelCount(mixers[row]), 0);
        EXPECT_EQ(table.runtime(row).mixer, 0);
        EXPECT_EQ(table.runtime(row).source, 0);
    }
    const std::uint64_t gone = now();
    ASSERT_TRUE(waitPlayed(gone, 0.5));
    audio->shutdown();
    Envelope e;
    ASSERT_TRUE(audio::readWav(capture.toStdString(), e.wav));
    EXPECT_GT(e.at(before, 0.1, 0), 0.4); // the cues were heard
    EXPECT_LT(e.at(gone, 0.3, 0), 1e-4);  // and nothing once the player went
}

} // namespace tessaly::playback::fixtures
