// Video and picture cues against scripted players on real sockets.
#include <QElapsedTimer>
#include <QThread>

#include "audio/io/WavFile.h"
#include "show/CueTypes.h"
#include "tests/video/VideoRig.h"

namespace tessaly::video::test {
namespace {

class VideoLinkTest : public VideoRig {};

TEST_F(VideoLinkTest, StopPointPausesAt299ThenStops) {
    build({{"4", "clip.mp4;0,300"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    ASSERT_TRUE(main.waitForCommand("goto"));
    EXPECT_EQ(main.received(), "open" + path("clip.mp4").toUtf8() + RS + "goto0" + RS);
    main.clear();
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    EXPECT_EQ(main.received(), wire("bright100/volume80/size0|0|100|100/speed0/play/infade2000/"));
    // The cue GO'd is lime while it runs.
    EXPECT_EQ(view.colors[0], show::LineColor::Lime);
    main.clear();
    main.say("298");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(true) == 298; }, 3000));
    EXPECT_TRUE(main.commands().isEmpty());
    main.say("299");
    ASSERT_TRUE(main.waitForCommand("stop"));
    EXPECT_EQ(main.commands(), (QList<QByteArray>{"pause", "stop"}));
    EXPECT_EQ(view.colors[0], kMainDoneColor);
    EXPECT_FALSE(link->pausedAtStopPoint(0));
}

TEST_F(VideoLinkTest, ReportsOfTheMediaBeforeAPlayAreLeftAlone) {
    build({{"4", "clip.mp4;0,300"}, {"4", "other.mp4;0,30"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    main.say("showing"); // this player marks where the new media's reports begin
    main.say("150");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(true) == 150; }, 3000));
    arm(1);
    main.clear();
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    // The long movie's 40 s, sent before the player took the play message,
    // and its end: neither belongs to the clip.
    main.say("400");
    main.say("done");
    main.say("showing");
    main.say("5");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(true) == 5; }, 3000));
    EXPECT_FALSE(main.hasCommand("pause"));
    EXPECT_NE(view.colors[1], kMainDoneColor);
    main.say("29");
    ASSERT_TRUE(main.waitForCommand("stop"));
}

