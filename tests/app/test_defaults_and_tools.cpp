// The Defaults dialog and the File menu's tools through the real window: the
// dialog's fields typed and saved into the settings file, the OSC listen port
// moved while the program runs, the bulk rewrites of the show, and the
// imports, append and creation from files ending in the re-read show.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/DefaultsLink.h"
#include "app/FileCommands.h"
#include "app/FileToolsMenu.h"
#include "app/MainWindow.h"
#include "app/PlaylistOptionsDialog.h"
#include "app/RemoteSubsystem.h"
#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "editor/defaults/DefaultsDialog.h"
#include "remote/UdpEndpoints.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedPrompter.h"
#include "support/ShowWindow.h"

using namespace tessaly;

namespace {

// A folder with a tone and a show of `count` Sound cues.
using test::ShowFolder;

struct Window : test::ShowWindow {
    using ShowWindow::ShowWindow;
    // The Defaults dialog, filled and shown as "Set Defaults" shows it.
    editor::DefaultsDialog& defaults() {
        editor::DefaultsDialog& d = w->defaults()->dialog();
        d.load();
        d.show();
        return d;
    }
};

void type(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

quint16 freeUdpPort() {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

} // namespace

TEST(DefaultsDialog, SetDefaultsIsOfferedAndOpensTheDialog) {
    ShowFolder folder(1);
    Window win(folder);
    auto* action = win.w->findChild<QAction*>("SetDefaults");
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isEnabled());
    bool shown = false;
    QTimer::singleShot(200, [&] {
        QWidget* m = QApplication::activeModalWidget();
        shown = m && m->windowTitle() == "Defaults";
        if (auto* exit = m ? m->findChild<QPushButton*>("btnexit") : nullptr)
            QTest::mouseClick(exit, Qt::LeftButton);
        else if (m)
            m->close();
    });
    action->trigger();
    EXPECT_TRUE(shown);
}

TEST(DefaultsDialog, TypedFieldsAreStoredInTheSettingsFile) {
    const struct {
        const char* fade;
        const char* volume;
        const char* range;
        int typeIndex, advanceIndex;
        bool saved;
        int fadeDur, cueVolume, cueType, mixerStart, mixerEnd;
    } cases[] = {
        {"", "", "", 0, 0, true, 5, 100, 0, 0, 0},
        {"25", "85", "3-9", 1, 2, true, 25, 85, 2, 3, 9},
        {"7", "90", "9-3", 0, 1, false, 0, 0, 0, 0, 0},
        {"7", "90", "12", 0, 1, false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ShowFolder folder(1);
        test::ScriptedPrompter prompts;
        Window win(folder);
        editor::DefaultsDialog& d = win.defaults();
        type(d.globalFade(), c.fade);
        type(d.volume(), c.volume);
        type(d.chnlRange(), c.range);
        d.cueType()->setCurrentIndex(c.typeIndex);
        d.autoAdv()->setCurrentIndex(c.advanceIndex);
        d.addCtrl()->setFocus();
        QTest::keyClick(d.addCtrl(), Qt::Key_Space);
        QTest::mouseClick(d.saveButton(), Qt::LeftButton);
        const IniFile ini(folder.path("t.ini"));
        if (!c.saved) {
            ASSERT_EQ(prompts.asked.size(), 1u) << c.range;
            EXPECT_EQ(prompts.asked[0].title, "Mixer Channel Range error");
            EXPECT_EQ(prompts.asked[0].text, "Syntax for Channel range is: \"##-##\", where ## are "
                                             "the begin then end channel numbers.");
            EXPECT_TRUE(d.isVisible()) << c.range; // stays open
            EXPECT_FALSE(ini.valueExists("Settings", "FadeDur")) << c.range;
            // What the first steps took is in effect all the same.
            EXPECT_EQ(win.settings.fadeDur, 7);
            d.close();
            continue;
        }
        EXPECT_TRUE(prompts.asked.empty()) << c.range;
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(ini.readInteger("Settings", "FadeDur", -1), c.fadeDur) << c.range;
        EXPECT_EQ(ini.readInteger("Settings", "CueVolume", -1), c.cueVolume);
        EXPECT_EQ(ini.readInteger("Settings", "CueType", -1), c.cueType);
        EXPECT_EQ(ini.readInteger("Settings", "Advance", -1), c.advanceIndex);
        EXPECT_TRUE(ini.readBool("Settings", "AddControl", false));
        EXPECT_EQ(ini.readInteger("Settings", "Mixer Start", -1), c.mixerStart);
        EXPECT_EQ(ini.readInteger("Settings", "Mixer End", -1), c.mixerEnd);
        EXPECT_EQ(ini.readInteger("Settings", "Device", -1), 1);
        EXPECT_EQ(win.settings.fadeDur, c.fadeDur);
        EXPECT_EQ(win.settings.cueVolume, c.cueVolume);
        EXPECT_TRUE(win.settings.addControl);
    }
}

TEST(DefaultsDialog, SaveMovesTheListenPortWhileTheShowRuns) {
    ShowFolder folder(1);
    test::ScriptedPrompter prompts;
    Window win(folder);
    ASSERT_TRUE(win.w->remote());
    remote::UdpEndpoints& udp = win.w->remote()->udp();
    const quint16 port = freeUdpPort();
    editor::DefaultsDialog& d = win.defaults();
    type(d.listenPort(), QString::number(port));
    type(d.sendPort(), "50999");
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(udp.listenPort(), port);
    EXPECT_EQ(IniFile(folder.path("t.ini")).readInteger("Settings", "OSCListen", 0), port);
    EXPECT_EQ(IniFile(folder.path("t.ini")).readInteger("Settings", "OSCSend", 0), 50999);

    QSignalSpy arrived(&udp, &remote::UdpEndpoints::datagramArrived);
    QUdpSocket sender;
    sender.writeDatagram(QByteArray("stop"), QHostAddress::LocalHost, port);
    EXPECT_TRUE(WaitUntil([&] { return arrived.count() > 0; }, 3000));

    // A port another program holds: the warning, and OSC input stays off.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    editor::DefaultsDialog& again = win.defaults();
    type(again.listenPort(), QString::number(holder.localPort()));
    QTest::mouseClick(again.saveButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "OSC Network problem");
    EXPECT_EQ(prompts.asked[0].text,
              QString("The OSC receive port %1 is already in use.").arg(holder.localPort()));
    EXPECT_FALSE(udp.listening());
}

// What Save stores is what the next start reads: the dialog and the
// settings reader keep the same limits, so a value is either refused in the
// dialog or kept across a restart.
TEST(DefaultsDialog, WhatSaveStoresTheNextStartReads) {
    const struct {
        const char* fade;
        const char* range;
        const char* refused; // the box's title, or nullptr when saved
        const char* says;
    } cases[] = {
        {"36000", "1-32", nullptr, nullptr}, // the longest fade; every mixer channel
        {"40000", "", "Global Fade error", "0 to 36000"},
        {"10", "20-40", "Mixer Channel Range error", "1 to 32"}, // channels it does not have
        {"10", "0-33", "Mixer Channel Range error", "1 to 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fade) + " " + c.range);
        ShowFolder folder(1);
        test::ScriptedPrompter prompts;
        Window win(folder);
        editor::DefaultsDialog& d = win.defaults();
        type(d.globalFade(), c.fade);
        type(d.chnlRange(), c.range);
        const QString shownFade = d.globalFade()->text();
        QTest::mouseClick(d.saveButton(), Qt::LeftButton);
        if (c.refused) {
            ASSERT_EQ(prompts.asked.size(), 1u);
            EXPECT_EQ(prompts.asked[0].title, c.refused);
            EXPECT_TRUE(prompts.asked[0].text.contains(c.says))
                << prompts.asked[0].text.toStdString();
            EXPECT_TRUE(d.isVisible());
            EXPECT_FALSE(IniFile(folder.path("t.ini")).valueExists("Settings", "Mixer End"));
            d.close();
            continue;
        }
        EXPECT_TRUE(prompts.asked.empty());
        AppSettings next;
        next.load(IniFile(folder.path("t.ini")));
        EXPECT_EQ(next.fadeDur, shownFade.toInt());
        EXPECT_EQ(next.fadeDur, win.settings.fadeDur);
        EXPECT_EQ(next.mixerStart, win.settings.mixerStart);
        EXPECT_EQ(next.mixerEnd, win.settings.mixerEnd);
    }

    // A range an earlier version stored beyond the mixer's channels is read
    // as no range, and Save works again.
    ShowFolder folder(1);
    {
        IniFile ini(folder.path("t.ini"));
        ini.writeInteger("Settings", "Mixer Start", 20);
        ini.writeInteger("Settings", "Mixer End", 40);
        ini.save();
    }
    AppSettings read;
    read.load(IniFile(folder.path("t.ini")));
    EXPECT_EQ(read.mixerStart, 0);
    EXPECT_EQ(read.mixerEnd, 0);
    test::ScriptedPrompter prompts;
    Window win(folder, 0, true, [&](AppSettings& s) {
        s.mixerStart = read.mixerStart;
        s.mixerEnd = read.mixerEnd;
    });
    editor::DefaultsDialog& d = win.defaults();
    EXPECT_EQ(d.chnlRange()->text(), "");
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(d.isVisible());
}

// A node on 127.0.0.1 that keeps the ArtDmx packets it receives.
struct ArtNetNode {
    QUdpSocket socket;
    int packets = 0;
    ArtNetNode() {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams())
                packets += socket.receiveDatagram().data().startsWith(QByteArray("Art-Net\0", 8));
        });
    }
    // The program sends to this node from a free port of its own.
    void configure(const test::ShowFolder& folder) const {
        IniFile ini(folder.path("t.ini"));
        ini.writeInteger("DMX", "ArtNetBind", 0);
        ini.writeInteger("DMX", "ArtNetDest", socket.localPort());
        ini.save();
    }
    bool heard(int timeoutMs = 3000) {
        const int before = packets;
        return WaitUntil([&] { return packets > before; }, timeoutMs);
    }
};

