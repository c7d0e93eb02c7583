// The run timer, time-line and clock triggers, the auto fade and wait cues
// through the real engine on a capture device.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <vector>

#include "support/QuietPlayerView.h"
#include "tests/playback/TransportFixture.h"

using namespace tessaly;
using namespace tessaly::playback;
using namespace tessaly::playback::fixtures;
using show::Col;

namespace {

// Records the time cells and their colours; everything else is ignored.
class TimerView final : public tessaly::test::QuietPlayerView {
public:
    void selectRow(int row) override { selected = row; }
    void setLineColor(int row, int color) override {
        if (onLineColor)
            onLineColor(row, color);
    }
    void setTimeCell(int row, int column, const QString& text) override {
        cells[{row, column}] = text;
        writes.push_back({row, column});
    }
    void clearTimeCells(int row) override {
        cells.erase({row, 3});
        cells.erase({row, 4});
    }
    int leftSlider() const override { return 100; }
    int rightSlider() const override { return 100; }
    void runTimerOn() override { runTimer = true; }
    void runTimerOff() override { runTimer = false; }
    void setTimeCellColor(int row, int column, int color) override {
        colors[{row, column}] = color;
    }
    int clockFontColor() const override { return 777; }
    void setTimeLeft(const QString& text) override { timeLeft = text; }

    std::map<std::pair<int, int>, QString> cells;
    std::map<std::pair<int, int>, int> colors;
    std::vector<std::pair<int, int>> writes;
    std::function<void(int, int)> onLineColor;
    QString timeLeft;
    int selected = -1;
    bool runTimer = false;
};

class RunTimerTest : public TransportTest {
protected:
    void make(int rows) {
        build(rows);
        player = std::make_unique<Player>(*audio, table, tv, links);
    }
    double positionOf(int row) {
        const audio::Handle s = table.runtime(row).source;
        return audio->engine().bytesToSeconds(s, audio->engine().position(s));
    }
    QString cell(int row, int column) { return tv.cells[{row, column}]; }

    TimerView tv;
};

} // namespace

// A cue with TimeLine watching cue 1 at 1.5 s starts within 100 ms after cue
// 1's position passes 1.5 s, counted from the start of the file.
TEST_F(RunTimerTest, TimeLineCueStartsWithinATickOfItsPosition) {
    for (const QString start : {"0", "1"}) {
        SCOPED_TRACE(start.toStdString());
        make(2);
        set(0, Col::StartTime, start);
        set(1, Col::TimeLine, "1");
        set(1, Col::TriggerCue, "1");
        set(1, Col::TriggerTime, "1.5");
        double firedAt = -1;
        tv.onLineColor = [&](int row, int color) {
            if (row == 1 && color == show::LineColor::Lime && firedAt < 0)
                firedAt = positionOf(0);
        };
        arm(0);
        go();
        arm(1);
        EXPECT_EQ(player->state().triggerWatchRow, 0);
        WaitUntil([&] { return firedAt >= 0; }, 3000);
        EXPECT_GE(firedAt, 1.5);
        EXPECT_LT(firedAt, 1.6);
        EXPECT_TRUE(table.runtime(1).active);
        EXPECT_EQ(player->state().triggerWatchRow, -1);
        tv.onLineColor = nullptr;
        player->btnStopAllClick();
        player.reset();
        audio->shutdown();
    }
}

// FadeTime -10 on a 3 s cue: the fade starts 2 s after the start and lasts
// min("FadeDur", 10) tenths; the row then ends.
TEST_F(RunTimerTest, AutoFadeStartsAtItsTimeBeforeTheEnd) {
    for (const int fadeDur : {30, 5}) {
        SCOPED_TRACE(fadeDur);
        make(1);
        tone(QStringLiteral("short.wav"), 0.4f, 0.4f, 3.0);
        set(0, Col::FileName, dir.filePath(QStringLiteral("short.wav")));
        set(0, Col::FadeTime, "-10");
        player->settings().fadeDur = fadeDur;
        arm(0);
        go();
        const audio::Handle s = table.runtime(0).source;
        double fadeAt = -1;
        WaitUntil(
            [&] {
                if (audio->engine().isSliding(s, static_cast<int>(audio::Attribute::Volume)))
                    fadeAt = positionOf(0);
                return fadeAt >= 0;
            },
            4000);
        EXPECT_GE(fadeAt, 2.0);
        EXPECT_LT(fadeAt, 2.15);
        const double fadeSeconds = std::min(fadeDur, 10) / 10.0;
        QElapsedTimer t;
        t.start();
        WaitUntil([&] { return !table.runtime(0).active; }, 3000);
        const double endedAt = t.elapsed() / 1000.0;
        EXPECT_NEAR(endedAt, fadeSeconds, 0.15);
        player.reset();
        audio->shutdown();
    }
}

