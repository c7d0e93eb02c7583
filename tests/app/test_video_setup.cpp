// "Video Setup" of a video cue: the Set Shape dialog reaches the player that
// shows the cue through the running program's video link.
#include <gtest/gtest.h>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/CueListEditing.h"
#include "app/MainWindow.h"
#include "app/VideoSubsystem.h"
#include "core/Wait.h"
#include "editor/video/VideoEditDialog.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"
#include "support/ScriptedVideoPlayer.h"
#include "video/PlayerServers.h"

using namespace tessaly;

namespace {

test::RawRecord videoCue(const QByteArray& field) {
    test::RawRecord r = test::RawRecord::sound("Clip", field);
    r.text(300, "4");
    r.i16(356, 10).i16(358, 20).i16(360, 60).i16(362, 90);
    return r;
}

class VideoSetup : public ::testing::Test {
protected:
    void open(const std::vector<test::RawRecord>& cues) {
        ASSERT_TRUE(dir.isValid());
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc=size=64x48:rate=10:duration=2", "-pix_fmt",
                                            "yuv420p", dir.filePath("clip.mp4")});
        ASSERT_TRUE(ff.waitForFinished(60000) && ff.exitCode() == 0);
        const QString cue = dir.filePath("show.cue");
        ASSERT_TRUE(test::writeFile(cue, test::joinRecords(cues)));
        test::onFreePorts(settings);
        cl.cueFile = cue;
        cl.audio = "null";
        w = std::make_unique<MainWindow>(settings, cl, dir.filePath("t.ini"));
        QSignalSpy spy(w.get(), &MainWindow::firstActivationDone);
        w->show();
        ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
        VideoSubsystem* video = w->subsystem<VideoSubsystem>();
        ASSERT_TRUE(video && video->link());
        ASSERT_TRUE(player.connectTo(video->servers().port(video::MainSlot)));
        ASSERT_TRUE(WaitUntil([&] { return video->servers().connected(video::MainSlot); }, 3000));
        player.answer("open", QByteArray("open") + test::ScriptedVideoPlayer::kSep);
    }

    // Opens the cue edit dialog on the selected cue, presses its "Video
    // Setup" and hands the Set Shape dialog to `act` (called on every tick
    // until it closes that dialog); then leaves the cue dialog with Escape.
    void videoSetup(const std::function<void(editor::video::VideoEditDialog&)>& act) {
        editor::CueEditDialog& dialog = w->cueListEditing()->dialog();
        QTimer driver;
        driver.setInterval(20);
        bool setupPressed = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* shape = qobject_cast<editor::video::VideoEditDialog*>(modal)) {
                act(*shape);
            } else if (modal == &dialog && !setupPressed) {
                setupPressed = true;
                // Out of this tick: the dialog it opens runs its own loop,
                // in which this timer must go on ticking.
                QTimer::singleShot(0, &dialog, [&dialog] {
                    QTest::mouseClick(dialog.widgets().btnSetup, Qt::LeftButton);
                });
            } else if (modal == &dialog) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        driver.start();
        w->EditClick();
        driver.stop();
        ASSERT_TRUE(setupPressed);
    }

    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    AppSettings settings;
    CommandLine cl;
    std::unique_ptr<MainWindow> w;
    test::ScriptedVideoPlayer player;
};

TEST_F(VideoSetup, PauseResumeAndCloseReachThePlayerShowingTheCue) {
    open({videoCue("clip.mp4;0,20")});
    // The player came after the cue was armed; the operator's GO shows it.
    QTest::keyClick(w->cueList(), Qt::Key_Return);
    ASSERT_TRUE(player.waitForCommand("play"));
    EXPECT_TRUE(player.commands().value(0).startsWith("open")) << player.received().toStdString();
    player.clear();

    int step = 0;
    videoSetup([&](editor::video::VideoEditDialog& shape) {
        auto* pause = shape.findChild<QPushButton*>(QStringLiteral("btnStop"));
        if (step == 0) {
            QTest::mouseClick(pause, Qt::LeftButton); // "&Pause"
            step = 1;
        } else if (step == 1 && player.hasCommand("pause")) {
            QTest::mouseClick(pause, Qt::LeftButton); // "&Resume"
            step = 2;
        } else if (step == 2 && player.hasCommand("resume")) {
            QTest::mouseClick(shape.findChild<QPushButton*>(QStringLiteral("btnClose")),
                              Qt::LeftButton);
            step = 3;
        }
    });
    EXPECT_EQ(step, 3);
    ASSERT_TRUE(player.waitForCommand("stop", 2000));
    // Opening the cue dialog stops and prepares the cue again on its own;
    // from Set Shape come exactly these, in this order.
    const QList<QByteArray>& got = player.commands();
    const qsizetype first = got.indexOf("pause");
    ASSERT_GE(first, 0);
    EXPECT_EQ(got.mid(first, 3), (QList<QByteArray>{"pause", "resume", "stop"}));
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
}

} // namespace
