// Settings defaults and round trip, command-line rules, the main window's
// caption and first activation.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PositionLink.h"
#include "app/TransportBar.h"
#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "editor/speakers/PositionWindow.h"
#include "playback/AudioDevices.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"
#include <QPushButton>

using namespace tessaly;

TEST(AppSettings, DefaultsWhenTheFileIsEmptyOrUnreadable) {
    IniFile ini;
    ini.writeString("Settings", "Runmode", "x3"); // unreadable: default
    ini.writeString("settings", "ClkColor", "255");
    AppSettings s;
    s.load(ini);
    EXPECT_EQ(s.runMode, 0);
    EXPECT_EQ(s.clkColor, 255);
    EXPECT_EQ(s.style, "Charcoal Dark Slate");
    EXPECT_EQ(s.bgndColor, -16777201);
    EXPECT_EQ(s.playKey, 13);
    EXPECT_EQ(s.bufferLen, 500);
    EXPECT_EQ(s.oscAddress, "/vxsound");
    EXPECT_EQ(s.mixerPort, 10023);
    EXPECT_EQ(s.lastCueFile, "No File");
    EXPECT_TRUE(s.syncUdp);
    EXPECT_TRUE(s.dmxUsb);
    EXPECT_EQ(s.midiInPort, "None");
}

TEST(AppSettings, ShutdownRoundTripAndItsExceptions) {
    AppSettings s;
    s.runMode = 2; // Num Pad: the Play key is not written
    s.playKey = 32;
    s.top = 11;
    s.secondVideo = "net";
    s.recentFiles = {"/a.cue", "/b.cue"};
    s.speakerNames = {"Card A", "Card B"};
    s.font.name = "Arial";
    s.getPlay = true;
    IniFile ini;
    ini.writeInteger("Settings", "Top", 500);
    ini.writeString("RecentFiles", "Item7", "stale");
    s.saveAtShutdown(ini, /*windowNormal=*/false);
    EXPECT_EQ(ini.readInteger("Settings", "Top", 0), 500); // maximised: placement kept
    EXPECT_FALSE(ini.valueExists("Settings", "PlayKey"));
    EXPECT_EQ(ini.readString("Settings", "SecondVideo", ""), "NET");
    EXPECT_FALSE(ini.valueExists("RecentFiles", "Item7"));

    AppSettings back;
    back.load(ini);
    EXPECT_EQ(back.runMode, 2);
    EXPECT_EQ(back.recentFiles, s.recentFiles);
    EXPECT_EQ(back.speakerNames, s.speakerNames);
    EXPECT_EQ(back.font.name, "Arial");
    EXPECT_FALSE(back.sendPlay); // GetPlay forces SendPlay off

    s.saveAtShutdown(ini, true);
    EXPECT_EQ(ini.readInteger("Settings", "Top", 0), 11);
}

