// Arming and GO through the real engine on a WAV capture device clocked in
// real time: what the cues do is read back from the capture file, the rows'
// runtime slots and what the view was told.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <map>

#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "playback/Player.h"
#include "show/CueTypes.h"
#include "support/QuietPlayerView.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::playback;
using show::Col;
using show::LineColor::Blue;
using show::LineColor::Green;
using show::LineColor::Lime;

namespace {

// Exercises the Player's arming and GO through the real audio engine writing to a WAV capture
// file; each test builds a fresh device and cue table through the fixture. RecorderView keeps what
// the player told the view, and the fake DMX, MIDI, lighting and OSC links keep what they were
// sent. ScriptedPrompter keeps the message boxes. A test arms a row, calls go to get the device
// frame count at GO, waits in real time, then calls heard, which destroys the player and shuts the
// device down before the capture is read. Envelope then measures each channel's mean level at
// times after that frame.
constexpr int kRate = audio::kEngineRate;

// Records what the player shows.
class RecorderView final : public tessaly::test::QuietPlayerView {
public:
    void selectRow(int row) override { selected = row; }
    void setLineColor(int row, int color) override { colors[row] = color; }
    void resetLineColor(int row) override { colors.erase(row); }
    void setTimeCell(int row, int column, const QString& text) override {
        cells[{row, column}] = text;
    }
    void clearTimeCells(int row) override {
        // Only columns 3 and 4 of the row are cleared; any other time cell stays.
        cells.erase({row, 3});
        cells.erase({row, 4});
    }
    void setPlayCaption(const QString& c) override { caption = c; }
    void setPlayEnabled(bool e) override { playEnabled = e; }
    void setBusyCursor(bool on) override { busy = on; }
    void setLevelSliders(int l, int r) override {
        left = l;
        right = r;
    }
    int leftSlider() const override { return left; }
    int rightSlider() const override { return right; }
    void setPanSlider(int value) override { pan = value; }
    void clearCueTimes() override { cueTime.clear(); }
    void setCueTimeLabel(const QString& text) override { cueTime = text; }
    void runTimerOn() override { runTimer = true; }
    void webRemoteNext(int row) override { next.push_back(row); }
    void timedisplay(int which) override { displays.push_back(which); }

    int selected = -1;
    std::map<int, int> colors;
    std::map<std::pair<int, int>, QString> cells;
    QString caption;
    bool playEnabled = false;
    bool busy = false;
    int left = 0, right = 0, pan = 0;
    QString cueTime;
    bool runTimer = false;
    std::vector<int> next;
    std::vector<int> displays;
};

// Reports an open DMX interface and keeps a copy of each universe sent.
class FakeDmx final : public DmxOut {
public:
    bool isOpen() const override { return true; }
    bool sendUniverse(const std::uint8_t* u) override {
        // Copies 513 bytes from the pointer for each send; the DMX test reads channel 12 at index
        // 11 and channel 13 at index 12.
        sent.emplace_back(u, u + 513);
        return true;
    }
    std::vector<std::vector<std::uint8_t>> sent;
};

// Reports an open MIDI output and records each short message.
class FakeMidi final : public MidiOut {
public:
    bool isOpen() const override { return true; }
    bool sendShort(const MidiBytes& b) override {
        sent.push_back(b);
        return true;
    }
    // Whatever the text, parsing succeeds and yields the bytes 0x90 0x3C 0x7F, so MIDI tests only
    // check that one message went out.
    bool ParseMidi(const QString&, MidiBytes& b) override {
        b = {0x90, 0x3C, 0x7F};
        return true;
    }
    std::vector<MidiBytes> sent;
};

// Reports a connected lighting controller whose done state the test controls.
class FakeLighting final : public LightingLink {
public:
    bool isConnected() const override { return true; }
    void sendCue(const QString& text) override {
        sent.push_back(text);
        // Text beginning with play leaves the controller not done until setDone(true) is called;
        // any other text leaves it done at once. isDone starts true.
        isDone = !text.startsWith(QLatin1String("play"));
    }
    bool done() const override { return isDone; }
    void setDone(bool d) override { isDone = d; }
    std::vector<QString> sent;
    bool isDone = true;
};

// Records each OSC message as address, argument and host:port, and always reports success.
class FakeOsc final : public OscSender {
public:
    bool send(const QString& address, const QString& argument, const QString& host,
              int port) override {
        sent.push_back({address, argument, host + ":" + QString::number(port)});
        return true;
    }
    std::vector<QStringList> sent;
};

// Holds a capture read back by heard and measures levels in it.
struct Envelope {
    audio::WavData wav;
    // Mean absolute level of channel c over 10 ms from `seconds` after frame f0.
    double at(std::uint64_t f0, double seconds, int c) const {
        // The start frame is the GO frame plus seconds × kRate, truncated; samples are
        // interleaved, so channel c of frame i is at index i × channels + c.
        const auto start =
            static_cast<std::size_t>(f0 + static_cast<std::uint64_t>(seconds * kRate));
        const std::size_t n = kRate / 100;
        double sum = 0;
        // The loop stops at the end of the file, but the sum is still divided by the full n frames
        // (10 ms), so a window running past the end reads low; a constant 0.4 tone read in a full
        // window gives exactly 0.4.
        for (std::size_t i = start; i < start + n && i < wav.frames(); ++i)
            sum += std::fabs(wav.samples[i * static_cast<std::size_t>(wav.channels) + c]);
        return sum / n;
    }
};

// build must be called first in every test; the members hold the device, table, view, links and
// player that the helpers share.
class PlayerTest : public ::testing::Test {
protected:
    // A capture device with `channels` outputs; `rows` cue rows, all plain
    // Sound cues at levels 100 playing `tone.wav` (2 s of 0.4 left, 0.4 right).
    void build(int rows, int channels = 2) {
        // The capture spec names the file and the number of output channels, which the routing
        // test raises to 4.
        capture = dir.filePath(QStringLiteral("capture.wav"));
        audio = std::make_unique<AudioDevices>(
            "wav:" + capture.toStdString() + "," + std::to_string(channels), 2);
        AudioStartSettings start;
        start.setMVol = false; // leave the machine's master volume alone
        audio->startup(start);
        // Every row starts on tone.wav, 2 s of constant 0.4 on both channels, so the envelope
        // reads the level directly.
        tone(QStringLiteral("tone.wav"), 0.4f, 0.4f, 2.0);
        table.beginRebuild(rows);
        for (int r = 0; r < rows; ++r)
            soundRow(r, QStringLiteral("tone.wav"));
        // links is passed at construction, so a test that uses a fake link sets it before calling
        // build.
        player = std::make_unique<Player>(*audio, table, view, links);
        player->settings().bumpWait = 16;
    }

