// The rehearsal and show tools in the operator's real window (a virtual X
// display, keys and mouse through the X server): undo and redo of show
// changes checked byte for byte on the cue file, a kill in the middle of an
// undo, the audition output heard on a second capture device while the show
// plays on the first, and the pre-show check on a show with one problem of
// each kind.
#include <csignal>
#include <gtest/gtest.h>
#include <QUdpSocket>

#include "e2e/RehearsalWindow.h"

using namespace tessaly;
using namespace tessaly::test;

// Three cues copied with a Shift click and Ctrl+C, pasted with Ctrl+V: Ctrl+Z
// names the paste and puts the file back byte for byte; Ctrl+Shift+Z and
// Ctrl+Y put the paste back again.
TEST_F(RehearsalToolsTest, UndoOfAPastePutsTheFileBackByteForByte) {
    ToneShow show(tones(4));
    auto w = open(show);
    ASSERT_TRUE(w);
    const QByteArray before = bytes(show);
    const QRect first = w->band(kCream);
    ASSERT_FALSE(first.isNull()) << "no highlighted line on the screen";
    x.xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
    w->clickAt(first.center() + QPoint(0, 2 * (first.height() + 1)));
    x.xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
    ASSERT_TRUE(w->waitFor([&] { return show.logCount(QStringLiteral("Parsing Cue 3")) > 0; }));
    w->settle(300);
    w->tap(QStringLiteral("ctrl+c"));
    w->settle(300);
    w->tap(QStringLiteral("ctrl+v"));
    ASSERT_TRUE(w->waitFor([&] { return bytes(show).size() == before.size() + 3 * 416; }));
    w->settle(300);
    const QByteArray pasted = bytes(show);

    // Not while a cue is in the edit dialog: there Ctrl+Z is the field's own
    // undo, and from the window beside an Insert the operator is told why not.
    w->tap(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive set true") == 1; }));
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Edit an existing Cue")));
    w->settle(300);
    w->tap(QStringLiteral("ctrl+z"));
    w->settle(300);
    w->tap(QStringLiteral("alt+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive false at Close") == 1; }));
    ASSERT_TRUE(w->focus());
    w->settle(300);
    w->tap(QStringLiteral("ctrl+i"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive set true") == 2; }));
    w->settle(300);
    ASSERT_TRUE(w->focus());
    w->tap(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(w->waitFor([&] {
        return w->program().stderrText().contains(
            QStringLiteral("Please close the cue edit dialog first"));
    })) << show.log().toStdString();
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Inserting a new Cue")));
    w->tap(QStringLiteral("alt+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive false at Close") == 2; }));
    ASSERT_TRUE(w->focus());
    w->settle(300);
    EXPECT_EQ(show.logCount(QStringLiteral("Undo: ")), 0);
    EXPECT_EQ(bytes(show), pasted);

    ASSERT_TRUE(press(*w, show, QStringLiteral("ctrl+z"), QStringLiteral("Undo: ")));
    EXPECT_EQ(show.logCount(QStringLiteral("Undo of Paste of 3 cues begins")), 1)
        << show.log().toStdString();
    EXPECT_EQ(bytes(show), before);
    ASSERT_TRUE(press(*w, show, QStringLiteral("ctrl+y"), QStringLiteral("Redo: ")));
    EXPECT_EQ(bytes(show), pasted);
    ASSERT_TRUE(press(*w, show, QStringLiteral("ctrl+z"), QStringLiteral("Undo: ")));
    EXPECT_EQ(bytes(show), before);
    ASSERT_TRUE(press(*w, show, QStringLiteral("ctrl+shift+z"), QStringLiteral("Redo: ")));
    EXPECT_EQ(bytes(show), pasted);
    // The show read back plays: the cue list took the file again.
    EXPECT_GE(show.logCount(QStringLiteral("Parsing Cue")), 4);
    ASSERT_TRUE(w->program().terminate(20000));
    EXPECT_EQ(bytes(show), pasted);
}