// Numbers beyond their sane range take their defaults: a huge window or
// buffer would fail the start, a window off every screen would be lost.
TEST(AppSettings, NumbersOutsideTheirRangeAndTextsBeyondTheirLengthTakeTheirDefaults) {
    const AppSettings d;
    const struct {
        const char* key;
        const char* value;
        int AppSettings::*field;
        int expected;
    } cases[] = {
        {"BufferLen", "2147483647", &AppSettings::bufferLen, d.bufferLen},
        {"BufferLen", "0", &AppSettings::bufferLen, 0}, // 0: the device's own buffer
        {"BufferLen", "5000", &AppSettings::bufferLen, 5000},
        {"BumpWait", "0", &AppSettings::bumpWait, d.bumpWait},
        {"FadeDur", "-5", &AppSettings::fadeDur, d.fadeDur},
        {"CueVolume", "101", &AppSettings::cueVolume, d.cueVolume},
        {"MasterLevel", "-2147483648", &AppSettings::masterLevel, d.masterLevel},
        {"Runmode", "6", &AppSettings::runMode, d.runMode},
        {"VolumeCurve", "3", &AppSettings::volumeCurve, d.volumeCurve},
        {"Device", "0", &AppSettings::device, d.device},
        {"MidiChannel", "17", &AppSettings::midiChannel, d.midiChannel},
        {"OSCListen", "65536", &AppSettings::oscListen, d.oscListen},
        {"OSCListen", "0", &AppSettings::oscListen, 0}, // any free port
        {"NetPort", "65535", &AppSettings::netPort, d.netPort},
        {"MRUMax", "100000", &AppSettings::mruMax, d.mruMax},
        {"AutoIncVal", "0", &AppSettings::autoIncVal, d.autoIncVal},
        {"Mixer End", "33", &AppSettings::mixerEnd, d.mixerEnd},
        {"DoubleGoGuard", "400", &AppSettings::doubleGoGuardMs, 400},
        {"DoubleGoGuard", "-1", &AppSettings::doubleGoGuardMs, 0},
        {"DoubleGoGuard", "60000", &AppSettings::doubleGoGuardMs, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        IniFile ini;
        ini.writeString("Settings", c.key, c.value);
        AppSettings s;
        s.load(ini);
        EXPECT_EQ(s.*c.field, c.expected);
    }

    // Texts beyond their sane length take their defaults; a long path stays.
    const QString huge(100000, QLatin1Char('H'));
    const struct {
        const char* section;
        const char* key;
        QString AppSettings::*field;
    } texts[] = {
        {"Settings", "Clock", &AppSettings::clock},
        {"Settings", "Style", &AppSettings::style},
        {"Settings", "OSCHost", &AppSettings::oscHost},
        {"Settings", "OSCAddress", &AppSettings::oscAddress},
        {"Settings", "X32Host", &AppSettings::x32Host},
        {"Settings", "Mixer IP", &AppSettings::mixerIp},
        {"Settings", "SyncIP", &AppSettings::syncIp},
        {"Settings", "DeviceName", &AppSettings::deviceName},
        {"Settings", "MidiInPort", &AppSettings::midiInPort},
        {"CueFile", "Last", &AppSettings::lastCueFile},
        {"DMX", "ArtPort", &AppSettings::artPort},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.key);
        IniFile ini;
        ini.writeString(t.section, t.key, huge);
        AppSettings s;
        s.load(ini);
        EXPECT_EQ(s.*t.field, d.*t.field);
    }
    {
        IniFile ini;
        const QString path = QStringLiteral("/shows/") + QString(300, QLatin1Char('p'));
        ini.writeString("CueFile", "Last", path);
        ini.writeString("Settings", "Clock", "hh:mm");
        ini.writeString("RecentFiles", "Count", "2");
        ini.writeString("RecentFiles", "Item0", huge);
        ini.writeString("RecentFiles", "Item1", path);
        AppSettings s;
        s.load(ini);
        EXPECT_EQ(s.lastCueFile, path);
        EXPECT_EQ(s.clock, QStringLiteral("hh:mm"));
        EXPECT_EQ(s.recentFiles, QStringList{path});
    }

    // The screens' areas for windows; a window with its frame (8 wider, 38
    // taller) that lies wholly on them stays, any other is fitted.
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct {
        int left, top, width, height; // as stored (any numbers)
        QRect fitted;
    } windows[] = {
        {100, 100, 1000, 700, QRect{100, 100, 1000, 700}},
        {2000, 50, 1100, 720, QRect{2000, 50, 1100, 720}},           // on the second screen
        {1800, 100, 1300, 800, QRect{1800, 100, 1300, 800}},         // across both
        {1800, 100, 3000, 900, QRect{1920, 86, 1272, 900}},          // beyond both: the second
        {100, 100, 100000, 100000, QRect{0, 0, 1912, 1042}},         // larger than every screen
        {100, 100, 2147483647, 2147483647, QRect{0, 0, 1912, 1042}}, // and would overflow
        {80, 80, 1100, 1040, QRect{80, 2, 1100, 1040}},              // too low: moved up
        {1000, 500, 1100, 720, QRect{812, 322, 1100, 720}},          // sticks out right and below
        {5000, 100, 800, 600, QRect{80, 80, 800, 600}},              // right of every screen
        {100, -500, 800, 600, QRect{80, 80, 800, 600}},              // title bar above them
        {2147483647, 2147483647, 800, 600, QRect{80, 80, 800, 600}}, // far away
        {-2147483647 - 1, 0, 800, 600, QRect{80, 80, 800, 600}},
        {100, 100, 0, -5, QRect{100, 100, 1100, 720}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(w.left)
                         .arg(w.top)
                         .arg(w.width)
                         .arg(w.height)
                         .toStdString());
        AppSettings s;
        s.left = w.left;
        s.top = w.top;
        s.width = w.width;
        s.height = w.height;
        s.fitToScreens(screens);
        EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), w.fitted);
    }
    // A laptop screen whose panel takes its top 27 pixels: the design
    // placement of the first start moves up to fit, its size kept.
    AppSettings laptop;
    laptop.fitToScreens({QRect(0, 27, 1366, 741)});
    EXPECT_EQ(QRect(laptop.left, laptop.top, laptop.width, laptop.height),
              QRect(80, 27, 1100, 703));
    AppSettings edit;
    edit.editTop = 3000;
    edit.editLeft = 40;
    edit.fitToScreens(screens);
    EXPECT_EQ(edit.editTop, -1); // placed beside the main window again
    EXPECT_EQ(edit.editLeft, -1);
    AppSettings noScreens;
    noScreens.width = 100000;
    noScreens.fitToScreens({});
    EXPECT_EQ(noScreens.width, d.width);
}

