// The operator's window as an operator runs a show: the real program on a
// virtual X display, keys held and tapped through the X server (its own
// auto-repeat acting), the mouse on the window, and the capture device
// telling what the audience heard.
#include <csignal>
#include <gtest/gtest.h>

#include "core/IniFile.h"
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

namespace {
// A fade-in: start levels 0, end levels 80 over a 2 s mix time.
void fadeIn(RawRecord& r) {
    r.i32(244, 0).i32(248, 0).i32(260, 20);
}
const QColor kCream(0xFF, 0xFB, 0xF0); // the highlighted line (Light and Dark schemes)
const QColor kLime(0x00, 0xFF, 0x00);  // the type swatch of a playing cue
} // namespace

// The cue edit dialog re-reads the show as it closes. The first GO after it
// plays the cue armed afresh from the file: a fade-in cue opened and left
// with Exit fades in (not silence), and so does a double click on its line.
TEST_F(OperatorWindowTest, GoAfterTheEditDialogPlaysTheCueAsStored) {
    ToneShow show({{"Fade in", 440, 4, fadeIn}, {"Two", 660, 3, advanceAtStart}});
    auto w = open(show);
    ASSERT_TRUE(w);
    auto editThenExit = [&](int round) {
        w->tap(QStringLiteral("ctrl+e"));
        ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive set true") == round; }));
        ASSERT_TRUE(w->focusWindow(QStringLiteral("Edit an existing Cue")));
        w->settle(300);
        w->tap(QStringLiteral("alt+e"));
        ASSERT_TRUE(
            w->waitFor([&] { return show.logCount("EditActive false at Close") == round; }));
        ASSERT_TRUE(w->focus());
        w->settle(300);
    };
    editThenExit(1);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Playing 1 ") == 1; }));
    ASSERT_TRUE(w->waitForTone(440, 0.2)) << "the fade-in never came up";
    w->tap(QStringLiteral("Escape"));
    w->settle(500);

    editThenExit(2);
    const QRect line = w->band(kCream);
    ASSERT_FALSE(line.isNull()) << "no highlighted line on the screen";
    w->clickAt(line.center(), 2);
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Playing 1 ") == 2; }));
    ASSERT_TRUE(w->waitForTone(440, 0.2)) << "the fade-in never came up";
    QThread::msleep(300);
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    const ToneRuns one = toneRuns(heard, 440);
    ASSERT_EQ(one.starts.size(), 2u) << show.log().toStdString();
    // Each GO faded in: quiet at its start, then up to its level.
    for (double start : one.starts) {
        const auto at = [&](double s) { return static_cast<std::size_t>(s * 44100); };
        EXPECT_LT(toneLevel(heard, at(start), 2205, 440), 0.12);
        double peak = 0;
        for (double t = start; t < start + 3; t += 0.05)
            peak = std::max(peak, toneLevel(heard, at(t), 2205, 440));
        EXPECT_GT(peak, 0.2);
    }
    EXPECT_TRUE(toneRuns(heard, 660).starts.empty());
}

// Changing the run mode while pre-show music plays re-lays the list but
// leaves the music playing and shown as playing, and the selection where it
// was: the next GO plays the next cue.
TEST_F(OperatorWindowTest, RunModeChangesLeaveRunningCuesAlone) {
    ToneShow show({{"Pre-show", 440, 8, advanceAtStart},
                   {"Two", 660, 3, advanceAtStart},
                   {"Three", 990, 3, advanceAtStart}});
    auto w = open(show);
    ASSERT_TRUE(w);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Parsing Cue 2") > 0; }));
    w->settle(300);
    // Options > Run Mode > Theatre, then > Build, from the keyboard.
    for (const char* mode : {"t", "b"}) {
        w->keys({QStringLiteral("alt+o"), QStringLiteral("r"), QString::fromLatin1(mode)}, 150);
        w->settle(500);
        ASSERT_TRUE(w->focus());
        // Cue 2 is still the highlighted line; cue 1 above it still shows as playing.
        const QRect line = w->band(kCream);
        ASSERT_FALSE(line.isNull()) << "no highlighted line after the change to " << mode;
        EXPECT_EQ(w->pixel({line.left() - 5, line.center().y() - line.height() - 1}), kLime)
            << "cue 1 no longer shown as playing after the change to " << mode;
    }
    // A click on the playing line (its file's stop time is read afresh as 0
    // after the changes) selects it without cutting it; a click on cue 2
    // selects that again.
    const QRect line = w->band(kCream);
    const int pitch = line.height() + 1;
    const int armings = show.logCount("Parsing Cue 1");
    w->clickAt({line.center().x(), line.center().y() - pitch});
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Parsing Cue 1") > armings; }));
    w->settle(300);
    w->clickAt(line.center());
    w->settle(300);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Playing 2 ") == 1; }));
    QThread::msleep(800);
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    const ToneRuns pre = toneRuns(heard, 440);
    EXPECT_EQ(pre.starts.size(), 1u) << show.log().toStdString();
    // Heard from its GO to the end of the capture: not cut by the changes or
    // the click (the program ended before its 8 s were over).
    ASSERT_FALSE(pre.starts.empty());
    const double captured = static_cast<double>(heard.frames()) / heard.sampleRate;
    EXPECT_GT(pre.seconds, captured - pre.starts[0] - 0.5);
    // SIGTERM ends the program while cue 2 plays, without a question.
    EXPECT_FALSE(w->program().stderrText().contains("Question:"));
    EXPECT_EQ(toneRuns(heard, 660).starts.size(), 1u) << show.log().toStdString();
    EXPECT_TRUE(toneRuns(heard, 990).starts.empty());
}

