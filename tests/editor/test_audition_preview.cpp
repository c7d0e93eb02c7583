// The cue edit dialog's plot and preview on the audition output: the plot's
// playback sounds on the audition device alone (two devices rendered
// offline), and the video preview finds libmpv's name for the device or
// stays silent.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "editor/plot/PlotPlayback.h"
#include "editor/video/PreviewSound.h"
#include "PlotFixtures.h"

using namespace tessaly;
using namespace tessaly::editor;

namespace {

TEST(AuditionPreview, PlotPlaysOnTheAuditionDeviceAlone) {
    audio::EngineConfig c;
    c.devices = "null,2\nnull,2";
    c.updateThreads = 0;
    c.offline = true;
    audio::Engine engine(c);
    for (int d : {1, 2})
        ASSERT_TRUE(engine.initDevice(d));
    ASSERT_TRUE(engine.setCurrentDevice(1)); // the show's device is current
    QTemporaryDir dir;
    const QString path = test::writeToneWav(dir, QStringLiteral("tone.wav"), 1.0);
    plot::EnginePlotPlayback p(engine);
    p.setDevice(2);
    ASSERT_TRUE(p.open(path));
    EXPECT_EQ(engine.currentDevice(), 1);
    int code = -1;
    ASSERT_TRUE(p.play(0, code)) << code;
    auto peak = [&engine](int device) {
        std::vector<float> out(512 * 2);
        float top = 0;
        for (int i = 0; i < 20; ++i) {
            engine.render(device, out.data(), 512);
            for (float s : out)
                top = std::max(top, std::fabs(s));
        }
        return top;
    };
    EXPECT_EQ(peak(1), 0.0f);
    EXPECT_GT(peak(2), 0.05f);
}

TEST(AuditionPreview, LibmpvNamesOfTheDevices) {
    const std::pair<const char*, const char*> cases[] = {
        {"HDA Intel PCH: ALC892 Analog (hw:0,0) (ALSA)", "alsa/hw:0,0"},
        {"USB Audio: - (hw:2,0) (ALSA)", "alsa/hw:2,0"},
        {"pulse (ALSA)", "alsa/pulse"},
        {"default (ALSA)", "alsa/default"},
        {"system (JACK Audio Connection Kit)", "jack"},
        {"Capture: /tmp/audition.wav", ""},
        {"No sound (null output)", ""},
    };
    for (const auto& [name, mpv] : cases)
        EXPECT_EQ(video::mpvAudioDevice(QString::fromLatin1(name)), QString::fromLatin1(mpv))
            << name;
}

} // namespace
