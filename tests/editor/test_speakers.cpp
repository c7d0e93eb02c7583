// The speaker output grid (its trimming table, the dialog's load, read-back
// and closing after the mouse leaves) and the play position window with the
// main window's hot slide.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "core/Wait.h"
#include "editor/speakers/PositionWindow.h"
#include "editor/speakers/SpeakerDialog.h"
#include "editor/speakers/SpeakerGrid.h"
#include "playback/Routing.h"

using namespace tessaly;
using namespace tessaly::editor::speakers;

namespace {

QString shownList(int sourceChannels, int deviceOutputs) {
    const BoxSet shown = shownBoxes(sourceChannels, deviceOutputs);
    QStringList boxes;
    for (int i = 0; i < kSpeakerBoxes; ++i)
        if (shown[static_cast<std::size_t>(i)])
            boxes << QString::number(i);
    return boxes.join(QLatin1Char(','));
}

TEST(SpeakerGrid, TrimmingTable) {
    struct Row {
        int routing, source, device;
        const char* shown; // boxes shown
        int readBack;      // routing value after load and read-back
    };
    const Row rows[] = {
        {0x0007, 2, 6, "0,1,2", 0x0007},   // stereo file, 6 outputs
        {0x0004, 2, 6, "0,1,2", 0x0004},   // box 2: outputs 5-6
        {0x000F, 2, 6, "0,1,2", 0x0007},   // no 7.1 side pair on 6 outputs
        {0x8421, 1, 8, "", 0},             // mono: nothing shown, default routing applies
        {0x8421, 2, 8, "0,1,2,3", 0x0001}, // only box 0 of the identity is visible
        {0x8421, 8, 8, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 0x8421},
        {0x8421, 6, 2, "0,4,8", 0x0001},   // 5.1 file on a stereo device
        {0xFFFF, 4, 4, "0,1,4,5", 0x0033}, // quad file on 4 outputs
        {0x0022, 4, 2, "0,4", 0x0000},     // routes to pair 2 need more than 2 outputs
        {0xFFFF, 0, 8, "", 0},             // no source
    };
    for (const Row& r : rows) {
        EXPECT_EQ(shownList(r.source, r.device), QLatin1String(r.shown))
            << r.source << " on " << r.device;
        EXPECT_EQ(trimmedRouting(r.routing, r.source, r.device), r.readBack)
            << std::hex << r.routing << std::dec << " " << r.source << " on " << r.device;
    }
    // Loading a cue trims its routing with the same rule.
    for (int source = 0; source <= 8; ++source)
        for (int device = 1; device <= 8; ++device)
            for (int routing : {0x0001, 0x000F, 0x00F0, 0x0F0F, 0x8421, 0xFFFF, 0x1248})
                ASSERT_EQ(trimmedRouting(routing, source, device),
                          playback::trimStereoRouting(routing, source, device))
                    << routing << " " << source << " " << device;
}

TEST(SpeakerGrid, HeadingAndBoxPlaces) {
    const QString keep = QStringLiteral("Sound channels");
    EXPECT_EQ(channelHeading(2, keep), QStringLiteral("Stereo"));
    EXPECT_EQ(channelHeading(4, keep), QStringLiteral("Quadraphonic"));
    EXPECT_EQ(channelHeading(6, keep), QStringLiteral("5.1 Channels"));
    EXPECT_EQ(channelHeading(8, keep), QStringLiteral("7.1 Channels"));
    EXPECT_EQ(channelHeading(1, keep), keep);
    EXPECT_EQ(channelHeading(3, QStringLiteral("Stereo")), QStringLiteral("Stereo"));
    EXPECT_EQ(speakerBoxPosition(0), QPoint(66, 21));
    EXPECT_EQ(speakerBoxPosition(6), QPoint(112, 73)); // source pair 2, output pair 3
    EXPECT_EQ(speakerBoxPosition(15), QPoint(204, 99));
}

TEST(SpeakerDialogTest, LoadTickReadBackAndCloseAfterTheMouseLeaves) {
    SpeakerDialog d;
    d.setChannelHeading(2);
    EXPECT_EQ(d.heading(), QStringLiteral("Stereo"));
    d.loadBoxes(0x8421, 2, 6);
    EXPECT_TRUE(d.box(0)->isVisibleTo(&d));
    EXPECT_TRUE(d.box(0)->isChecked());
    EXPECT_TRUE(d.box(2)->isVisibleTo(&d));
    EXPECT_FALSE(d.box(3)->isVisibleTo(&d));
    EXPECT_FALSE(d.box(5)->isChecked()); // hidden boxes are never ticked
    EXPECT_EQ(d.readBack(), 0x0001);

    d.show();
    d.box(2)->click();
    EXPECT_EQ(d.readBack(), 0x0005);
    // The cue edit dialog's labels mirror into the first boxes.
    d.setBox(0, false);
    EXPECT_EQ(d.readBack(), 0x0004);

    // Leaving starts the half-second close; entering a box stops it again.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&d, &leave);
    EXPECT_TRUE(d.closeTimer().isActive());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(d.box(1), &enter);
    EXPECT_FALSE(d.closeTimer().isActive());
    QApplication::sendEvent(&d, &leave);
    ASSERT_TRUE(WaitUntil([&] { return !d.isVisible(); }, 2000));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.readBack(), 0x0004); // the ticked boxes stay