    // Writes a constant-level stereo file rather than a sine; frames are rounded, so 1.279 s gives
    // the nearest whole frame count.
    QString tone(const QString& name, float l, float r, double seconds) {
        audio::WavData d;
        d.channels = 2;
        d.sampleRate = kRate;
        const int frames = static_cast<int>(std::lround(seconds * kRate));
        for (int f = 0; f < frames; ++f) {
            d.samples.push_back(l);
            d.samples.push_back(r);
        }
        const QString path = dir.filePath(name);
        EXPECT_TRUE(audio::writeWav(path.toStdString(), d, audio::WavSampleFormat::Float32));
        return path;
    }

    void soundRow(int r, const QString& file) {
        // Every row gets the same plain Sound cue: CueType 2, levels 100 at start and end, and no
        // mix time, loop, advance or autoplay. StopTime 0 is replaced on arming by the file's
        // length, as the first test shows.
        const std::pair<Col, QString> cells[] = {
            {Col::FileName, dir.filePath(file)},
            {Col::LeftLevel, "100"},
            {Col::RightLevel, "100"},
            {Col::EndLeftLevel, "100"},
            {Col::EndRightLevel, "100"},
            {Col::MixTime, "0"},
            {Col::LoopMode, "0"},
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
        // Starts from a full Sound row, then puts the target cue number in FileName. Cue numbers
        // are one-based, so "1" targets row 0. The mix time is in tenths of a second: 3 gives the
        // 0.3 s fade below.
        soundRow(r, QString());
        table.setCell(Col::FileName, r, target);
        table.setCell(Col::CueAction, r, QString::number(action));
        table.setCell(Col::MixTime, r, QString::number(mixTime));
    }

    void set(int r, Col c, const QString& text) { table.setCell(c, r, text); }

    // Selects and arms a row as a click on the grid does.
    void arm(int row) {
        player->setSelectedRow(row);
        player->ClickCueList();
    }
    // GO on the selected row; returns the device frame count just before.
    std::uint64_t go() {
        // Frames written by device 1 before GO; Envelope times are measured from this frame.
        const std::uint64_t f = audio->engine().framesOut(1);
        player->PlayaFile(QStringLiteral("button"), true);
        return f;
    }

    audio::PlayState stateOf(int row) {
        const auto m = table.runtime(row).mixer;
        // A row without a mixer counts as Stopped.
        return m ? audio->engine().state(m) : audio::PlayState::Stopped;
    }

    // Ends the device and reads what it played.
    Envelope heard() {
        // The player is destroyed before the device shuts down, and the capture is read only after
        // shutdown has finished writing it.
        player.reset();
        audio->shutdown();
        Envelope e;
        EXPECT_TRUE(audio::readWav(capture.toStdString(), e.wav));
        return e;
    }

    // The boxes shown so far, for failure messages.
    std::string asked() const {
        std::string all;
        for (const auto& m : prompts.asked)
            all += (m.title + ": " + m.text + "\n").toStdString();
        return all;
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

TEST_F(PlayerTest, ArmingLoadsTheCueAndWritesItsTruncatedLength) {
    build(2);
    // For a 1.279 s file, arming writes 1.27 into StopTime, cutting the length to hundredths
    // instead of rounding it.
    tone(QStringLiteral("odd.wav"), 0.4f, 0.4f, 1.279);
    soundRow(0, QStringLiteral("odd.wav"));
    arm(0);
    EXPECT_TRUE(player->state().cueReady);
    EXPECT_EQ(table.cell(Col::StopTime, 0), "1.27");
    EXPECT_DOUBLE_EQ(table.runtime(0).playLength, 1.27); // from the stop time just written
    EXPECT_NE(table.runtime(0).mixer, 0u);
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_EQ(view.caption, "&Play\r\n#1");
    EXPECT_TRUE(view.playEnabled);
    EXPECT_EQ(view.cueTime, "00:02"); // a length is rounded up, as a time left
    EXPECT_EQ(view.next, std::vector<int>{0});
    EXPECT_FALSE(view.busy);
    EXPECT_TRUE(prompts.asked.empty()) << asked();

    // The sliders take the start levels, the pan slider their balance.
    set(1, Col::LeftLevel, "80");
    set(1, Col::RightLevel, "40");
    set(1, Col::StopTime, "1.5");
    // Row 1 keeps its own stop time of 1.5 s, which lies within the 2 s file. Its levels 80 and 40
    // go to the sliders, and with the right level at half the left the pan is expected at -50.
    arm(1);
    EXPECT_EQ(view.left, 80);
    EXPECT_EQ(view.right, 40);
    EXPECT_EQ(view.pan, -50);
    EXPECT_EQ(table.cell(Col::StopTime, 1), "1.5"); // within the file: kept
}

TEST_F(PlayerTest, TriggersAreTakenFromTheTimeLineFields) {
    build(3);
    set(1, Col::TimeLine, "1");
    set(1, Col::TriggerCue, "3");
    set(1, Col::TriggerTime, "12.5");
    // TriggerCue 3 names cue 3, so row 2 is watched for position 12.5 s, and the armed row 1 is
    // the cue it triggers.
    arm(1);
    EXPECT_EQ(player->state().triggerWatchRow, 2);
    EXPECT_EQ(player->state().triggerPosition, 12.5);
    EXPECT_EQ(player->state().triggerCueRow, 1);
    EXPECT_FALSE(player->state().clockTrigger);

    // A clock trigger two hours from now waits 120 minutes (119 across a minute change).
    const QTime at = QTime::currentTime().addSecs(7200);
    set(2, Col::TimeLine, "1");
    set(2, Col::TriggerCue, "0");
    set(2, Col::TriggerTime, QString::asprintf("%d:%02d", at.hour(), at.minute()));
    // With TriggerCue 0, the h:mm TriggerTime is treated as a time of day, so this is a clock
    // trigger; column 3 of the row shows the trigger time.
    arm(2);
    EXPECT_TRUE(player->state().clockTrigger);
    EXPECT_GE(player->state().minutesToWait, 119);
    EXPECT_LE(player->state().minutesToWait, 120);
    EXPECT_EQ(view.cells[std::make_pair(2, 3)], table.cell(Col::TriggerTime, 2));
}

TEST_F(PlayerTest, MissingFileIsReportedAndPlayIsDisabled) {
    build(1);
    set(0, Col::FileName, dir.filePath(QStringLiteral("gone.wav")));
    set(0, Col::StopTime, QStringLiteral("3"));
    // Arming a missing file prompts once and leaves Play disabled, with no cue number on the
    // caption.
    arm(0);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Missing Sound File");
    EXPECT_EQ(prompts.asked[0].text,
              "Could not find the associated sound file. Please edit the Cue.");
    EXPECT_FALSE(view.playEnabled);
    EXPECT_EQ(view.caption, "&Play");
    // GO then finds no armed cue and asks for one.
    go();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].title, "No Cue selected");
    EXPECT_EQ(prompts.asked[1].text, "Please select or highlight a cue before trying to Play.");
}

TEST_F(PlayerTest, StartLevelsZeroReachTheEndLevelsAfterTheMixTime) {
    build(1);
    tone(QStringLiteral("long.wav"), 0.4f, 0.4f, 4.0);
    soundRow(0, QStringLiteral("long.wav"));
    set(0, Col::LeftLevel, "0");
    set(0, Col::RightLevel, "0");
    set(0, Col::MixTime, "20");
    // Start levels of 0 rise to the end levels of 100 over mix time 20, that is 2 s: about 0.2 at
    // 1 s and the full 0.4 by 2.1 s.
    arm(0);
    const std::uint64_t f0 = go();
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_EQ(view.colors[0], Lime);
    EXPECT_TRUE(view.runTimer);
    // 2.4 s of real time covers the window at 2.1 s plus its 10 ms.
    Wait(2400);
    const Envelope e = heard();
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(e.at(f0, 0.0, c), 0.02);
        EXPECT_NEAR(e.at(f0, 1.0, c), 0.2, 0.03);
        EXPECT_NEAR(e.at(f0, 2.1, c), 0.4, 0.01);
    }
}

TEST_F(PlayerTest, CrossFadeTakesTheOtherCueDownOverOnePointTwoTimesTheMixTime) {
    build(2);
    // Each file sounds on one channel only, so channel 0 shows the faded cue and channel 1 the new
    // one.
    tone(QStringLiteral("left.wav"), 0.4f, 0.0f, 6.0);
    tone(QStringLiteral("right.wav"), 0.0f, 0.4f, 6.0);
    soundRow(0, QStringLiteral("left.wav"));
    soundRow(1, QStringLiteral("right.wav"));
    set(1, Col::LeftLevel, "0");
    set(1, Col::RightLevel, "0");
    set(1, Col::MixTime, "30");
    set(1, Col::XFade, "1");
    set(1, Col::XFadeCue, "1");
    arm(0);
    go();
    Wait(200);
    arm(1);
    // With mix time 30 (3 s), the new cue rises over 3 s and the other falls over 1.2 × 3 = 3.6 s.
    // Channel 0 reads 0.2 at 1.8 s, 0.4 × (1 − 3.0/3.6) = 0.4/6 at 3.0 s, and silence by 3.65 s.
    const std::uint64_t f0 = go();
    // 3.9 s lets the 3.6 s fade end before the rows are checked.
    Wait(3900);
    // The faded cue ended through its slide end: tidied, the new cue runs on.
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(table.runtime(0).source, 0u);
    EXPECT_EQ(player->state().lastEndedRow, 0);
    EXPECT_TRUE(table.runtime(1).active);
    EXPECT_EQ(stateOf(1), audio::PlayState::Playing);
    const Envelope e = heard();
    EXPECT_NEAR(e.at(f0, 0.0, 0), 0.4, 0.01);
    EXPECT_NEAR(e.at(f0, 1.8, 0), 0.2, 0.02);
    EXPECT_NEAR(e.at(f0, 3.0, 0), 0.4 / 6, 0.02);
    EXPECT_LT(e.at(f0, 3.65, 0), 0.002);
    EXPECT_NEAR(e.at(f0, 1.5, 1), 0.2, 0.02);
    EXPECT_NEAR(e.at(f0, 3.1, 1), 0.4, 0.01);
}

TEST_F(PlayerTest, CrossFadeWithoutATargetRowTouchesNoOtherRow) {
    build(2);
    set(1, Col::XFade, "1");
    set(1, Col::MixTime, "5");
    // XFadeCue 0 names no cue, 7 names a cue beyond the two rows, and 2 names the crossfading cue
    // itself; none of them may fade row 0.
    for (const char* xfadeCue : {"0", "7", "2"}) {
        SCOPED_TRACE(xfadeCue);
        set(1, Col::XFadeCue, xfadeCue);
        arm(0);
        go();
        arm(1);
        go();
        EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
        EXPECT_TRUE(table.runtime(0).active);
        EXPECT_EQ(stateOf(1), audio::PlayState::Playing);
        // Both rows are stopped so that each pass starts with nothing playing.
        player->StopPlay(0);
        player->StopPlay(1);
    }
    EXPECT_TRUE(prompts.asked.empty()) << asked();
}

TEST_F(PlayerTest, RoutingReachesTheChosenOutputPair) {
    // Four output channels; Speakers 2 sends the stereo cue to the second output pair, channels 2
    // and 3, leaving channels 0 and 1 silent.
    build(1, 4);
    set(0, Col::Speakers, "2"); // source pair 1 to output pair 2
    arm(0);
    const std::uint64_t f0 = go();
    Wait(300);
    const Envelope e = heard();
    EXPECT_LT(e.at(f0, 0.1, 0), 1e-4);
    EXPECT_LT(e.at(f0, 0.1, 1), 1e-4);
    EXPECT_NEAR(e.at(f0, 0.1, 2), 0.4, 0.01);
    EXPECT_NEAR(e.at(f0, 0.1, 3), 0.4, 0.01);
}

TEST_F(PlayerTest, GoOnAPlayingSoundDoesNothing) {
    build(2);
    arm(0);
    player->btnPlayClick();
    Wait(200);
    const audio::Handle mixer = table.runtime(0).mixer;
    // A restart would move the source position back, so after the second click it must not be
    // smaller than this.
    const std::int64_t before = audio->engine().position(table.runtime(0).source);
    player->btnPlayClick();
    EXPECT_GE(audio->engine().position(table.runtime(0).source), before); // not restarted
    EXPECT_EQ(table.runtime(0).mixer, mixer);
    EXPECT_EQ(player->state().selectedRow, 0);
    EXPECT_TRUE(prompts.asked.empty()) << asked();
}

TEST_F(PlayerTest, AdvanceModesAtStartAndAtEnd) {
    struct Case {
        const char* advance;
        int selectedAfterGo;
        int selectedAfterEnd;
    };
    // Advance 0 never moves the selection, 1 moves it when the cue ends, and 2 moves it at GO and
    // arms the next row; the 0.3 s file ends well within the 700 ms wait.
    for (const Case& k : {Case{"0", 0, 0}, Case{"1", 0, 1}, Case{"2", 1, 1}}) {
        SCOPED_TRACE(k.advance);
        build(2);
        tone(QStringLiteral("short.wav"), 0.4f, 0.4f, 0.3);
        soundRow(0, QStringLiteral("short.wav"));
        set(0, Col::Advance, k.advance);
        arm(0);
        const audio::Handle first = table.runtime(0).mixer;
        go();
        EXPECT_EQ(player->state().selectedRow, k.selectedAfterGo);
        if (k.selectedAfterGo == 1) {
            EXPECT_NE(table.runtime(1).mixer, 0u); // the next cue is armed
        }
        Wait(700);
        EXPECT_FALSE(table.runtime(0).active);
        EXPECT_EQ(view.colors[0], Blue);
        EXPECT_EQ(player->state().lastEndedRow, 0);
        EXPECT_EQ(player->state().selectedRow, k.selectedAfterEnd);
        if (k.advance == std::string("0")) {
            // Re-armed quietly: a fresh mixer, ready to play again.
            EXPECT_NE(table.runtime(0).mixer, first);
            EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
            go();
            EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
        }
        // The player goes before the device, and both are dropped so the next case's build makes
        // fresh ones.
        player.reset();
        audio.reset();
    }
}

TEST_F(PlayerTest, WaitCueAdvancesAfterItsTimeAndPlaysAnAutoPlayCue) {
    build(2);
    // Action 0 with mix time 5 makes row 0 a wait of 0.5 s; row 1 has AutoPlay, so it plays as
    // soon as the wait moves on to it.
    controlRow(0, QStringLiteral("0"), 0, 5);
    set(1, Col::AutoPlay, "1");
    arm(0);
    go();
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_EQ(view.colors[0], Lime);
    // At 350 ms the wait has not ended; by 750 ms it has, turning row 0 orange.
    Wait(350);
    EXPECT_EQ(player->state().selectedRow, 0);
    Wait(400);
    EXPECT_EQ(player->state().selectedRow, 1);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(view.colors[0], show::LineColor::Orange);
    EXPECT_EQ(stateOf(1), audio::PlayState::Playing);
}

TEST_F(PlayerTest, WaitCueWithoutTimeNeverEndsByItself) {
    build(2);
    // A wait with mix time 0 has no length, so after 300 ms it is still active and the selection
    // stays.
    controlRow(0, QStringLiteral("0"), 0, 0);
    arm(0);
    go();
    Wait(300);
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_EQ(player->state().selectedRow, 0);
}

// The wait ends on the wait cue itself even when the operator has moved the
// selection; a stopped wait cue is no longer active and its timer is gone.
TEST_F(PlayerTest, WaitCueIsTidiedWhereverTheSelectionIsAndWhenStopped) {
    build(3);
    // Row 0 waits 0.4 s; row 2 is a wait without time.
    controlRow(0, QStringLiteral("0"), 0, 4);
    controlRow(2, QStringLiteral("0"), 0, 0);
    arm(0);
    go();
    arm(1); // the operator looks ahead during the wait
    // The wait must end within 2 s even though row 0 is no longer selected.
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 2000));
    EXPECT_EQ(player->state().selectedRow, 2); // the show moves on from the selection

    arm(2);
    go(); // a wait without time: runs until stopped
    EXPECT_TRUE(table.runtime(2).active);
    player->StopPlay(2); // the Stop button, Stop All
    EXPECT_FALSE(table.runtime(2).active);
    // Stopping the wait also leaves the player's delay timer inactive.
    EXPECT_FALSE(player->delayTimer().isActive());
}