// Clicking the DMX choice that is already chosen changes nothing: the
// output goes on and Save stores the node it sends to.
TEST(DefaultsDialog, ChoosingArtNetAgainKeepsTheNode) {
    ShowFolder folder(1);
    ArtNetNode node;
    node.configure(folder);
    test::ScriptedPrompter prompts;
    Window win(folder, 0, true, [](AppSettings& s) {
        s.dmxUsb = false;
        s.artPort = "127.0.0.1";
    });
    ASSERT_TRUE(node.heard()) << "the output does not run";
    editor::DefaultsDialog& d = win.defaults();
    ASSERT_TRUE(d.artNet()->isChecked());
    EXPECT_EQ(d.artPort()->text(), "127.0.0.1");
    // On its round mark, where an operator clicks it.
    QTest::mouseClick(d.artNet(), Qt::LeftButton, {}, QPoint(8, d.artNet()->height() / 2));
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked.front().title.toStdString();
    EXPECT_EQ(d.artPort()->text(), "127.0.0.1");
    EXPECT_TRUE(node.heard()) << "Art-Net stopped";
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    const IniFile ini(folder.path("t.ini"));
    EXPECT_EQ(ini.readString("DMX", "ArtPort", "?"), "127.0.0.1");
    EXPECT_FALSE(ini.readBool("DMX", "USB", true));
    EXPECT_TRUE(node.heard());
    EXPECT_TRUE(prompts.asked.empty());
}