TEST(CommandLine, OptionsAndCueFileResolution) {
    const CommandLine cl = parseCommandLine({"tessaly", "--settings", "/x/t.ini", "--audio",
                                             "wav:/tmp/c.wav,8", "--batch", "show.cue"});
    EXPECT_EQ(cl.settingsFile, "/x/t.ini");
    EXPECT_EQ(cl.audio, "wav:/tmp/c.wav,8");
    EXPECT_TRUE(cl.batch);
    EXPECT_EQ(cl.cueFile, "show.cue");
    EXPECT_TRUE(cl.error.isEmpty());
    EXPECT_FALSE(parseCommandLine({"tessaly", "--audio", "speaker"}).error.isEmpty());
    // Each --audio is the next device: a show device and an audition device.
    EXPECT_EQ(parseCommandLine({"tessaly", "--audio", "wav:/a.wav", "--audio=wav:/b.wav,2"}).audio,
              "wav:/a.wav\nwav:/b.wav,2");
    EXPECT_FALSE(parseCommandLine({"tessaly", "--bogus"}).error.isEmpty());

    EXPECT_EQ(resolveCueArgument("/abs/show.cue", "/prog"), "/abs/show.cue");
    EXPECT_EQ(resolveCueArgument("nowhere-here.cue", "/prog"), "/prog/nowhere-here.cue");
}

TEST(MainWindow, OpensTheCommandLineShowAtFirstActivation) {
    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    const QString cue = dir.filePath("show.cue");
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.samples.assign(2 * 4410, 0.1f);
    ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
    ASSERT_TRUE(test::writeFile(cue, test::joinRecords({test::RawRecord::sound("One", "a.wav"),
                                                        test::RawRecord::sound("Two", "a.wav")})));
    AppSettings settings;
    test::onFreePorts(settings);
    CommandLine cl;
    cl.cueFile = cue;
    MainWindow w(settings, cl, dir.filePath("t.ini"));
    EXPECT_EQ(w.windowTitle(), "Tessaly Premium Plus - Please Open your Cue file");
    QSignalSpy spy(&w, &MainWindow::firstActivationDone);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    EXPECT_EQ(w.windowTitle(), "Tessaly Premium Plus - using " + cue);
    EXPECT_EQ(w.cueList()->model()->rowCount(), 2);
    EXPECT_EQ(w.cueList()->model()->index(1, 2).data().toString(), "Two");
    EXPECT_EQ(w.cueList()->model()->index(1, 0).data().toInt(), 2);
    EXPECT_EQ(w.selectedRow(), 0);
    EXPECT_EQ(w.typeList().items.size(), 7); // built even without auto-open
    EXPECT_TRUE(prompts.asked.empty())
        << prompts.asked[0].text.toStdString(); // row 0 armed quietly
    EXPECT_EQ(IniFile(dir.filePath("t.ini")).readString("CueFile", "Last", ""), cue);
}

