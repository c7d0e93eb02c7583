// A player that connects after a cue was armed (tessaly starts it when the
// show is read and it takes a moment to come up; or it was restarted): it is
// given that cue's media, so that the operator's next GO shows it.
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

// GO while the player is away plays into nothing; once a player is back, a
// GO on that cue plays it.
TEST_F(LatePlayer, ACueGoneWhileNoPlayerWasThereIsPlayedByTheNextGo) {
    build({{"4", "clip.mp4;0,50"}});
    ScriptedVideoPlayer first;
    connect(first, MainSlot);
    arm(0);
    ASSERT_TRUE(first.waitForCommand("goto"));
    first.disconnect();
    ASSERT_TRUE(WaitUntil([&] { return !servers.connected(MainSlot); }, 3000));
    go();
    ScriptedVideoPlayer restarted;
    connect(restarted, MainSlot);
    ASSERT_TRUE(restarted.waitForCommand("goto"));
    go();
    ASSERT_TRUE(restarted.waitForCommand("play")) << restarted.received().toStdString();
}

TEST_F(LatePlayer, ARestartedPlayerGetsTheArmedCueASecondConnectionNothing) {
    build({{"4", "clip.mp4;0,50"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    ASSERT_TRUE(main.waitForCommand("open"));
    // A second player on the same port while the first works: nothing is
    // sent again, to either.
    ScriptedVideoPlayer another;
    connect(another, MainSlot);
    Wait(300);
    EXPECT_TRUE(another.received().isEmpty());
    EXPECT_EQ(main.received().count("open"), 1);

    // Both gone, a restarted player comes: it is given the armed cue.
    main.disconnect();
    another.disconnect();
    ASSERT_TRUE(WaitUntil([&] { return !servers.connected(MainSlot); }, 3000));
    ScriptedVideoPlayer restarted;
    connect(restarted, MainSlot);
    ASSERT_TRUE(restarted.waitForCommand("goto"));
    EXPECT_EQ(restarted.received(), "open" + path("clip.mp4").toUtf8() + RS + "goto0" + RS);

    // After the show is left, a player coming later gets nothing of it.
    restarted.disconnect();
    ASSERT_TRUE(WaitUntil([&] { return !servers.connected(MainSlot); }, 3000));
    link->leaveShow();
    ScriptedVideoPlayer late;
    connect(late, MainSlot);
    Wait(300);
    EXPECT_TRUE(late.received().isEmpty());
}

} // namespace
} // namespace tessaly::video::test
