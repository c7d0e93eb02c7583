// A player that connects after the first cue was armed (tessaly starts it
// when the show is read, and it takes a moment to come up): it is given that
// cue's media, so that the operator's first GO shows it.
#include "tests/video/VideoRig.h"

namespace tessaly::video::test {
namespace {

class LatePlayer : public VideoRig {};

TEST_F(LatePlayer, GetsTheMediaOfTheCueArmedBeforeItCame) {
    build({{"4", "clip.mp4;12,50"}, {"5", "other.mp4;0,30"}});
    arm(0); // no player yet: nothing can be sent
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    ASSERT_TRUE(main.waitForCommand("open"));
    EXPECT_EQ(main.received(), "open" + path("clip.mp4").toUtf8() + RS + "goto12" + RS);
    main.clear();
    go();
    ASSERT_TRUE(main.waitForCommand("play"));
    EXPECT_FALSE(main.hasCommand("open")) << "opened twice";

    // The secondary: only what was armed for it, on its own port.
    arm(1);
    ScriptedVideoPlayer second;
    connect(second, SecondarySlot);
    ASSERT_TRUE(second.waitForCommand("goto"));
    EXPECT_EQ(second.received(), "open" + path("other.mp4").toUtf8() + RS + "goto0" + RS);
    EXPECT_FALSE(main.hasCommand("open"));
}

TEST_F(LatePlayer, APlayerThatWasThereGetsNothingTwiceAndALeftShowNothingLate) {
    build({{"4", "clip.mp4;0,50"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    ASSERT_TRUE(main.waitForCommand("open"));
    // A second player on the same port (a restarted one while the first
    // lingers) is not sent the cue again.
    ScriptedVideoPlayer another;
    connect(another, MainSlot);
    Wait(300);
    EXPECT_TRUE(another.received().isEmpty());

    // Armed with no player, then the show is left: a player coming later
    // gets nothing of the old show.
    main.disconnect();
    another.disconnect();
    ASSERT_TRUE(WaitUntil([&] { return !servers.connected(MainSlot); }, 3000));
    arm(0);
    link->leaveShow();
    ScriptedVideoPlayer late;
    connect(late, MainSlot);
    Wait(300);
    EXPECT_TRUE(late.received().isEmpty());
}

} // namespace
} // namespace tessaly::video::test