// Fifty pastes from the keyboard, each recorded as a step; fifty Ctrl+Z
// pressed in a row (each carried out in its turn) take the show back to the
// very first one, and fifty Ctrl+Y to the last, byte for byte; half-way
// states are checked on the way.
TEST_F(RehearsalToolsTest, FiftyEditsAreUndoneAndRedone) {
    ToneShow show(tones(2));
    auto w = open(show);
    ASSERT_TRUE(w);
    w->tap(QStringLiteral("ctrl+c"));
    w->settle(300);
    std::vector<QByteArray> states{bytes(show)};
    for (int i = 1; i <= 50; ++i) {
        // Each paste is over (recorded as a step) before the next.
        ASSERT_TRUE(press(*w, show, QStringLiteral("ctrl+v"), QStringLiteral("recorded Paste")))
            << i;
        ASSERT_EQ(bytes(show).size(), (2 + i) * 416);
        states.push_back(bytes(show));
    }
    auto steps = [&](const QString& key, int count, const QString& logged, int target) {
        const int before = show.logCount(logged);
        w->keys(QStringList(count, key), 40);
        EXPECT_TRUE(w->waitFor([&] { return show.logCount(logged) == before + count; }, 60000))
            << show.logCount(logged) - before << " of " << count;
        EXPECT_TRUE(bytes(show) == states[static_cast<std::size_t>(target)])
            << "not the show of step " << target;
    };
    steps(QStringLiteral("ctrl+z"), 20, QStringLiteral("Undo: "), 30);
    steps(QStringLiteral("ctrl+z"), 30, QStringLiteral("Undo: "), 0);
    steps(QStringLiteral("ctrl+y"), 25, QStringLiteral("Redo: "), 25);
    steps(QStringLiteral("ctrl+shift+z"), 25, QStringLiteral("Redo: "), 50);
    // Nothing more to redo: the key leaves the show as it is.
    w->tap(QStringLiteral("ctrl+y"));
    w->settle(300);
    EXPECT_EQ(bytes(show), states.back());
    EXPECT_EQ(show.logCount(QStringLiteral("Undo of Paste of cue ")), 50);
}

// A cue plays while another is edited and saved, and the edit is undone:
// the show is read back under the running cue, which plays on to its end.
TEST_F(RehearsalToolsTest, UndoKeepsWhatPlaysPlaying) {
    ToneShow show(
        {{"S1-playing", 440, 5, {}}, {"S2-edited", 660, 2, [](RawRecord& r) { r.f64(384, 2.0); }}});
    show.setting(QStringLiteral("StopAllEditing"), QStringLiteral("0"));
    auto w = open(show);
    ASSERT_TRUE(w);
    const QByteArray before = bytes(show);
    ASSERT_TRUE(editSecondWhileFirstPlays(*w, show));
    w->keys({QStringLiteral("End"), QStringLiteral("x"), QStringLiteral("alt+a")}, 150);
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive false at Close") == 1; }))
        << w->program().stderrText().toStdString();
    ASSERT_TRUE(w->waitFor([&] { return bytes(show) != before; }));
    ASSERT_TRUE(w->focus());
    w->settle(300);
    ASSERT_TRUE(press(*w, show, QStringLiteral("ctrl+z"), QStringLiteral("Undo: ")));
    EXPECT_EQ(show.logCount(QStringLiteral("Undo of Edit of cue 2 begins")), 1);
    EXPECT_EQ(bytes(show), before);
    ASSERT_TRUE(w->waitFor([&] {
        audio::WavData now;
        return audio::readWav(show.capture.toStdString(), now) && now.frames() > 6 * 44100 &&
               toneLevel(now, now.frames() - 4410, 4410, 440) < 0.01;
    }));
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    const ToneRuns one = toneRuns(heard, 440);
    ASSERT_EQ(one.starts.size(), 1u) << "the playing cue was broken off";
    EXPECT_NEAR(one.seconds, 5.0, 0.1);
}

