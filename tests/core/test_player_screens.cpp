// Which screen each video player takes, from the screens the system lists.
#include <gtest/gtest.h>

#include "core/PlayerScreens.h"

using tessaly::videoPlayerScreen;

namespace {

// Each screen starts where the one before it ends: 1280 + 1920 = 3200, and 3200 + 1920 = 5120.
const QRect kDesk(0, 0, 1280, 1024); // the operator's screen
const QRect kLeftProjector(1280, 0, 1920, 1080);
const QRect kRightProjector(3200, 0, 1920, 1080);
const QRect kRearScreen(5120, 0, 1280, 720);

TEST(PlayerScreens, EachPlayerTakesAScreenOfItsOwnBesideTheOperators) {
    struct Case {
        const char* booth;
        QList<QRect> screens;
        QPoint operatorAt;
        // The settings go to the main and the second player. The cases expect 3 and 2 to pick
        // indexes 2 and 1. With three screens, 0, -1 and 7 leave the choice to the rule.
        int mainSetting, secondSetting;
        int main, secondary; // the screens chosen, 0-based
    };
    const QPoint desk = kDesk.center();
    // In the middle-screen case the operator's screen is second in the list. Indexes 0 and 2 are
    // expected, so the players skip the screen holding operatorAt.
    const Case cases[] = {
        {"one screen: both there", {kDesk}, desk, 0, 0, 0, 0},
        {"one projector: both on it", {kDesk, kLeftProjector}, desk, 0, 0, 1, 1},
        {"two projectors", {kDesk, kLeftProjector, kRightProjector}, desk, 0, 0, 1, 2},
        {"three projectors: the last two",
         {kDesk, kLeftProjector, kRightProjector, kRearScreen},
         desk,
         0,
         0,
         2,
         3},
        {"the operator on the middle screen",
         {kLeftProjector, kDesk.translated(5120, 0), kRightProjector},
         kDesk.translated(5120, 0).center(),
         0,
         0,
         0,
         2},
        {"the operator's window off every screen: the first is the operator's",
         {kDesk, kLeftProjector, kRightProjector},
         QPoint(-500, -500),
         0,
         0,
         1,
         2},
        {"the settings name the screens",
         {kDesk, kLeftProjector, kRightProjector},
         desk,
         3,
         2,
         2,
         1},
        {"a screen not there: the rule chooses",
         {kDesk, kLeftProjector, kRightProjector},
         desk,
         7,
         -1,
         1,
         2},
    };
    for (const Case& c : cases) {
        // Each case is asked twice: false asks for the main player's screen and true for the
        // second player's. Streaming `booth` names the failing case.
        EXPECT_EQ(videoPlayerScreen(c.screens, c.operatorAt, false, c.mainSetting), c.main)
            << c.booth;
        EXPECT_EQ(videoPlayerScreen(c.screens, c.operatorAt, true, c.secondSetting), c.secondary)
            << c.booth;
    }
}

} // namespace
