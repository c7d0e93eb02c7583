// The operator's transport and level riding through the real engine on a WAV
// capture device clocked in real time: what is heard is read back from the
// capture file, with the device's frame counter marking when each button was
// pressed.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <map>

#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "playback/Transport.h"
#include "show/CueFile.h"
#include "show/CueTypes.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::playback;
using show::Col;

namespace {

constexpr int kRate = audio::kEngineRate;

class RecorderView final : public PlayerView {
public:
    void selectRow(int row) override { selected = row; }
    void setLineColor(int row, int color) override { colors[row] = color; }
    void resetLineColor(int row) override { colors.erase(row); }
    void recolorLines() override {}
    void setTimeCell(int, int, const QString&) override {}
    void clearTimeCells(int) override {}
    void setPlayCaption(const QString&) override {}
    void setPlayEnabled(bool e) override { playEnabled = e; }
    void setFadeEnabled(bool e) override { fadeEnabled = e; }
    void setBusyCursor(bool) override {}
    void focusMain() override {}
    void setLevelSliders(int l, int r) override {
        left = l;
        right = r;
    }
    int leftSlider() const override { return left; }
    int rightSlider() const override { return right; }
    void setPanSlider(int value) override { pan = value; }
    void clearCueTimes() override {}
    void clearTimeLeft() override {}
    void setCueTimeLabel(const QString&) override {}
    void resetPositionWindow() override {}
    void setLoopingIndicator(bool on) override { looping = on; }
    void showArmedCue(const ArmedCue&) override {}
    void runTimerOn() override { runTimer = true; }
    bool runTimerRunning() const override { return false; }
    void webRemoteNext(int) override {}
    void updateStreamDeck() override {}
    void timedisplay(int) override {}
    void runTimerOff() override { runTimer = false; }
    bool linkedChecked() const override { return linked; }
    void setLinked(bool on) override { linked = on; }
    void setLevelLabels(int l, int r) override { labels = {l, r}; }

    std::map<int, int> colors;
    int selected = -1;
    bool playEnabled = false, fadeEnabled = true, looping = false, runTimer = false;
    bool linked = false;
    int left = 0, right = 0, pan = 0;
    std::pair<int, int> labels;
};

struct Envelope {
    audio::WavData wav;
    // Mean absolute level of channel c over 10 ms from `seconds` after frame f0.
    double at(std::uint64_t f0, double seconds, int c) const {
        const auto start =
            static_cast<std::size_t>(f0 + static_cast<std::uint64_t>(seconds * kRate));
        const std::size_t n = kRate / 100;
        double sum = 0;
        for (std::size_t i = start; i < start + n && i < wav.frames(); ++i)
            sum += std::fabs(wav.samples[i * static_cast<std::size_t>(wav.channels) + c]);
        return sum / n;
    }
};

class TransportTest : public ::testing::Test {
protected:
    // `rows` plain Sound cues at levels 100 playing `tone.wav` (8 s of 0.4, 0.4).
    void build(int rows) {
        capture = dir.filePath(QStringLiteral("capture.wav"));
        audio = std::make_unique<AudioDevices>("wav:" + capture.toStdString() + ",2", 2);
        AudioStartSettings start;
        start.setMVol = false;
        audio->startup(start);
        tone(QStringLiteral("tone.wav"), 0.4f, 0.4f, 8.0);
        table.beginRebuild(rows);
        for (int r = 0; r < rows; ++r)
            soundRow(r, QStringLiteral("tone.wav"));
        player = std::make_unique<Player>(*audio, table, view, links);
    }

    void tone(const QString& name, float l, float r, double seconds) {
        audio::WavData d;
        d.channels = 2;
        d.sampleRate = kRate;
        for (int f = 0; f < static_cast<int>(seconds * kRate); ++f) {
            d.samples.push_back(l);
            d.samples.push_back(r);
        }
        ASSERT_TRUE(
            audio::writeWav(dir.filePath(name).toStdString(), d, audio::WavSampleFormat::Float32));
    }

