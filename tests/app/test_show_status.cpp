// What the operator looks at during a show and the small window mends: the
// "Next" and "Playing" panels following a running show (paused and looping
// cues included, a paused cue with its own look in the list), the font
// dialog keeping the list upright, the manual beside the built program, the
// sound tool named for what it opens, and a warning when a paste gives two
// cues one hot key.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFontDialog>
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
#include "app/CueListModel.h"
#include "app/MainWindow.h"
#include "app/NextPanel.h"
#include "app/PlayingPanel.h"
#include "app/ShowStatus.h"
#include "app/TransportBar.h"
#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using test::RawRecord;

namespace {

struct Window {
    explicit Window(const std::vector<RawRecord>& records) {
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        tone.samples.assign(2 * 44100 * 6, 0.1f);
        EXPECT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        EXPECT_TRUE(test::writeFile(dir.filePath("show.cue"), test::joinRecords(records)));
        test::onFreePorts(settings);
        cl.cueFile = dir.filePath("show.cue");
        cl.audio = "null";
        w = std::make_unique<MainWindow>(settings, cl, dir.filePath("t.ini"));
        QSignalSpy spy(w.get(), &MainWindow::firstActivationDone);
        w->show();
        EXPECT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    }
    NextPanel& next() { return *w->showStatus()->nextPanel(); }
    PlayingPanel& playing() { return *w->showStatus()->playingPanel(); }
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
    EXPECT_TRUE(win.playing().lines().empty());

    // GO: cue 1 plays and the show moves on to the loop.
    w.transport()->playButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.next().numberText() == "#2"; }, 2000));
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().size() == 1u; }, 1000));
    const PlayingPanel::Line& first = win.playing().lines()[0];
    EXPECT_EQ(first.name->text(), "1  A1-Opening");
    ASSERT_TRUE(WaitUntil([&] { return first.times->text().startsWith("0:01 / -0:0"); }, 3000));
    EXPECT_GT(first.bar->value(), 100); // over a tenth of its 6 s
    EXPECT_TRUE(first.state->text().isEmpty());

    // Paused: the panel says so and its line in the list has a look of its own.
    w.transport()->pauseButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return first.state->text() == "Paused"; }, 1000));
    EXPECT_TRUE(win.data(0, CueListModel::TypeColor, CueListModel::PausedRole).toBool());
    EXPECT_NE(win.data(0, CueListModel::TypeColor, CueListModel::BackgroundValueRole),
              win.data(1, CueListModel::TypeColor, CueListModel::BackgroundValueRole));
    w.transport()->resumeButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return first.state->text().isEmpty(); }, 1000));
    EXPECT_FALSE(win.data(0, CueListModel::TypeColor, CueListModel::PausedRole).toBool());

    // The loop: its length (stop 3 s - start 1 s) beside it.
    w.transport()->playButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().size() == 2u; }, 2000));
    EXPECT_EQ(win.playing().lines()[1].state->text(), "Loop 0:02");

    w.transport()->stopAllButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return win.playing().lines().empty(); }, 1000));
    EXPECT_TRUE(win.prompts.asked.empty()) << win.prompts.asked[0].text.toStdString();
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