// The Play button, a double click and a hot key each start their cue through
// the real engine; the capture device hears them.
TEST(MainWindow, PlayButtonDoubleClickAndHotKeyStartCues) {
    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.samples.assign(2 * 44100 * 3, 0.25f);
    ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
    const QString cue = dir.filePath("show.cue");
    ASSERT_TRUE(test::writeFile(
        cue, test::joinRecords({test::RawRecord::sound("One", "a.wav"),
                                test::RawRecord::sound("Two", "a.wav"),
                                test::RawRecord::sound("Three", "a.wav").i32(332, 3)})));
    AppSettings settings;
    test::onFreePorts(settings);
    CommandLine cl;
    cl.cueFile = cue;
    cl.audio = "wav:" + dir.filePath("capture.wav") + ",2";
    MainWindow w(settings, cl, dir.filePath("t.ini"));
    QSignalSpy spy(&w, &MainWindow::firstActivationDone);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    const show::CueTable& table = w.currentShow().table();

    QTest::mouseClick(w.transport()->playButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return table.runtime(0).active; }, 2000));

    const QRect second = w.cueList()->visualRect(w.cueList()->model()->index(1, 2));
    QTest::mouseClick(w.cueList()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(w.cueList()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(WaitUntil([&] { return table.runtime(1).active; }, 2000));

    QTest::keyClick(w.cueList(), Qt::Key_F3);
    EXPECT_TRUE(WaitUntil([&] { return table.runtime(2).active; }, 2000));
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();

    Wait(300);
    w.close();
    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(dir.filePath("capture.wav").toStdString(), heard));
    float peak = 0;
    for (float s : heard.samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.3f); // three cues at 0.25 x 0.8 each, summed
}

// The demo show as a new user plays it: Play starts the opening chord (fading
// in over 3 s), Play again starts the 3 s wait, after which the fade-out cue
// plays by itself and takes the chord down over 3 s. The capture device
// hears exactly that envelope.
TEST(MainWindow, DemoShowPlaysAsDesigned) {
    QTemporaryDir dir;
    for (const char* name : {"demo.cue", "opening_chord.wav", "bell.wav", "room_bed.wav"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_DEMO_DIR "/") + name, dir.filePath(name)));
    test::ScriptedPrompter prompts;
    AppSettings settings;
    test::onFreePorts(settings);
    CommandLine cl;
    cl.cueFile = dir.filePath("demo.cue");
    const QString capture = dir.filePath("capture.wav");
    cl.audio = "wav:" + capture + ",2";
    MainWindow w(settings, cl, dir.filePath("t.ini"));
    QSignalSpy spy(&w, &MainWindow::firstActivationDone);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    const show::CueTable& table = w.currentShow().table();

    QTest::mouseClick(w.transport()->playButton(), Qt::LeftButton);     // OPEN
    ASSERT_TRUE(WaitUntil([&] { return w.selectedRow() == 1; }, 2000)); // Adv at Start
    Wait(200);
    QTest::mouseClick(w.transport()->playButton(), Qt::LeftButton); // WAIT
    // The wait ends after 3 s and the fade cue plays by itself.
    ASSERT_TRUE(WaitUntil([&] { return table.runtime(2).active || w.selectedRow() >= 2; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 6000)); // faded out
    Wait(300);
    w.close();
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();

    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(capture.toStdString(), heard));
    // Loudness (RMS of the left channel) over 100 ms windows.
    auto rmsAt = [&](std::size_t start) {
        double sum = 0;
        const std::size_t n = 4410;
        for (std::size_t i = start; i < start + n && i < heard.frames(); ++i)
            sum += heard.samples[2 * i] * heard.samples[2 * i];
        return std::sqrt(sum / n);
    };
    std::size_t first = 0; // the first audible frame: GO
    while (first < heard.frames() && std::abs(heard.samples[2 * first]) < 1e-4f)
        ++first;
    ASSERT_LT(first, heard.frames());
    const double at1 = rmsAt(first + 44100 * 1 - 2205);
    const double at2 = rmsAt(first + 44100 * 2 - 2205);
    // Full level between the end of the fade-in (3 s) and the fade-out, which
    // starts when the 3 s wait, begun a little after GO, has run.
    const double full = rmsAt(first + 44100 * 3);
    // A linear fade-in over 3 s: a third and two thirds of full level.
    EXPECT_NEAR(at1 / full, 1.0 / 3, 0.06);
    EXPECT_NEAR(at2 / full, 2.0 / 3, 0.06);
    // Silent at the end of the fade-out: the wait (pressed ~0.2 s after GO)
    // runs 3 s, the fade 3 s.
    std::size_t last = heard.frames();
    while (last > first && std::abs(heard.samples[2 * (last - 1)]) < 1e-4f)
        --last;
    const double endSeconds = static_cast<double>(last - first) / 44100;
    EXPECT_GT(endSeconds, 6.0);
    EXPECT_LT(endSeconds, 7.5);
}

