// Pause, resume, stop, rewind, fades and Stop All through the real engine on
// a capture device.
#include <gtest/gtest.h>

#include "tests/playback/TransportFixture.h"

using namespace tessaly;
using namespace tessaly::playback;
using namespace tessaly::playback::fixtures;
using show::Col;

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
    // Stop All is "stop"; the Stop of the selected line names it.
    EXPECT_EQ(sent, (std::vector<QString>{"play", "stop", "stop 1", "stop 1"}));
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