// SIGTERM with the cue edit dialog open and the keyboard in its file field:
// the program shuts down in order (settings written, exit code 0) rather
// than running the field's checks on a dialog half taken down.
TEST_F(OperatorWindowTest, ShutdownWithTheEditDialogOpenEndsInOrder) {
    ToneShow show(threeTones());
    auto w = open(show);
    ASSERT_TRUE(w);
    w->tap(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive set true") == 1; }));
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Edit an existing Cue")));
    w->settle(300);
    w->tap(QStringLiteral("Tab")); // from the description to the file field
    w->settle(300);
    ASSERT_TRUE(w->program().terminate(20000));
    EXPECT_EQ(w->program().exitStatus(), QProcess::NormalExit) << show.log().toStdString();
    EXPECT_EQ(w->program().exitCode(), 0);
    // The shutdown wrote the window's place and the show, as it does.
    EXPECT_EQ(IniFile(show.ini).readString("CueFile", "Last", ""), show.cueFile);
    EXPECT_TRUE(IniFile(show.ini).valueExists("Speakers", "0"));
}

// File > Exit and the window's close box, while a cue plays, ask first, and
// the operator's No (the default answer) keeps the show playing; with
// nothing playing they close at once. A close that comes while the GO is
// still being carried out waits for it, and asks too.
TEST_F(OperatorWindowTest, ExitAsksWhileCuesPlay) {
    struct Way {
        const char* name;
        std::function<void(OperatorWindow&)> close;
        bool rightBehindTheGo;
    };
    const auto exitItem = [](OperatorWindow& w) {
        w.keys({QStringLiteral("alt+f"), QStringLiteral("e")}, 150);
    };
    const auto closeBox = [](OperatorWindow& w) { EXPECT_TRUE(w.askToClose()); };
    const Way ways[] = {{"File > Exit", exitItem, false},
                        {"close box", closeBox, false},
                        {"close box right behind the GO", closeBox, true}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ToneShow show(threeTones(6));
        auto w = open(show);
        ASSERT_TRUE(w);
        const QString asked = QStringLiteral("Question: Cues are playing");
        if (way.rightBehindTheGo) {
            // The program is held while the key and the close are sent: both
            // wait for it, as on a busy machine, and the close comes in while
            // the GO is being carried out.
            const auto pid = static_cast<pid_t>(w->program().process().processId());
            ::kill(pid, SIGSTOP);
            w->tap(QStringLiteral("Return"));
            way.close(*w);
            ::kill(pid, SIGCONT);
        } else {
            w->tap(QStringLiteral("Return"));
            ASSERT_TRUE(w->waitFor([&] { return show.logCount("Playing 1 ") == 1; }));
            way.close(*w);
        }
        ASSERT_TRUE(w->waitFor([&] { return w->program().stderrText().contains(asked); }))
            << w->program().stderrText().toStdString();
        QThread::msleep(1500);
        ASSERT_EQ(w->program().process().state(), QProcess::Running);
        ASSERT_TRUE(w->focus());
        w->tap(QStringLiteral("Escape"));
        w->settle(500);
        way.close(*w);
        ASSERT_TRUE(w->program().waitForExit(20000)) << "closing with nothing playing failed";
        EXPECT_EQ(w->program().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(w->program().exitCode(), 0);
        EXPECT_EQ(w->program().stderrText().count(asked), 1);
        audio::WavData heard;
        ASSERT_TRUE(audio::readWav(show.capture.toStdString(), heard));
        EXPECT_GT(toneRuns(heard, 440).seconds, 1.5); // played on after the No
    }
}

// SIGTERM while a box on the screen waits for the operator's answer ends
// the program in order too: the About box, and the cue edit dialog's
// question whether to save a change (nothing is saved, read or armed: the
// show file stays as it was).
TEST_F(OperatorWindowTest, ShutdownWhileABoxWaitsForAnAnswerEndsInOrder) {
    struct Case {
        const char* title; // of the box that is open at the signal
        std::function<void(OperatorWindow&, const ToneShow&)> open;
    };
    const Case cases[] = {
        {"About",
         [](OperatorWindow& w, const ToneShow&) {
             w.keys({QStringLiteral("alt+h"), QStringLiteral("Down"), QStringLiteral("Return")},
                    200);
         }},
        {"Unsaved Changes",
         [](OperatorWindow& w, const ToneShow& show) {
             w.tap(QStringLiteral("ctrl+e"));
             ASSERT_TRUE(w.waitFor([&] { return show.logCount("EditActive set true") == 1; }));
             ASSERT_TRUE(w.focusWindow(QStringLiteral("Edit an existing Cue")));
             w.settle(300);
             w.tap(QStringLiteral("End"));
             w.tap(QStringLiteral("x")); // a change to the description
             w.settle(300);
             w.tap(QStringLiteral("alt+e"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ToneShow show(threeTones());
        QFile file(show.cueFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        OperatorWindow w(x, show, false);
        QString error;
        ASSERT_TRUE(w.start(&error)) << error.toStdString();
        c.open(w, show);
        ASSERT_TRUE(w.focusWindow(QString::fromLatin1(c.title))) << "no box on the screen";
        w.settle(300);
        const qsizetype logged = show.log().size();
        ASSERT_TRUE(w.program().terminate(20000));
        // Nothing is read or armed on the way out.
        EXPECT_FALSE(show.log().mid(logged).contains("Parsing Cue")) << show.log().toStdString();
        EXPECT_EQ(w.program().exitStatus(), QProcess::NormalExit) << show.log().toStdString();
        EXPECT_EQ(w.program().exitCode(), 0);
        EXPECT_EQ(IniFile(show.ini).readString("CueFile", "Last", ""), show.cueFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
}

// With "Stop all when editing" off, the cue edit dialog leaves the running
// cue playing; its Test plays the edited cue beside it without moving the
// show on, and after Exit the next GO plays the next cue.
TEST_F(OperatorWindowTest, EditingWithoutStoppingTheShow) {
    ToneShow show(threeTones(8));
    show.setting(QStringLiteral("StopAllEditing"), QStringLiteral("0"));
    auto w = open(show);
    ASSERT_TRUE(w);
    w->tap(QStringLiteral("Return")); // cue 1; cue 2 is selected
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Parsing Cue 2") > 0; }));
    w->settle(300);
    w->tap(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive set true") == 1; }));
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Edit an existing Cue")));
    w->settle(300);
    w->tap(QStringLiteral("alt+t")); // Test: cue 2 plays beside cue 1
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Trigger edit test") == 1; }));
    QThread::msleep(1000);
    w->tap(QStringLiteral("alt+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive false at Close") == 1; }));
    ASSERT_TRUE(w->focus());
    w->settle(500);
    w->tap(QStringLiteral("Return")); // the show goes on: cue 2 again, from the list
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Trigger return key") == 2; }));
    QThread::msleep(1000);
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    const ToneRuns one = toneRuns(heard, 440);
    EXPECT_EQ(one.starts.size(), 1u) << show.log().toStdString();
    EXPECT_GT(one.seconds, 3.0);                       // never stopped by the editing
    EXPECT_EQ(toneRuns(heard, 660).starts.size(), 2u); // the test, then the GO
    EXPECT_TRUE(toneRuns(heard, 990).starts.empty());  // nothing moved the show on
    EXPECT_EQ(IniFile(show.ini).readString("Settings", "StopAllEditing", ""), "0");
}
