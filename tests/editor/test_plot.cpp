// The start/stop plot: its column/time mapping, the waveform scan over real
// decoded files, the window's markers and write-back, its refusals, closing
// while the scan runs, and Test's stop point on the real engine.
#include <atomic>
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "audio/engine/Engine.h"
#include "audio/sources/FileSource.h"
#include "core/Wait.h"
#include "editor/plot/PlotPlayback.h"
#include "editor/plot/PlotScale.h"
#include "editor/plot/PlotWindow.h"
#include "editor/plot/WaveformScan.h"
#include "tests/editor/PlotFixtures.h"
#include "tests/support/ScriptedPrompter.h"

using namespace tessaly;
using namespace tessaly::editor::plot;

namespace {

// 441000 frames are ten seconds at 44100 frames a second, the rate implied by framesOfText("2.5")
// == 110250 further down.
constexpr std::int64_t kTenSeconds = 441000;

TEST(PlotScale, FramesPerColumn) {
    struct Row {
        std::int64_t length;
        int width;
        std::int64_t expected;
    };
    // 441000 / 476 = 926.47, truncated to 926. 220500 / 476 = 463, which is below the 0.02 s floor
    // of 882 frames. 26460000 / 476 = 55588.2 gives 55588. A zero length or a zero width gives 0.
    const Row rows[] = {
        {kTenSeconds, 476, 926},         // about 21 ms per column
        {5 * 44100, 476, 882},           // short sounds use the 0.02 s minimum
        {26460000, 476, 55588},          // ten minutes
        {100, 476, kMinFramesPerColumn}, // shorter than one column
        {0, 476, 0},                     // nothing to draw
        {kTenSeconds, 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(framesPerColumn(r.length, r.width), r.expected) << r.length << " " << r.width;
}

TEST(PlotScale, CoordinatesToTimesAndBack) {
    struct Row {
        int x;
        std::int64_t expectedFrame;
        const char* text;
    };
    const std::int64_t fpc = framesPerColumn(kTenSeconds, 476);
    // Column x starts at x * fpc frames. 100 * 926 = 92600 frames is 2.0998 s, shown as "2.10".
    // 476 * 926 = 440776 frames is 9.9949 s, shown as "9.99". x = 600 would be past the end and is
    // held at the length, and a negative x is held at 0.
    const Row rows[] = {
        {-5, 0, "0.00"},             // left of the box counts as 0
        {0, 0, "0.00"},              //
        {100, 92600, "2.10"},        //
        {475, 439850, "9.97"},       // last column
        {476, 440776, "9.99"},       // right edge
        {600, kTenSeconds, "10.00"}, // nothing past the end
    };
    for (const Row& r : rows) {
        const std::int64_t frame = frameAtX(r.x, fpc, kTenSeconds);
        EXPECT_EQ(frame, r.expectedFrame) << r.x;
        EXPECT_EQ(timeText(frame), QLatin1String(r.text)) << r.x;
        // The round trip is checked only inside the box, because a frame held at 0 or at the
        // length cannot return to an x outside it.
        if (r.x >= 0 && r.x <= 476) {
            EXPECT_EQ(xOfFrame(frame, fpc), r.x);
        }
    }
    // The first frame of every column maps back to that column.
    for (int x = 0; x < 476; ++x)
        ASSERT_EQ(xOfFrame(frameAtX(x, fpc, kTenSeconds), fpc), x);
    // Zero frames per column yields x 0 rather than a division by zero.
    EXPECT_EQ(xOfFrame(1000, 0), 0);

    // The fields' texts read back into frames.
    EXPECT_EQ(framesOfText(QStringLiteral("2.5")), 110250);
    EXPECT_EQ(framesOfText(QStringLiteral(" 1.25 ")), 55125);
    EXPECT_EQ(framesOfText(QStringLiteral("0")), 0);
    EXPECT_EQ(framesOfText(QString()), -1);
    EXPECT_EQ(framesOfText(QStringLiteral("abc")), -1);
    EXPECT_EQ(timeText(framesOfText(QStringLiteral("3.07"))), QStringLiteral("3.07"));
}

TEST(PlotScale, NudgesAndMarkerText) {
    // 926 is the column width of a ten-second sound, so each nudge moves by one column.
    const std::int64_t step = 926;
    EXPECT_EQ(nudgeStartLeft(0, 5000, step), 0); // at 0 it stays there
    // 1000 - 926 = 74.
    EXPECT_EQ(nudgeStartLeft(1000, 5000, step), 74);
    EXPECT_EQ(nudgeStartLeft(6000, 5000, step), 0); // past the stop point: back to 0
    // 1000 + 926 = 1926. 440500 + 926 = 441426 is past the length and is held at 441000.
    EXPECT_EQ(nudgeStartRight(1000, step, kTenSeconds), 1926);
    EXPECT_EQ(nudgeStartRight(440500, step, kTenSeconds), kTenSeconds);
    // 500 - 926 would be negative and is held at 0; 5000 - 926 = 4074.
    EXPECT_EQ(nudgeStopLeft(500, step), 0);
    EXPECT_EQ(nudgeStopLeft(5000, step), 4074);
    EXPECT_EQ(nudgeStopRight(1000, step, kTenSeconds), 1926);
    EXPECT_EQ(nudgeStopRight(kTenSeconds, step, kTenSeconds), kTenSeconds); // stays at the end

    // The marker's text is placed 2 pixels to its right: 100 gives 102 and 455 gives 457. At 456,
    // 456 + 20 reaches the width of 476, so the text moves to the left side, at 418.
    EXPECT_EQ(markerTextX(100, 476), 102);
    EXPECT_EQ(markerTextX(455, 476), 457);
    EXPECT_EQ(markerTextX(456, 476), 418); // within 20 pixels of the edge: text to the left
}

// The scan of a real file decoded by the FFmpeg source.
class WaveformScanFile : public ::testing::Test {
protected:
    // Opens the file and scans it with no cancel flag and no progress callback, reading block
    // frames at a time. A failed open records a failure and returns an empty snapshot.
    WaveformSnapshot scanFile(const QString& path, int columns, std::int64_t fpc,
                              std::size_t block = 8192) {
        audio::AudioError err = audio::AudioError::Ok;
        auto source = audio::openFile(path.toStdString(), {}, err);
        EXPECT_TRUE(source) << static_cast<int>(err);
        if (!source)
            return {};
        return scanSource(*source, columns, fpc, nullptr, {}, block);
    }
    QTemporaryDir dir;
};

TEST_F(WaveformScanFile, MinAndMaxPerColumnOfEachChannel) {
    // Column c: left swings from -0.05(c+1) to 0.1(c+1), right +-0.05(c+1);
    // the 700 frames after the eighth column fall outside the box.
    const QString path =
        test::writeTestWav(dir, QStringLiteral("steps.wav"), 2, 8700, [](std::size_t f, int ch) {
            // Frames 0–999 give col 1, frames 1000–1999 give col 2, and so on, so each column's
            // values grow with its index.
            const float col = static_cast<float>(f / 1000 + 1);
            if (ch == 0)
                return f % 3 == 0 ? 0.1f * col : -0.05f * col;
            return f % 2 ? 0.05f * col : -0.05f * col;
        });
    // Blocks that end inside a column and blocks that span several give the same.
    for (const std::size_t block : {std::size_t{333}, std::size_t{8192}}) {
        // Eight columns of 1000 frames: frames 8000–8699 land in no column.
        const WaveformSnapshot s = scanFile(path, 8, 1000, block);
        ASSERT_EQ(s.columns.size(), 8u);
        EXPECT_TRUE(s.done);
        EXPECT_EQ(s.complete, 8);
        for (int c = 0; c < 8; ++c) {
            const ColumnPeaks& p = s.columns[static_cast<std::size_t>(c)];
            const float k = static_cast<float>(c + 1);
            EXPECT_NEAR(p.leftMax, 0.1f * k, 1e-6) << c;
            EXPECT_NEAR(p.leftMin, -0.05f * k, 1e-6) << c;
            EXPECT_NEAR(p.rightMax, 0.05f * k, 1e-6) << c;
            EXPECT_NEAR(p.rightMin, -0.05f * k, 1e-6) << c;
            // leftPeak is expected to equal the larger swing, the left maximum.
            EXPECT_NEAR(p.leftPeak(), 0.1f * k, 1e-6);
        }
    }
}

TEST_F(WaveformScanFile, ShorterThanOneColumnSilenceAndMono) {
    // 500 frames in columns of 1000: the first column holds them and counts as
    // complete once the sound has ended; the rest stay empty.
    const QString shortPath =
        test::writeTestWav(dir, QStringLiteral("short.wav"), 2, 500,
                           [](std::size_t f, int) { return f == 250 ? 0.75f : 0.0f; });
    // complete counts finished columns, and the partial first column counts once the sound has
    // ended.
    WaveformSnapshot s = scanFile(shortPath, 8, 1000);
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.complete, 1);
    EXPECT_NEAR(s.columns[0].leftMax, 0.75f, 1e-6);
    EXPECT_NEAR(s.columns[0].rightMax, 0.75f, 1e-6);
    // Columns past the sound's end stay zero on both sides.
    for (std::size_t c = 1; c < 8; ++c)
        EXPECT_EQ(s.columns[c].leftPeak() + s.columns[c].rightPeak(), 0.0f) << c;

    const QString silence = test::writeTestWav(dir, QStringLiteral("silence.wav"), 2, 3000,
                                               [](std::size_t, int) { return 0.0f; });
    s = scanFile(silence, 8, 1000);
    // 3000 frames fill three columns. Every column, filled or not, reads zero.
    EXPECT_EQ(s.complete, 3);
    for (const ColumnPeaks& p : s.columns) {
        EXPECT_EQ(p.leftMin, 0.0f);
        EXPECT_EQ(p.leftMax, 0.0f);
        EXPECT_EQ(p.rightMin, 0.0f);
        EXPECT_EQ(p.rightMax, 0.0f);
    }

    // A mono sound shows its one channel on both sides.
    const QString mono =
        test::writeTestWav(dir, QStringLiteral("mono.wav"), 1, 2000,
                           [](std::size_t f, int) { return f < 1000 ? -0.25f : 0.5f; });
    // Frames 0–999 (-0.25) fill column 0 and frames 1000–1999 (0.5) fill column 1, and each value
    // is copied to both sides.
    s = scanFile(mono, 2, 1000);
    EXPECT_NEAR(s.columns[0].leftMin, -0.25f, 1e-6);
    EXPECT_NEAR(s.columns[0].rightMin, -0.25f, 1e-6);
    EXPECT_NEAR(s.columns[1].leftMax, 0.5f, 1e-6);
    EXPECT_NEAR(s.columns[1].rightMax, 0.5f, 1e-6);
}

TEST_F(WaveformScanFile, CancelStopsBeforeTheNextRead) {
    const QString path = test::writeToneWav(dir, QStringLiteral("tone.wav"), 2.0);
    audio::AudioError err = audio::AudioError::Ok;
    auto source = audio::openFile(path.toStdString(), {}, err);
    ASSERT_TRUE(source);
    // The scan reads cancel before each read and calls the callback after each read of 1024
    // frames.
    std::atomic<bool> cancel{false};
    int reads = 0;
    const WaveformSnapshot s = scanSource(
        *source, 476, 185, &cancel,
        [&](const WaveformScan&) {
            // The third callback raises the flag, so a fourth read never happens.
            if (++reads == 3)
                cancel = true;
        },
        1024);
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(s.done);
    // Three reads of 1024 frames are 3072 frames, and 3072 / 185 = 16.6, so 16 columns are
    // complete. The partial seventeenth column is not counted.
    EXPECT_EQ(s.complete, 3 * 1024 / 185);
}

// Records what the window asks of its playback.
class FakePlayback final : public PlotPlayback {
public:
    // Keeps the path it was given and returns openResult, so a failed open can be scripted.
    bool open(const QString& p) override {
        path = p;
        return openResult;
    }
    void close() override { ++closes; }
    // Reports playError through errorCode and succeeds only when playError is 0.
    bool play(std::int64_t start, int& errorCode) override {
        playedFrom = start;
        errorCode = playError;
        return playError == 0;
    }
    void stop() override { ++stops; }
    void setStopPoint(std::int64_t stop, std::int64_t start, bool loop) override {
        stopPoint = stop;
        loopStart = start;
        looping = loop;
    }
    // Returns position as set by the test, so Mark reads a chosen frame.
    std::int64_t positionFrames() const override { return position; }
    bool isPlaying() const override { return false; }

    QString path;
    bool openResult = true;
    int playError = 0;
    int closes = 0, stops = 0;
    std::int64_t playedFrom = -1, stopPoint = -1, loopStart = -1, position = 0;
    bool looping = false;
};

class PlotWindowTest : public ::testing::Test {
protected:
    // Only the file name is filled in; start, stop, loop and vamp keep their defaults.
    PlotFields fieldsFor(const QString& path) {
        PlotFields f;
        f.fileName = path;
        return f;
    }
    // Succeeds when scanDone becomes true within the WaitUntil limit of 10000.
    bool waitForScan(PlotWindow& w) {
        return WaitUntil([&] { return w.scanDone(); }, 10000);
    }
    template <typename T> T* child(PlotWindow& w, const char* name) {
        // Child widgets are looked up by their object names.
        return w.findChild<T*>(QLatin1String(name));
    }
    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
};

TEST_F(PlotWindowTest, RefusesWhatCannotBePlotted) {
    struct Row {
        QString fileName;
        const char* message;
    };
    // 400 frames is shorter than the minimum column, so this sound has nothing to draw.
    const QString shortFile = test::writeTestWav(dir, QStringLiteral("blip.wav"), 2, 400,
                                                 [](std::size_t, int) { return 0.1f; });
    QFile garbage(dir.filePath(QStringLiteral("garbage.wav")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a sound file at all");
    garbage.close();
    // Each row expects one error that starts with the given text. Missing, unnamed and unreadable
    // files cannot be played, and http or https names in any case count as network streams.
    const Row rows[] = {
        {dir.filePath(QStringLiteral("missing.wav")), kCantPlayFile},
        {QString(), kCantPlayFile},
        {garbage.fileName(), kCantPlayFile},
        {QStringLiteral("http://radio.example.org/live.mp3"), kNetworkStream},
        {QStringLiteral("HTTPS://radio.example.org/live"), kNetworkStream},
        {shortFile, kTooShort}, // shorter than one column
    };
    for (const Row& r : rows) {
        prompter.asked.clear();
        // A fresh window and playback for each row, so nothing carries over from one row to the
        // next.
        PlotWindow w;
        FakePlayback playback;
        w.setPlayback(&playback);
        EXPECT_FALSE(w.prepare(fieldsFor(r.fileName))) << r.fileName.toStdString();
        ASSERT_EQ(prompter.asked.size(), 1u) << r.fileName.toStdString();
        EXPECT_TRUE(prompter.asked[0].text.startsWith(QLatin1String(r.message)))
            << prompter.asked[0].text.toStdString();
        EXPECT_EQ(prompter.asked[0].kind, MsgKind::Error);
        // A refused prepare reports the window as not opened and starts no scan.
        EXPECT_FALSE(w.outcome().opened);
        EXPECT_FALSE(w.scanRunning());
    }
}

TEST_F(PlotWindowTest, MarkersFollowMouseAndButtonsAndCloseWritesBack) {
    const QString path = test::writeToneWav(dir, QStringLiteral("tone10.wav"), 10.0);
    PlotWindow w;
    PlotFields f = fieldsFor(path);
    f.startText = QStringLiteral("1.5");
    f.stopText = QStringLiteral("0"); // no stop time yet: the end
    f.loop = true;
    // No playback is set here, which is why Test is disabled below.
    ASSERT_TRUE(w.prepare(f));
    w.show();
    // The ten-second tone gives 441000 frames at 926 per column, and the start "1.5" gives 1.5 *
    // 44100 = 66150.
    EXPECT_EQ(w.lengthFrames(), kTenSeconds);
    EXPECT_EQ(w.framesPerColumn(), 926);
    EXPECT_EQ(w.startFrame(), 66150);
    EXPECT_EQ(w.stopFrame(), kTenSeconds);
    EXPECT_TRUE(child<QCheckBox>(w, "loopcheck")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(w, "vampcheck")->isChecked());
    EXPECT_FALSE(child<QPushButton>(w, "btntest")->isEnabled()); // no playback given
    ASSERT_TRUE(waitForScan(w));
    // The tone is at half level all through: every column shows it on both sides.
    for (std::size_t x = 0; x < w.peaks().size(); ++x) {
        ASSERT_NEAR(w.peaks()[x].leftPeak(), 0.5f, 0.01f) << x;
        ASSERT_NEAR(w.peaks()[x].rightPeak(), 0.5f, 0.01f) << x;
    }
    EXPECT_FALSE(w.outcome().changed);
    {
        // Drawn: black ground, left channel up from the centre line, right down.
        const QImage img = child<QWidget>(w, "PB")->grab().toImage();
        // h is the plot's centre line. The half-level tone lights 40 pixels above and below it,
        // while rows near the top and bottom edges stay black.
        const int h = PlotWindow::kPlotHeight / 2;
        const QColor lime(0, 255, 0);
        EXPECT_EQ(img.pixelColor(250, h - 40), lime);
        EXPECT_EQ(img.pixelColor(250, h + 2 + 40), lime);
        EXPECT_EQ(img.pixelColor(250, 5), QColor(Qt::black));
        EXPECT_EQ(img.pixelColor(250, PlotWindow::kPlotHeight - 5), QColor(Qt::black));
        // The start marker (aqua) at 1.5 s.
        EXPECT_EQ(img.pixelColor(xOfFrame(66150, 926), h - 60), QColor(0, 255, 255));
    }

    // The spies collect every time text the window emits.
    QSignalSpy starts(&w, &PlotWindow::startTextChanged);
    QSignalSpy stops(&w, &PlotWindow::stopTextChanged);
    QWidget* box = child<QWidget>(w, "PB");
    // A left click at column 100 sets the start to 92600 frames, emitted as "2.10".
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(w.startFrame(), 92600);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0][0].toString(), QStringLiteral("2.10"));
    EXPECT_TRUE(w.outcome().changed);
    // A right click sets the stop: 200 * 926 = 185200 frames, or 4.1995 s, shown as "4.20".
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(200, 50));
    EXPECT_EQ(w.stopFrame(), 185200);
    EXPECT_EQ(stops.last()[0].toString(), QStringLiteral("4.20"));
    // Dragging the start moves it with the mouse.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 50));
    // A mouse move with the left button held is sent by hand, since QTest's mouseMove sends no
    // held button. The start follows the pointer to column 30.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 50), box->mapToGlobal(QPointF(30, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_EQ(w.startFrame(), 30 * 926);

    // Each start button moves one column of 926 frames: 30 → 31, then twice left to 29.
    child<QPushButton>(w, "startright")->click();
    EXPECT_EQ(w.startFrame(), 31 * 926);
    child<QPushButton>(w, "startleft")->click();
    child<QPushButton>(w, "startleft")->click();
    EXPECT_EQ(w.startFrame(), 29 * 926);
    child<QPushButton>(w, "stopleft")->click();
    EXPECT_EQ(w.stopFrame(), 185200 - 926);
    // The stop is set at column 475, 439850 frames. Two right nudges give 440776, then 441702,
    // which is held at 441000.
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(475, 50));
    EXPECT_EQ(w.stopFrame(), 475 * 926);
    child<QPushButton>(w, "stopright")->click();
    child<QPushButton>(w, "stopright")->click();
    EXPECT_EQ(w.stopFrame(), kTenSeconds); // held at the file's length

