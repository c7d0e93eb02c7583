// The video edit dialog's "Set Timing" on a real X server with real OpenGL,
// clicked through the X server: the preview shows the picture at the start
// mark, Test plays from there, Step moves one frame on.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "core/RuntimeDir.h"
#include "e2e/RealWindow.h"
#include "editor/video/VideoEditDialog.h"

using namespace tessaly::editor::video;
using tessaly::test::VirtualDisplay;

namespace {

VirtualDisplay* g_display = nullptr;

class VideoEditOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_display)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(dir.isValid());
        movie = dir.filePath(QStringLiteral("bars.mp4"));
        // Colour bars with a moving counter, 10 frames a second, 20 s.
        const QString cmd = QStringLiteral("ffmpeg -loglevel error -y -f lavfi -i "
                                           "testsrc=size=320x240:rate=10:duration=20 -pix_fmt "
                                           "yuv420p '%1'")
                                .arg(movie);
        ASSERT_EQ(std::system(cmd.toLocal8Bit().constData()), 0);
        fields.fileField = movie + QStringLiteral(";50,0");
        fields.mediaPath = movie;
        fields.startText = QStringLiteral("50");
        fields.stopText = QStringLiteral("0");
    }

    // A left click on the widget's middle, through the X server.
    static void click(QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        g_display->xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    // The mean brightness (0..255) of what the screen shows over the widget.
    static double brightness(QWidget* w) {
        const QImage screen = g_display->grab();
        const QRect r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) & screen.rect();
        double sum = 0;
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); y += 4)
            for (int x = r.left(); x <= r.right(); x += 4) {
                sum += qGray(screen.pixel(x, y));
                ++n;
            }
        return n ? sum / n : 0;
    }
    static int tenths(QLabel* label) { return label->text().trimmed().toInt(); }

    QTemporaryDir dir;
    QString movie;
    VideoEditFields fields;
};

TEST_F(VideoEditOnScreen, ThePreviewShowsTheStartTestPlaysAndStepMovesAFrame) {
    VideoEditDialog dialog(VideoEditMode::Timing);
    QWidget* vidshow = dialog.findChild<QWidget*>(QStringLiteral("vidshow"));
    auto* vidnow = dialog.findChild<QLabel*>(QStringLiteral("vidnow"));
    auto* test = dialog.findChild<QPushButton*>(QStringLiteral("btntest"));
    auto* pause = dialog.findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto* step = dialog.findChild<QPushButton*>(QStringLiteral("btnMark"));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("btnClose"));
    ASSERT_TRUE(vidshow && vidnow && test && pause && step && close);

    // What the operator sees at each step, and when each step began.
    double shownAtStart = 0;
    int playedTo = 0, pausedAt = 0, steppedTo = 0;
    int stage = 0;
    QElapsedTimer inStage;
    inStage.start();
    const auto next = [&] {
        ++stage;
        inStage.restart();
    };
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, &dialog, [&] {
        if (!dialog.isVisible())
            return;
        const bool late = inStage.elapsed() > 8000;
        switch (stage) {
        case 0: // the picture at the start mark, paused
            shownAtStart = brightness(vidshow);
            if (shownAtStart > 40 || late) {
                click(test);
                next();
            }
            break;
        case 1: // Test plays on from the start mark
            playedTo = tenths(vidnow);
            if (playedTo >= 60 || late) {
                click(pause);
                next();
            }
            break;
        case 2: // paused: one frame on
            if (inStage.elapsed() > 500) {
                pausedAt = tenths(vidnow);
                click(step);
                next();
            }
            break;
        case 3:
            steppedTo = tenths(vidnow);
            if (steppedTo != pausedAt || late) {
                click(close);
                next();
            }
            break;
        default:
            if (late)
                dialog.reject();
            break;
        }
    });
    driver.start();
    const VideoEditOutcome out = dialog.runFor(fields);
    EXPECT_GT(shownAtStart, 40) << "the preview stayed black";
    EXPECT_GE(playedTo, 60) << "Test did not play on from the start mark (50)";
    EXPECT_EQ(steppedTo, pausedAt + 1) << "Step did not move one frame (0.1 s)";
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(out.duration, 200);
}

} // namespace

int main(int argc, char** argv) {
    tessaly::ensureRuntimeDir();
    // The X server first: the application takes its display when it starts.
    VirtualDisplay display;
    QString error;
    {
        // QProcess wants an application object; a plain one for the start.
        int n = 1;
        QCoreApplication starter(n, argv);
        if (display.start(&error))
            g_display = &display;
        else
            std::fprintf(stderr, "%s\n", qPrintable(error));
    }
    if (g_display) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display.display().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
