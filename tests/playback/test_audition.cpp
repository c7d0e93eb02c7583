// The audition output and the choice of device when a cue is armed, through
// the real engine on two capture devices clocked in real time (device 1 the
// show's output, device 2 the audition output): what each device played is
// read back from its capture file.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>

#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "playback/Player.h"
#include "support/QuietPlayerView.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::playback;
using show::Col;

namespace {

constexpr int kRate = audio::kEngineRate;

class AuditionTest : public ::testing::Test {
protected:
    void SetUp() override {
        showWav = dir.filePath(QStringLiteral("show.wav"));
        auditionWav = dir.filePath(QStringLiteral("audition.wav"));
        audio = std::make_unique<AudioDevices>(
            "wav:" + showWav.toStdString() + ",2\nwav:" + auditionWav.toStdString() + ",2", 2);
        AudioStartSettings start;
        start.setMVol = false;
        audio->startup(start);
        table.beginRebuild(2);
        // Cue 1 on the show's device with its length known; cue 2 on device
        // 2 with no stop time yet (measured when it is armed).
        row(0, tone("a.wav", 0.4f), "1", "2.00");
        row(1, tone("b.wav", 0.2f), "2", "0");
        player = std::make_unique<Player>(*audio, table, view);
    }

    QString tone(const char* name, float level) {
        audio::WavData d;
        d.channels = 2;
        d.sampleRate = kRate;
        d.samples.assign(static_cast<std::size_t>(2 * kRate * 2), level);
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(audio::writeWav(path.toStdString(), d, audio::WavSampleFormat::Float32));
        return path;
    }

    void row(int r, const QString& file, const char* device, const char* stop) {
        const std::pair<Col, QString> cells[] = {
            {Col::FileName, file},      {Col::LeftLevel, "100"},     {Col::RightLevel, "100"},
            {Col::EndLeftLevel, "100"}, {Col::EndRightLevel, "100"}, {Col::MixTime, "0"},
            {Col::LoopMode, "0"},       {Col::ReverbMix, "-20"},     {Col::CueType, "2"},
            {Col::Advance, "0"},        {Col::AutoPlay, "0"},        {Col::Speakers, "0"},
            {Col::CueAction, "0"},      {Col::Stereo, "1"},          {Col::XFade, "0"},
            {Col::TimeLine, "0"},       {Col::TriggerCue, "0"},      {Col::StartTime, "0"},
            {Col::StopTime, stop},      {Col::XFadeCue, "0"},        {Col::Device, device},
        };
        for (const auto& [col, text] : cells)
            table.setCell(col, r, text);
    }

    void go(int r) {
        player->setSelectedRow(r);
        player->ClickCueList();
        player->PlayaFile(QStringLiteral("test"), false);
    }

    // The mean level of each capture over its whole length, once the devices
    // have written everything.
    std::pair<double, double> levels() {
        player.reset();
        audio->shutdown();
        auto mean = [](const QString& path) {
            audio::WavData w;
            if (!audio::readWav(path.toStdString(), w) || w.samples.empty())
                return -1.0;
            double peak = 0;
            for (float s : w.samples)
                peak = std::max(peak, static_cast<double>(std::fabs(s)));
            return peak;
        };
        return {mean(showWav), mean(auditionWav)};
    }

    test::ScriptedPrompter prompter;
    QTemporaryDir dir;
    QString showWav, auditionWav;
    std::unique_ptr<AudioDevices> audio;
    show::CueTable table;
    test::QuietPlayerView view;
    std::unique_ptr<Player> player;
};

TEST_F(AuditionTest, ACueWithoutAStopTimeIsHeardOnItsOwnDevice) {
    // Armed after a cue of device 1: measuring its length loads it, and that
    // load is on device 2 as well.
    go(0);
    go(1);
    ASSERT_TRUE(WaitUntil([&] { return !table.runtime(1).active; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 5000));
    const auto [onShow, onAudition] = levels();
    EXPECT_NEAR(onShow, 0.4, 0.01);     // cue 1 alone on device 1
    EXPECT_NEAR(onAudition, 0.2, 0.01); // cue 2 alone on device 2
}

TEST_F(AuditionTest, ACueArmedForAuditionIsHeardThereWhileTheShowPlaysOn) {
    audio->setAuditionDevice(2);
    row(1, table.cell(Col::FileName, 1), "1", "2.00"); // a show cue of device 1
    go(0);
    {
        AudioDevices::AuditionRoute route(*audio);
        player->setSelectedRow(1);
        player->ClickCueList();
    }
    player->PlayaFile(QStringLiteral("edit test"), false);
    EXPECT_TRUE(table.runtime(0).active); // the show's cue plays on
    ASSERT_TRUE(WaitUntil([&] { return !table.runtime(1).active; }, 5000));
    // Arming again without the route: back on the cue's own device.
    player->ClickCueList();
    EXPECT_EQ(audio->engine().currentDevice(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 5000));
    const auto [onShow, onAudition] = levels();
    EXPECT_NEAR(onShow, 0.4, 0.01);     // never the tested cue
    EXPECT_NEAR(onAudition, 0.2, 0.01); // the tested cue alone
}

TEST_F(AuditionTest, AnAbsentAuditionOutputPlaysNothingAnywhere) {
    audio->setAuditionDevice(7);
    EXPECT_FALSE(audio->prepareAudition());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Audition output"));
    audio->setAuditionDevice(0);
    EXPECT_TRUE(audio->prepareAudition()); // none: the show's outputs, nothing to prepare
}

} // namespace