TEST_F(PlayerTest, ControlCuesPauseResumeFadeAndStopTheirTarget) {
    build(6);
    // The 8 s file keeps row 0 playing through every control cue below.
    tone(QStringLiteral("long.wav"), 0.4f, 0.4f, 8.0);
    soundRow(0, QStringLiteral("long.wav"));
    // Each control cue targets cue 1, which is row 0.
    controlRow(1, QStringLiteral("1"), ActPause);
    controlRow(2, QStringLiteral("1"), ActResume);
    controlRow(3, QStringLiteral("1"), ActFadeOut, 3);
    controlRow(4, QStringLiteral("1"), ActStop);
    arm(0);
    go();
    Wait(100);

    arm(1);
    go();
    // Pause leaves the target paused and green.
    EXPECT_EQ(stateOf(0), audio::PlayState::Paused);
    EXPECT_EQ(view.colors[0], Green);

    // Resume restarts the target and moves it to this cue's levels.
    arm(2);
    go();
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_EQ(view.colors[0], Green);
    EXPECT_EQ(view.colors[2], Lime);
    Wait(50); // the level change without mix time ends at once
    EXPECT_EQ(view.colors[2], Blue);

    // Stop ends the target at once; the stop cue itself is given no colour.
    arm(4);
    go();
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(view.colors[0], Blue);
    EXPECT_FALSE(view.colors.contains(4));

    // Fade out over 0.3 s: both the target and the control cue are tidied once.
    arm(0);
    // Row 0 is started again so that the fade has something playing.
    go();
    const audio::Handle source = table.runtime(0).source;
    arm(3);
    go();
    // The fade cue shares the target's source while it runs; after the 0.3 s fade and the 600 ms
    // wait, both rows have source 0.
    EXPECT_EQ(table.runtime(3).source, source);
    EXPECT_EQ(view.colors[3], Lime);
    Wait(600);
    EXPECT_EQ(table.runtime(0).source, 0u);
    EXPECT_EQ(table.runtime(3).source, 0u);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(view.colors[0], Blue);
    EXPECT_EQ(view.colors[3], Blue);
    EXPECT_TRUE(prompts.asked.empty()) << asked();
}

