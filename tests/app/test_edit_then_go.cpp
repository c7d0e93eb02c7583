// The show re-read under the running program: after the cue edit dialog
// saves a changed cue the next GO plays the cue as saved (its start level and
// start time), through the real player onto a capture device.
#include <cmath>
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/CueListEditing.h"
#include "app/MainWindow.h"
#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "playback/AudioDevices.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;

namespace {
// Peak of the first channel between two times (seconds) of a capture.
float peakBetween(const audio::WavData& w, double from, double to) {
    float peak = 0;
    for (auto i = static_cast<std::size_t>(from * 44100);
         i < static_cast<std::size_t>(to * 44100) && i < w.frames(); ++i)
        peak = std::max(peak, std::abs(w.samples[i * w.channels]));
    return peak;
}
} // namespace

TEST(EditThenGo, TheNextGoPlaysTheCueAsSaved) {
    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    // Two seconds of silence, then two of steady level 0.25.
    audio::WavData file;
    file.channels = 2;
    file.sampleRate = 44100;
    file.samples.assign(2 * 44100 * 4, 0.0f);
    std::fill(file.samples.begin() + 2 * 44100 * 2, file.samples.end(), 0.25f);
    ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), file));
    const QString cue = dir.filePath("show.cue");
    ASSERT_TRUE(test::writeFile(
        cue, test::joinRecords({test::RawRecord::sound("One", "a.wav").f64(384, 4.0)})));
    AppSettings settings;
    test::onFreePorts(settings);
    CommandLine cl;
    cl.cueFile = cue;
    const QString capture = dir.filePath("capture.wav");
    cl.audio = "wav:" + capture + ",2";
    MainWindow w(settings, cl, dir.filePath("t.ini"));
    QSignalSpy spy(&w, &MainWindow::firstActivationDone);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));

    // Edit: start at 2 s, both start levels 40 (the end levels follow without
    // a mix time), then Save, as the operator would.
    editor::CueEditDialog& dialog = w.cueListEditing()->dialog();
    QTimer driver;
    driver.setInterval(10);
    bool saved = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (saved || QApplication::activeModalWidget() != &dialog)
            return;
        saved = true;
        editor::CueEditWidgets& c = dialog.widgets();
        c.starttime->setText("2");
        c.RxSlider[0]->setValue(40);
        c.RxSlider[1]->setValue(40);
        dialog.setEditModified(true);
        QTest::mouseClick(c.btnsave, Qt::LeftButton);
    });
    driver.start();
    w.EditClick();
    driver.stop();
    ASSERT_TRUE(saved);
    ASSERT_FALSE(dialog.isVisible());
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();

    // GO from the keyboard, right after the dialog closed.
    const std::uint64_t goAt = w.services().audio->engine().framesOut(1);
    QTest::keyClick(w.cueList(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return w.currentShow().table().runtime(0).active; }, 2000));
    Wait(1000);
    w.close();
    audio::WavData heard;
    ASSERT_TRUE(audio::readWav(capture.toStdString(), heard));
    const double go = static_cast<double>(goAt) / 44100;
    // From the new start point at once, at the new level: 0.25 x 0.4.
    const float level = peakBetween(heard, go + 0.2, go + 0.9);
    EXPECT_NEAR(level, 0.1f, 0.02f);
}