// The bulk rewrites ask first, naming how many cues change; No leaves the
// show as it was.
TEST(DefaultsDialog, SetCuesAndSetSpeakersRewriteEveryCueAfterAsking) {
    ShowFolder folder(12);
    test::ScriptedPrompter prompts;
    Window win(folder);
    {
        // A show made on a machine with more devices, with non-sound cues
        // and one cue with its own speaker set.
        QByteArray bytes = test::readFile(folder.cue);
        auto at = [&](int row, int offset) { return row * 416 + offset; };
        for (int r = 0; r < 12; ++r)
            bytes[at(r, 341)] = r == 3 ? '1' : '4';
        bytes[at(2, 301)] = '9'; // an OSC cue
        bytes[at(4, 301)] = '3'; // a DMX cue
        bytes[at(6, 328)] = 7;   // speakers of cue 7
        test::writeFile(folder.cue, bytes);
        win.w->ReadCues();
    }
    const QByteArray before = test::readFile(folder.cue);
    ASSERT_EQ(win.table().rowCount(), 12);
    ASSERT_EQ(win.table().cell(show::Col::Device, 11), "4");
    editor::DefaultsDialog& d = win.defaults();
    d.cardpick()->setCurrentIndex(0);

    prompts.answer(BtnNo);
    QTest::mouseClick(d.setCuesButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Set Cues");
    EXPECT_EQ(prompts.asked[0].kind, MsgKind::Question);
    EXPECT_EQ(prompts.asked[0].defaultButton, BtnNo);
    EXPECT_TRUE(prompts.asked[0].text.contains("11 of the 12 cues"))
        << prompts.asked[0].text.toStdString();
    EXPECT_EQ(test::readFile(folder.cue), before);

    prompts.answer(BtnYes);
    QTest::mouseClick(d.setCuesButton(), Qt::LeftButton);
    QByteArray after = test::readFile(folder.cue);
    ASSERT_EQ(after.size(), 12 * 416);
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(after.mid(r * 416 + 340, 2), QByteArray("\x01"
                                                          "1",
                                                          2))
            << r;
        // Nothing else changed.
        EXPECT_EQ(after.mid(r * 416, 340), before.mid(r * 416, 340)) << r;
        EXPECT_EQ(after.mid(r * 416 + 342, 416 - 342), before.mid(r * 416 + 342, 416 - 342)) << r;
    }
    EXPECT_EQ(win.table().cell(show::Col::Device, 11), "1");

    win.w->selectRow(6);
    prompts.asked.clear();
    prompts.answer(BtnYes);
    QTest::mouseClick(d.setSpeakersButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Set Speakers");
    EXPECT_EQ(prompts.asked[0].defaultButton, BtnNo);
    EXPECT_TRUE(prompts.asked[0].text.contains("11 of the 12 cues"))
        << prompts.asked[0].text.toStdString();
    EXPECT_TRUE(prompts.asked[0].text.contains("cue 7")) << prompts.asked[0].text.toStdString();
    after = test::readFile(folder.cue);
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(static_cast<int>(after[r * 416 + 328]), 7) << r;
    EXPECT_EQ(win.settings.speakers, 7);
    d.close();
}

// Return with the keyboard on "Set Cues " (the operator tabbed on, meaning
// Save) saves; it never rewrites the show unasked.
TEST(DefaultsDialog, ReturnOnAFocusedBulkButtonDoesNotRewriteTheShow) {
    for (const char* button : {"setsound", "setspkr"}) {
        SCOPED_TRACE(button);
        ShowFolder folder(5);
        test::ScriptedPrompter prompts;
        Window win(folder);
        QByteArray bytes = test::readFile(folder.cue);
        for (int r = 0; r < 5; ++r) {
            bytes[r * 416 + 341] = '3';
            bytes[r * 416 + 328] = static_cast<char>(r);
        }
        test::writeFile(folder.cue, bytes);
        win.w->ReadCues();
        editor::DefaultsDialog& d = win.defaults();
        QApplication::setActiveWindow(&d);
        auto* target = d.findChild<QPushButton*>(button);
        ASSERT_TRUE(target);
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : static_cast<QWidget*>(&d),
                            Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << "the button is not in the Tab order";
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(test::readFile(folder.cue), bytes);
        for (const auto& m : prompts.asked)
            EXPECT_EQ(m.defaultButton, BtnNo) << m.title.toStdString();
        EXPECT_FALSE(d.isVisible()) << "Return is Save";
        EXPECT_TRUE(IniFile(folder.path("t.ini")).valueExists("Settings", "FadeDur"));
    }
}

// The dialog on a small screen, typed into from the keyboard.
TEST(DefaultsDialog, FitsTheScreenAndTypingReplacesTheFirstField) {
    ShowFolder folder(1);
    test::ScriptedPrompter prompts;
    Window win(folder);
    editor::DefaultsDialog& d = win.defaults();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }, 2000));
    const QRect screen = d.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(d.frameGeometry())) << "the dialog is larger than the screen";
    for (QPushButton* b : {d.saveButton(), d.exitButton()}) {
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(screen.contains(r)) << b->text().toStdString() << " off the screen";
        EXPECT_TRUE(d.rect().contains(QRect(d.mapFromGlobal(r.topLeft()), r.size())));
    }
    // The first field has the keyboard with its text selected: typing
    // replaces it.
    ASSERT_EQ(QApplication::focusWidget(), d.globalFade());
    QTest::keyClicks(d.globalFade(), "33");
    EXPECT_EQ(d.globalFade()->text(), "33");
    // Every stop of the Tab order shows where the keyboard is: the "Cue
    // Device" label (a mouse click reloads the devices) is not one of them.
    QSet<QWidget*> visited;
    for (int i = 0; i < 60; ++i) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        EXPECT_NE(f->objectName(), "cardpickLabel");
        if (visited.contains(f))
            break;
        visited.insert(f);
        QTest::keyClick(f, Qt::Key_Tab);
    }
    d.close();
}