TEST_F(PlayerTest, FadeToPauseLeavesTheTargetPausedForALaterResume) {
    build(3);
    // Fade to pause over 0.2 s; after 500 ms the target is paused with its fadeToPause flag set,
    // which the later Resume clears.
    controlRow(1, QStringLiteral("1"), ActFadeToPause, 2);
    controlRow(2, QStringLiteral("1"), ActResume);
    arm(0);
    go();
    arm(1);
    go();
    Wait(500);
    EXPECT_EQ(stateOf(0), audio::PlayState::Paused);
    EXPECT_TRUE(table.runtime(0).fadeToPause);
    arm(2);
    go();
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_FALSE(table.runtime(0).fadeToPause);
}

TEST_F(PlayerTest, PlayLoadedStartsWhatAdvAtLoadArmed) {
    build(2);
    set(0, Col::Advance, "5");
    // Advance 5 on row 0 makes arming only load it and move on; row 1 is a Play Loaded cue aimed
    // at cue 1.
    controlRow(1, QStringLiteral("1"), ActPlayLoaded);
    arm(0);
    // Arming row 0 marked it loaded and moved on to the Play Loaded cue.
    EXPECT_TRUE(table.runtime(0).loaded);
    EXPECT_EQ(player->state().selectedRow, 1);
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    // GO on the Play Loaded cue starts the loaded row and clears its loaded flag.
    go();
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_FALSE(table.runtime(0).loaded);
    EXPECT_EQ(view.colors[0], Green);
    EXPECT_EQ(view.colors[1], Lime);
}