// Elapsed and remaining time in columns 3 and 4, both directions; the cells
// are written only when a second changes. Time played rounds down and time
// left up (8 s played for about 1.4 s: "00:01" played, "00:07" left).
TEST_F(RunTimerTest, ColumnsShowElapsedAndRemainingInTheTimerDirection) {
    struct Case {
        bool down;
        const char* c3;
        const char* c4;
    };
    for (const Case& c : {Case{false, "00:01", "00:07"}, Case{true, "00:07", "00:01"}}) {
        SCOPED_TRACE(c.down);
        make(1);
        player->setTimerCountsDown(c.down);
        arm(0);
        go();
        // Past its first second (however late a loaded machine starts it),
        // and a tick later.
        ASSERT_TRUE(WaitUntil([&] { return positionOf(0) >= 1.25; }, 5000));
        Wait(200);
        EXPECT_EQ(cell(0, 3), c.c3);
        EXPECT_EQ(cell(0, 4), c.c4);
        EXPECT_EQ(tv.timeLeft, c.c3);
        EXPECT_EQ((tv.colors[{0, 3}]), 777);
        long col3Writes = 0;
        for (const auto& w : tv.writes)
            col3Writes += w == std::pair{0, 3};
        EXPECT_LE(col3Writes, 3); // 00:00 and 00:01, not one per tick
        tv.writes.clear();
        tv.cells.clear();
        player->btnStopAllClick();
        player.reset();
        audio->shutdown();
    }
}

// Past the stop time (a start time beyond the end of the play length) the
// time left stays at 00:00 by default and goes below it counting down (a
// whole second past it after 1.2 s).
TEST_F(RunTimerTest, RemainingIsClippedOnlyInTheDefaultDirection) {
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down);
        make(1);
        player->setTimerCountsDown(down);
        arm(0);
        go();
        table.runtime(0).playLength = 0.5; // the cue is 1 s past its length after 1.5 s
        Wait(1700);
        if (down)
            EXPECT_EQ(cell(0, 3), "-00:01");
        else
            EXPECT_EQ(cell(0, 4), "00:00");
        player->btnStopAllClick();
        player.reset();
        audio->shutdown();
    }
}

// A wait cue counts down in column 4; with mix time 0 it never ends by itself.
TEST_F(RunTimerTest, WaitCueCountsDownAndWithMixTimeZeroStays) {
    make(2);
    controlRow(0, "0", 0, 0);
    arm(0);
    go();
    Wait(600);
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_FALSE(player->delayTimer().isActive());
    EXPECT_TRUE(player->runTimerTimer().isActive());
    EXPECT_EQ(cell(0, 4), "00:00");
    EXPECT_EQ((tv.colors[{0, 4}]), 3117311);
    player->btnStopAllClick();
    EXPECT_FALSE(player->runTimerTimer().isActive());

    controlRow(0, "0", 0, 25);
    arm(0);
    go();
    Wait(300);
    EXPECT_EQ(cell(0, 4), "00:03"); // 2.2 s to go
    WaitUntil([&] { return !table.runtime(0).active; }, 4000);
    EXPECT_EQ(player->state().selectedRow, 1);
}

// The run timer switches itself off once the last active cue has ended.
TEST_F(RunTimerTest, RunTimerStopsWhenTheLastCueEnds) {
    make(2);
    tone(QStringLiteral("short.wav"), 0.4f, 0.4f, 0.5);
    set(0, Col::FileName, dir.filePath(QStringLiteral("short.wav")));
    set(1, Col::FileName, dir.filePath(QStringLiteral("short.wav")));
    arm(0);
    go();
    Wait(200);
    arm(1);
    go();
    EXPECT_TRUE(player->runTimerTimer().isActive());
    EXPECT_TRUE(tv.runTimer);
    WaitUntil([&] { return !anyActive(); }, 3000);
    EXPECT_TRUE(player->runTimerTimer().isActive() || !tv.runTimer);
    Wait(250);
    EXPECT_FALSE(player->runTimerTimer().isActive());
    EXPECT_FALSE(tv.runTimer);

    // Started again, the cue's cleared cells show its time afresh.
    EXPECT_EQ(cell(0, 3), "");
    arm(0);
    go();
    Wait(250);
    EXPECT_TRUE(player->runTimerTimer().isActive());
    EXPECT_EQ(cell(0, 3), "00:00");
}

// A clock trigger for 0:05: minutes to wait from the arming time, across
// midnight, and the minute changes until it fires.
TEST_F(RunTimerTest, ClockTriggerFiresAtTheMinuteItWaitsFor) {
    struct Case {
        QTime armedAt;
        int wait;
    };
    for (const Case& c : {Case{QTime(0, 4, 30), 1}, Case{QTime(0, 5, 30), 0},
                          Case{QTime(0, 6, 0), 1439}, Case{QTime(23, 59, 0), 6}}) {
        SCOPED_TRACE(c.armedAt.toString().toStdString());
        make(1);
        set(0, Col::TimeLine, "1");
        set(0, Col::TriggerTime, "0:05");
        player->setClock([&] { return c.armedAt; });
        arm(0);
        EXPECT_TRUE(player->state().clockTrigger);
        EXPECT_EQ(player->state().minutesToWait, c.wait);
        for (int m = 1; m < std::max(1, c.wait); ++m)
            player->Clock1MinuteChange();
        EXPECT_FALSE(table.runtime(0).active);
        player->Clock1MinuteChange();
        EXPECT_TRUE(table.runtime(0).active);
        EXPECT_FALSE(player->state().clockTrigger);
        player->btnStopAllClick();
        player.reset();
        audio->shutdown();
    }
}

// The wall clock's minute change drives the trigger.
TEST_F(RunTimerTest, MinuteChangeOfTheWallClockFiresTheTrigger) {
    make(1);
    set(0, Col::TimeLine, "1");
    set(0, Col::TriggerTime, "0:05");
    QTime clock(0, 4, 59);
    player->setClock([&] { return clock; });
    arm(0);
    Wait(400);
    EXPECT_FALSE(table.runtime(0).active);
    clock = QTime(0, 5, 0);
    WaitUntil([&] { return table.runtime(0).active; }, 1000);
    EXPECT_TRUE(table.runtime(0).active);
}