// The mixer sender is up from the start: the log says so and the dialog
// shows its "Connected to Mixer" mark.
TEST(DefaultsDialog, TheMixerSenderIsConnected) {
    ShowFolder folder(1);
    test::ScriptedPrompter prompts;
    // The start-up's log lines go to the folder the program starts in.
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.dir.path());
    Window win(folder, 0, true, [](AppSettings& s) { s.logging = 1; });
    editor::DefaultsDialog& d = win.defaults();
    auto* mark = d.findChild<QWidget*>("UDPconnect");
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(QString::fromLatin1(test::readFile(folder.path("LogFile.txt")))
                    .contains("UDPClient2 connected."));
    d.close();
    QDir::setCurrent(before);
}

TEST(FileTools, ImportAppendAndCreateEndInTheReadShow) {
    ShowFolder folder(10);
    test::ScriptedPrompter prompts;
    test::ScriptedFileDialogs dialogs;
    Window win(folder);

    // Append 5 cues whose control cue names their own cue 2.
    std::vector<test::RawRecord> more;
    for (int i = 0; i < 5; ++i)
        more.push_back(test::RawRecord::sound("B" + QByteArray::number(i + 1), "a.wav"));
    more[2].text(121, "2").text(342, "3");
    test::writeFile(folder.path("more.cue"), test::joinRecords(more));
    dialogs.open = folder.path("more.cue");
    win.w->fileTools()->appendCueFile();
    ASSERT_EQ(win.table().rowCount(), 15);
    EXPECT_EQ(win.table().cell(show::Col::FileName, 12), "12");

    // Import a 328-byte show: it becomes the current show.
    QByteArray old(3 * 328, '\0');
    for (int i = 0; i < 3; ++i) {
        old[i * 328] = 2;
        old[i * 328 + 1] = 'O';
        old[i * 328 + 2] = static_cast<char>('1' + i);
        old.replace(i * 328 + 101, 6,
                    QByteArray("\x05"
                               "a.wav",
                               6));
    }
    test::writeFile(folder.path("old.cue"), old);
    dialogs.open = folder.path("old.cue");
    dialogs.save = folder.path("imported");
    win.w->fileTools()->importTessalyFile();
    EXPECT_EQ(win.w->currentShow().path(), folder.path("imported.cue"));
    ASSERT_EQ(win.table().rowCount(), 3);
    EXPECT_EQ(win.table().description(2), "O3");
    EXPECT_EQ(QFileInfo(folder.path("imported.cue")).size(), 1248);

    // Create from files with the Options dialog's boxes clicked.
    QDir().mkpath(folder.path("media"));
    const QStringList files = {folder.path("media/1 one.wav"), folder.path("media/2 two.wav")};
    for (const QString& f : files)
        QFile::copy(folder.path("a.wav"), f);
    dialogs.openMany = files;
    dialogs.save = folder.path("made.cue");
    QTimer::singleShot(200, [&] {
        PlaylistOptionsDialog* o = win.w->fileTools()->optionsDialog();
        if (!o->isVisible())
            return;
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(o->fadeOutBox()),
                                   static_cast<QAbstractButton*>(o->noFadeInButton())}) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
        }
        QTest::mouseClick(o->findChild<QPushButton*>(), Qt::LeftButton);
    });
    win.w->fileTools()->createFromFiles();
    EXPECT_EQ(win.w->currentShow().path(), folder.path("made.cue"));
    ASSERT_EQ(win.table().rowCount(), 4);
    EXPECT_EQ(win.table().description(1), "Fade cue for 1 one");
    EXPECT_EQ(win.table().cell(show::Col::LeftLevel, 0), "100");
    EXPECT_TRUE(QFileInfo(folder.path("2 two.wav")).isFile());
    // The check boxes are cleared for next time; the fade-in choice is kept.
    EXPECT_FALSE(win.w->fileTools()->optionsDialog()->fadeOutBox()->isChecked());
    EXPECT_TRUE(win.w->fileTools()->optionsDialog()->noFadeInButton()->isChecked());
    for (const auto& m : prompts.asked)
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
}