// The transport buttons reach the player: Pause and Resume hold and continue
// a cue, Stop All silences everything and the show can be played again.
// A show of one sound cue (`seconds` of steady tone) in a temporary folder,
// opened in the main window on a capture device that records "capture.wav".
struct OneSoundWindow {
    void open(int seconds) {
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        tone.samples.assign(static_cast<std::size_t>(2 * 44100 * seconds), 0.25f);
        ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        const QString cue = dir.filePath("show.cue");
        ASSERT_TRUE(test::writeFile(cue, test::RawRecord::sound("One", "a.wav").b));
        test::onFreePorts(settings);
        cl.cueFile = cue;
        cl.audio = "wav:" + dir.filePath("capture.wav") + ",2";
        window = std::make_unique<MainWindow>(settings, cl, dir.filePath("t.ini"));
        QSignalSpy spy(window.get(), &MainWindow::firstActivationDone);
        window->show();
        ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    }
    QTemporaryDir dir;
    AppSettings settings;
    CommandLine cl;
    std::unique_ptr<MainWindow> window;
};

TEST(MainWindow, PauseResumeAndStopAllButtons) {
    test::ScriptedPrompter prompts;
    OneSoundWindow one;
    ASSERT_NO_FATAL_FAILURE(one.open(4));
    MainWindow& w = *one.window;
    const show::CueTable& table = w.currentShow().table();
    audio::Engine& engine = w.services().audio->engine();
    auto state = [&] { return engine.state(table.runtime(0).mixer); };

    QTest::mouseClick(w.transport()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return table.runtime(0).active; }, 2000));
    QTest::mouseClick(w.transport()->pauseButton(), Qt::LeftButton);
    EXPECT_EQ(state(), audio::PlayState::Paused);
    QTest::mouseClick(w.transport()->resumeButton(), Qt::LeftButton);
    EXPECT_EQ(state(), audio::PlayState::Playing);

    QTest::mouseClick(w.transport()->stopAllButton(), Qt::LeftButton);
    EXPECT_FALSE(table.runtime(0).active);
    const std::uint64_t stoppedAt = engine.framesOut(1);
    Wait(400);
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
    w.close();
    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(one.dir.filePath("capture.wav").toStdString(), heard));
    float tail = 0;
    for (std::size_t i = static_cast<std::size_t>(stoppedAt) + 4410; i < heard.frames(); ++i)
        tail = std::max(tail, std::abs(heard.samples[2 * i]));
    EXPECT_EQ(tail, 0.0f); // silence after Stop All
}