    void soundRow(int r, const QString& file) {
        const std::pair<Col, QString> cells[] = {
            {Col::FileName, dir.filePath(file)},
            {Col::LeftLevel, "100"},
            {Col::RightLevel, "100"},
            {Col::EndLeftLevel, "100"},
            {Col::EndRightLevel, "100"},
            {Col::MixTime, "0"},
            {Col::LoopMode, "0"},
            {Col::FadeTime, "0"},
            {Col::ReverbMix, "-20"},
            {Col::CueType, "2"},
            {Col::Advance, "0"},
            {Col::AutoPlay, "0"},
            {Col::Speakers, "0"},
            {Col::CueAction, "0"},
            {Col::Stereo, "1"},
            {Col::XFade, "0"},
            {Col::TimeLine, "0"},
            {Col::TriggerCue, "0"},
            {Col::StartTime, "0"},
            {Col::StopTime, "0"},
            {Col::XFadeCue, "0"},
        };
        for (const auto& [col, text] : cells)
            table.setCell(col, r, text);
    }

    void controlRow(int r, const QString& target, int action, int mixTime = 0) {
        soundRow(r, QString());
        table.setCell(Col::FileName, r, target);
        table.setCell(Col::CueAction, r, QString::number(action));
        table.setCell(Col::MixTime, r, QString::number(mixTime));
    }

    void set(int r, Col c, const QString& text) { table.setCell(c, r, text); }
    void arm(int row) {
        player->setSelectedRow(row);
        player->ClickCueList();
    }
    // The device's frame counter: when something was pressed.
    std::uint64_t now() const { return audio->engine().framesOut(1); }
    std::uint64_t go() {
        const std::uint64_t f = now();
        player->PlayaFile(QStringLiteral("button"), true);
        return f;
    }
    audio::PlayState stateOf(int row) {
        const auto m = table.runtime(row).mixer;
        return m ? audio->engine().state(m) : audio::PlayState::Stopped;
    }
    bool anyActive() const {
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.runtime(r).active || table.runtime(r).fadeToPause)
                return true;
        return false;
    }
    void rightClickPause() {
        player->btnPauseMouseDown(true);
        player->btnPauseMouseUp(true);
    }
    void leftClickPause() {
        player->btnPauseMouseDown(false);
        player->btnPauseMouseUp(false);
        player->btnPauseClick();
    }
    Envelope heard() {
        player.reset();
        audio->shutdown();
        Envelope e;
        EXPECT_TRUE(audio::readWav(capture.toStdString(), e.wav));
        return e;
    }

    QTemporaryDir dir;
    QString capture;
    test::ScriptedPrompter prompts;
    show::CueTable table;
    RecorderView view;
    Links links;
    std::unique_ptr<AudioDevices> audio;
    std::unique_ptr<Player> player;
};

} // namespace

// "&Fade" over 2 s, frozen after 0.3 s by a right-button pause while the sound
// plays on; "R&esume" finishes the fade over the 1.7 s that were left. A left
// pause during the frozen fade keeps the first pause position.
TEST_F(TransportTest, RightButtonPauseFreezesAFadeAndResumeFinishesItOverTheRemainingTime) {
    for (const bool leftPauseToo : {false, true}) {
        SCOPED_TRACE(leftPauseToo);
        build(2);
        set(0, Col::FadeTime, "20");
        arm(0);
        go();
        const audio::Handle source = table.runtime(0).source;
        Wait(200);
        const std::uint64_t fFade = now();
        player->btnQFadeClick();
        Wait(300);
        const std::uint64_t fFreeze = now();
        rightClickPause();
        EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
        EXPECT_FALSE(view.playEnabled);
        EXPECT_FALSE(view.fadeEnabled);
        Wait(800);
        if (leftPauseToo) {
            leftClickPause();
            EXPECT_EQ(stateOf(0), audio::PlayState::Paused);
            leftClickPause(); // a pause of a paused cue does nothing
            Wait(300);
        }
        const std::uint64_t fResume = now();
        player->btnNotClick();
        EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
        EXPECT_TRUE(view.playEnabled);
        EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 3000));
        const double endedAfter = static_cast<double>(now() - fResume) / kRate;
        EXPECT_GT(endedAfter, 1.5);
        EXPECT_LT(endedAfter, 2.0);
        EXPECT_NE(table.runtime(0).source, source); // ended, and re-armed as the selected row
        EXPECT_LE(audio->engine().channelCount(source), 0);
        EXPECT_FALSE(anyActive());

        const Envelope e = heard();
        // Logarithmic 0 -> -80 dB over 2 s: -6 dB after 0.15 s, -12 dB at the freeze.
        EXPECT_NEAR(e.at(fFade, 0.15, 0), 0.4 * std::pow(10.0, -6.0 / 20), 0.03);
        const double frozen = e.at(fFreeze, 0.1, 0);
        EXPECT_NEAR(frozen, 0.4 * std::pow(10.0, -12.0 / 20), 0.03);
        if (!leftPauseToo) {
            EXPECT_NEAR(e.at(fFreeze, 0.7, 0), frozen, 0.002); // held while the sound plays
        }
        // The rest of the fade: linear from the frozen level to 0 over ~1.7 s.
        EXPECT_NEAR(e.at(fResume, 0.05, 1), frozen, 0.01);
        EXPECT_NEAR(e.at(fResume, 0.85, 1), frozen / 2, 0.012);
        EXPECT_LT(e.at(fResume, 2.0, 1), 1e-4);
        player.reset();
        audio.reset();
    }
}