TEST_F(VideoLinkTest, APlayerThatNeverSaysShowingHasEveryReportTaken) {
    build({{"4", "clip.mp4;0,300"}, {"4", "other.mp4;0,30"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    go();
    main.say("150");
    arm(1);
    ASSERT_TRUE(main.waitForCommand("goto"));
    main.clear();
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    main.clear();
    main.say("29");
    ASSERT_TRUE(main.waitForCommand("stop"));
    EXPECT_EQ(main.commands().mid(0, 2), (QList<QByteArray>{"pause", "stop"}));
}

TEST_F(VideoLinkTest, SecondStopPointWaitsForResume) {
    build({{"4", "clip.mp4;50,300,600"}, {"4", "300", "2"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    ASSERT_TRUE(main.waitForCommand("goto50"));
    go();
    main.say("299");
    ASSERT_TRUE(main.waitForCommand("pause"));
    EXPECT_TRUE(link->pausedAtStopPoint(0));
    EXPECT_FALSE(main.hasCommand("stop"));
    // Further reports before the resume do not pause it again.
    main.clear();
    main.say("300");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(true) == 300; }, 3000));
    EXPECT_TRUE(main.commands().isEmpty());

    arm(1);
    go();
    ASSERT_TRUE(main.waitForCommand("resume"));
    EXPECT_FALSE(link->pausedAtStopPoint(1));
    // The second stop point is the last: it pauses, then stops the media.
    main.clear();
    main.say("600");
    ASSERT_TRUE(main.waitForCommand("stop"));
    EXPECT_EQ(main.commands(), (QList<QByteArray>{"pause", "stop"}));
}

TEST_F(VideoLinkTest, ALoopingCueLoopsPastItsStopPoint) {
    build({{"4", "clip.mp4;0,300", "0", {{Col::LoopMode, "1"}}}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    main.clear();
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    EXPECT_TRUE(main.hasCommand("loop300"));
    main.clear();
    for (const char* p : {"298", "299", "300", "3", "299"})
        main.say(p);
    main.say("OK");
    ASSERT_TRUE(WaitUntil([&] { return link->okFlag() && link->lastPosition(true) == 299; }, 3000));
    EXPECT_TRUE(main.commands().isEmpty()) << main.received().toStdString();
    link->stopAll();
    ASSERT_TRUE(main.waitForCommand("stop"));
}

TEST_F(VideoLinkTest, LiveFeedOpensNothing) {
    build({{"4", "live;"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    ASSERT_TRUE(main.waitForCommand("livefeed"));
    EXPECT_EQ(main.received(), QByteArray("livefeed") + RS);
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(VideoLinkTest, CueDesignProblemsAreBoxedAndUnplayable) {
    struct Case {
        const char* field;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"clip.mp4", "DVD/Video Cue Error",
         "Cue design problem. The DVD track or Video cue is not numeric!"},
        {"missing.mp4;0,300", "Video Cue Error",
         "Cue design problem. The Video file cannot be found!"},
        {"clip.mp4;0,300,x", "Video Cue Error",
         "Cue design problem. There is a missing time value."},
    };
    for (const Case& c : cases) {
        build({{"4", QString::fromLatin1(c.field)}});
        prompter.asked.clear();
        arm(0);
        ASSERT_FALSE(prompter.asked.empty()) << c.field;
        EXPECT_EQ(prompter.asked[0].title, QString::fromLatin1(c.title)) << c.field;
        EXPECT_EQ(prompter.asked[0].text, QString::fromLatin1(c.text)) << c.field;
        EXPECT_TRUE(player->state().unplayable) << c.field;
        link->detach();
        link.reset();
        servers.closeAll();
    }
}

TEST_F(VideoLinkTest, MessagesSharingOneReadAndTheOrderOfTests) {
    build({{"4", "clip.mp4;0"}, {"5", "pic.jpg;0"}});
    ScriptedVideoPlayer main, second;
    connect(main, MainSlot);
    connect(second, SecondarySlot);
    arm(0);
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    // The secondary's cue is armed: the main player's media is not asked for again.
    arm(1);
    ASSERT_TRUE(second.waitForCommand("open"));

    // "done" and "OK" in one read are two messages.
    main.send(QByteArray("done") + RS + "OK" + RS);
    ASSERT_TRUE(WaitUntil([&] { return link->okFlag(); }, 3000));
    EXPECT_EQ(view.colors[0], kMainDoneColor);

    // "donePF" is not "done": the row is paused after its fade.
    view.colors.clear();
    main.say("donePF");
    ASSERT_TRUE(WaitUntil([&] { return table.runtime(0).fadeToPause; }, 3000));
    EXPECT_TRUE(link->pausedAtStopPoint(0));

    // "pictXF" is not "pict": only "pict" turns the row green.
    view.colors.clear();
    main.say("pictXF");
    main.say("OK");
    ASSERT_TRUE(WaitUntil([&] { return link->okFlag(); }, 3000));
    EXPECT_EQ(view.colors.count(0), 0u);
    main.say("pict");
    ASSERT_TRUE(WaitUntil([&] { return view.colors.count(0) == 1; }, 3000));
    EXPECT_EQ(view.colors[0], kShowingColor);

    // A position from the secondary player is stored but is no "OK"; one
    // from the main player is.
    second.say("123");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(false) == 123; }, 3000));
    EXPECT_FALSE(link->okFlag());
    main.say("45");
    ASSERT_TRUE(WaitUntil([&] { return link->okFlag(); }, 3000));
    EXPECT_EQ(link->lastPosition(true), 45);
}

TEST_F(VideoLinkTest, NetworkOpenToPortsTwoAndThreeWithOnlyTwoConnected) {
    build({{"8", "clip.mp4;0", "0", {{Col::NetVideoPorts, "6"}}}});
    ScriptedVideoPlayer net2;
    // Network players 3 and 4 end their messages with CR.
    connect(net2, networkSlot(2), QByteArray("open") + RS);
    arm(0);
    ASSERT_TRUE(net2.waitForCommand("open"));
    EXPECT_EQ(net2.commands().first(), "open" + path("clip.mp4").toUtf8());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("No Network Player"));
    EXPECT_EQ(prompter.asked[0].text,
              QStringLiteral("There is not a networked player connected as 3."));
    EXPECT_EQ(link->networkAcknowledged(), 2);

    net2.clear();
    go();
    ASSERT_TRUE(net2.waitForCommand("infade"));
    EXPECT_EQ(net2.received(), wire("bright100/volume80/size0|0|100|100/speed0/play/infade2000/"));
}

TEST_F(VideoLinkTest, NetworkPlayersThreeAndFourEndMessagesWithCr) {
    build({{"8", "clip.mp4;0", "0", {{Col::NetVideoPorts, "12"}}}});
    ScriptedVideoPlayer net3, net4;
    connect(net3, networkSlot(3), "open\r\n");
    connect(net4, networkSlot(4), "open\r");
    arm(0);
    EXPECT_EQ(link->networkAcknowledged(), 12);
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(VideoLinkTest, PictureCrossFadeMessage) {
    build({{"4", "pic.jpg;0", "0", {{Col::XFade, "1"}, {Col::Mask, "True"}}}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    ASSERT_TRUE(main.waitForCommand("xopen"));
    EXPECT_FALSE(main.hasCommand("goto")) << "a picture is not positioned";
    main.clear();
    go();
    ASSERT_TRUE(main.waitForCommand("xplay"));
    EXPECT_EQ(main.received(), wire("xfade2000/bright100/mask0|0|100|100/xplay/"));
}

TEST_F(VideoLinkTest, MaskAsTheCueFileStoresItCropsInsteadOfSizing) {
    // The cue file's reader keeps true as "-1".
    const std::pair<const char*, const char*> cases[] = {
        {"-1", "mask"}, {"1", "mask"}, {"True", "mask"}, {"0", "size"}, {"", "size"}};
    for (const auto& [cell, verb] : cases) {
        build({{"4", "pic.jpg;0", "0", {{Col::Mask, cell}}}});
        ScriptedVideoPlayer main;
        connect(main, MainSlot);
        arm(0);
        go();
        ASSERT_TRUE(main.waitForCommand("play")) << cell;
        EXPECT_TRUE(main.hasCommand(QByteArray(verb) + "0|0|100|100")) << cell;
        main.disconnect();
        link->detach();
        link.reset();
        servers.closeAll();
    }
}

TEST_F(VideoLinkTest, WatchdogResetsASilentPlayer) {
    VideoTimes times = quick();
    times.watchdogMs = 200;
    build({{"4", "clip.mp4;0"}}, times);
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    main.say("ping");
    ASSERT_TRUE(main.waitForCommand("reset"));
    EXPECT_TRUE(prompter.asked.empty()) << "the player is connected: it is found";
    // Leaving the show stops the watchdog.
    main.clear();
    main.say("ping");
    ASSERT_TRUE(WaitUntil([&] { return link->watchdog().isActive(); }, 3000));
    link->leaveShow();
    EXPECT_FALSE(link->watchdog().isActive());
    ASSERT_TRUE(main.waitForCommand("close"));
}

TEST_F(VideoLinkTest, DisconnectEndsTheOpenWaitAtOnce) {
    VideoTimes times = quick();
    times.openWaitMs = 20000;
    build({{"4", "clip.mp4;0,300"}}, times);
    ScriptedVideoPlayer main;
    connect(main, MainSlot, QByteArray());
    main.onCommand("open", [&] { main.disconnect(); });
    QElapsedTimer t;
    t.start();
    arm(0);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(servers.connected(MainSlot));
    // The show goes on: commands for the missing player are dropped.
    go();
    SUCCEED();
}

TEST_F(VideoLinkTest, GarbageAndOverlongMessagesLeaveThePlayerUsable) {
    build({{"4", "clip.mp4;0"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    main.say("77");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(true) == 77; }, 3000));
    main.send(QByteArray("\x01\xff\x00zz", 5) + RS + "-5" + RS + "99999999999999" + RS +
              "2147483648" + RS);
    main.send(QByteArray(1024 * 1024, 'x'));
    main.send(QByteArray(1, RS) + "OK" + RS);
    ASSERT_TRUE(WaitUntil([&] { return link->okFlag(); }, 5000));
    EXPECT_EQ(link->lastPosition(true), 77) << "out-of-range positions are not taken";
    EXPECT_TRUE(prompter.asked.empty());
    // Still a working link.
    arm(0);
    ASSERT_TRUE(main.waitForCommand("open"));
}

TEST_F(VideoLinkTest, ASecondConnectionTakesOverWhenTheFirstLeaves) {
    build({{"4", "clip.mp4;0"}});
    ScriptedVideoPlayer first, second;
    connect(first, MainSlot);
    ASSERT_TRUE(second.connectTo(servers.port(MainSlot)));
    second.answer("open", QByteArray("open") + RS);
    Wait(100);
    link->SendHostMsg(QStringLiteral("goto10"));
    ASSERT_TRUE(first.waitForCommand("goto10"));
    // The second is heard meanwhile.
    second.say("33");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(true) == 33; }, 3000));
    first.disconnect();
    ASSERT_TRUE(WaitUntil([&] { return !first.connected(); }, 3000));
    Wait(100);
    link->SendHostMsg(QStringLiteral("goto20"));
    ASSERT_TRUE(second.waitForCommand("goto20"));
    EXPECT_FALSE(second.hasCommand("goto10"));
}

TEST_F(VideoLinkTest, StopAllAndFadeAllReachEveryConnectedPlayer) {
    build({{"4", "clip.mp4;0"}});
    ScriptedVideoPlayer main, second, net1, net3;
    connect(main, MainSlot);
    connect(second, SecondarySlot);
    connect(net1, networkSlot(1));
    connect(net3, networkSlot(3));
    link->fadeAll();
    link->stopAll();
    for (ScriptedVideoPlayer* p : {&main, &second, &net1, &net3}) {
        ASSERT_TRUE(p->waitForCommand("stop"));
        EXPECT_EQ(p->commands(), (QList<QByteArray>{"outfade1000", "stop"}));
    }
    EXPECT_TRUE(prompter.asked.empty()) << "only an open is reported for a missing network player";
}

TEST_F(VideoLinkTest, PlayerErrorsAreNoticesWithThePlayersTextNeverBoxes) {
    build({{"4", "clip.mp4;0"}, {"8", "clip.mp4;0", "0", {{Col::NetVideoPorts, "2"}}}});
    ScriptedVideoPlayer main, second, net2;
    connect(main, MainSlot);
    connect(second, SecondarySlot);
    connect(net2, networkSlot(2));
    player->state().selectedRow = 0; // the main player's cue
    main.say("errorCannot decode");
    ASSERT_TRUE(WaitUntil([&] { return view.notices.size() == 1; }, 3000));
    EXPECT_EQ(view.notices[0].first, QStringLiteral("Check Host Computer"));
    EXPECT_EQ(view.notices[0].second, QStringLiteral("Host Player reports: Cannot decode"));
    EXPECT_TRUE(player->state().unplayable);
    second.say("errorNo screen");
    ASSERT_TRUE(WaitUntil([&] { return view.notices.size() == 2; }, 3000));
    EXPECT_EQ(view.notices[1].first, QStringLiteral("Check Secondary Configuration"));
    EXPECT_EQ(view.notices[1].second, QStringLiteral("Secondary Player reports: \n\rNo screen\n\r"
                                                     "You may need to edit the cue."));
    EXPECT_FALSE(player->state().unplayable);
    player->state().selectedRow = 1; // the network players' cue, on port 2
    net2.say("errorDisk");
    ASSERT_TRUE(WaitUntil([&] { return view.notices.size() == 3; }, 3000));
    EXPECT_EQ(view.notices[2].first, QStringLiteral("Check Net Video"));
    EXPECT_EQ(view.notices[2].second, QStringLiteral("#2 Player reports: Disk"));
    EXPECT_TRUE(player->state().unplayable);
    // An error about another player's cue leaves the selected cue playable.
    player->state().unplayable = false;
    player->state().selectedRow = 0;
    net2.say("errorDisk");
    ASSERT_TRUE(WaitUntil([&] { return view.notices.size() == 4; }, 3000));
    EXPECT_FALSE(player->state().unplayable);
    // A player's text of any length makes a notice of bounded length.
    main.say("error" + QByteArray(60000, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return view.notices.size() == 5; }, 3000));
    EXPECT_LT(view.notices[4].second.size(), 1000);
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(VideoLinkTest, AFadeCountsItsSecondsDownInTheTimeColumn) {
    // A 2.6 s fade out shows 00:02, then 00:01, then nothing, and the row
    // is no longer active.
    build({{"4", "clip.mp4"}, {"4", "0", "3", {{Col::MixTime, "26"}}}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    arm(1);
    go();
    ASSERT_TRUE(main.waitForCommand("outfade2600"));
    EXPECT_EQ(link->fadeDisplayRow(), 1);
    ASSERT_TRUE(WaitUntil([&] { return view.countdown[1] == "00:02"; }, 3000));
    table.runtime(1).active = true;
    ASSERT_TRUE(WaitUntil([&] { return view.countdown[1].isEmpty(); }, 5000));
    EXPECT_FALSE(table.runtime(1).active);
    EXPECT_EQ(link->fadeDisplayRow(), -1);
}

TEST_F(VideoLinkTest, PositionWindowReadsAndMovesTheCurrentCuesPlayer) {
    // Main cue with an end point; secondary cue to the end of its media.
    build({{"4", "clip.mp4;0,300"}, {"5", "other.mp4"}});
    ScriptedVideoPlayer main, second;
    connect(main, MainSlot);
    connect(second, SecondarySlot);
    arm(0);
    go();
    main.say("123");
    ASSERT_TRUE(WaitUntil([&] { return link->positionSeconds(0) == 12.3; }, 3000));
    EXPECT_EQ(link->lengthSeconds(0), 30.0);
    main.clear();
    link->gotoPosition(150);
    ASSERT_TRUE(main.waitForCommand("goto"));
    EXPECT_EQ(main.commands().last(), "goto150");

    // The secondary's own reports, and "goto" goes to it while its cue is current.
    arm(1);
    go();
    second.say("40");
    ASSERT_TRUE(WaitUntil([&] { return link->positionSeconds(1) == 4.0; }, 3000));
    EXPECT_EQ(link->positionSeconds(0), 12.3);
    // Its media tells no length (an empty stand-in): the slider runs to the
    // position reported.
    EXPECT_EQ(link->lengthSeconds(1), 4.0);
    second.clear();
    link->gotoPosition(70);
    ASSERT_TRUE(second.waitForCommand("goto"));
    EXPECT_EQ(second.commands().last(), "goto70");
    EXPECT_FALSE(link->isVideoCue(5));
}

TEST_F(VideoLinkTest, ACueWithoutStopPointsRunsToTheEndOfItsMedia) {
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.samples.assign(2 * 44100 * 2, 0.1f);
    ASSERT_TRUE(audio::writeWav(path("tone.wav").toStdString(), tone));
    build({{"4", "tone.wav;0"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    go();
    EXPECT_NEAR(link->lengthSeconds(0), 2.0, 0.05);
}

// "Adv at End": the end of cue 1 arms cue 2 from inside the handling of
// "done"; the acknowledgement of cue 2's open, which comes meanwhile on the
// same connection, ends that wait at once and cue 2 plays.
TEST_F(VideoLinkTest, TheNextCuesOpenAcknowledgementIsReadWhileDoneIsHandled) {
    VideoTimes times = quick();
    times.openWaitMs = 60000;
    build({{"4", "clip.mp4;0", "0", {{Col::Advance, "1"}}},
           {"4", "other.mp4;0,30", "0", {{Col::AutoPlay, "1"}}}},
          times);
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    main.clear();
    main.say("done");
    ASSERT_TRUE(main.waitForCommand("infade", 10000)) << main.received().toStdString();
    EXPECT_TRUE(main.received().startsWith("open" + path("other.mp4").toUtf8()));
}

// A burst of reports is read to its end: the last position counts, and what
// follows it is handled.
TEST_F(VideoLinkTest, ABurstOfReportsIsReadToTheEnd) {
    build({{"4", "clip.mp4;0"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    arm(0);
    go();
    ASSERT_TRUE(main.waitForCommand("infade"));
    QByteArray burst;
    for (int i = 1; i <= 100000; ++i)
        burst += QByteArray::number(i % 3000) + RS;
    main.send(burst + QByteArray("done") + RS);
    ASSERT_TRUE(WaitUntil([&] { return view.colors[0] == kMainDoneColor; }, 10000));
    EXPECT_EQ(link->lastPosition(true), 100000 % 3000);
}

// A player that sends without end holds a bounded queue in the program:
// what cannot be handled in time is dropped, and the player is still heard.
TEST_F(VideoLinkTest, AFloodingPlayerIsHeldToABoundedQueue) {
    build({{"4", "clip.mp4;0"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    int handled = 0, mostQueued = 0;
    QObject::connect(&servers, &PlayerServers::messageReceived, [&](int, const QString&) {
        mostQueued = std::max(mostQueued, servers.queuedMessages(MainSlot));
        // A slow handler: the flood piles up in the meantime.
        if (++handled % 20000 == 1)
            QThread::msleep(200);
    });
    for (int round = 0; round < 5; ++round) {
        QByteArray flood;
        for (int i = 0; i < 60000; ++i)
            flood += "noise " + QByteArray::number(round * 60000 + i) + RS;
        main.send(flood);
    }
    main.say("77");
    ASSERT_TRUE(WaitUntil([&] { return link->lastPosition(true) == 77; }, 20000));
    EXPECT_LE(mostQueued, PlayerServers::kMaxQueued);
    EXPECT_GT(mostQueued, 0);
}

TEST_F(VideoLinkTest, RestoreGoesToTheConnectedMainAndSecondaryPlayers) {
    build({{"4", "clip.mp4"}});
    ScriptedVideoPlayer main;
    connect(main, MainSlot);
    link->restoreWindows(); // no secondary connected: only the main hears it
    ASSERT_TRUE(main.waitForCommand("restore"));
    EXPECT_EQ(main.received(), QByteArray("restore") + RS);
}

} // namespace
} // namespace tessaly::video::test
