// The start-up device check against the device list of the last run, and
// the device choice for a cue, through the real engine where a device is
// needed.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "playback/AudioDevices.h"
#include "playback/DeviceCheck.h"
#include "show/CueFile.h"
#include "support/CueFixtures.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::playback;
using test::RawRecord;

namespace {
// Records each device number passed to the two check callbacks: the first callback's numbers go to
// current, the second's to inits. Both return true, so every set and init succeeds.
struct Recorder {
    std::vector<int> current, inits;
    DeviceCheckActions actions() {
        return {[this](int n) {
                    current.push_back(n);
                    return true;
                },
                [this](int n) {
                    inits.push_back(n);
                    return true;
                }};
    }
};
} // namespace

TEST(DeviceCheck, DefaultBeyondTheListFallsBackToDeviceOne) {
    test::ScriptedPrompter prompts;
    Recorder r;
    // Default 5 with only three devices listed falls back to device 1, and the selected index is
    // one less than the device number.
    const DeviceCheckResult res = checkDevices({{"A", "B", "C"}, {}, 5, "", ""}, r.actions());
    EXPECT_EQ(res.defaultDevice, 1);
    EXPECT_EQ(res.selectedIndex, 0);
    EXPECT_EQ(r.current, std::vector<int>{1});
    EXPECT_TRUE(prompts.asked.empty());
}

TEST(DeviceCheck, NameAtItsOldNumberOrEmptyAsksNothing) {
    test::ScriptedPrompter prompts;
    Recorder r;
    // "B" is still second, matching default 2, so index 1 is chosen. An empty name keeps default
    // 2.
    EXPECT_EQ(checkDevices({{"A", "B"}, {}, 2, "B", ""}, r.actions()).selectedIndex, 1);
    EXPECT_EQ(checkDevices({{"A", "B"}, {}, 2, "", ""}, r.actions()).defaultDevice, 2);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST(DeviceCheck, VanishedNameIsReported) {
    test::ScriptedPrompter prompts;
    Recorder r;
    // A name absent from the list leaves the default number unchanged and raises exactly one
    // notice.
    const DeviceCheckResult res = checkDevices({{"A", "B"}, {}, 2, "USB Box", ""}, r.actions());
    EXPECT_EQ(res.defaultDevice, 2);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Device Name not available");
    EXPECT_EQ(prompts.asked[0].text,
              "\"USB Box\" is not available for automatic selection.\n\r"
              "Please set the Device from the Options > Set Defaults tool after loading.");
}

TEST(DeviceCheck, MovedDeviceRemapsEveryCueWhenTheOperatorAgrees) {
    QTemporaryDir dir;
    const QString cue = dir.filePath("show.cue");
    // Devices last time: 1 "Desk", 2 "USB Box", 3 "HDMI". Now: "USB Box" is 1, "Desk" is 3, "HDMI"
    // gone.
    ASSERT_TRUE(test::writeFile(
        cue, test::joinRecords({RawRecord::sound("On desk", "a.wav").text(340, "1"),
                                RawRecord::sound("On usb", "b.wav").text(340, "2"),
                                RawRecord::sound("On hdmi sound cue", "c.wav").text(340, "3"),
                                RawRecord::sound("Hdmi control", "1").text(340, "3")})));
    test::ScriptedPrompter prompts;
    // Yes answers the first prompt, the mismatch question.
    prompts.answer(BtnYes);
    Recorder r;
    const DeviceCheckResult res = checkDevices(
        {{"USB Box", "Laptop", "Desk"}, {"Desk", "USB Box", "HDMI"}, 2, "USB Box", cue},
        r.actions());
    EXPECT_EQ(res.defaultDevice, 1);
    EXPECT_EQ(res.selectedIndex, 0);
    EXPECT_TRUE(res.settingChanged);
    // Only the new default, 1 ("USB Box"), is initialised.
    EXPECT_EQ(r.inits, std::vector<int>{1});
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].title, "Device Name and Number mismatch");
    EXPECT_EQ(prompts.asked[0].text, "The device list has changed since last time.\n\rHowever, "
                                     "\"USB Box\" is still listed.\n\n\r"
                                     "Set Default to that device and adjust those cues?\n\r(Other "
                                     "cues may still need editing!)");
    EXPECT_EQ(prompts.asked[1].title, "Missing sound device");
    EXPECT_EQ(prompts.asked[1].text,
              "The device HDMI is not installed!\n\rThe cue On hdmi sound c... is set to default.");

    std::vector<show::CueRecord> recs;
    ASSERT_TRUE(show::readAllRecords(cue, recs));
    // Remapping traced: device 1 "Desk" is now 3, so "1" becomes "3". Device 2 "USB Box" is now 1,
    // so "2" becomes "1". The HDMI sound cue goes to the default "1". The HDMI control cue becomes
    // "-".
    const char* want[] = {"3", "1", "1", "-"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recs[i].text(show::Field::Device), want[i]) << i;
}

