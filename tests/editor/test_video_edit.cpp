// The video edit dialog: corner dots and the placement they stand for, the
// timing marks over a real video's length, and what Close and Escape write.
#include <cstdlib>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "editor/video/ShapeDots.h"
#include "editor/video/VideoEditDialog.h"

using namespace tessaly::editor::video;

namespace {

TEST(ShapeDots, PlacementToDotsAndBack) {
    const struct {
        ShapePercent shape;
        int width, height;
    } cases[] = {
        {{0, 0, 100, 100}, 345, 194},
        {{10, 20, 60, 90}, 345, 194},
        {{25, 25, 75, 75}, 256, 144},
    };
    for (const auto& c : cases) {
        const Dots d = dotsFor(c.shape, c.width, c.height);
        // A rectangle: dot 2 shares dot 1's top and dot 3's left, dot 4 the other two.
        EXPECT_EQ(d[1], QPoint(d[2].x(), d[0].y()));
        EXPECT_EQ(d[3], QPoint(d[0].x(), d[2].y()));
        EXPECT_EQ(percentFor(d, c.width, c.height), c.shape);
    }
    const Dots full = dotsFor({0, 0, 100, 100}, 345, 194);
    EXPECT_EQ(full[0], QPoint(0, 0));
    EXPECT_EQ(full[2], QPoint(345 - kDotSize, 194 - kDotSize));
}

TEST(ShapeDots, DraggingACornerCarriesItsNeighboursAndStaysInThePanel) {
    const Dots start = dotsFor({20, 20, 80, 80}, 345, 194);
    // Dot 3 past the bottom-right corner: right and bottom are 100.
    Dots d = dragDot(start, 2, QPoint(1000, 1000), 345, 194);
    EXPECT_EQ(d[2], QPoint(345 - kDotSize, 194 - kDotSize));
    EXPECT_EQ(percentFor(d, 345, 194), (ShapePercent{20, 20, 100, 100}));
    // Dot 1 above and left of the panel: left and top are 0; dot 2 takes
    // its top, dot 4 its left.
    d = dragDot(start, 0, QPoint(-50, -50), 345, 194);
    EXPECT_EQ(d[1].y(), 0);
    EXPECT_EQ(d[3].x(), 0);
    EXPECT_EQ(percentFor(d, 345, 194), (ShapePercent{0, 0, 80, 80}));
    // Dot 2 and dot 4 move one edge each way.
    d = dragDot(start, 1, QPoint(200, 10), 345, 194);
    EXPECT_EQ(d[0].y(), 10);
    EXPECT_EQ(d[2].x(), 200);
    d = dragDot(start, 3, QPoint(30, 150), 345, 194);
    EXPECT_EQ(d[0].x(), 30);
    EXPECT_EQ(d[2].y(), 150);
}

class VideoEditTiming : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        movie = dir.filePath(QStringLiteral("long clip.mp4"));
        const QString cmd = QStringLiteral("ffmpeg -loglevel error -y -f lavfi -i "
                                           "testsrc=size=64x48:rate=10:duration=95.3 -pix_fmt "
                                           "yuv420p '%1'")
                                .arg(movie);
        ASSERT_EQ(std::system(cmd.toLocal8Bit().constData()), 0);
        fields.fileField = movie + QStringLiteral(";12,0");
        fields.mediaPath = movie;
        fields.startText = QStringLiteral("12");
        fields.stopText = QStringLiteral("0");
        fields.shape = {10, 20, 60, 90};
    }
    // Runs the dialog; `act` runs once it is showing.
    VideoEditOutcome run(const std::function<void(VideoEditDialog&)>& act) {
        VideoEditDialog dialog(VideoEditMode::Timing);
        // Acts once the dialog is up: opening the video runs the event loop
        // before that, and a click there would come before the dialog exists.
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (!dialog.isVisible())
                return;
            poll.stop();
            act(dialog);
        });
        poll.start();
        return dialog.runFor(fields);
    }
    template <typename T> static T* child(VideoEditDialog& d, const char* name) {
        return d.findChild<T*>(QLatin1String(name));
    }

    QTemporaryDir dir;
    QString movie;
    VideoEditFields fields;
};

TEST_F(VideoEditTiming, BarsSpanTheVideoAndCloseWritesTheMarks) {
    int positionMax = -1, endMark = -1;
    const VideoEditOutcome out = run([&](VideoEditDialog& d) {
        positionMax = child<QSlider>(d, "vidposition")->maximum();
        endMark = child<QSlider>(d, "endTrackBar")->value(); // stop 0: the video's end
        child<QPushButton>(d, "startright")->click();        // 12 -> 13
        child<QPushButton>(d, "stopleft")->click();          // 953 -> 952
        child<QPushButton>(d, "btnClose")->click();
    });
    EXPECT_EQ(positionMax, 953);
    EXPECT_EQ(endMark, 953);
    EXPECT_EQ(out.duration, 953);
    ASSERT_TRUE(out.closed);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(out.start, 13);
    EXPECT_EQ(out.stop, 952);
    EXPECT_EQ(out.fileField, movie + QStringLiteral(";13,952"));
    EXPECT_EQ(out.shape, fields.shape);
}

TEST_F(VideoEditTiming, EscapeWritesNothingCloseWithoutChangesKeepsTheFileField) {
    VideoEditOutcome out = run([&](VideoEditDialog& d) {
        child<QPushButton>(d, "startright")->click();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(out.closed);

    out = run([&](VideoEditDialog& d) { child<QPushButton>(d, "btnClose")->click(); });
    ASSERT_TRUE(out.closed);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(out.fileField, fields.fileField);
    EXPECT_EQ(out.start, 12);
}

// Set Shape: Step is there for a video, and Close keeps the cue's own start
// and stop after the file name.
TEST_F(VideoEditTiming, SetShapeKeepsTheTimesAndCanStep) {
    VideoEditDialog dialog(VideoEditMode::Shape);
    QStringList sent;
    dialog.sendToPlayer = [&](const QString& command) { sent << command; };
    bool stepEnabled = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!dialog.isVisible())
            return;
        poll.stop();
        stepEnabled = child<QPushButton>(dialog, "btnMark")->isEnabled();
        child<QCheckBox>(dialog, "loopcheck")->click(); // a change
        child<QPushButton>(dialog, "btnClose")->click();
    });
    poll.start();
    const VideoEditOutcome out = dialog.runFor(fields);
    EXPECT_TRUE(stepEnabled);
    ASSERT_TRUE(out.closed);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(out.fileField, movie + QStringLiteral(";12,0"));
    EXPECT_EQ(sent, QStringList{QStringLiteral("stop")});
}

} // namespace
