// What the operator looks at during a show and the small window mends: the
// "Next" and "Playing" panels following a running show (paused and looping
// cues included, a paused cue with its own look in the list), the font
// dialog keeping the list upright, the manual beside the built program, the
// sound tool named for what it opens, and a warning when a paste gives two
// cues one hot key.
#include <functional>
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/CountdownDisplay.h"
#include "app/CueListModel.h"
#include "app/MainWindow.h"
#include "app/NextPanel.h"
#include "app/PlayingPanel.h"
#include "app/PlayRequests.h"
#include "app/ShowStatus.h"
#include "app/TransportBar.h"
#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using test::RawRecord;

namespace {

struct Window {
    explicit Window(const std::vector<RawRecord>& records,
                    const std::function<void(AppSettings&)>& setUp = {}) {
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        tone.samples.assign(2 * 44100 * 6, 0.1f);
        EXPECT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        EXPECT_TRUE(test::writeFile(dir.filePath("show.cue"), test::joinRecords(records)));
        test::onFreePorts(settings);
        if (setUp)
            setUp(settings);
        cl.cueFile = dir.filePath("show.cue");
        cl.audio = "null";
        w = std::make_unique<MainWindow>(settings, cl, dir.filePath("t.ini"));
        QSignalSpy spy(w.get(), &MainWindow::firstActivationDone);
        w->show();
        EXPECT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    }
    NextPanel& next() { return *w->showStatus()->nextPanel(); }
    PlayingPanel& playing() { return *w->showStatus()->playingPanel(); }
    CountdownDisplay& countdown() { return *playing().countdown(); }
    QVariant data(int row, int col, int role) {
        return w->cueList()->model()->index(row, col).data(role);
    }

    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    AppSettings settings;
    CommandLine cl;
    std::unique_ptr<MainWindow> w;
};

} // namespace

TEST(ShowStatus, NextAndPlayingPanelsFollowTheShow) {
    Window win({RawRecord::sound("A1-Opening", "a.wav").text(303, "2").i32(332, 5),
                RawRecord::sound("Loop bed", "a.wav").text(264, "1").f64(376, 1).f64(384, 3),
                RawRecord::sound("Three", "a.wav")});
    MainWindow& w = *win.w;
    ASSERT_TRUE(WaitUntil([&] { return win.next().numberText() == "#1"; }, 1000));
    EXPECT_EQ(win.next().descriptionText(), "A1-Opening");
    EXPECT_EQ(win.next().notesText(), "Sound  ·  a.wav  ·  Adv at Start  ·  Hot key F5");
    EXPECT_EQ(win.next().thenText(), "Then #2 Loop bed");
    EXPECT_TRUE(win.next().reasonText().isEmpty());
    EXPECT_TRUE(win.playing().lines().empty());
    EXPECT_EQ(win.countdown().digitsText(), "--:--");

    // GO: cue 1 plays and the show moves on to the loop.
    w.transport()->playButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.next().numberText() == "#2"; }, 2000));
    EXPECT_EQ(win.next().thenText(), "Then #3 Three");
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().size() == 1u; }, 1000));
    const PlayingPanel::Line& first = win.playing().lines()[0];
    EXPECT_EQ(first.name->text(), "1  A1-Opening");
    // 6 s: "00:06" left for its first second, then "00:05".
    ASSERT_TRUE(WaitUntil([&] { return first.times->text() == "00:05 left"; }, 3000));
    EXPECT_GT(first.bar->value(), 100); // over a tenth of its 6 s
    EXPECT_TRUE(first.state->text().isEmpty());
    // The large time: the cue nearest its end.
    EXPECT_EQ(win.countdown().titleText(), "#1 A1-Opening");
    EXPECT_EQ(win.countdown().captionText(), "left");

    // Paused: the panel says so and its line in the list has a look of its
    // own; the list, the line and the large digits show the one time left.
    w.transport()->pauseButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return first.state->text() == "Paused"; }, 1000));
    EXPECT_TRUE(win.data(0, CueListModel::TypeColor, CueListModel::PausedRole).toBool());
    EXPECT_NE(win.data(0, CueListModel::TypeColor, CueListModel::BackgroundValueRole),
              win.data(1, CueListModel::TypeColor, CueListModel::BackgroundValueRole));
    Wait(300); // the run timer and the panel have both read the paused cue
    const QString left = win.data(0, CueListModel::Countdown, Qt::DisplayRole).toString();
    EXPECT_EQ(first.times->text(), left + " left");
    EXPECT_EQ(win.countdown().digitsText(), left);
    EXPECT_EQ(win.countdown().captionText(), "paused, left");
    w.transport()->resumeButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return first.state->text().isEmpty(); }, 1000));
    EXPECT_FALSE(win.data(0, CueListModel::TypeColor, CueListModel::PausedRole).toBool());

    // The loop: its length (stop 3 s - start 1 s) beside it, and "Loop" in
    // the list where a time left would be: it has no end. It lists after
    // the cue that ends.
    w.transport()->playButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().size() == 2u; }, 2000));
    EXPECT_EQ(win.playing().lines()[1].name->text(), "2  Loop bed");
    EXPECT_EQ(win.playing().lines()[1].state->text(), "Loop 00:02");
    ASSERT_TRUE(WaitUntil(
        [&] { return win.data(1, CueListModel::Countdown, Qt::DisplayRole) == "Loop"; }, 1000));
    // Its time played counts within the pass, never past the loop's 2 s.
    for (int i = 0; i < 15; ++i) {
        Wait(200);
        const QString played = win.data(1, CueListModel::Status, Qt::DisplayRole).toString();
        EXPECT_TRUE(played == "00:00" || played == "00:01" || played == "00:02")
            << played.toStdString();
    }
    // "NO Auto Adv": the loop stays the next cue; the Next panel says why
    // the Play key does nothing now.
    EXPECT_EQ(win.next().numberText(), "#2");
    EXPECT_EQ(win.next().reasonText(), NextPanel::playingReason());

    w.transport()->stopAllButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().empty(); }, 1000));
    ASSERT_TRUE(WaitUntil([&] { return win.next().reasonText().isEmpty(); }, 1000));
    EXPECT_TRUE(win.prompts.asked.empty()) << win.prompts.asked[0].text.toStdString();
}

