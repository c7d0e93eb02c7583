// The running show at a glance, in the operator's real window: what a new
// user meets in the cue edit dialog, a window that fits a laptop screen, the
// Playing area with many cues at once, its large times, the Next panel's
// reasons, the double-GO guard and the output meters. Keys and mouse go
// through the X server; what was heard comes from the capture device, what
// shows from the screen's pixels.
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "e2e/RealWindow.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Starts the program on `show` on the display `x`; null (with a failure) when
// it does not come up.
std::unique_ptr<OperatorWindow> openOn(VirtualDisplay& x, const ToneShow& show) {
    auto w = std::make_unique<OperatorWindow>(x, show);
    QString error;
    if (!w->start(&error)) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    return w;
}

// The stop time stored in record `row` of a cue file (seconds).
double storedStopTime(const QString& cueFile, int row) {
    const QByteArray bytes = readFile(cueFile);
    double v = -1;
    if (bytes.size() >= (row + 1) * 416)
        std::memcpy(&v, bytes.constData() + row * 416 + 384, sizeof v);
    return v;
}

class ShowAtAGlance : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        if (!x.start(&error))
            GTEST_SKIP() << error.toStdString();
    }
    VirtualDisplay x;
};

} // namespace

// A cue whose stored stop time is 0 (the whole file, as the file tools and
// the conversion of the earlier layout write it) opens in the cue edit
// dialog with the file's measured length, and Save with nothing changed
// keeps it: no "Stop time is 0" refusal, the length written to the show.
TEST_F(ShowAtAGlance, EditorSavesACueWhoseStopTimeIsZero) {
    ToneShow show({{"Whole file", 440, 3}});
    ASSERT_EQ(storedStopTime(show.cueFile, 0), 0.0);
    auto w = openOn(x, show);
    ASSERT_TRUE(w);
    w->tap(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("EditActive set true") == 1; }));
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Edit an existing Cue")));
    w->settle(300);
    w->tap(QStringLiteral("alt+a")); // Save
    ASSERT_TRUE(w->waitFor([&] {
        return show.logCount("EditActive false at Close") == 1 ||
               w->program().stderrText().contains(QStringLiteral("Stop time is 0"));
    }));
    w->settle(300);
    EXPECT_FALSE(w->program().stderrText().contains(QStringLiteral("Stop time is 0")))
        << w->program().stderrText().toStdString();
    EXPECT_NEAR(storedStopTime(show.cueFile, 0), 3.0, 0.011);
    // And the saved cue plays in full.
    ASSERT_TRUE(w->focus());
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitForTone(440, 0.1));
    audio::WavData heard;
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Playing 1 ") == 1; }));
    QThread::msleep(3300);
    ASSERT_TRUE(w->finish(heard));
    EXPECT_NEAR(toneRuns(heard, 440).seconds, 3.0, 0.15);
}

// On a 1366x768 laptop screen the window fits the screen: at the first start
// (nothing stored: the design placement 80,80 1100x720 would cut the
// transport off) and when the stored placement came from a larger screen.
// The transport row is on the screen and its Play button plays.
TEST(LaptopScreen, TheWindowFitsTheScreen) {
    VirtualDisplay x(QStringLiteral("1366x768x24"));
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    const struct {
        const char* name;
        std::vector<std::pair<const char*, int>> stored; // none: the first start
    } starts[] = {
        {"first start", {}},
        {"stored on a larger screen",
         {{"Top", 40}, {"Left", 300}, {"Width", 1560}, {"Height", 960}}},
        {"stored below the screen", {{"Top", 700}, {"Left", 0}, {"Width", 1100}, {"Height", 720}}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        ToneShow show({{"One", 440, 3}, {"Two", 660, 3}});
        {
            IniFile ini(show.ini);
            for (const char* key : {"Top", "Left", "Width", "Height"})
                ini.deleteKey(QStringLiteral("Settings"), QString::fromLatin1(key));
            for (const auto& [key, value] : start.stored)
                ini.writeInteger(QStringLiteral("Settings"), QString::fromLatin1(key), value);
            ASSERT_TRUE(ini.save());
        }
        auto w = openOn(x, show);
        ASSERT_TRUE(w);
        const QRect window = w->geometry();
        const QRect screen(0, 0, 1366, 768);
        EXPECT_TRUE(screen.contains(window))
            << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
        const std::vector<QRect> transport = w->buttonRow(8);
        ASSERT_EQ(transport.size(), 8u) << "no transport row on the screen";
        for (const QRect& button : transport)
            EXPECT_TRUE(screen.contains(button)) << "a transport button cut off";
        w->clickAt(transport.front().center()); // Play
        EXPECT_TRUE(w->waitFor([&] { return show.logCount("Trigger button") == 1; }))
            << show.log().toStdString();
        ASSERT_TRUE(w->program().terminate(20000));
    }
}
