// An ordinary evening on the real player: the real tessaly in its real
// window starts the real lumenview, the operator GOes from the keyboard, and
// the screen is read at each step. Each sequence here once left the stage
// black in the middle of a show.
#include "lumenview/PlayerShow.h"

using namespace tessaly;
using namespace tessaly::test;
using show::Field;

namespace {

class Evening : public PlayerShow {
protected:
    // A video cue that cuts in (no fade); GO moves the selection on ("Adv at
    // Start") and arms the next cue.
    static RawRecord cue(const char* description, const char* field,
                         std::map<Field, QString> fields = {}) {
        fields.emplace(Field::MixTime, "0");
        fields.emplace(Field::Advance, "2");
        return videoCueRecord(QString::fromLatin1(description), QString::fromLatin1(field), "4",
                              fields);
    }
    // The highest position the main player has reported so far (tenths).
    int lastReport() const {
        static const QRegularExpression report(QStringLiteral("MHandling: (\\d+)\\r?$"),
                                               QRegularExpression::MultilineOption);
        int last = -1;
        for (auto it = report.globalMatch(log()); it.hasNext();)
            last = it.next().captured(1).toInt();
        return last;
    }
};

// A report of the long movie, still on its way when the short clip is GOne,
// is no report of the clip: the clip plays to its own stop point.
TEST_F(Evening, ALatePositionOfTheLastMovieDoesNotStopTheNextClip) {
    ASSERT_TRUE(movie("long.mp4", "red", 20));
    ASSERT_TRUE(movie("short.mp4", "blue", 10));
    start({cue("Q1-Long movie", "long.mp4;0,200"), cue("Q2-Short clip", "short.mp4;0,30")});
    key("Return");
    ASSERT_TRUE(shows(kRed));
    ASSERT_TRUE(tessaly_->waitFor([&] { return lastReport() >= 40; }, 15000)) << lastReport();
    key("Return");
    EXPECT_TRUE(shows(kBlue)) << "the clip";
    // Its stop point is 3 s in: nothing pauses it before that.
    ASSERT_TRUE(waitLog(QStringLiteral("Playing 2")));
    ASSERT_TRUE(waitLog(QStringLiteral("HostA: pause"), 15000));
    const int played = logTimesOf(QStringLiteral("Playing 2")).back();
    const int paused = logTimesOf(QStringLiteral("HostA: pause")).back();
    EXPECT_GE(paused - played, 2500) << log().toStdString();
}

// Stop All (Esc) and a quick fade (F) leave the next cue ready: GO shows it,
// also a GO made while Stop All is still arming the cue again.
TEST_F(Evening, EscOrFadeThenGoShowsTheNextCue) {
    ASSERT_TRUE(movie("red.mp4", "red", 30));
    ASSERT_TRUE(movie("blue.mp4", "blue", 30));
    ASSERT_TRUE(movie("green.mp4", "lime", 30));
    ASSERT_TRUE(movie("white.mp4", "white", 30));
    start({cue("Q1-Red", "red.mp4;0,300"), cue("Q2-Blue", "blue.mp4;0,300"),
           cue("Q3-Green", "green.mp4;0,300"), cue("Q4-White", "white.mp4;0,300")});
    key("Return");
    ASSERT_TRUE(shows(kRed));
    key("Escape");
    ASSERT_TRUE(shows(kBlack)) << "Stop All";
    key("Return");
    EXPECT_TRUE(shows(kBlue)) << "GO after Esc";

    key("f");
    ASSERT_TRUE(shows(kBlack)) << "the quick fade";
    key("Return");
    EXPECT_TRUE(shows(kGreen)) << "GO after F";

    // Esc and GO at once: the GO comes while Stop All arms the cue again.
    keys({QStringLiteral("Escape"), QStringLiteral("Return")}, 0);
    EXPECT_TRUE(shows(kWhite)) << "GO during Stop All";
}

// Without an advance the selection stays on the cue: after a quick fade or
// Stop All the next GO plays it again.
TEST_F(Evening, ACueFadedOrStoppedPlaysAgainOnTheNextGo) {
    ASSERT_TRUE(movie("red.mp4", "red", 30));
    start({cue("Q1-Red", "red.mp4;0,300", {{Field::Advance, "0"}})});
    key("Return");
    ASSERT_TRUE(shows(kRed));
    key("f");
    ASSERT_TRUE(shows(kBlack)) << "the quick fade";
    key("Return");
    EXPECT_TRUE(shows(kRed)) << "GO after F";
    key("Escape");
    ASSERT_TRUE(shows(kBlack)) << "Stop All";
    key("Return");
    EXPECT_TRUE(shows(kRed)) << "GO after Esc";
}

// "Adv at End": the movie's end arms the next cue, which plays at once; its
// open acknowledgement is read while the end is still being handled.
TEST_F(Evening, TheFollowOnStartsWhenTheMovieEnds) {
    ASSERT_TRUE(movie("red.mp4", "red", 1.5));
    ASSERT_TRUE(movie("blue.mp4", "blue", 30));
    start({cue("Q1-Red", "red.mp4;0", {{Field::Advance, "1"}}),
           cue("Q2-Blue", "blue.mp4;0,300", {{Field::AutoPlay, "1"}})});
    key("Return");
    ASSERT_TRUE(shows(kRed));
    EXPECT_TRUE(shows(kBlue)) << "the follow-on";
    ASSERT_TRUE(waitLog(QStringLiteral("Playing 2")));
    EXPECT_FALSE(log().contains(QStringLiteral("Timed out"))) << log().toStdString();
}

// A looping cue saved by the editor (it has a stop point) loops until it is
// stopped.
TEST_F(Evening, ALoopingCueLoopsUntilStopped) {
    ASSERT_TRUE(movie("loop.mp4", "red", 2));
    start({cue("Q1-Loop", "loop.mp4;0,10", {{Field::LoopMode, "1"}})});
    key("Return");
    ASSERT_TRUE(shows(kRed));
    EXPECT_TRUE(keepsShowing(kRed, 3500)) << "three times round a one-second loop";
    key("Escape");
    EXPECT_TRUE(shows(kBlack));
}

// A cue with Mask ticked shows the full-size picture cut to its placement;
// without it the whole picture is squeezed into the placement.
TEST_F(Evening, MaskCutsThePictureSizeSqueezesIt) {
    ASSERT_TRUE(picture("quad.png", "quad"));
    const std::map<Field, QString> leftHalf = {{Field::VideoRight, "50"}};
    std::map<Field, QString> masked = leftHalf;
    masked[Field::Mask] = "1";
    start({cue("Q1-Masked", "quad.png;0", masked), cue("Q2-Sized", "quad.png;0", leftHalf)});
    key("Return");
    // At 37 % across, 25 % down: the red quarter of the full-size picture,
    // where the squeezed picture has its blue quarter.
    EXPECT_TRUE(waitForScreenColour(x_, 37, 60, kGreen, 15000, idle, &seen_)) << seen_;
    EXPECT_TRUE(waitForScreenColour(x_, 75, 60, kBlack, 2000, idle, &seen_)) << seen_;
    key("Return");
    EXPECT_TRUE(waitForScreenColour(x_, 37, 60, kWhite, 15000, idle, &seen_)) << seen_;
}

// "VideoSound" None: the player tessaly starts decodes no sound and still
// shows the movie.
TEST_F(Evening, WithoutVideoSoundThePlayerShowsTheMovieSilently) {
    ASSERT_TRUE(makeMedia(path("red.mp4"),
                          {"-f", "lavfi", "-i", "color=c=red:s=320x240:d=5", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=5", "-pix_fmt", "yuv420p", "-shortest"}));
    start({cue("Q1-Red", "red.mp4;0,50")},
          {{QStringLiteral("VideoSound"), QStringLiteral("None")}});
    EXPECT_TRUE(log().contains(QStringLiteral("--sound none"))) << log().toStdString();
    key("Return");
    EXPECT_TRUE(shows(kRed));
}

} // namespace
