// The whole video chain as an operator runs it: the real tessaly on a
// virtual X display starts the real lumenview built beside it, and a remote
// GOes through a show of two movies and a picture; what the audience would
// see is read back from the screen at each step, also after the player was
// killed and restarted from the menu.
#include <csignal>

#include "lumenview/PlayerShow.h"

using namespace tessaly;
using namespace tessaly::test;
using show::Field;

namespace {

class LumenviewShow : public PlayerShow {};

TEST_F(LumenviewShow, GoThroughTwoMoviesAndAPictureOnThePlayerTessalyStarts) {
    ASSERT_TRUE(movie("red.mp4", "red", 3));
    ASSERT_TRUE(movie("blue.mp4", "blue", 3));
    ASSERT_TRUE(picture("green.png", "lime"));
    // GO moves the selection on ("Adv at Start") and arms the next cue.
    const std::map<Field, QString> next = {{Field::Advance, "2"}};
    start({videoCueRecord("Q1-Red movie", "red.mp4;0,30", "4", next),
           videoCueRecord("Q2-Blue movie", "blue.mp4;0,30", "4", next),
           videoCueRecord("Q3-Green picture", "green.png;0,99999", "4", next)});

    osc(QStringLiteral("play"));
    EXPECT_TRUE(shows(kRed)) << "the first movie";
    osc(QStringLiteral("play"));
    EXPECT_TRUE(shows(kBlue)) << "the second movie";

    // The player dies mid-show and the operator, not seeing it at once, GOes
    // the picture into nothing; then restarts the player with Options >
    // "Reset Main Video" and GOes again from the keyboard: the picture,
    // armed before the player died, is shown.
    const qint64 pid = startedPlayer();
    ASSERT_GT(pid, 0) << log().toStdString();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(waitLog(QStringLiteral("main video player disconnected"), 10000));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitLog(QStringLiteral("Playing 3")));
    // From the bottom of the Options menu: the two MIDI ports, Play Button
    // Sync, Reset Second Video, Reset Main Video.
    key(QStringLiteral("alt+o"));
    QThread::msleep(500);
    keys({"Up", "Up", "Up", "Up", "Up", "Return"}, 150);
    ASSERT_TRUE(waitLog(QStringLiteral("Started "), 10000, 2))
        << "Reset Main Video was not chosen\n"
        << log().toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("main video player connected"), 30000, 2))
        << log().toStdString();
    EXPECT_TRUE(tessaly_->stderrText().contains(QStringLiteral("Video player is being Reset.")));
    ASSERT_TRUE(x_.waitForWindow(QStringLiteral("^Tessaly Video$")));
    EXPECT_TRUE(shows(kBlack)) << "the restarted player";
    key(QStringLiteral("Return"));
    EXPECT_TRUE(shows(kGreen)) << "the picture after the restart";

    osc(QStringLiteral("stop"));
    EXPECT_TRUE(shows(kBlack)) << "stopped";

    // Leaving the program closes the player it started.
    ASSERT_TRUE(tessaly_->terminate(20000));
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = x_.xdotool({"search", "--name", "^Tessaly Video$"}) != 0;
        if (!gone)
            QThread::msleep(100);
    }
    EXPECT_TRUE(gone) << "the player outlived tessaly";
}

} // namespace