// The extended fade (70% of the time linear to 5%, then the cue's mix time x 30 ms
// to silence), frozen by a right-button pause and finished by "R&esume": 5% of
// the frozen level at 70% of the time that was left.
TEST_F(TransportTest, ResumedExtendedFadeReachesFivePercentAtSeventyPercentOfTheRest) {
    build(2);
    audio->setVolumeCurve(VolumeCurveChoice::ExtendedFade);
    controlRow(1, QStringLiteral("1"), ActFadeOut, 20);
    arm(0);
    go();
    Wait(100);
    arm(1);
    const std::uint64_t fFade = go();
    Wait(700);
    const std::uint64_t fFreeze = now();
    rightClickPause();
    Wait(500);
    const std::uint64_t fResume = now();
    player->btnNotClick();
    const int rest = player->state().resumeFadeTime; // tenths
    EXPECT_GE(rest, 12);
    EXPECT_LE(rest, 14);
    EXPECT_NEAR(player->extendedFadeLevel(), player->state().savedVolume * 0.05f, 1e-6f);
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 3000));
    EXPECT_EQ(table.runtime(1).source, 0u);
    const Envelope e = heard();
    EXPECT_NEAR(e.at(fFade, 0.35, 0), 0.4 * (1 - 0.95 * 0.25), 0.02);
    const double frozen = e.at(fFreeze, 0.1, 0);
    EXPECT_NEAR(frozen, 0.4 * (1 - 0.95 * 0.5), 0.03);
    EXPECT_NEAR(e.at(fFreeze, 0.4, 0), frozen, 0.002);
    const double stage1 = rest * 0.07; // seconds
    EXPECT_NEAR(e.at(fResume, stage1 / 2, 0), frozen * (1 + 0.05) / 2, 0.012);
    EXPECT_NEAR(e.at(fResume, stage1 - 0.01, 0), frozen * 0.05, 0.006);
    EXPECT_LT(e.at(fResume, stage1 + 0.7, 0), 1e-4);
}

// "Fade to Pause" leaves the cue paused and blue with its position kept; a
// "Resume" cue plays it on from there at its own levels.
TEST_F(TransportTest, FadeToPauseThenResumeContinuesWhereItStopped) {
    build(3);
    controlRow(1, QStringLiteral("1"), ActFadeToPause, 5);
    controlRow(2, QStringLiteral("1"), ActResume);
    arm(0);
    go();
    Wait(300);
    arm(1);
    go();
    Wait(800);
    ASSERT_EQ(stateOf(0), audio::PlayState::Paused);
    EXPECT_TRUE(table.runtime(0).fadeToPause);
    EXPECT_EQ(view.colors[1], show::LineColor::Blue);
    auto& engine = audio->engine();
    const audio::Handle source = table.runtime(0).source;
    const double pausedAt = engine.bytesToSeconds(source, engine.position(source));
    EXPECT_NEAR(pausedAt, 0.8, 0.15);
    Wait(300);
    EXPECT_NEAR(engine.bytesToSeconds(source, engine.position(source)), pausedAt, 0.001);
    arm(2);
    const std::uint64_t fResume = go();
    Wait(500);
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_FALSE(table.runtime(0).fadeToPause);
    EXPECT_NEAR(engine.bytesToSeconds(source, engine.position(source)), pausedAt + 0.5, 0.1);
    const Envelope e = heard();
    EXPECT_NEAR(e.at(fResume, 0.3, 0), 0.4, 0.01);
    EXPECT_NEAR(e.at(fResume, 0.3, 1), 0.4, 0.01);
}

