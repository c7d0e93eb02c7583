// The operator's window as an operator runs a show: the real program on a
// virtual X display, keys held and tapped through the X server (its own
// auto-repeat acting), the mouse on the window, and the capture device
// telling what the audience heard.
#include <gtest/gtest.h>

#include "e2e/RealWindow.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

class OperatorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        if (!x.start(&error))
            GTEST_SKIP() << error.toStdString();
    }
    // Starts the program on `show`; fails the test when it does not come up.
    std::unique_ptr<OperatorWindow> open(const ToneShow& show) {
        auto w = std::make_unique<OperatorWindow>(x, show);
        QString error;
        if (!w->start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        return w;
    }
    VirtualDisplay x;
};

// Advance "Adv at Start": each GO moves the selection on to the next cue.
void advanceAtStart(RawRecord& r) {
    r.text(303, "2");
}

// Three cues, each a tone of its own, each moving the show on at its start.
std::vector<ToneShow::Cue> threeTones(double seconds = 3) {
    return {{"One", 440, seconds, advanceAtStart},
            {"Two", 660, seconds, advanceAtStart},
            {"Three", 990, seconds, advanceAtStart}};
}

} // namespace

// One press is one GO however long the key is held: the X server repeats a
// held Enter about 25 times a second after 660 ms, and a busy program does not
// always see those repeats marked as such.
TEST_F(OperatorWindowTest, HeldPlayKeyFiresOneCue) {
    ToneShow show(threeTones());
    auto w = open(show);
    ASSERT_TRUE(w);
    w->hold(QStringLiteral("Return"), 2000);
    // Whatever a repeat would have fired has had its time to start.
    QThread::msleep(1200);
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    EXPECT_EQ(toneRuns(heard, 440).starts.size(), 1u);
    EXPECT_TRUE(toneRuns(heard, 660).starts.empty()) << show.log().toStdString();
    EXPECT_EQ(show.logCount(QStringLiteral("Playing ")), 1) << show.log().toStdString();
}

// Esc stops everything and re-selects the cue; a GO right behind it waits for
// that re-selection and plays the cue, with no message box in between.
TEST_F(OperatorWindowTest, GoRightAfterStopAllPlaysTheSelectedCue) {
    ToneShow show(threeTones());
    auto w = open(show);
    ASSERT_TRUE(w);
    w->tap(QStringLiteral("Return")); // cue 1; the selection moves on to cue 2
    ASSERT_TRUE(w->waitFor([&] { return show.logCount(QStringLiteral("Parsing Cue 2")) > 0; }));
    w->settle(300);
    for (int delay : {50, 100}) {
        w->keys({QStringLiteral("Escape"), QStringLiteral("Return")}, delay);
        w->settle(600);
    }
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    const QString err = w->program().stderrText();
    EXPECT_FALSE(err.contains(QStringLiteral("Please select or highlight a cue")))
        << err.toStdString();
    // Each GO played the cue the selection stood on: cue 2, then cue 3.
    EXPECT_EQ(toneRuns(heard, 440).starts.size(), 1u);
    EXPECT_EQ(toneRuns(heard, 660).starts.size(), 1u) << show.log().toStdString();
    EXPECT_EQ(toneRuns(heard, 990).starts.size(), 1u) << show.log().toStdString();
}
