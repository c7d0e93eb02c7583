// The rehearsal tools' items in the window's menus: Edit > Undo and Redo
// name the change and follow the history; the Options items keep their
// settings in the settings file at once; the audition output lists the
// devices, and one chosen before that is gone stays chosen and refuses a test.
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include "app/CueListEditing.h"
#include "app/RehearsalSubsystem.h"
#include "app/UndoCommands.h"
#include "core/IniFile.h"
#include "playback/AudioDevices.h"
#include "support/ScriptedPrompter.h"
#include "support/ShowWindow.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Matches the menu bar entry's text exactly, mnemonic ampersand included, so callers pass "&Edit"
// and not "Edit". Returns null when no entry matches or when the matching entry has no menu.
QMenu* menuNamed(MainWindow& w, const QString& text) {
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->text() == text)
            return a->menu();
    return nullptr;
}

// A window whose audio spec lists two wav capture devices, separated by a newline, so the audition
// menu has two devices to offer beside its None item.
struct TwoDeviceWindow {
    AppSettings settings;
    CommandLine cl;
    std::unique_ptr<MainWindow> w;
    TwoDeviceWindow(const ShowFolder& folder, const QString& audition = {}) {
        onFreePorts(settings);
        cl.cueFile = folder.cue;
        cl.audio = "wav:" + folder.path("show.wav") + ",2\nwav:" + folder.path("phones.wav") + ",2";
        // A given audition name is written into the settings file before the window is built, as a
        // choice left by an earlier run.
        if (!audition.isEmpty()) {
            IniFile ini(folder.path("t.ini"));
            ini.writeString("Settings", "AuditionOutput", audition);
            ini.save();
        }
        w = std::make_unique<MainWindow>(settings, cl, folder.path("t.ini"));
        QSignalSpy spy(w.get(), &MainWindow::firstActivationDone);
        w->show();
        // EXPECT rather than ASSERT, since a constructor cannot return early from the test; a
        // timeout is recorded and the test goes on.
        EXPECT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    }
    ~TwoDeviceWindow() { w->close(); }
    RehearsalSubsystem& tools() { return *w->subsystem<RehearsalSubsystem>(); }
};

TEST(RehearsalOptions, UndoItemsNameTheChangeAndOptionsAreKept) {
    ShowFolder folder(3);
    TwoDeviceWindow win(folder);
    MainWindow& w = *win.w;
    UndoCommands* undo = win.tools().undo();
    ASSERT_TRUE(undo);
    QMenu* edit = menuNamed(w, QStringLiteral("&Edit"));
    ASSERT_TRUE(edit);
    // The undo action must be the Edit menu's first item; value(0) gives null on an empty menu
    // instead of indexing out of range.
    EXPECT_EQ(edit->actions().value(0), undo->undoAction());
    EXPECT_EQ(undo->undoAction()->text(), QStringLiteral("&Undo"));
    EXPECT_FALSE(undo->undoAction()->isEnabled());

    // Copy of the first row, then paste: the table must grow to four rows, and the undo item's
    // text then names the change and the pasted cue.
    w.selectRow(0);
    w.CopyClick();
    w.PasteClick();
    ASSERT_EQ(w.currentShow().table().rowCount(), 4);
    EXPECT_EQ(undo->undoAction()->text(), QStringLiteral("&Undo Paste of cue 2"));
    EXPECT_TRUE(undo->undoAction()->isEnabled());
    EXPECT_EQ(undo->redoAction()->shortcuts().size(), 2);

    QMenu* options = menuNamed(w, QStringLiteral("&Options"));
    ASSERT_TRUE(options);
    QAction* report = options->findChild<QAction*>(QStringLiteral("RecordPerformanceReport"));
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->isChecked()); // off by default
    // The item starts unchecked, so one trigger turns it on, and the setting must already be in
    // the settings file with no separate save.
    report->trigger();
    EXPECT_TRUE(IniFile(folder.path("t.ini")).readBool("Settings", "PerformanceReport", false));
}

TEST(RehearsalOptions, AuditionOutputListsTheDevicesAndAGoneOneRefusesTheTest) {
    ShowFolder folder(2);
    {
        TwoDeviceWindow win(folder);
        auto* menu = win.w->findChild<QMenu*>(QStringLiteral("AuditionOutput"));
        ASSERT_TRUE(menu);
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        // A None item first, then one "Capture: path" item per wav device, in command line order.
        EXPECT_EQ(items,
                  QStringList({"None (the show's outputs)", "Capture: " + folder.path("show.wav"),
                               "Capture: " + folder.path("phones.wav")}));
        // Index 2 is the phones capture; the engine's audition device becomes 2, while the
        // settings file keeps the item's text rather than its index.
        menu->actions()[2]->trigger();
        EXPECT_EQ(win.w->services().audio->auditionDevice(), 2);
        EXPECT_EQ(IniFile(folder.path("t.ini")).readString("Settings", "AuditionOutput", ""),
                  "Capture: " + folder.path("phones.wav"));
    }
    // Headphones chosen at the last run that are not here now.
    ScriptedPrompter prompter;
    // The inner scope has closed the first window, so this one opens on the same folder and
    // settings file with a stored name that matches no device.
    TwoDeviceWindow win(folder, QStringLiteral("USB Headphones (hw:3,0) (ALSA)"));
    auto* menu = win.w->findChild<QMenu*>(QStringLiteral("AuditionOutput"));
    ASSERT_TRUE(menu);
    // The missing device is the last item, suffixed "(not there)", kept checked so the choice
    // survives, but disabled.
    QAction* gone = menu->actions().last();
    EXPECT_EQ(gone->text(), QStringLiteral("USB Headphones (hw:3,0) (ALSA) (not there)"));
    EXPECT_TRUE(gone->isChecked());
    EXPECT_FALSE(gone->isEnabled());
    // The test must refuse, and it tells the operator through a prompt titled Audition output,
    // which the scripted prompter created before the window records.
    EXPECT_FALSE(win.w->services().audio->prepareAudition());
    EXPECT_EQ(prompter.asked.back().title, QStringLiteral("Audition output"));
}

} // namespace