// Stop All in the middle of a "&Fade", a fade to pause and a wait cue: every
// row is tidied, the old channels are gone, nothing is heard afterwards and
// the late ends of the fades change nothing.
TEST_F(TransportTest, StopAllDuringFadesAndAWaitLeavesNoActiveRowAndSilence) {
    build(4);
    set(1, Col::FadeTime, "10");
    controlRow(2, QStringLiteral("1"), ActFadeToPause, 8);
    controlRow(3, QStringLiteral("0"), ActPlay, 50); // a wait of 5 s
    arm(0);
    go();
    arm(1);
    go();
    player->btnQFadeClick();
    arm(2);
    go();
    arm(3);
    go();
    EXPECT_TRUE(table.runtime(3).active);
    Wait(300);
    const audio::Handle oldSources[] = {table.runtime(0).source, table.runtime(1).source};
    const std::uint64_t fStop = now();
    player->btnStopAllClick();
    EXPECT_FALSE(anyActive());
    EXPECT_FALSE(player->delayTimer().isActive());
    EXPECT_FALSE(player->state().stopping);
    EXPECT_FALSE(view.runTimer);
    EXPECT_TRUE(view.colors.empty());
    for (const audio::Handle h : oldSources)
        EXPECT_LE(audio->engine().channelCount(h), 0);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(table.runtime(r).source, 0u) << r;
        EXPECT_EQ(table.runtime(r).fadeSync, 0u) << r;
    }
    Wait(1500); // past the ends the fades would have had
    EXPECT_FALSE(anyActive());
    EXPECT_EQ(player->state().selectedRow, 3);
    EXPECT_TRUE(view.colors.empty());

    // Stop All on a faded Sound cue re-arms it, ready to play again.
    arm(0);
    go();
    set(0, Col::FadeTime, "20");
    player->btnQFadeClick();
    Wait(200);
    player->btnStopAllClick();
    EXPECT_FALSE(anyActive());
    EXPECT_NE(table.runtime(0).mixer, 0u);
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_TRUE(view.playEnabled);
    const std::uint64_t fAfter = now();
    Wait(2300);
    EXPECT_FALSE(anyActive());
    EXPECT_TRUE(prompts.asked.empty());

    const Envelope e = heard();
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(e.at(fStop, 0.05, c), 1e-4);
        EXPECT_LT(e.at(fStop, 1.0, c), 1e-4);
        EXPECT_LT(e.at(fAfter, 0.05, c), 1e-4);
        EXPECT_LT(e.at(fAfter, 2.1, c), 1e-4);
    }
}

TEST_F(TransportTest, StopRewindAndStopAllDuringACueCheck) {
    std::vector<QString> sent;
    links.syncSend = [&](const QString& s) { sent.push_back(s); };
    build(2);
    arm(0);
    go();
    player->btnRewindClick(); // playing: nothing
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    player->state().cueCheck = true;
    player->btnStopAllClick(); // only ends the check
    EXPECT_FALSE(player->state().cueCheck);
    EXPECT_TRUE(table.runtime(0).active);
    Wait(100);
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);

    player->btnStopClick();
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_FALSE(view.playEnabled);
    player->btnRewindClick(); // re-armed: a fresh mixer, Play and Fade enabled
    EXPECT_TRUE(view.playEnabled);
    EXPECT_TRUE(view.fadeEnabled);
    player->btnStopClick(); // already stopped: Play stays enabled
    EXPECT_TRUE(view.playEnabled);
    EXPECT_EQ(sent, (std::vector<QString>{"play", "stop", "stop", "stop"}));
}

// "&Fade" on an Auto Fade cue (FadeTime -30) fades over 3 s and, with "Adv at
// Fade", moves on at once; "Fa&de All" takes every running cue down over
// "FadeDur" and ends a paused one and a wait at once.
TEST_F(TransportTest, FadeAndFadeAllTimings) {
    build(5);
    tone(QStringLiteral("left.wav"), 0.4f, 0.0f, 8.0);
    tone(QStringLiteral("right.wav"), 0.0f, 0.4f, 8.0);
    soundRow(0, QStringLiteral("left.wav"));
    set(0, Col::FadeTime, "-30");
    set(0, Col::Advance, "3");
    arm(0);
    const std::uint64_t fGo = go();
    const std::uint64_t fFade = now();
    player->btnQFadeClick();
    EXPECT_EQ(player->state().selectedRow, 1);
    Wait(2600);
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 1000));
    EXPECT_NEAR(static_cast<double>(now() - fFade) / kRate, 3.0, 0.15);

    soundRow(1, QStringLiteral("left.wav"));
    soundRow(2, QStringLiteral("right.wav"));
    controlRow(3, QStringLiteral("1"), ActPause);
    controlRow(4, QStringLiteral("0"), ActPlay, 50);
    player->settings().fadeDur = 10;
    arm(0);
    go();
    arm(3);
    go(); // row 0 paused
    arm(1);
    go();
    arm(2);
    go();
    arm(4);
    go(); // a wait
    const std::uint64_t fAll = now();
    player->FadeAllClick(); // returns after "FadeDur"
    EXPECT_GE(static_cast<double>(now() - fAll) / kRate, 0.95);
    Wait(150);
    EXPECT_FALSE(anyActive());
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(player->delayTimer().isActive());
    const Envelope e = heard();
    // Logarithmic 0 -> -80 dB: -10 dB at an eighth of the time.
    EXPECT_NEAR(e.at(fFade, 0.375, 0), 0.4 * std::pow(10.0, -0.5), 0.01);
    EXPECT_NEAR(e.at(fFade, 0.75, 0), 0.4 * 0.1, 0.005);
    EXPECT_LT(e.at(fGo, 2.9, 0), 2e-4);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(e.at(fAll, 0.125, c), 0.4 * std::pow(10.0, -0.5), 0.01);
        EXPECT_LT(e.at(fAll, 1.05, c), 1e-4);
    }
}