    child<QCheckBox>(w, "vampcheck")->click();
    // Close hands back the markers as text together with loop and vamp, and marks the outcome as
    // saved.
    child<QPushButton>(w, "btnClose")->click();
    const PlotOutcome& out = w.outcome();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(out.closedWithSave);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(out.startText, timeText(29 * 926));
    EXPECT_EQ(out.stopText, QStringLiteral("10.00"));
    EXPECT_TRUE(out.loop);
    EXPECT_TRUE(out.vamp);
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(PlotWindowTest, EscapeKeepsLiveTimesButNotLoopOrVamp) {
    const QString path = test::writeToneWav(dir, QStringLiteral("tone5.wav"), 5.0);
    PlotWindow w;
    PlotFields f = fieldsFor(path);
    f.startText = QStringLiteral("x"); // not a number: 0
    f.stopText = QStringLiteral("3.5");
    ASSERT_TRUE(w.prepare(f));
    w.show();
    // Five seconds are 220500 frames, 463 per column, which is below the minimum, so the minimum
    // is used. The stop "3.5" gives 154350.
    EXPECT_EQ(w.framesPerColumn(), kMinFramesPerColumn);
    EXPECT_EQ(w.startFrame(), 0);
    EXPECT_EQ(w.stopFrame(), 154350);
    child<QPushButton>(w, "startleft")->click(); // at 0 it stays at 0
    EXPECT_EQ(w.startFrame(), 0);
    child<QCheckBox>(w, "loopcheck")->click();
    // Escape closes without saving. The times are kept as their live text, "0.00", while the loop
    // click is dropped.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.outcome().closedWithSave);
    EXPECT_TRUE(w.outcome().changed);
    EXPECT_EQ(w.outcome().startText, QStringLiteral("0.00"));
    EXPECT_FALSE(w.outcome().loop);
}

TEST_F(PlotWindowTest, TestMarkAndStopGoThroughThePlayback) {
    const QString path = test::writeToneWav(dir, QStringLiteral("tone3.wav"), 3.0);
    PlotWindow w;
    FakePlayback playback;
    w.setPlayback(&playback);
    PlotFields f = fieldsFor(path);
    f.startText = QStringLiteral("0.5");
    f.stopText = QStringLiteral("2");
    ASSERT_TRUE(w.prepare(f));
    w.show();
    EXPECT_EQ(playback.path, path);
    // The stop point, 2 s = 88200 frames, is registered during prepare, before any Test play.
    EXPECT_EQ(playback.stopPoint, 88200); // registered at opening
    EXPECT_FALSE(playback.looping);

    // Toggling loop registers the stop point again with looping on.
    child<QCheckBox>(w, "loopcheck")->click();
    EXPECT_TRUE(playback.looping);
    child<QPushButton>(w, "btntest")->click();
    // Test plays from the start marker, 0.5 s = 22050 frames, which is also the loop's start.
    EXPECT_EQ(playback.playedFrom, 22050);
    EXPECT_EQ(playback.loopStart, 22050);

    // Mark reads the playback's position: 44100 frames is 1.00 s, and that text goes to the
    // clipboard.
    playback.position = 44100;
    child<QPushButton>(w, "btnMark")->click();
    EXPECT_EQ(w.markFrame(), 44100);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1.00"));
    child<QPushButton>(w, "btntest")->click(); // a new test clears the mark
    EXPECT_EQ(w.markFrame(), -1);
    child<QPushButton>(w, "btnStop")->click();
    EXPECT_EQ(playback.stops, 1);

    // A nonzero playError makes play fail, and the window shows the code in an error message.
    playback.playError = 9;
    child<QPushButton>(w, "btntest")->click();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Error code: 9"));

    // Rejecting the window closes its playback exactly once.
    w.reject();
    EXPECT_EQ(playback.closes, 1);
}

TEST_F(PlotWindowTest, PlaybackThatCannotOpenTheFile) {
    const QString path = test::writeToneWav(dir, QStringLiteral("tone1.wav"), 1.0);
    PlotWindow w;
    FakePlayback playback;
    playback.openResult = false;
    w.setPlayback(&playback);
    // A playback that cannot open the file refuses prepare as a bad file would, and no scan
    // starts.
    EXPECT_FALSE(w.prepare(fieldsFor(path)));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_TRUE(prompter.asked[0].text.startsWith(QLatin1String(kCantPlayFile)));
    EXPECT_FALSE(w.scanRunning());
}

TEST_F(PlotWindowTest, ClosingDuringTheScanStopsIt) {
    // The 60-second tone is long enough to still be scanning after the short waits below.
    const QString path = test::writeToneWav(dir, QStringLiteral("long.wav"), 60.0);
    {
        PlotWindow w;
        // One window is reused and closed after waits of 0, 1, 3 and 10.
        for (int ms : {0, 1, 3, 10}) {
            ASSERT_TRUE(w.prepare(fieldsFor(path)));
            w.show();
            Wait(ms);
            w.reject();
            EXPECT_FALSE(w.scanRunning()) << ms;
            // Rejecting the window resets its frames per column to 0.
            EXPECT_EQ(w.framesPerColumn(), 0);
            // A report that was still queued does not bring the waveform back.
            QCoreApplication::processEvents();
            for (const ColumnPeaks& p : w.peaks())
                ASSERT_EQ(p.leftPeak(), 0.0f);
        }
        // Opening again after a cancelled scan draws the whole sound.
        ASSERT_TRUE(w.prepare(fieldsFor(path)));
        ASSERT_TRUE(waitForScan(w));
        // After the full scan the last column holds the half-level tone.
        EXPECT_GT(w.peaks().back().leftPeak(), 0.4f);
        // Destroyed while a fresh scan runs.
        ASSERT_TRUE(w.prepare(fieldsFor(path)));
    }
    // Reaching this line means the window's destructor returned while a fresh scan was still
    // running.
    SUCCEED();
}

// The window scans a long sound in two halves at once: the waveform is the
// one a single pass over the file gives, column for column.
TEST_F(PlotWindowTest, TheWaveformInHalvesIsTheOnePassWaveform) {
    // Each second its own level, the left channel swinging wider than the right.
    const QString path = test::writeTestWav(
        dir, QStringLiteral("levels.wav"), 2, 20 * 44100, [](std::size_t f, int ch) {
            // Each second has its own level, 0.05 + 0.04 * ((second * 7) % 20), ranging from 0.05
            // to 0.81. Odd frames are at the level and even frames at minus half of it, and the
            // right channel is half the left.
            const float level = 0.05f + 0.04f * static_cast<float>((f / 44100 * 7) % 20);
            const float v = f % 2 ? level : -0.5f * level;
            return ch == 0 ? v : 0.5f * v;
        });
    audio::AudioError err = audio::AudioError::Ok;
    auto source = audio::openFile(path.toStdString(), {}, err);
    ASSERT_TRUE(source);
    PlotWindow w;
    ASSERT_TRUE(w.prepare(fieldsFor(path)));
    ASSERT_TRUE(waitForScan(w));
    // A single pass with the window's own frames per column. Its columns must match the window's
    // peaks exactly, float for float.
    const WaveformSnapshot one =
        scanSource(*source, PlotWindow::kPlotWidth, w.framesPerColumn(), nullptr, {});
    ASSERT_EQ(w.peaks().size(), one.columns.size());
    for (std::size_t c = 0; c < one.columns.size(); ++c) {
        ASSERT_EQ(w.peaks()[c].leftMin, one.columns[c].leftMin) << c;
        ASSERT_EQ(w.peaks()[c].leftMax, one.columns[c].leftMax) << c;
        ASSERT_EQ(w.peaks()[c].rightMin, one.columns[c].rightMin) << c;
        ASSERT_EQ(w.peaks()[c].rightMax, one.columns[c].rightMax) << c;
    }
}

// Test's stop point on the real engine, rendered offline.
class EnginePlayback : public ::testing::Test {
protected:
    // The engine renders offline, with device 1 initialised and made current, so no audio hardware
    // is used.
    EnginePlayback() : engine(config()) {
        EXPECT_TRUE(engine.initDevice(1));
        EXPECT_TRUE(engine.setCurrentDevice(1));
    }
    static audio::EngineConfig config() {
        audio::EngineConfig c;
        c.devices = "null,2";
        c.updateThreads = 0;
        c.offline = true;
        return c;
    }
    // Renders `frames` in periods and returns the lowest and highest play
    // position seen after each period.
    std::pair<std::int64_t, std::int64_t> render(EnginePlotPlayback& p, std::size_t frames) {
        // One 512-frame period of two interleaved channels.
        std::vector<float> out(512 * 2);
        std::int64_t lo = INT64_MAX, hi = -1;
        // Frames are rendered in whole 512-frame periods, so the request is rounded up, and the
        // position is sampled after each period.
        for (std::size_t done = 0; done < frames; done += 512) {
            engine.render(1, out.data(), 512);
            const std::int64_t pos = p.positionFrames();
            lo = std::min(lo, pos);
            hi = std::max(hi, pos);
        }
        return {lo, hi};
    }
    QTemporaryDir dir;
    audio::Engine engine;
};

TEST_F(EnginePlayback, LoopsBetweenStartAndStopUntilStopped) {
    const QString path = test::writeToneWav(dir, QStringLiteral("tone2.wav"), 2.0);
    EnginePlotPlayback p(engine);
    ASSERT_TRUE(p.open(path));
    p.setStopPoint(22050, 8820, true); // 0.2 s .. 0.5 s
    int code = -1;
    ASSERT_TRUE(p.play(8820, code)) << code;
    EXPECT_TRUE(p.isPlaying());
    // One second is 44100 frames, and the loop spans 22050 - 8820 = 13230 frames, so it runs more
    // than three times.
    const auto [lo, hi] = render(p, 44100); // three passes and more
    EXPECT_GE(lo, 8820);
    EXPECT_LE(hi, 22050);
    EXPECT_TRUE(p.isPlaying());
    // The stop takes effect during rendering, so one more period is rendered before isPlaying
    // turns false.
    p.stop();
    render(p, 1024);
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(EnginePlayback, StopsAtTheStopPointAndPlaysAgain) {
    const QString path = test::writeToneWav(dir, QStringLiteral("tone2.wav"), 2.0);
    EnginePlotPlayback p(engine);
    ASSERT_TRUE(p.open(path));
    p.setStopPoint(22050, 0, false);
    int code = -1;
    ASSERT_TRUE(p.play(0, code));
    // One second is rendered, twice the 0.5 s stop point, so playback with no stop point would
    // still be running.
    render(p, 44100);
    EXPECT_FALSE(p.isPlaying());
    // Stopped at the stop point (give or take the period and the stop ramp),
    // not at the end of the file.
    EXPECT_GE(p.positionFrames(), 22050 - 512);
    EXPECT_LE(p.positionFrames(), 22050 + 1024);
    // Test again from a later start point.
    ASSERT_TRUE(p.play(11025, code)) << code;
    render(p, 2048);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_GE(p.positionFrames(), 11025);
    // Once closed, the playback reports position -1, and play fails with the Handle error code.
    p.close();
    EXPECT_EQ(p.positionFrames(), -1);
    EXPECT_FALSE(p.play(0, code));
    EXPECT_EQ(code, static_cast<int>(audio::AudioError::Handle));
}

} // namespace