TEST_F(PlayerTest, ControlCueWithoutATargetTouchesNoRow) {
    build(3);
    // Row 1 aims at cue 9, beyond the three rows, and row 2 aims at cue 3, which is itself;
    // neither may touch row 0.
    controlRow(1, QStringLiteral("9"), ActStop);
    controlRow(2, QStringLiteral("3"), ActFadeOut);
    arm(0);
    go();
    const show::RowRuntime before = table.runtime(0);
    // Row 0 must keep playing with the same source, and neither control cue takes a source.
    for (int row : {1, 2}) {
        arm(row);
        go();
        EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
        EXPECT_EQ(table.runtime(0).source, before.source);
        EXPECT_TRUE(table.runtime(0).active);
        EXPECT_EQ(table.runtime(row).source, 0u);
    }
    EXPECT_TRUE(prompts.asked.empty()) << asked();
}

TEST_F(PlayerTest, CommandCuesWithoutTheirLinksReportAndStay) {
    build(4);
    // Four command cue types, DMX (3), MIDI (6), OSC (9) and mixer channel (10), each given a
    // command text and Adv at End but no link.
    const std::pair<const char*, const char*> rows[] = {
        {"3", "12@128,13@64"}, {"6", "90.3C.7F"}, {"9", "/cue/go 12"}, {"10", "1,3-5"}};
    for (int r = 0; r < 4; ++r) {
        set(r, Col::CueType, rows[r].first);
        set(r, Col::FileName, rows[r].second);
        set(r, Col::Advance, "1");
    }
    const char* titles[] = {"DMX interface problem", "MIDI interface problem",
                            "OSC interface problem", "Mixer Channel problem"};
    for (int r = 0; r < 4; ++r) {
        arm(r);
        // Prompts from arming are cleared so only GO's box is counted; the selection stays on the
        // failed row despite Adv at End.
        prompts.asked.clear();
        go();
        ASSERT_EQ(prompts.asked.size(), 1u) << r;
        EXPECT_EQ(prompts.asked[0].title, titles[r]);
        EXPECT_EQ(player->state().selectedRow, r);
    }
    arm(0);
    prompts.asked.clear();
    go();
    // The DMX box tells the operator where to choose an output device.
    EXPECT_EQ(prompts.asked[0].text, "You have not yet selected a DMX output device.\r\nPlease go "
                                     "to Options > Set Defaults to do so.");
}