// The program killed (SIGKILL) at moments all through an undo or a redo of a
// large show: the cue file is always one whole show, the one before or the
// one after, and the next run opens it and goes on undoing and redoing.
TEST_F(RehearsalToolsTest, AKillDuringUndoLeavesAWholeShow) {
    ToneShow show(tones(1));
    // A large show: 8000 cues, so that undo has a few megabytes to write.
    std::vector<RawRecord> records;
    for (int i = 0; i < 8000; ++i)
        records.push_back(RawRecord::sound("S" + QByteArray::number(i + 1) + "-big", "tone1.wav"));
    ASSERT_TRUE(writeFile(show.cueFile, joinRecords(records)));
    const QByteArray original = bytes(show);
    QByteArray pasted;
    {
        auto w = open(show);
        ASSERT_TRUE(w);
        w->tap(QStringLiteral("ctrl+c"));
        w->settle(300);
        w->tap(QStringLiteral("ctrl+v"));
        ASSERT_TRUE(w->waitFor([&] { return bytes(show).size() == original.size() + 416; }));
        w->settle(500);
        pasted = bytes(show);
        ASSERT_TRUE(w->program().terminate(20000));
    }
    int midway = 0;
    for (int delay : {0, 10, 25, 50, 100, 200}) {
        SCOPED_TRACE(delay);
        auto w = open(show);
        ASSERT_TRUE(w);
        const bool undoing = bytes(show) == pasted;
        const QString verb = undoing ? QStringLiteral("Undo") : QStringLiteral("Redo");
        const int began = show.logCount(verb + QStringLiteral(" of Paste of cue 2 begins"));
        const int done = show.logCount(verb + QStringLiteral(": "));
        w->tap(undoing ? QStringLiteral("ctrl+z") : QStringLiteral("ctrl+y"));
        ASSERT_TRUE(w->waitFor(
            [&] {
                return show.logCount(verb + QStringLiteral(" of Paste of cue 2 begins")) > began;
            },
            5000))
            << show.log().toStdString();
        QThread::msleep(static_cast<unsigned long>(delay));
        w->program().process().kill();
        w->program().waitForExit(5000);
        const QByteArray now = bytes(show);
        ASSERT_TRUE(now == original || now == pasted)
            << "a torn show of " << now.size() << " bytes";
        // Killed once the step had begun and before it was done and read back.
        if (show.logCount(verb + QStringLiteral(": ")) == done)
            ++midway;
    }
    std::fprintf(stderr, "kills inside the step: %d of 6\n", midway);
    // The history is still there for the next run.
    auto w = open(show);
    ASSERT_TRUE(w);
    const bool undoing = bytes(show) == pasted;
    ASSERT_TRUE(press(*w, show, undoing ? QStringLiteral("ctrl+z") : QStringLiteral("ctrl+y"),
                      undoing ? QStringLiteral("Undo: ") : QStringLiteral("Redo: ")));
    EXPECT_EQ(bytes(show), undoing ? original : pasted);
}

// Device 1 carries the show, device 2 is the audition output: while cue 1
// plays on, cue 2 is opened in the cue edit dialog and tested (Alt+T). The
// audition capture holds cue 2 alone; the show's capture holds cue 1 from
// its GO to its end without a break and never a sound of cue 2.
TEST_F(RehearsalToolsTest, TheAuditionOutputHearsTheTestWhileTheShowPlaysOn) {
    ToneShow show({{"S1-show", 440, 6, {}}, {"S2-test", 1000, 2, {}}});
    const QString audition = show.dir.filePath(QStringLiteral("audition.wav"));
    show.setting(QStringLiteral("AuditionOutput"), QStringLiteral("Capture: ") + audition);
    show.setting(QStringLiteral("StopAllEditing"), QStringLiteral("0"));
    auto w = open(show, {QStringLiteral("--audio"), QStringLiteral("wav:") + audition});
    ASSERT_TRUE(w);
    ASSERT_TRUE(editSecondWhileFirstPlays(*w, show));
    w->tap(QStringLiteral("alt+t"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount(QStringLiteral("Trigger edit test")) > 0; }))
        << show.log().toStdString();
    // The test plays out on the audition device.
    ASSERT_TRUE(w->waitFor([&] {
        audio::WavData now;
        return audio::readWav(audition.toStdString(), now) && now.frames() > 4410 &&
               toneRuns(now, 1000).seconds > 1.5 &&
               toneLevel(now, now.frames() - 4410, 4410, 1000) < 0.01;
    }));
    w->tap(QStringLiteral("alt+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive false at Close") == 1; }));
    // The show's cue plays to its end.
    ASSERT_TRUE(w->waitFor([&] {
        audio::WavData now;
        return audio::readWav(show.capture.toStdString(), now) && now.frames() > 7 * 44100 &&
               toneLevel(now, now.frames() - 4410, 4410, 440) < 0.01;
    }));
    audio::WavData heard, tested;
    ASSERT_TRUE(w->finish(heard));
    ASSERT_TRUE(audio::readWav(audition.toStdString(), tested));
    const ToneRuns showRuns = toneRuns(heard, 440);
    ASSERT_EQ(showRuns.starts.size(), 1u) << "the show's cue was broken off";
    EXPECT_NEAR(showRuns.seconds, 6.0, 0.1);
    EXPECT_TRUE(toneRuns(heard, 1000).starts.empty()) << "the test was heard in the house";
    const ToneRuns testRuns = toneRuns(tested, 1000);
    ASSERT_EQ(testRuns.starts.size(), 1u);
    EXPECT_NEAR(testRuns.seconds, 2.0, 0.1);
    EXPECT_TRUE(toneRuns(tested, 440).starts.empty());
}

