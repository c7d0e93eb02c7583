// Operator controls, run modes, file commands and option menus: the key map
// as a table, the numeric entry, the recent-files rules, and through the real
// window and engine the held Play key, the Num Pad entry, run-mode layouts,
// recent and new cue files and the cue checks.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/CueChecks.h"
#include "app/FileCommands.h"
#include "app/KeyMap.h"
#include "app/MainWindow.h"
#include "app/OperatorKeys.h"
#include "app/OptionsMenu.h"
#include "app/RecentFiles.h"
#include "app/RunModes.h"
#include "app/ShowTimer.h"
#include "app/TransportBar.h"
#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedPrompter.h"
#include "support/ShowWindow.h"

using namespace tessaly;

namespace {

struct KeyCase {
    int key;
    Qt::KeyboardModifiers mods;
    int runMode;
    int playKey;
    bool addPgDn;
    KeyAction action;
    int argument = 0;
};

constexpr auto None = Qt::NoModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Pad = Qt::KeypadModifier;

TEST(KeyMap, EveryKeyInEveryRunMode) {
    const KeyCase cases[] = {
        // Play keys: the chosen one, P always, Page Down only with "+ Page Down".
        {Qt::Key_Return, None, 0, 13, false, KeyAction::Play},
        {Qt::Key_Enter, Pad, 0, 13, false, KeyAction::Play},
        {Qt::Key_Space, None, 0, 13, false, KeyAction::None},
        {Qt::Key_Space, None, 0, 32, false, KeyAction::Play},
        {Qt::Key_Return, None, 0, 32, false, KeyAction::None},
        {Qt::Key_P, None, 1, 32, false, KeyAction::Play},
        {Qt::Key_P, Ctrl, 0, 13, false, KeyAction::None},
        {Qt::Key_PageDown, None, 0, 13, false, KeyAction::None},
        {Qt::Key_PageDown, None, 0, 13, true, KeyAction::Play},
        {Qt::Key_Return, Alt, 0, 13, false, KeyAction::VideoResume},
        // Num Pad plays on Enter whatever the option says.
        {Qt::Key_Enter, Pad, 2, 32, false, KeyAction::Play},
        {Qt::Key_Space, None, 2, 32, false, KeyAction::None},
        // Transport letters and their keypad twins.
        {Qt::Key_S, None, 0, 13, false, KeyAction::Stop},
        {Qt::Key_Plus, Pad, 0, 13, false, KeyAction::Stop},
        {Qt::Key_Plus, None, 0, 13, false, KeyAction::None},
        {Qt::Key_D, None, 0, 13, false, KeyAction::FadeAll},
        {Qt::Key_Minus, Pad, 1, 13, false, KeyAction::FadeAll},
        {Qt::Key_F, None, 0, 13, false, KeyAction::Fade},
        {Qt::Key_E, None, 0, 13, false, KeyAction::Resume},
        {Qt::Key_Asterisk, Pad, 0, 13, false, KeyAction::Resume},
        {Qt::Key_A, None, 0, 13, false, KeyAction::Pause},
        {Qt::Key_Slash, Pad, 0, 13, false, KeyAction::Pause},
        {Qt::Key_R, None, 3, 13, false, KeyAction::Rewind},
        {Qt::Key_Escape, None, 0, 13, false, KeyAction::StopAll},
        {Qt::Key_T, None, 0, 13, false, KeyAction::StopAll},
        {Qt::Key_T, Ctrl, 0, 13, false, KeyAction::ToggleTimerDir},
        {Qt::Key_End, None, 5, 13, false, KeyAction::SendBack},
        {Qt::Key_S, Alt, 0, 13, false, KeyAction::None}, // the button's mnemonic
        // Hot keys; Alt+F4 is the window's.
        {Qt::Key_F1, None, 0, 13, false, KeyAction::HotKey, 1},
        {Qt::Key_F12, None, 4, 13, false, KeyAction::HotKey, 12},
        {Qt::Key_K, None, 0, 13, false, KeyAction::HotKey, 13},
        {Qt::Key_L, None, 0, 13, false, KeyAction::HotKey, 14},
        {Qt::Key_F4, Alt, 0, 13, false, KeyAction::None},
        // Arrows.
        {Qt::Key_Up, None, 0, 13, false, KeyAction::SelectPrevious},
        {Qt::Key_Down, None, 1, 13, false, KeyAction::SelectNext},
        {Qt::Key_Up, Alt, 0, 13, false, KeyAction::LevelUp},
        {Qt::Key_Down, Alt, 0, 13, false, KeyAction::LevelDown},
        {Qt::Key_Right, None, 0, 13, false, KeyAction::Swallow},
        {Qt::Key_Left, None, 0, 13, false, KeyAction::None},
        // The Num Pad mode: keypad digits enter cue numbers; letters,
        // function keys, arrows and Alt keys rest; Esc, T and End still act.
        {Qt::Key_7, Pad, 2, 13, false, KeyAction::NumPadDigit, 7},
        {Qt::Key_0, Pad, 2, 13, false, KeyAction::NumPadDigit, 0},
        {Qt::Key_Period, Pad, 2, 13, false, KeyAction::NumPadClear},
        {Qt::Key_Plus, Pad, 2, 13, false, KeyAction::Stop},
        {Qt::Key_7, Pad, 0, 13, false, KeyAction::None},
        {Qt::Key_7, None, 2, 13, false, KeyAction::None},
        {Qt::Key_S, None, 2, 13, false, KeyAction::None},
        {Qt::Key_F5, None, 2, 13, false, KeyAction::None},
        {Qt::Key_Down, None, 2, 13, false, KeyAction::None},
        {Qt::Key_Up, Alt, 2, 13, false, KeyAction::None},
        {Qt::Key_Escape, None, 2, 13, false, KeyAction::StopAll},
        {Qt::Key_T, None, 2, 13, false, KeyAction::StopAll},
        {Qt::Key_End, None, 2, 13, false, KeyAction::SendBack},
    };
    for (const KeyCase& c : cases) {
        const KeyMapping m = mapKey(c.key, c.mods, {c.runMode, c.playKey, c.addPgDn});
        EXPECT_EQ(keyActionName(m.action), keyActionName(c.action))
            << "key " << std::hex << c.key << " mods " << c.mods.toInt() << std::dec << " mode "
            << c.runMode << " play key " << c.playKey;
        if (m.action == c.action) {
            EXPECT_EQ(m.argument, c.argument) << "key " << std::hex << c.key;
        }
    }
}

TEST(KeyMap, NumPadEntryNamesCueNumbers) {
    NumPadEntry e;
    EXPECT_EQ(e.digit(0, 20), -1); // a leading 0 means nothing
    EXPECT_EQ(e.buffer(), "");
    EXPECT_EQ(e.digit(1, 20), 0);
    EXPECT_EQ(e.digit(2, 20), 11); // "12": cue 12
    EXPECT_EQ(e.buffer(), "12");
    e.clear();
    EXPECT_EQ(e.digit(9, 20), 8);
    EXPECT_EQ(e.digit(9, 20), -1); // cue 99 of 20: the entry is cleared
    EXPECT_EQ(e.buffer(), "");
    EXPECT_EQ(e.digit(9, 20), 8); // and starts afresh
    e.clear();
    EXPECT_EQ(e.digit(2, 20), 1);
    EXPECT_EQ(e.digit(0, 20), 19); // "20": the last cue
    EXPECT_EQ(e.digit(0, 20), -1); // "200"
    EXPECT_EQ(e.digit(1, 0), -1);  // an empty list selects nothing
}

TEST(RecentFiles, AddRuleAndCaptions) {
    QStringList list;
    for (int i = 0; i < 8; ++i)
        list << QStringLiteral("/shows/s%1.cue").arg(i);
    addRecentFile(list, "/shows/new.cue", 8);
    ASSERT_EQ(list.size(), 9); // MRUMax + 1
    EXPECT_EQ(list.first(), "/shows/new.cue");
    addRecentFile(list, "/shows/other.cue", 8);
    EXPECT_EQ(list.size(), 9); // one dropped from the end, one added
    EXPECT_FALSE(list.contains("/shows/s7.cue"));
    addRecentFile(list, "/SHOWS/NEW.CUE", 8); // the same file ignoring case moves up
    EXPECT_EQ(list.size(), 9);
    EXPECT_EQ(list.first(), "/SHOWS/NEW.CUE");
    EXPECT_EQ(list.count("/shows/new.cue"), 0);

    QStringList unlimited = {"/a", "/b", "/c"};
    addRecentFile(unlimited, "/d", 0);
    EXPECT_EQ(unlimited, (QStringList{"/d", "/a", "/b", "/c"}));

    EXPECT_EQ(recentFileCaption(0, "/x/Rock & Roll.cue"), "1 - /x/Rock && Roll.cue");
    EXPECT_EQ(recentFileCaption(9, "/x/a.cue"), "A - /x/a.cue");
    EXPECT_EQ(recentFileCaption(15, "/x/a.cue"), "10 - /x/a.cue");
}

TEST(RunModes, LayoutAndRestartHint) {
    struct Row {
        int mode;
        bool number, group, playKeyMenu, theatre, noAutoPlay;
    };
    const Row rows[] = {{RunBuild, true, true, true, false, false},
                        {RunBuildStatic, true, true, true, false, true},
                        {RunTheatre, false, false, true, true, false},
                        {RunNumPad, true, true, false, false, false},
                        {RunLaptop, true, true, true, false, false},
                        {RunLaptopTheater, false, false, true, true, false}};
    for (const Row& r : rows) {
        const RunModeLayout l = runModeLayout(r.mode);
        EXPECT_EQ(l.numberColumn, r.number) << r.mode;
        EXPECT_EQ(l.cueListGroup, r.group) << r.mode;
        EXPECT_EQ(l.playKeyMenu, r.playKeyMenu) << r.mode;
        EXPECT_EQ(l.enterPlays, r.mode == RunNumPad) << r.mode;
        EXPECT_EQ(l.theatre, r.theatre) << r.mode;
        EXPECT_EQ(l.noAutoPlay, r.noAutoPlay) << r.mode;
    }
    EXPECT_TRUE(runModeNeedsRestartHint(RunLaptop, RunBuild));
    EXPECT_TRUE(runModeNeedsRestartHint(RunLaptopTheater, RunBuildStatic));
    EXPECT_FALSE(runModeNeedsRestartHint(RunLaptop, RunLaptopTheater));
    EXPECT_FALSE(runModeNeedsRestartHint(RunBuild, RunLaptop));
    EXPECT_FALSE(runModeNeedsRestartHint(RunTheatre, RunBuild));
}

TEST(ShowTimer, TimeTextAndProcessorLoad) {
    EXPECT_EQ(timerText(0), "00:00:00");
    EXPECT_EQ(timerText(3723), "01:02:03");
    CpuSample a, b;
    ASSERT_TRUE(parseCpuLine("cpu  100 0 100 800 0 0 0 0 0 0", a));
    ASSERT_TRUE(parseCpuLine("cpu  160 0 140 900 0 0 0 0 0 0", b));
    EXPECT_EQ(cpuPercent(a, b), 50);
    EXPECT_FALSE(parseCpuLine("cpu0 1 2 3 4", a));
    EXPECT_EQ(cpuPercent(b, a), 0); // counters that went back read as no load
    EXPECT_EQ(cpuLoadColor(50), 0x00FF00);
    EXPECT_EQ(cpuLoadColor(51), 0x00FFFF);
    EXPECT_EQ(cpuLoadColor(85), 8421631);
    EXPECT_EQ(cpuLoadColor(86), 0x0000FF);
}

TEST(ShowTimer, ClockMenuCommands) {
    QWidget parent;
    auto* clock = new QLabel("12:00:00", &parent);
    ShowTimer t(clock, &parent);
    parent.show();
    auto item = [&](const QString& text) {
        for (QAction* a : t.menu()->actions())
            if (a->text() == text)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    item("Start Timer")->trigger();
    EXPECT_TRUE(clock->isHidden());
    EXPECT_FALSE(t.timerLabel()->isHidden());
    t.tick();
    t.tick();
    EXPECT_EQ(t.timerLabel()->text(), "00:00:02");
    item("Pause Timer")->trigger();
    t.tick();
    EXPECT_EQ(t.timerLabel()->text(), "00:00:02");
    ASSERT_NE(item("Resume Timer"), nullptr);
    item("Resume Timer")->trigger();
    t.tick();
    EXPECT_EQ(t.timerLabel()->text(), "00:00:03");
    item("Wall clock")->trigger();
    EXPECT_FALSE(clock->isHidden());
    EXPECT_TRUE(t.timerLabel()->isHidden());
    t.tick(); // the timer goes on counting out of sight
    item("Show Timer")->trigger();
    EXPECT_EQ(t.timerLabel()->text(), "00:00:04");
    EXPECT_TRUE(clock->isHidden());
}

// --- Through the real window ----------------------------------------------------

// A folder with a tone and a cue file of `count` Sound cues.
using test::ShowFolder;

struct Window : test::ShowWindow {
    using ShowWindow::ShowWindow;
    bool anythingPlaying() {
        for (int r = 0; r < table().rowCount(); ++r) {
            const show::RowRuntime& rt = table().runtime(r);
            if (rt.active || (rt.mixer && w->services().audio->engine().state(rt.mixer) ==
                                              audio::PlayState::Playing))
                return true;
        }
        return false;
    }
    void key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool autoRepeat = false) {
        QKeyEvent e(type, key, mods, QString(), autoRepeat);
        QApplication::sendEvent(w->cueList(), &e);
    }
    QAction* menuItem(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text().remove('&') == text) // shown without the keys' marks
                return a;
        return nullptr;
    }
    QMenu* runModeMenu() {
        for (QMenu* m : w->findChildren<QMenu*>())
            if (m->title().remove('&') == "Run Mode")
                return m;
        return nullptr;
    }
};