TEST_F(PlayerTest, DmxItemsSendOneUniverseEachAndChannelZeroIsADisplayCommand) {
    FakeDmx dmx;
    // The fake is set before build because build passes links to the player.
    links.dmx = &dmx;
    build(2);
    set(0, Col::CueType, "3");
    set(0, Col::FileName, "0@255,12@128,13@320");
    set(0, Col::Advance, "1");
    arm(0);
    // Channel 0 goes to the view as display command 255, not into the universe. Channels 12 and 13
    // go out in two universes: in the first, channel 12 is 128 and channel 13 is still 0; the
    // second also sets channel 13.
    go();
    EXPECT_EQ(view.displays, std::vector<int>{255});
    ASSERT_EQ(dmx.sent.size(), 2u);
    EXPECT_EQ(dmx.sent[0][11], 128);
    EXPECT_EQ(dmx.sent[0][12], 0);
    EXPECT_EQ(dmx.sent[1][12], 64); // low 8 bits of 320
    EXPECT_EQ(player->state().selectedRow, 1);
}

TEST_F(PlayerTest, FadeToPauseThenResumeWithALevelChangeKeepsPlaying) {
    build(3);
    // Fade to pause over 0.2 s, then a Resume with its own 0.2 s level change.
    controlRow(1, QStringLiteral("1"), ActFadeToPause, 2);
    controlRow(2, QStringLiteral("1"), ActResume, 2);
    arm(0);
    go();
    arm(1);
    go();
    Wait(400);
    ASSERT_EQ(stateOf(0), audio::PlayState::Paused);
    arm(2);
    go();
    Wait(400); // the level change's slide ends; the earlier fade's end must not run again
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_TRUE(table.runtime(0).active);
    // Row 2 turning blue shows that the level change finished.
    EXPECT_EQ(view.colors[2], Blue);
}

TEST_F(PlayerTest, LoopPlaysOnUntilWaitForEndReleasesItAtItsStopTime) {
    build(4);
    set(0, Col::LoopMode, "1");
    set(0, Col::StartTime, "0.1");
    set(0, Col::StopTime, "0.3");
    // The Wait for End cue aims at cue 1 and has Adv at End.
    controlRow(1, QStringLiteral("1"), ActWaitForEnd);
    set(1, Col::Advance, "1");
    arm(0);
    go();
    Wait(800); // several passes of the 0.2 s span
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    // The position in seconds must stay within the 0.1 to 0.3 s loop span, with 10 ms of leeway.
    const double pos = audio->engine().bytesToSeconds(
        table.runtime(0).source, audio->engine().position(table.runtime(0).source));
    EXPECT_GE(pos, 0.09);
    EXPECT_LE(pos, 0.31);
    arm(1);
    EXPECT_NE(table.runtime(1).endSync, 0u); // watches the target's stop time
    go();
    EXPECT_EQ(view.colors[1], Lime);
    // Once released, the loop plays to its 0.3 s stop time and ends, well within 600 ms.
    Wait(600);
    // Two notifications report the same end (the target's and this cue's):
    // the rows are tidied and the show moves on exactly once.
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(view.colors[0], Blue);
    EXPECT_EQ(view.colors[1], Blue);
    // Adv at End on row 1 moved the selection by one row, from 1 to 2.
    EXPECT_EQ(player->state().selectedRow, 2);
}

TEST_F(PlayerTest, EndVampLetsTheCuePlayToTheEndOfItsFile) {
    build(3);
    tone(QStringLiteral("short.wav"), 0.4f, 0.4f, 0.6);
    soundRow(0, QStringLiteral("short.wav"));
    set(0, Col::LoopMode, "2");
    set(0, Col::StopTime, "0.2");
    // Row 0 loops in mode 2 with a 0.2 s stop time in a 0.6 s file; row 1 is an End Vamp cue with
    // Adv at Start.
    controlRow(1, QStringLiteral("1"), ActEndVamp);
    set(1, Col::Advance, "2");
    arm(0);
    go();
    Wait(500);
    // After 500 ms, past the 0.2 s stop time, the cue is still playing.
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    arm(1);
    go();
    EXPECT_EQ(view.colors[0], Green);
    EXPECT_EQ(player->state().selectedRow, 2); // Adv at Start
    Wait(700);
    // Once released, the cue plays to the end of its 0.6 s file and is stopped and tidied within
    // 700 ms.
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(player->state().lastEndedRow, 0);
}

TEST_F(PlayerTest, ControlCueOnATargetThatIsNotPlayingMovesOnWithAdvAtEnd) {
    build(3);
    // Fade out on cue 1, which was never started; with Adv at End the selection still moves on at
    // once.
    controlRow(1, QStringLiteral("1"), ActFadeOut);
    set(1, Col::Advance, "1");
    arm(1);
    go();
    EXPECT_EQ(player->state().selectedRow, 2);
    EXPECT_FALSE(table.runtime(0).active);
}