// The time display is the time button: clicked while a sound plays it pops up
// the "Position" window with the sound's length and place; moving the slider
// moves the sound and the time-left label shows the new place. While the sound
// is paused the window does not open.
TEST(MainWindow, PositionWindowShowsAndMovesTheLastSound) {
    OneSoundWindow one;
    ASSERT_NO_FATAL_FAILURE(one.open(10));
    MainWindow& w = *one.window;
    const show::CueTable& table = w.currentShow().table();
    audio::Engine& engine = w.services().audio->engine();
    QLabel* timeButton = w.transport()->cueTimeLabel();
    auto clickTime = [&] {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                            timeButton->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(timeButton, &release);
    };
    editor::speakers::PositionWindow& window = w.positionLink()->window();

    clickTime(); // nothing plays: no window
    EXPECT_FALSE(window.isVisible());

    QTest::mouseClick(w.transport()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return table.runtime(0).active; }, 2000));
    Wait(1200);
    clickTime();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.slider()->maximum(), 10);
    EXPECT_GE(window.slider()->value(), 1);
    EXPECT_LE(window.slider()->value(), 3);

    window.slider()->setValue(7);
    const std::uint32_t source = table.runtime(0).source;
    const double at = engine.bytesToSeconds(source, engine.position(source));
    EXPECT_GE(at, 7.0);
    EXPECT_LT(at, 7.5);
    EXPECT_EQ(window.labelText(), "00:07");
    EXPECT_EQ(w.transport()->timeLeftLabel()->text(), "00:07");

    window.hideWindow();
    QTest::mouseClick(w.transport()->pauseButton(), Qt::LeftButton);
    ASSERT_EQ(engine.state(table.runtime(0).mixer), audio::PlayState::Paused);
    clickTime();
    EXPECT_FALSE(window.isVisible());
}

// The window destroyed (not closed) while sounds of every kind play: a
// sound with equaliser and reverb, a mono one, a loop and one fading out.
// Each leaves the engine before the cue data it used; the capture, written
// to its end, still holds what was heard.
TEST(MainWindow, DestroyedWhileSoundsPlay) {
    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.samples.assign(2 * 44100 * 4, 0.2f);
    ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
    const QString cue = dir.filePath("show.cue");
    using test::RawRecord;
    ASSERT_TRUE(test::writeFile(
        cue, test::joinRecords(
                 {RawRecord::sound("Effects", "a.wav")
                      .i32(332, 3)
                      .i32(280, 6)
                      .i32(292, -6)
                      .i32(296, 1000),
                  RawRecord::sound("Mono", "a.wav").i32(332, 4).text(344, "0"),
                  RawRecord::sound("Loop", "a.wav").i32(332, 5).text(264, "1").f64(384, 0.5),
                  RawRecord::sound("Fading", "a.wav").i32(332, 6).i32(268, 5)})));
    AppSettings settings;
    test::onFreePorts(settings);
    CommandLine cl;
    cl.cueFile = cue;
    const QString capture = dir.filePath("capture.wav");
    cl.audio = "wav:" + capture + ",2";
    auto w = std::make_unique<MainWindow>(settings, cl, dir.filePath("t.ini"));
    QSignalSpy spy(w.get(), &MainWindow::firstActivationDone);
    w->show();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    const show::CueTable& table = w->currentShow().table();
    for (int row = 0; row < 4; ++row) {
        QTest::keyClick(w->cueList(), static_cast<Qt::Key>(Qt::Key_F3 + row));
        EXPECT_TRUE(WaitUntil([&] { return table.runtime(row).active; }, 2000)) << row;
    }
    QTest::mouseClick(w->transport()->fadeButton(), Qt::LeftButton);
    Wait(300);
    w.reset();

    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(capture.toStdString(), heard));
    float peak = 0;
    for (float s : heard.samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.3f);
}