// Held down, the Play key sends press, (release, press) pairs marked as
// auto-repeats: one cue runs. With "Adv at Start" each GO moves the
// selection on, so a second GO would start the next cue.
TEST(OperatorKeys, HeldPlayKeyExecutesOneCue) {
    ShowFolder folder(3, "2");
    test::ScriptedPrompter prompts;
    Window win(folder);
    win.key(QEvent::KeyPress, Qt::Key_Return);
    for (int i = 0; i < 6; ++i) {
        win.key(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, true);
        win.key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, true);
        Wait(30);
    }
    ASSERT_TRUE(WaitUntil([&] { return win.table().runtime(0).active; }, 2000));
    EXPECT_TRUE(WaitUntil([&] { return win.w->selectedRow() == 1; }, 2000));
    Wait(300);
    EXPECT_FALSE(win.table().runtime(1).active);
    EXPECT_FALSE(win.table().runtime(2).active);

    // Released, a new press plays the next cue.
    win.key(QEvent::KeyRelease, Qt::Key_Return);
    win.key(QEvent::KeyPress, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return win.table().runtime(1).active; }, 2000));
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
}

// A second press while the first GO still waits for its cue to be ready is
// ignored, even after a release.
TEST(OperatorKeys, NoSecondGoWhileTheFirstWaits) {
    ShowFolder folder(3, "2");
    test::ScriptedPrompter prompts;
    Window win(folder);
    playback::Player& p = *win.w->services().player;
    p.state().cueReady = false; // as if arming were still running
    QTimer::singleShot(100, [&] {
        win.key(QEvent::KeyRelease, Qt::Key_Space);
        win.key(QEvent::KeyPress, Qt::Key_Return); // ignored: a GO is waiting
        win.key(QEvent::KeyRelease, Qt::Key_Return);
    });
    QTimer::singleShot(300, [&] { p.state().cueReady = true; });
    win.key(QEvent::KeyPress, Qt::Key_Return);
    // The GO waits from the event loop and plays once the cue is ready.
    EXPECT_TRUE(WaitUntil([&] { return win.table().runtime(0).active; }, 2000));
    Wait(300);
    EXPECT_FALSE(win.table().runtime(1).active);
    EXPECT_EQ(win.w->selectedRow(), 1);
}