TEST_F(PlayerTest, MidiCuesMoveOnWhateverTheModeAndOscSplitsAtTheFirstBlank) {
    FakeMidi midi;
    FakeOsc osc;
    // Both fakes are set before build.
    links.midi = &midi;
    links.osc = &osc;
    build(4);
    set(0, Col::CueType, "6");
    set(0, Col::FileName, "90.3C.7F");
    set(1, Col::CueType, "9");
    set(1, Col::FileName, "/cue/go 12 now");
    set(2, Col::CueType, "9");
    set(2, Col::FileName, "/blackout");
    set(2, Col::Advance, "0");
    arm(0);
    go();
    ASSERT_EQ(midi.sent.size(), 1u);
    EXPECT_EQ(midi.sent[0], (MidiBytes{0x90, 0x3C, 0x7F}));
    EXPECT_EQ(player->state().selectedRow, 1); // NO Auto Adv, still moved on
    set(1, Col::Advance, "1");
    arm(1);
    go();
    EXPECT_EQ(player->state().selectedRow, 2);
    // GO again without arming plays row 2, whose Advance 0 keeps the selection there.
    go();
    EXPECT_EQ(player->state().selectedRow, 2);
    ASSERT_EQ(osc.sent.size(), 2u);
    // The text splits at its first blank into address and argument, keeping the rest, "12 now",
    // whole; a text without a blank sends an empty argument.
    EXPECT_EQ(osc.sent[0], (QStringList{"/cue/go", "12 now", "127.0.0.1:50550"}));
    EXPECT_EQ(osc.sent[1], (QStringList{"/blackout", "", "127.0.0.1:50550"}));
    EXPECT_TRUE(prompts.asked.empty()) << asked();
}

TEST_F(PlayerTest, VideoCueWithoutAVideoLinkIsReportedAndNotPlayed) {
    build(2);
    set(0, Col::CueType, "4");
    set(0, Col::FileName, "clip.mp4;0,300");
    set(0, Col::Advance, "2");
    arm(0);
    // With no video link, GO prompts once and the selection stays despite Adv at Start.
    go();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Video player problem");
    EXPECT_EQ(player->state().selectedRow, 0);
}

TEST_F(PlayerTest, LightingCueWithAdvAtEndWaitsForTheControllersDone) {
    FakeLighting lighting;
    links.lighting = &lighting;
    build(3);
    set(0, Col::CueType, "7");
    set(0, Col::FileName, "play 4");
    set(0, Col::Advance, "1");
    arm(0);
    // The timer can fire only if go keeps the Qt event loop running while it waits; it marks the
    // controller done after 150 ms.
    QTimer::singleShot(150, [&] { lighting.setDone(true); });
    const auto t0 = std::chrono::steady_clock::now();
    go();
    const auto waited = std::chrono::steady_clock::now() - t0;
    // GO returns only after the done state is set, allowing 10 ms of leeway for timer slack.
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_EQ(lighting.sent, std::vector<QString>{"play 4"});
    EXPECT_EQ(player->state().selectedRow, 1);
    EXPECT_TRUE(prompts.asked.empty()) << asked();
}

TEST_F(PlayerTest, StartFailuresAreReportedAndNothingPlays) {
    build(2);
    set(0, Col::StartTime, "5"); // beyond the 2 s file
    set(0, Col::StopTime, "1.5");
    // The 5 s start lies past the 2 s file; the failure is reported at GO, and the row stays
    // stopped and inactive.
    arm(0);
    go();
    ASSERT_EQ(prompts.asked.size(), 1u) << asked();
    EXPECT_EQ(prompts.asked[0].title, "Cue Start time error");
    EXPECT_EQ(prompts.asked[0].text, "The requested position is invalid.");
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(table.runtime(0).active);

    arm(1);
    // Stopping device 1 under the armed row makes the start fail with a restart box.
    ASSERT_TRUE(audio->engine().stopDevice(1));
    go();
    ASSERT_EQ(prompts.asked.size(), 2u) << asked();
    EXPECT_EQ(prompts.asked[1].title, "Restart needed");
    EXPECT_EQ(prompts.asked[1].text, "Somehow the program was disabled. Please restart.");
    EXPECT_FALSE(table.runtime(1).active);
}

TEST_F(PlayerTest, CrossFadeWithoutMixTimeStopsTheOtherCueAtOnce) {
    build(2);
    set(1, Col::XFade, "1");
    set(1, Col::XFadeCue, "1");
    arm(0);
    go();
    arm(1);
    // With XFade set and mix time 0, row 0 is stopped at GO, its end sync is dropped and its
    // colour turns blue.
    const std::uint64_t f0 = go();
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(table.runtime(0).endSync, 0u);
    EXPECT_EQ(view.colors[0], Blue);
    EXPECT_EQ(stateOf(1), audio::PlayState::Playing);
    Wait(200);
    // Both files are 0.4 on channel 0, so two cues playing would read about 0.8 there; 0.4 means
    // only one is heard.
    const Envelope e = heard();
    // Only the new cue is heard: the stopped one ramps out within a few ms.
    EXPECT_NEAR(e.at(f0, 0.1, 0), 0.4, 0.01);
}

TEST_F(PlayerTest, GoToCueSelectsItsTargetAndPlaysItFromTheLoopTimer) {
    build(3);
    // ActPlay with LoopMode 1 on the control row makes it go to cue 1: GO selects row 0, which
    // starts shortly after from the loop timer, not at once.
    controlRow(2, QStringLiteral("1"), ActPlay);
    set(2, Col::LoopMode, "1");
    arm(2);
    go();
    EXPECT_EQ(player->state().selectedRow, 0);
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(stateOf(0), audio::PlayState::Stopped);
    Wait(100);
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    EXPECT_TRUE(table.runtime(0).active);
}

