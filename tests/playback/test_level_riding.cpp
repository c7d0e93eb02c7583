// Level and pan riding on the main window's sliders, heard through the real
// engine on a capture device, and SaveVol's record writes.
#include <gtest/gtest.h>

#include "tests/playback/TransportFixture.h"

using namespace tessaly;
using namespace tessaly::playback;
using namespace tessaly::playback::fixtures;
using show::Col;

TEST(CalcLRFromPanAndVolume, ScalesTheSideThePanLeansAwayFrom) {
    struct Case {
        double pan, volume;
        int left, right;
    };
    for (const Case& k : {Case{-0.5, 0.8, 80, 40}, Case{0.5, 0.8, 40, 80}, Case{0, 0.8, 80, 80},
                          Case{-1, 1, 100, 0}, Case{0.25, 0.31, 23, 31}}) {
        const LeftRight lr = CalcLRFromPanAndVolume(k.pan, k.volume);
        EXPECT_EQ(lr.left, k.left) << k.pan;
        EXPECT_EQ(lr.right, k.right) << k.pan;
    }
}

// The level sliders ride the playing cue's volume; "Linked" moves both; the
// wheel steps once per (lines - 1) notches; the pan slider rides the balance,
// which is the channel's pan.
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
    EXPECT_EQ(pan, -0.5f);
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