TEST(LevelsForPan, ScalesTheSideThePanLeansAwayFrom) {
    struct Case {
        double pan, volume;
        int left, right;
    };
    for (const Case& k : {Case{-0.5, 0.8, 80, 40}, Case{0.5, 0.8, 40, 80}, Case{0, 0.8, 80, 80},
                          Case{-1, 1, 100, 0}, Case{0.25, 0.31, 23, 31}}) {
        const LeftRight lr = levelsForPan(k.pan, k.volume);
        EXPECT_EQ(lr.left, k.left) << k.pan;
        EXPECT_EQ(lr.right, k.right) << k.pan;
    }
}

// The level sliders ride the playing cue's volume; "Linked" moves both; the
// wheel steps once per (lines - 1) notches; the pan slider rides the balance
// procedure and leaves the channel's pan attribute alone.
TEST_F(TransportTest, LevelRidingChangesWhatIsHeard) {
    build(1);
    arm(0);
    go();
    Wait(200);
    const audio::Handle source = table.runtime(0).source;
    view.left = view.right = 50;
    const std::uint64_t f50 = now();
    player->RxSlider1Change();
    EXPECT_EQ(view.pan, 0);
    Wait(300);

    view.linked = true;
    view.left = 30;
    const std::uint64_t f30 = now();
    player->RxSlider1Change();
    EXPECT_EQ(view.right, 30);
    EXPECT_EQ(view.labels, std::make_pair(30, 30));
    Wait(300);

    player->transport().setWheelScrollLines(3);
    player->RxSliderMouseWheel(1, true);
    EXPECT_EQ(view.left, 30); // half a step
    player->RxSliderMouseWheel(1, true);
    EXPECT_EQ(view.left, 31);
    EXPECT_EQ(view.right, 31);
    Wait(300);

    const std::uint64_t fPan = now();
    player->Pan1Change(-50);
    EXPECT_FALSE(view.linked);
    EXPECT_EQ(view.left, 31);
    EXPECT_EQ(view.right, 16);
    EXPECT_EQ(table.runtime(0).balance, -50);
    float pan = 1;
    audio->engine().getAttribute(source, audio::Attribute::Pan, pan);
    EXPECT_EQ(pan, 0.0f);
    Wait(300);

    const Envelope e = heard();
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(e.at(f50, 0.2, c), 0.2, 0.003);
        EXPECT_NEAR(e.at(f30, 0.2, c), 0.12, 0.003);
        EXPECT_NEAR(e.at(fPan - kRate / 20, 0, c), 0.124, 0.003);
    }
    EXPECT_NEAR(e.at(fPan, 0.2, 0), 0.124, 0.003);
    EXPECT_NEAR(e.at(fPan, 0.2, 1), 0.062, 0.003);
}

// A running fade keeps its course when the sliders move (and still ends the
// cue); a fade frozen by a pause takes the ridden level and resumes from it.
TEST_F(TransportTest, RidingDuringAFadeKeepsItsEndAndAFrozenFadeTakesTheNewLevel) {
    build(1);
    set(0, Col::FadeTime, "10");
    arm(0);
    go();
    player->btnQFadeClick();
    Wait(100);
    view.left = view.right = 80;
    player->RxSlider2Change();
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 1500));

    set(0, Col::FadeTime, "20");
    go(); // the re-armed cue
    Wait(100);
    player->btnQFadeClick();
    Wait(300);
    rightClickPause();
    Wait(100);
    view.left = view.right = 50;
    const std::uint64_t fRide = now();
    player->RxSlider1Change();
    Wait(400);
    const std::uint64_t fResume = now();
    player->btnNotClick();
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 3000));
    const Envelope e = heard();
    EXPECT_NEAR(e.at(fRide, 0.1, 0), 0.2, 0.003);
    EXPECT_NEAR(e.at(fRide, 0.35, 0), 0.2, 0.003);
    EXPECT_NEAR(e.at(fResume, 0.02, 0), 0.2, 0.01);
}