    // A new load starts from a clear grid.
    d.loadBoxes(0x0002, 1, 8);
    EXPECT_EQ(d.readBack(), 0);
}

class FakePosition final : public PositionSource {
public:
    bool isVideo() const override { return video; }
    double lengthSeconds() const override { return length; }
    double positionSeconds() const override { return position; }
    void seekSeconds(int s) override { seeks.push_back(s); }
    bool video = false;
    double length = 0, position = 0;
    std::vector<int> seeks;
};

TEST(PositionWindowTest, ShowsAndMovesThePlayPosition) {
    EXPECT_EQ(minutesSecondsText(0), QStringLiteral("00:00"));
    EXPECT_EQ(minutesSecondsText(75), QStringLiteral("01:15"));
    EXPECT_EQ(minutesSecondsText(6001), QStringLiteral("100:01"));

    PositionWindow w;
    FakePosition sound;
    sound.length = 184.6;
    sound.position = 62.9;
    w.setSource(&sound);
    QStringList texts;
    QObject::connect(&w, &PositionWindow::timeTextChanged, [&](const QString& t) { texts << t; });
    w.popUpAt(QPoint(40, 30));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.shownFlag());
    EXPECT_EQ(w.slider()->maximum(), 185); // length rounded
    EXPECT_EQ(w.slider()->value(), 62);    // position truncated
    EXPECT_EQ(w.labelText(), QStringLiteral("01:02"));
    EXPECT_TRUE(sound.seeks.empty()); // showing does not move the sound

    // Dragging shows the time; the release seeks.
    w.slider()->setSliderDown(true);
    w.slider()->setValue(90);
    EXPECT_EQ(w.labelText(), QStringLiteral("01:30"));
    EXPECT_TRUE(sound.seeks.empty());
    w.slider()->setSliderDown(false);
    ASSERT_EQ(sound.seeks.size(), 1u);
    EXPECT_EQ(sound.seeks[0], 90);
    EXPECT_EQ(texts.last(), QStringLiteral("01:30"));

    w.reset();
    EXPECT_EQ(w.slider()->value(), 0);
    EXPECT_EQ(w.labelText(), QStringLiteral("00:00"));
    EXPECT_EQ(sound.seeks.size(), 1u);

    // A video shows plain seconds.
    FakePosition video;
    video.video = true;
    video.length = 300;
    video.position = 12;
    w.setSource(&video);
    w.popUpAt(QPoint(40, 30));
    EXPECT_EQ(w.labelText(), QStringLiteral("12"));
    w.slider()->setValue(20); // a click on the track: seeks at once
    ASSERT_EQ(video.seeks.size(), 1u);
    EXPECT_EQ(video.seeks[0], 20);
    EXPECT_EQ(w.labelText(), QStringLiteral("20"));

    // Clicking the window hides it.
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("JvPanel1")), Qt::LeftButton, {},
                      QPoint(2, 2));
    EXPECT_FALSE(w.isVisible());
}

TEST(PositionWindowTest, HotSlideShowsOnlyWhatPlaysAndHidesAfterLeaving) {
    PositionWindow w;
    FakePosition sound;
    sound.length = 60;
    w.setSource(&sound);
    HotSlide hot(w);
    bool playing = false, paused = true;
    int focusBack = 0;
    hot.canShow = [&] { return playing; };
    hot.pausedOrStalled = [&] { return paused; };
    hot.anchor = [] { return QPoint(300, 200); };
    hot.focusBack = [&] { ++focusBack; };

    // Resting on the time button while the sound is paused: nothing opens.
    hot.buttonEntered();
    EXPECT_TRUE(hot.hover());
    EXPECT_TRUE(hot.timer().isActive());
    hot.fire();
    EXPECT_FALSE(w.isVisible());
    hot.buttonClicked();
    EXPECT_FALSE(w.isVisible());

    // Playing: it opens centred on the button's left edge and the hover flag clears.
    playing = true;
    paused = false;
    hot.buttonEntered();
    ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }, 2000));
    EXPECT_EQ(w.pos(), QPoint(300 - PositionWindow::kWidth / 2, 200));
    EXPECT_FALSE(hot.hover());

    // Leaving the window hides it half a second later, unless the mouse comes back.
    emit w.hoverLeft();
    EXPECT_TRUE(hot.timer().isActive());
    emit w.hoverEntered();
    EXPECT_FALSE(hot.timer().isActive());
    emit w.hoverLeft();
    ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }, 2000));
    EXPECT_EQ(focusBack, 1);

    // Leaving the button before the hot slide fires keeps it closed.
    hot.buttonEntered();
    hot.buttonLeft();
    EXPECT_FALSE(hot.timer().isActive());
    // A click opens it at once.
    hot.buttonClicked();
    EXPECT_TRUE(w.isVisible());
}

} // namespace