TEST_F(PlayerTest, CrossFadeIsNotEndedByThePanSlideOfTheFadedCuesStart) {
    build(2);
    tone(QStringLiteral("long.wav"), 0.4f, 0.4f, 6.0);
    soundRow(0, QStringLiteral("long.wav"));
    set(0, Col::LeftLevel, "100");
    set(0, Col::RightLevel, "50");
    set(0, Col::MixTime, "6"); // pan slides from -0.5 to 0 over 0.6 s
    set(1, Col::MixTime, "10");
    set(1, Col::XFade, "1");
    set(1, Col::XFadeCue, "1");
    arm(0);
    go();
    Wait(100);
    arm(1);
    go(); // cue 1 goes down over 1.2 s
    // The pan slide ends about 0.6 s after row 0's GO, before this check, while the 1.2 s fade
    // must still be running.
    Wait(700);
    EXPECT_TRUE(table.runtime(0).active); // the pan slide ended, the fade runs on
    EXPECT_NE(table.runtime(0).source, 0u);
    // By 1.5 s after the crossfade GO, the 1.2 s fade has ended and row 0 is tidied.
    Wait(800);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(table.runtime(0).source, 0u);
}

TEST_F(PlayerTest, ResumeOfACueWithoutSoundLeavesItAsItWas) {
    build(3);
    set(0, Col::FileName, dir.filePath(QStringLiteral("gone.wav")));
    set(0, Col::StopTime, "1");
    // The target row has a missing file, so it was never armed or played; Resume and Fade Out on
    // it give no box, no colour and no source.
    controlRow(1, QStringLiteral("1"), ActResume);
    controlRow(2, QStringLiteral("1"), ActFadeOut);
    for (int row : {1, 2}) {
        arm(row);
        go();
        EXPECT_FALSE(table.runtime(0).active);
        EXPECT_FALSE(view.colors.contains(0));
        EXPECT_EQ(table.runtime(row).source, 0u);
    }
    EXPECT_TRUE(prompts.asked.empty()) << asked();
}

TEST_F(PlayerTest, ExtendedFadeReachesFivePercentThenFallsToSilenceAndStops) {
    build(2);
    audio->setVolumeCurve(VolumeCurveChoice::ExtendedFade);
    // Mix time 10 makes a 1 s fade.
    controlRow(1, QStringLiteral("1"), ActFadeOut, 10);
    arm(0);
    go();
    Wait(50);
    arm(1);
    const std::uint64_t f0 = go();
    EXPECT_NEAR(player->extendedFadeLevel(), 0.05f, 1e-6f);
    Wait(1300);
    EXPECT_FALSE(table.runtime(0).active);
    EXPECT_EQ(table.runtime(0).source, 0u);
    EXPECT_EQ(table.runtime(1).source, 0u);
    EXPECT_EQ(view.colors[0], Blue);
    // At 0.35 s, half of the 0.7 s linear part, the level is 1 − 0.95 × 0.5 = 0.525 of 0.4, about
    // 0.21.
    const Envelope e = heard();
    // 70% of 1 s linear down to 5% (0.02 heard), then 0.3 s logarithmic to silence.
    EXPECT_NEAR(e.at(f0, 0.35, 0), 0.4 * (1 - 0.95 * 0.5), 0.02);
    EXPECT_NEAR(e.at(f0, 0.69, 0), 0.02, 0.006);
    EXPECT_LT(e.at(f0, 0.9, 0), 0.01);
    EXPECT_LT(e.at(f0, 1.1, 0), 1e-4);
}

TEST_F(PlayerTest, LevelChangeMovesTheTargetAndAdvancesWhenItEnds) {
    build(3);
    // Cue 1 (row 0) is moved to end levels of 50 over 0.3 s without being restarted; the control
    // cue shares its source.
    controlRow(1, QStringLiteral("1"), ActPlay, 3);
    set(1, Col::EndLeftLevel, "50");
    set(1, Col::EndRightLevel, "50");
    set(1, Col::Advance, "1");
    arm(0);
    go();
    Wait(50);
    arm(1);
    const std::uint64_t f0 = go();
    EXPECT_EQ(view.colors[0], Green);
    EXPECT_EQ(view.colors[1], Lime);
    EXPECT_EQ(table.runtime(1).source, table.runtime(0).source);
    EXPECT_EQ(player->state().selectedRow, 1);
    Wait(500);
    EXPECT_EQ(view.colors[1], Blue);
    EXPECT_EQ(player->state().selectedRow, 2); // Adv at End: when the change ends
    EXPECT_EQ(stateOf(0), audio::PlayState::Playing);
    // Going from 100 to 50 takes channel 0 from 0.4 to 0.2, so halfway through, at 0.15 s, it
    // reads 0.3; at 0.4 s both channels hold 0.2.
    const Envelope e = heard();
    EXPECT_NEAR(e.at(f0, 0.15, 0), 0.3, 0.02);
    EXPECT_NEAR(e.at(f0, 0.4, 0), 0.2, 0.005);
    EXPECT_NEAR(e.at(f0, 0.4, 1), 0.2, 0.005);
}

// A stop point before the start point can never be reached: the cue plays to
// the end of its file and is tidied there, instead of staying active.
TEST_F(PlayerTest, StopTimeBeforeStartTimeEndsAtTheEndOfTheFile) {
    build(2);
    set(0, Col::StartTime, "1.5");
    set(0, Col::StopTime, "0.5");
    set(0, Col::Advance, "1");
    // From 1.5 s, the 2 s file has about 0.5 s left; the cue must end within 3 s.
    arm(0);
    go();
    EXPECT_TRUE(table.runtime(0).active);
    EXPECT_TRUE(WaitUntil([&] { return !table.runtime(0).active; }, 3000)) << asked();
    EXPECT_EQ(player->state().selectedRow, 1); // Adv at End moved on
}