TEST(OperatorKeys, NumPadEntrySelectsCues) {
    ShowFolder folder(20);
    test::ScriptedPrompter prompts;
    Window win(folder, RunNumPad);
    auto pad = [&](int key) {
        win.key(QEvent::KeyPress, key, Qt::KeypadModifier);
        win.key(QEvent::KeyRelease, key, Qt::KeypadModifier);
    };
    pad(Qt::Key_0);
    pad(Qt::Key_1);
    pad(Qt::Key_2);
    EXPECT_EQ(win.w->selectedRow(), 11);
    EXPECT_EQ(win.w->currentShow().table().rowCount(), 20);
    pad(Qt::Key_Period);
    pad(Qt::Key_9);
    EXPECT_EQ(win.w->selectedRow(), 8);
    pad(Qt::Key_9); // cue 99 of 20: cleared, the selection stays
    EXPECT_EQ(win.w->operatorKeys()->numPadEntry().buffer(), "");
    EXPECT_EQ(win.w->selectedRow(), 8);
    pad(Qt::Key_9);
    EXPECT_EQ(win.w->operatorKeys()->numPadEntry().buffer(), "9");
    // The Play key plays the entered cue and clears the entry.
    pad(Qt::Key_1);
    EXPECT_EQ(win.w->selectedRow(), 8); // "91" is beyond the list
    pad(Qt::Key_5);
    EXPECT_EQ(win.w->selectedRow(), 4);
    win.key(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    win.key(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(WaitUntil([&] { return win.table().runtime(4).active; }, 2000));
    EXPECT_EQ(win.w->operatorKeys()->numPadEntry().buffer(), "");
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
}

TEST(OperatorKeys, ArrowsHotKeysAndLevels) {
    ShowFolder folder(4);
    test::ScriptedPrompter prompts;
    Window win(folder);
    auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        win.key(QEvent::KeyPress, key, mods);
        win.key(QEvent::KeyRelease, key, mods);
    };
    press(Qt::Key_Up); // not below row 0
    EXPECT_EQ(win.w->selectedRow(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(win.w->selectedRow(), 2);
    press(Qt::Key_Up);
    EXPECT_EQ(win.w->selectedRow(), 1);
    // A held Down walks on with its auto-repeats (to the last row, no further).
    win.key(QEvent::KeyPress, Qt::Key_Down);
    for (int i = 0; i < 3; ++i)
        win.key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, true);
    win.key(QEvent::KeyRelease, Qt::Key_Down);
    EXPECT_EQ(win.w->selectedRow(), 3);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(win.w->selectedRow(), 1);
    press(Qt::Key_F5); // no cue on F5: nothing happens
    Wait(100);
    EXPECT_FALSE(win.anythingPlaying());
    EXPECT_EQ(win.w->selectedRow(), 1);

    QSlider* left = win.w->transport()->leftSlider();
    QSlider* right = win.w->transport()->rightSlider();
    left->setValue(96);
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(left->value(), 96);
    left->setValue(50);
    win.w->transport()->linkedBox()->setChecked(false);
    right->setValue(30);
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(left->value(), 55);
    EXPECT_EQ(right->value(), 35);
    left->setValue(4);
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(left->value(), 4);
}

TEST(OperatorKeys, CtrlTTurnsTheTimerDirection) {
    ShowFolder folder(1);
    test::ScriptedPrompter prompts;
    Window win(folder);
    win.key(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(win.settings.timerDir);
    EXPECT_TRUE(win.w->services().player->timerCountsDown());
    win.key(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(win.settings.timerDir);
    EXPECT_FALSE(win.w->services().player->timerCountsDown());
}

TEST(RunModes, LayoutsOnTheWindow) {
    ShowFolder folder(2);
    test::ScriptedPrompter prompts;
    Window win(folder, RunTheatre);
    QTableView* list = win.w->cueList();
    auto* group = win.w->findChild<QGroupBox*>("cueListGroup");
    EXPECT_EQ(list->columnWidth(0), 0);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isHidden());

    win.w->runModes()->change(RunBuild);
    EXPECT_GT(list->columnWidth(0), list->fontMetrics().horizontalAdvance("888"));
    EXPECT_FALSE(group->isHidden());
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(win.table().rowCount(), 2); // the show was read again

    // Num Pad: Enter plays and the Play-key menu rests.
    win.settings.playKey = 32;
    win.w->runModes()->change(RunNumPad);
    EXPECT_EQ(win.settings.playKey, 13);
    EXPECT_EQ(win.settings.runMode, RunNumPad);

    // From a Laptop mode to one of the first four: the restart hint.
    QMenu* menu = win.runModeMenu();
    ASSERT_NE(menu, nullptr);
    win.menuItem(menu, "Laptop/Theater")->trigger();
    EXPECT_EQ(list->columnWidth(0), 0);
    EXPECT_TRUE(prompts.asked.empty());
    win.menuItem(menu, "Build/Static")->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Major format change");
    EXPECT_EQ(prompts.asked[0].text, "For best appearance, please restart.");
    EXPECT_TRUE(win.w->services().player->settings().buildStatic);
}

TEST(RecentFiles, MissingFileIsDroppedAndTheCurrentShowReopened) {
    ShowFolder folder(2);
    test::ScriptedPrompter prompts;
    Window win(folder);
    const QString missing = folder.path("gone.cue");
    win.settings.recentFiles = {missing, folder.cue};
    win.w->recentFiles()->rebuild();
    auto* menu = win.w->findChild<QMenu*>("MostRecentFiles");
    ASSERT_NE(menu, nullptr);
    QAction* item = win.menuItem(menu, "1 - " + missing);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Could not Open");
    EXPECT_EQ(prompts.asked[0].text, "Unable to find the file\r\n" + missing + ".");
    EXPECT_EQ(win.settings.recentFiles, QStringList{folder.cue});
    EXPECT_EQ(win.w->currentShow().path(), folder.cue);
    EXPECT_EQ(win.table().rowCount(), 2);
    EXPECT_EQ(menu->actions().size(), 1);
}

// The list is loaded at start and saved at shutdown; the second video
// choice of this session reaches SecondVideo for the next start.
TEST(OptionsMenu, RecentFilesAndSecondVideoAcrossARestart) {
    ShowFolder folder(1);
    test::ScriptedPrompter prompts;
    {
        IniFile ini;
        ini.writeInteger("RecentFiles", "Count", 2);
        ini.writeString("RecentFiles", "Item0", "/shows/a&b.cue");
        ini.writeString("RecentFiles", "Item1", "/shows/c.cue");
        ASSERT_TRUE(ini.saveAs(folder.path("t.ini")));
    }
    Window win(folder, RunBuild, /*withShow=*/false);
    win.settings.load(IniFile(folder.path("t.ini")));
    win.w->recentFiles()->rebuild();
    auto* menu = win.w->findChild<QMenu*>("MostRecentFiles");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "1 - /shows/a&&b.cue");
    win.w->optionsMenu()->chooseSecondVideo(false);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Communications Change     ");
    EXPECT_EQ(win.settings.secondVideo, "NET"); // this run keeps its link
    win.w->close();
    const IniFile after(folder.path("t.ini"));
    EXPECT_EQ(after.readString("Settings", "SecondVideo", ""), "NONE");
    EXPECT_EQ(after.readInteger("RecentFiles", "Count", 0), 2);
    EXPECT_EQ(after.readString("RecentFiles", "Item0", ""), "/shows/a&b.cue");
}

TEST(FileCommands, NewCueFileWithAnExistingNameCreatesNothing) {
    ShowFolder folder(2);
    test::ScriptedPrompter prompts;
    test::ScriptedFileDialogs dialogs;
    Window win(folder);
    const QByteArray before = test::readFile(folder.cue);
    const QStringList filesBefore = QDir(folder.dir.path()).entryList(QDir::Files);
    prompts.answer(BtnNo); // no new directory
    dialogs.save = folder.cue;
    win.w->fileCommands()->newCueFile();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].title, "Create a new Directory?");
    EXPECT_EQ(prompts.asked[1].title, "Duplicate file name");
    EXPECT_EQ(prompts.asked[1].text,
              "A file with that name already exists.\n\rPlease choose another name.");
    EXPECT_EQ(dialogs.titles, QStringList{"Select Directory and Enter new File Name"});
    EXPECT_EQ(test::readFile(folder.cue), before);
    QStringList filesAfter = QDir(folder.dir.path()).entryList(QDir::Files);
    // The forced backup of the open show is the only new file.
    filesAfter.removeIf([](const QString& f) { return f.startsWith("show") && f != "show.cue"; });
    filesAfter.removeAll("capture.wav");
    QStringList expected = filesBefore;
    expected.removeAll("capture.wav");
    EXPECT_EQ(filesAfter, expected);
    EXPECT_EQ(win.w->currentShow().path(), folder.cue);
}