// A show with one problem of each kind the check knows, opened with "Check
// show when opened": each is listed once, on its cue, and nothing else; Enter
// on the first line (as a double click) opens its cue in the cue edit dialog.
TEST_F(RehearsalToolsTest, ThePreShowCheckFindsEachProblemOnce) {
    QUdpSocket holder; // another program holds the OSC port
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    ToneShow show(
        {{"S1-fine", 440, 2, [](RawRecord& r) { r.i32(332, 3); }}, // hot key F3
         {"S2-missing", 440, 2, [](RawRecord& r) { r.text(121, "gone.wav"); }},
         {"S3-noise", 440, 2, [](RawRecord& r) { r.text(121, "noise.wav"); }},
         {"S4-late", 440, 2, [](RawRecord& r) { r.f64(384, 9.5); }},
         {"C1-control", 440, 2, [](RawRecord& r) { r.text(121, "99"); }},
         {"S5-twin", 440, 2, [](RawRecord& r) { r.i32(332, 3); }},
         {"S6-device", 440, 2, [](RawRecord& r) { r.text(340, "2"); }},
         {"V1-video", 440, 2, [](RawRecord& r) { r.text(300, "4").text(121, "tone1.wav;0,10"); }},
         {"D1-dmx", 440, 2, [](RawRecord& r) { r.text(300, "3").text(121, "1@255"); }},
         {"M1-midi", 440, 2, [](RawRecord& r) { r.text(300, "6").text(121, "90 3C 7F"); }},
         {"X1-mixer", 440, 2, [](RawRecord& r) { r.text(300, "10").text(121, "1-4"); }}});
    ASSERT_TRUE(writeFile(show.dir.filePath(QStringLiteral("noise.wav")), QByteArray(5000, 'x')));
    show.setting(QStringLiteral("CheckShowOnOpen"), QStringLiteral("1"));
    show.setting(QStringLiteral("OSCListen"), QString::number(holder.localPort()));
    show.setting(QStringLiteral("VideoPlayer"), QStringLiteral("NONE"));
    auto w = open(show);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->waitFor([&] { return show.logCount(QStringLiteral("Show check: ")) > 0; }));
    w->settle(300);
    QStringList lines;
    for (const QString& line : show.log().split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("Show check: cue ")))
            lines << line.section(QStringLiteral("Show check: "), 1);
    const QStringList expected = {
        QStringLiteral("cue 2: The file \"gone.wav\" is not there."),
        QStringLiteral("cue 3: The file \"noise.wav\" cannot be played"),
        QStringLiteral("cue 4: Stops at 9.50 s, after the end of \"tone4.wav\""),
        QStringLiteral("cue 5: This control cue acts on cue 99"),
        QStringLiteral("cue 7: Plays on sound device 2; this machine has 1 device."),
        QStringLiteral("cue 6: Hot key F3 is on cues 1, 6"),
        QStringLiteral("cue 8: The main video player is not connected"),
        QStringLiteral("cue 9: No DMX output is open"),
        QStringLiteral("cue 10: No MIDI output port is open"),
        QStringLiteral("cue 11: No mixer range is set"),
        QStringLiteral("cue -: Port %1 (OSC and remote commands) cannot be opened")
            .arg(holder.localPort()),
    };
    ASSERT_EQ(lines.size(), expected.size()) << show.log().toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(expected[i])) << lines[i].toStdString();

    // The check's window is on the screen; its first line opens cue 2.
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Check show")));
    w->settle(200);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive set true") == 1; }))
        << show.log().toStdString();
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Edit an existing Cue")));
}
