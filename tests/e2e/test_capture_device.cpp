// The program's audio output through the WAV-capture device: the device is
// opened at start-up, runs in real time like a sound card (silence while no
// cue plays) and leaves a valid WAV file when the program shuts down.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "audio/io/WavFile.h"
#include "core/IniFile.h"
#include "e2e/TessalyProcess.h"
#include "support/CueFixtures.h"

using namespace tessaly;

TEST(CaptureDevice, RecordsInRealTimeFromStartToShutdown) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("capture.wav");
    const QString ini = dir.filePath("t.ini");
    {
        IniFile settings(ini); // any free OSC port: tests run side by side
        settings.writeInteger("Settings", "OSCListen", 0);
        settings.writeInteger("Settings", "NetPort", 0); // video servers on free ports
        settings.writeInteger("Settings", "NetVideo", 0);
        ASSERT_TRUE(settings.save());
    }
    test::TessalyProcess p({"--batch", "--settings", ini, "--audio", "wav:" + wav + ",4"});
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(p.start());
    // The file appears once the default device has started; its header is
    // kept valid while it grows.
    ASSERT_TRUE(p.waitFor([&] { return QFileInfo(wav).size() > 44 + 44100 * 4 * 2; }, 10000))
        << p.stderrText().toStdString();
    audio::WavData mid;
    ASSERT_TRUE(audio::readWav(wav.toStdString(), mid));
    EXPECT_EQ(mid.channels, 4);
    EXPECT_EQ(mid.sampleRate, 44100);

    QTest::qWait(1500);
    ASSERT_TRUE(p.terminate());
    const double wallSeconds = clock.elapsed() / 1000.0;
    EXPECT_EQ(p.exitCode(), 0);
    audio::WavData all;
    ASSERT_TRUE(audio::readWav(wav.toStdString(), all));
    const double captured = static_cast<double>(all.frames()) / 44100;
    // Clocked like a sound card: never more than the wall time, and not much
    // less (start-up takes a moment before the device runs).
    EXPECT_LE(captured, wallSeconds + 0.05);
    EXPECT_GT(captured, 1.5);
    float peak = 0;
    for (float s : all.samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_EQ(peak, 0.0f); // nothing was played
    // The device list of this run is what shutdown stores for the next one.
    EXPECT_TRUE(IniFile(ini).valueExists("Speakers", "0"));
}
