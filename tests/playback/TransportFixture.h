/*
 * Runs each transport test on one WAV capture device. build() starts the engine, writes a constant
 * stereo tone, fills the cue table with Sound rows and only then creates the Player over the
 * devices, table, view and links. Tests press buttons through arm(), go() and the pause helpers,
 * note now() at each press, and wait on frames the device has played rather than on wall time.
 * RecorderView keeps whatever the Player pushes to the view so tests can inspect it. heard() must
 * come last, because it destroys the Player and shuts the device down before reading the capture
 * back.
 */
#pragma once
// A show on the real engine with a WAV capture device clocked in real time,
// for the transport and level-riding tests: what is heard is read back from
// the capture file, with the device's frame counter marking when each button
// was pressed.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <vector>

#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "playback/Transport.h"
#include "show/CueFile.h"
#include "show/CueTypes.h"
#include "support/QuietPlayerView.h"
#include "support/ScriptedPrompter.h"

namespace tessaly::playback::fixtures {

using show::Col;

// Seconds become frames with the engine's rate throughout: 1.5 s is 1.5 * kRate frames, both in
// the tones written and in the capture read back.
constexpr int kRate = audio::kEngineRate;

// Stores every view call in a public field instead of drawing it. The slider getters return what
// setLevelSliders last stored, so the Player reads back its own values.
class RecorderView final : public tessaly::test::QuietPlayerView {
public:
    void selectRow(int row) override { selected = row; }
    void setLineColor(int row, int color) override { colors[row] = color; }
    // A reset erases the key, so colors holds only rows whose color is currently set.
    void resetLineColor(int row) override { colors.erase(row); }
    void setPlayEnabled(bool e) override { playEnabled = e; }
    void setFadeEnabled(bool e) override { fadeEnabled = e; }
    void setLevelSliders(int l, int r) override {
        left = l;
        right = r;
    }
    int leftSlider() const override { return left; }
    int rightSlider() const override { return right; }
    void setPanSlider(int value) override { pan = value; }
    void setLoopingIndicator(bool on) override { looping = on; }
    void runTimerOn() override { runTimer = true; }
    void runTimerOff() override { runTimer = false; }
    bool linkedChecked() const override { return linked; }
    void setLinked(bool on) override { linked = on; }
    void setLevelLabels(int l, int r) override { labels = {l, r}; }
    void showNotice(const QString& title, const QString& text) override {
        notices.push_back(title + ": " + text);
    }

    std::map<int, int> colors;
    // Stays -1 until the Player first calls selectRow.
    int selected = -1;
    bool playEnabled = false, fadeEnabled = true, looping = false, runTimer = false;
    bool linked = false;
    int left = 0, right = 0, pan = 0;
    std::pair<int, int> labels;
    std::vector<QString> notices;
};

struct Envelope {
    audio::WavData wav;
    // Mean absolute level of channel c over 10 ms from `seconds` after frame f0.
    double at(std::uint64_t f0, double seconds, int c) const {
        // The window starts `seconds` of audio after f0, whatever the wall clock did.
        const auto start =
            static_cast<std::size_t>(f0 + static_cast<std::uint64_t>(seconds * kRate));
        // Ten milliseconds of frames: if kRate were 44100, n would be 441.
        const std::size_t n = kRate / 100;
        double sum = 0;
        // The loop stops at the capture's end, but the sum is still divided by the full n, so a
        // window running past the end reads lower.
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
        // The table is sized before any cell is written, and each row gets the full Sound cell
        // set.
        table.beginRebuild(rows);
        for (int r = 0; r < rows; ++r)
            soundRow(r, QStringLiteral("tone.wav"));
        // Made last, so the Player sees a filled table and a started device.
        player = std::make_unique<Player>(*audio, table, view, links);
    }

    void tone(const QString& name, float l, float r, double seconds) {
        audio::WavData d;
        d.channels = 2;
        d.sampleRate = kRate;
        // Each frame pushes left then right, so 8 s gives 8 * kRate frames and twice that many
        // samples.
        for (int f = 0; f < static_cast<int>(seconds * kRate); ++f) {
            d.samples.push_back(l);
            d.samples.push_back(r);
        }
        // A failing ASSERT here returns only from tone(), not from the test that called it.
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

    // Starts from a Sound row with no file, then reuses FileName for the target row's number as
    // text and sets CueAction to the action.
    void controlRow(int r, const QString& target, int action, int mixTime = 0) {
        soundRow(r, QString());
        table.setCell(Col::FileName, r, target);
        table.setCell(Col::CueAction, r, QString::number(action));
        table.setCell(Col::MixTime, r, QString::number(mixTime));
    }

    void set(int r, Col c, const QString& text) { table.setCell(c, r, text); }
    // Selecting a row and then clicking the list is what arms the cue.
    void arm(int row) {
        player->setSelectedRow(row);
        player->ClickCueList();
    }
    // The device's frame counter: when something was pressed.
    std::uint64_t now() const { return audio->engine().framesOut(1); }
    // Runs the event loop until the device has played `seconds` since frame
    // `from`: audio time, whatever the machine's load.
    bool waitPlayed(std::uint64_t from, double seconds) {
        const auto frames = static_cast<std::uint64_t>(seconds * kRate);
        // The timeout scales with the wait, at five times the audio time plus 2 s: waiting 2 s
        // allows 12000 ms. The result is false if the device never gets that far.
        return WaitUntil([&] { return now() >= from + frames; },
                         static_cast<int>(seconds * 1000) * 5 + 2000);
    }
    std::uint64_t go() {
        // Read before the press, so the returned frame is never later than the press.
        const std::uint64_t f = now();
        player->PlayaFile(QStringLiteral("button"), true);
        return f;
    }
    audio::PlayState stateOf(int row) {
        const auto m = table.runtime(row).mixer;
        // A row with no mixer (0) counts as Stopped without asking the engine.
        return m ? audio->engine().state(m) : audio::PlayState::Stopped;
    }
    // A row fading to pause counts as active even when its active flag is off.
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
    // A left click also fires the click handler after down and up; the right click above does not.
    void leftClickPause() {
        player->btnPauseMouseDown(false);
        player->btnPauseMouseUp(false);
        player->btnPauseClick();
    }
    Envelope heard() {
        // The Player is destroyed and the device shut down first, so the capture file is complete
        // before it is read.
        player.reset();
        audio->shutdown();
        Envelope e;
        EXPECT_TRUE(audio::readWav(capture.toStdString(), e.wav));
        return e;
    }

    // Members are destroyed in reverse order, so the Player goes before the devices and the
    // temporary directory outlives the capture file.
    QTemporaryDir dir;
    QString capture;
    test::ScriptedPrompter prompts;
    show::CueTable table;
    RecorderView view;
    Links links;
    std::unique_ptr<AudioDevices> audio;
    std::unique_ptr<Player> player;
};

} // namespace tessaly::playback::fixtures