TEST(DeviceCheck, NoLeavesEverythingAndAMissingCueFileIsReported) {
    test::ScriptedPrompter prompts;
    Recorder r;
    prompts.answer(BtnNo);
    // Answering No keeps default 1 even though "A" now sits at 2.
    EXPECT_EQ(checkDevices({{"B", "A"}, {}, 1, "A", ""}, r.actions()).defaultDevice, 1);
    prompts.answer(BtnYes);
    const DeviceCheckResult res =
        checkDevices({{"B", "A"}, {}, 1, "A", "/nowhere/show.cue"}, r.actions());
    // With Yes the default follows "A" to 2, and the unreadable cue file adds a third prompt after
    // the first call's one and this call's mismatch.
    EXPECT_EQ(res.defaultDevice, 2);
    ASSERT_EQ(prompts.asked.size(), 3u);
    EXPECT_EQ(prompts.asked[2].title, "Missing Cue file");
}

TEST(AudioDevices, CueDeviceChoiceOnTheRealEngine) {
    test::ScriptedPrompter prompts;
    // The "null" engine lists a single device with two speakers.
    AudioDevices audio("null", 0);
    audio.startup({});
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_EQ(audio.deviceCount(), 1);
    EXPECT_EQ(audio.speakers(), 2);
    EXPECT_EQ(audio.selectForCue(""), 1); // empty Device plays on device 1
    EXPECT_EQ(audio.selectForCue("1"), 1);
    EXPECT_TRUE(prompts.asked.empty());
    // A device number beyond the list is reported once and still returns device 1.
    EXPECT_EQ(audio.selectForCue("7"), 1); // beyond the list: reported, device 1 used
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Missing Audio Device");
    EXPECT_EQ(prompts.asked[0].text,
              "Unable to set the output device. Please check the Cue and the Device list.");

    audio.setVolumeCurve(VolumeCurveChoice::ExtendedFade);
    // ExtendedFade maps to the engine's Linear curve.
    EXPECT_EQ(audio.engine().volumeCurve(), audio::VolumeCurve::Linear);
    audio.setVolumeCurve(VolumeCurveChoice::Logarithmic);
    EXPECT_EQ(audio.engine().volumeCurve(), audio::VolumeCurve::Logarithmic);
    audio.setMasterSlider(50); // no mixer on this machine: the slider still works
    EXPECT_EQ(audio.masterSlider(), 50);
}

TEST(AudioDevices, DefaultDeviceThatCannotStartIsReportedAndTheProgramRuns) {
    test::ScriptedPrompter prompts;
    AudioDevices audio("null", 0);
    AudioStartSettings s;
    // Device 4 on a one-device engine cannot start: startup reports it once and returns normally.
    s.device = 4;
    audio.startup(s);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Hardware Initialize problem");
    EXPECT_EQ(prompts.asked[0].text, "Can't initialize the default sound card!\n\rPlease check the "
                                     "device order in Set Defaults menu item.");
}