// A show appended from another folder keeps finding its media: its relative
// names are rewritten for this show's folder.
TEST(FileTools, AnAppendedShowFromAnotherFolderFindsItsMedia) {
    ShowFolder folder(2);
    test::ScriptedPrompter prompts;
    test::ScriptedFileDialogs dialogs;
    Window win(folder);
    QDir().mkpath(folder.path("other/sounds"));
    QFile::copy(folder.path("a.wav"), folder.path("other/sounds/b.wav"));
    QFile::copy(folder.path("a.wav"), folder.path("other/c.mp4"));
    std::vector<test::RawRecord> more = {
        test::RawRecord::sound("B1", "sounds\\b.wav"), // written on Windows
        test::RawRecord::sound("B2", "c.mp4;0,10"),
        test::RawRecord::sound("B3", folder.path("a.wav").toUtf8()), // absolute: kept
        test::RawRecord::sound("B4", "1@255"),
    };
    more[1].text(300, "4"); // a video cue with its times
    more[3].text(300, "3"); // a DMX cue: its text is no file
    test::writeFile(folder.path("other/more.cue"), test::joinRecords(more));
    dialogs.open = folder.path("other/more.cue");
    win.w->fileTools()->appendCueFile();
    ASSERT_EQ(win.table().rowCount(), 6);
    EXPECT_EQ(win.table().cell(show::Col::FileName, 2), "other/sounds/b.wav");
    EXPECT_EQ(win.table().cell(show::Col::FileName, 3), "other/c.mp4;0,10");
    EXPECT_EQ(win.table().cell(show::Col::FileName, 4), folder.path("a.wav"));
    EXPECT_EQ(win.table().cell(show::Col::FileName, 5), "1@255");
    for (const auto& m : prompts.asked)
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
}