// SaveVol writes the sliders into the four level fields of the cue's record,
// leaving every other byte as it was, and into the table.
TEST_F(TransportTest, SaveVolWritesTheFourLevelsOfTheRecord) {
    build(3);
    controlRow(1, QStringLiteral("1"), ActFadeOut);
    controlRow(2, QStringLiteral("1"), ActPlay, 20);
    const QString path = dir.filePath(QStringLiteral("show.cue"));
    std::vector<show::CueRecord> before(3);
    for (int r = 0; r < 3; ++r) {
        show::CueRecord& rec = before[static_cast<std::size_t>(r)];
        rec.setText(show::Field::Description, QStringLiteral("Q%1-level test").arg(r + 1));
        for (auto f : {show::Field::LeftLevel, show::Field::RightLevel, show::Field::EndLeftLevel,
                       show::Field::EndRightLevel})
            rec.setInteger(f, 100);
        rec.setInteger(show::Field::MixTime, r == 2 ? 20 : 0);
        rec.setReal(show::Field::StopTime, 7.5);
    }
    ASSERT_TRUE(show::writeAllRecords(path, before));
    show::CueFile file;
    ASSERT_TRUE(file.open(path));
    player->transport().cueFile = &file;
    auto record = [&](int r) {
        show::CueRecord rec;
        EXPECT_TRUE(file.read(r, rec));
        return rec;
    };
    auto levels = [](show::CueRecord rec, int l, int r, int el, int er) {
        rec.setInteger(show::Field::LeftLevel, l);
        rec.setInteger(show::Field::RightLevel, r);
        rec.setInteger(show::Field::EndLeftLevel, el);
        rec.setInteger(show::Field::EndRightLevel, er);
        return rec;
    };

    arm(0);
    player->SaveVol(); // not playing
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Volume Change Request");
    EXPECT_EQ(prompts.asked[0].text, "Please select the Cue line of or affecting a playing cue.");
    go();
    view.left = 70;
    view.right = 60;
    prompts.answer(BtnNo);
    player->SaveVol();
    EXPECT_EQ(prompts.asked.back().title, "Volume Change");
    EXPECT_EQ(prompts.asked.back().text, "Save new volume setting for Cue 1?");
    EXPECT_TRUE(record(0) == before[0]);
    player->RxSliderMouseUp(true); // a right click on a slider: Yes
    const show::CueRecord saved = record(0);
    EXPECT_TRUE(saved == levels(before[0], 70, 60, 70, 60));
    // Little-endian at their offsets: RightLevel 244, LeftLevel 248, EndRight 252, EndLeft 256.
    EXPECT_EQ(saved.bytes()[244], 60);
    EXPECT_EQ(saved.bytes()[248], 70);
    EXPECT_EQ(saved.bytes()[252], 60);
    EXPECT_EQ(saved.bytes()[256], 70);
    EXPECT_EQ(table.cell(Col::LeftLevel, 0), "70");
    EXPECT_EQ(table.cell(Col::EndRightLevel, 0), "60");

    // A control cue stores into its target; one that plays stores into
    // itself, and with a mix time only its end levels.
    arm(1);
    view.left = 50;
    view.right = 40;
    player->SaveVol();
    EXPECT_TRUE(record(0) == levels(before[0], 50, 40, 50, 40));
    EXPECT_TRUE(record(1) == before[1]);
    arm(2);
    view.left = 30;
    view.right = 20;
    player->SaveVol();
    EXPECT_EQ(prompts.asked.back().text, "Save new volume setting for Cue 3?");
    EXPECT_TRUE(record(2) == levels(before[2], 100, 100, 30, 20));
    EXPECT_EQ(table.cell(Col::EndLeftLevel, 2), "30");

    // "Theatre" run modes: a right click does not save.
    const std::size_t asked = prompts.asked.size();
    player->transport().theatreRunMode = true;
    player->RxSliderMouseUp(true);
    EXPECT_EQ(prompts.asked.size(), asked);
}