TEST(FileCommands, NewCueFileBecomesTheCurrentEmptyShow) {
    ShowFolder folder(2);
    test::ScriptedPrompter prompts;
    test::ScriptedFileDialogs dialogs;
    Window win(folder);
    QDir(folder.dir.path()).mkdir("Gala");
    prompts.answer(BtnYes); // a new directory
    prompts.answer(BtnNo);  // leaving the editor without a cue: no first cue after all
    dialogs.directory = folder.path("Gala");
    dialogs.save = folder.path("Gala/gala\rjunk");
    const QString created = folder.path("Gala/gala.cue");
    // The command ends in Add: the cue edit dialog opens for the first cue,
    // with the new file current, open and empty.
    bool sawEditor = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || sawEditor)
            return;
        sawEditor = true;
        EXPECT_TRUE(QFileInfo(created).isFile());
        EXPECT_EQ(win.w->currentShow().path(), created);
        EXPECT_TRUE(win.w->currentShow().file().isOpen());
        EXPECT_EQ(win.table().rowCount(), 0);
        EXPECT_EQ(win.w->windowTitle(), "Tessaly Premium Plus - using " + created);
        EXPECT_EQ(win.settings.recentFiles.value(0), created);
        EXPECT_EQ(win.settings.recentFiles.value(1), folder.cue);
        EXPECT_EQ(QDir::current().absolutePath(), QFileInfo(created).absolutePath());
        m->close();
    });
    closer.start(100);
    win.w->fileCommands()->newCueFile();
    closer.stop();
    EXPECT_TRUE(sawEditor);
    EXPECT_EQ(dialogs.titles.value(1), "Enter new File Name");
}