// Old Sound cues imported while new cues start as Video cues stay Sound cues.
TEST(FileTools, ImportedOldSoundCuesStaySoundCues) {
    ShowFolder folder(1);
    test::ScriptedPrompter prompts;
    test::ScriptedFileDialogs dialogs;
    Window win(folder, 0, true, [](AppSettings& s) { s.cueType = 2; });
    QByteArray old(2 * 308, '\0');
    for (int i = 0; i < 2; ++i) {
        old.replace(i * 308, 3, QByteArray("\x02S") + QByteArray::number(i));
        old.replace(i * 308 + 121, 6,
                    QByteArray("\x05"
                               "a.wav",
                               6));
        old.replace(i * 308 + 300, 2, QByteArray("\x01") + QByteArray::number(i)); // "0", "1"
    }
    test::writeFile(folder.path("pro.cue"), old);
    dialogs.open = folder.path("pro.cue");
    dialogs.save = folder.path("imported.cue");
    win.w->fileTools()->importTessalyProFile();
    ASSERT_EQ(win.table().rowCount(), 2);
    EXPECT_EQ(win.table().cell(show::Col::CueType, 0), "2");
    EXPECT_EQ(win.table().cell(show::Col::CueType, 1), "2");
    for (const auto& m : prompts.asked)
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
}

TEST(FileTools, AMovieWithoutSoundGetsItsLengthFromItsContainer) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed to make the movie";
    ShowFolder folder(1);
    test::ScriptedPrompter prompts;
    test::ScriptedFileDialogs dialogs;
    Window win(folder);
    const QString movie = folder.path("1 clip.mp4");
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=64x48:d=2.5:r=10",
                     "-pix_fmt", "yuv420p", movie});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_TRUE(QFileInfo(movie).isFile());
    dialogs.openMany = {movie};
    dialogs.save = folder.path("movie.cue");
    QTimer::singleShot(200, [&] {
        if (auto* o = win.w->fileTools()->optionsDialog(); o->isVisible())
            QTest::mouseClick(o->findChild<QPushButton*>(), Qt::LeftButton);
    });
    win.w->fileTools()->createFromFiles();
    ASSERT_EQ(win.table().rowCount(), 1);
    EXPECT_EQ(win.table().cell(show::Col::FileName, 0), movie + ";0,25");
    EXPECT_EQ(win.table().cell(show::Col::CueType, 0), "4");
}
