#pragma once
// The operator's window on a small show of its own: a folder with a tone and
// a cue file of plain sound cues, and the main window opened on it (all
// listening endpoints on free ports, the sound into a capture file), shown
// and through its first activation.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <vector>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"

namespace tessaly::test {

struct ShowFolder {
    QTemporaryDir dir;
    QString cue;
    // `count` cues "Cue 1".. on the same stereo tone of `seconds`, each with
    // that Advance text.
    explicit ShowFolder(int count, const QByteArray& advance = "0", double seconds = 3) {
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        tone.samples.assign(static_cast<size_t>(2 * 44100 * seconds), 0.25f);
        EXPECT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
        std::vector<RawRecord> records;
        for (int i = 0; i < count; ++i)
            records.push_back(
                RawRecord::sound("Cue " + QByteArray::number(i + 1), "a.wav").text(303, advance));
        cue = dir.filePath("show.cue");
        EXPECT_TRUE(writeFile(cue, joinRecords(records)));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

struct ShowWindow {
    AppSettings settings;
    CommandLine cl;
    std::unique_ptr<MainWindow> w;
    // `adjust` changes the settings the window starts with.
    explicit ShowWindow(const ShowFolder& folder, int runMode = 0, bool withShow = true,
                        const std::function<void(AppSettings&)>& adjust = {}) {
        settings.runMode = runMode;
        onFreePorts(settings);
        if (adjust)
            adjust(settings);
        if (withShow)
            cl.cueFile = folder.cue;
        cl.audio = "wav:" + folder.path("capture.wav") + ",2";
        w = std::make_unique<MainWindow>(settings, cl, folder.path("t.ini"));
        QSignalSpy spy(w.get(), &MainWindow::firstActivationDone);
        w->show();
        EXPECT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    }
    ~ShowWindow() {
        if (w)
            w->close();
    }
    ShowWindow(const ShowWindow&) = delete;
    ShowWindow& operator=(const ShowWindow&) = delete;
    const show::CueTable& table() { return w->currentShow().table(); }
};

} // namespace tessaly::test