TEST(CueChecks, QuickCheckLeavesNothingPlaying) {
    ShowFolder folder(3);
    test::ScriptedPrompter prompts;
    Window win(folder);
    QTest::mouseClick(win.w->transport()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return win.table().runtime(0).active; }, 2000));
    QSignalSpy moved(win.w->cueList()->selectionModel(), &QItemSelectionModel::currentRowChanged);
    win.w->cueChecks()->quickCheck();
    EXPECT_GE(moved.count(), 2); // it walked the list
    EXPECT_EQ(win.w->selectedRow(), 2);
    EXPECT_FALSE(win.anythingPlaying());
    EXPECT_FALSE(win.w->services().player->state().cueCheck);
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
}

// The slow check plays each sound; Esc ends it at the first cue.
TEST(CueChecks, EscEndsTheSlowCheckEarly) {
    ShowFolder folder(3);
    test::ScriptedPrompter prompts;
    Window win(folder);
    bool heardFirst = false;
    QTimer::singleShot(700, [&] {
        heardFirst = win.table().runtime(0).active;
        win.key(QEvent::KeyPress, Qt::Key_Escape);
        win.key(QEvent::KeyRelease, Qt::Key_Escape);
    });
    win.w->cueChecks()->slowCheck();
    EXPECT_TRUE(heardFirst);
    EXPECT_EQ(win.w->selectedRow(), 0);
    EXPECT_FALSE(win.anythingPlaying());
    Wait(200);
    EXPECT_FALSE(win.anythingPlaying());
}

// Saving a ridden level: the right-button release on a level slider runs
// SaveVol, except in the Theatre modes.
TEST(OperatorKeys, RightReleaseOnALevelSliderSavesOutsideTheatreModes) {
    ShowFolder folder(2);
    test::ScriptedPrompter prompts;
    Window win(folder);
    QSlider* left = win.w->transport()->leftSlider();
    QTest::mouseRelease(left, Qt::RightButton);
    ASSERT_EQ(prompts.asked.size(), 1u); // nothing plays: the refusal
    EXPECT_EQ(prompts.asked[0].title, "Volume Change Request");
    win.w->runModes()->change(RunTheatre);
    QTest::mouseRelease(left, Qt::RightButton);
    EXPECT_EQ(prompts.asked.size(), 1u);
}

} // namespace