// A wait cue counts down the same in the list and in the Playing area (its
// time left rounded up: a 3.5 s wait starts at "00:04"); Fade All shows a
// fade countdown on the fading cue.
TEST(ShowStatus, WaitAndFadeCountdowns) {
    Window win({RawRecord::sound("Hold", "0").i32(260, 35).text(303, "0"),
                RawRecord::sound("Music", "a.wav")},
               [](AppSettings& s) { s.fadeDur = 30; });
    MainWindow& w = *win.w;
    w.transport()->playButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().size() == 1u; }, 2000));
    EXPECT_EQ(win.playing().lines()[0].state->text(), "Wait");
    ASSERT_TRUE(WaitUntil(
        [&] { return !win.data(0, CueListModel::Countdown, Qt::DisplayRole).isNull(); }, 1000));
    for (int i = 0; i < 8; ++i) {
        Wait(250);
        if (win.playing().lines().empty())
            break;
        // Both read now (the panel follows at its own 100 ms pace).
        w.showStatus()->refresh();
        const QString list = win.data(0, CueListModel::Countdown, Qt::DisplayRole).toString();
        EXPECT_EQ(win.countdown().digitsText(), list);
        EXPECT_TRUE(list == "00:04" || list == "00:03" || list == "00:02" || list == "00:01")
            << list.toStdString();
    }
    w.transport()->stopAllButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().empty(); }, 1000));

    w.selectRow(1);
    ASSERT_TRUE(WaitUntil([&] { return win.next().numberText() == "#2"; }, 1000));
    w.transport()->playButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().size() == 1u; }, 2000));
    EXPECT_TRUE(win.countdown().fadeText().isEmpty());
    QString seen;
    QTimer::singleShot(1200, [&] { seen = win.countdown().fadeText(); });
    w.transport()->fadeAllButton()->click(); // waits out the fade (3 s)
    EXPECT_TRUE(seen == "Fading out 00:02" || seen == "Fading out 00:01") << seen.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().empty(); }, 3000));
    EXPECT_TRUE(win.countdown().fadeText().isEmpty());
}

// The cue list font is "Arial", which this machine does not have: the font
// dialog opens on the font the list shows, upright, and OK keeps it so.
TEST(WindowMends, FontDialogKeepsTheListUpright) {
    Window win({RawRecord::sound("One", "a.wav")});
    bool seen = false, italicOffered = true;
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        italicOffered = dialog->currentFont().italic();
        dialog->accept();
    });
    QAction* item = nullptr;
    for (QMenu* m : win.w->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->text() == "Set Cue Text Font")
                item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(italicOffered);
    EXPECT_FALSE(win.w->cueList()->font().italic());
    EXPECT_FALSE(win.w->cueList()->font().style() == QFont::StyleOblique);
}

// The Options menu names no Windows tool.
TEST(WindowMends, NoWindowsTool) {
    Window win({RawRecord::sound("One", "a.wav")});
    for (QMenu* m : win.w->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            EXPECT_FALSE(a->text().contains("Windows sound")) << a->text().toStdString();
}

// A paste that gives a second cue the hot key of another says so.
TEST(WindowMends, PasteWarnsOfASharedHotKey) {
    Window win({RawRecord::sound("One", "a.wav").i32(332, 3), RawRecord::sound("Two", "a.wav")});
    win.w->selectRow(0);
    win.w->CopyClick();
    win.w->PasteClick();
    ASSERT_EQ(win.w->currentShow().table().rowCount(), 3);
    ASSERT_EQ(win.prompts.asked.size(), 1u);
    EXPECT_EQ(win.prompts.asked[0].title, "Hot key used twice");
    EXPECT_TRUE(win.prompts.asked[0].text.contains("F3 on cues 1, 2"))
        << win.prompts.asked[0].text.toStdString();
}

// Options > "Double-GO Guard..." sets the guard of every GO of the window at
// once and keeps it in the settings.
TEST(WindowMends, DoubleGoGuardFromTheOptionsMenu) {
    Window win({RawRecord::sound("One", "a.wav")});
    ASSERT_EQ(win.w->playRequests()->guardMs(), 0);
    QAction* item = nullptr;
    for (QMenu* m : win.w->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->text() == "Double-GO Guard...")
                item = a;
    ASSERT_NE(item, nullptr);
    bool seen = false;
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        dialog->setIntValue(350);
        dialog->accept();
    });
    item->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(win.w->playRequests()->guardMs(), 350);
    EXPECT_EQ(IniFile(win.dir.filePath("t.ini")).readInteger("Settings", "DoubleGoGuard", -1), 350);
}
