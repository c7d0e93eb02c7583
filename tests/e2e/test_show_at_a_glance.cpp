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

namespace {
const QColor kCream(0xFF, 0xFB, 0xF0); // the highlighted line (Light and Dark schemes)
const QColor kLime(0x00, 0xFF, 0x00);  // the type swatch of a playing cue

// `count` quiet cues on one 20 s tone, each moving the show on at its start.
std::vector<ToneShow::Cue> quietCues(int count) {
    std::vector<ToneShow::Cue> cues;
    for (int i = 0; i < count; ++i)
        cues.push_back({"Layer " + QByteArray::number(i + 1), 440, 20,
                        [](RawRecord& r) { r.text(303, "2"); }, 0.01, QStringLiteral("bed.wav")});
    return cues;
}

// The lines of the cue list on the screen whose type swatch (the column just
// left of the highlighted line's description) has `color`.
int swatchLines(const QImage& screen, const QRect& highlighted, const QColor& color) {
    const int x = highlighted.left() - 5;
    int lines = 0;
    bool in = false;
    for (int y = 0; y < screen.height(); ++y) {
        const bool now = screen.pixel(x, y) == color.rgb();
        lines += now && !in;
        in = now;
    }
    return lines;
}
} // namespace

// Thirty cues playing at once on a 1024x768 screen: the window stays on the
// screen, the transport row is whole on it, the cue list still shows a good
// part of the show with the selected cue (the next to play) among its lines:
// the Playing area keeps to its height and scrolls.
TEST(SmallScreen, ThirtyCuesPlayingLeaveTheListAndTransportOnTheScreen) {
    VirtualDisplay x(QStringLiteral("1024x768x24"));
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    ToneShow show(quietCues(31));
    auto w = openOn(x, show);
    ASSERT_TRUE(w);
    w->keys(QStringList(30, QStringLiteral("Return")), 150);
    ASSERT_TRUE(w->waitFor([&] { return show.logCount("Parsing Cue 31") > 0; }))
        << show.log().toStdString();
    w->settle(500);
    EXPECT_EQ(show.logCount("Playing "), 30);
    const QImage screen = x.grab();
    if (qEnvironmentVariableIsSet("TESSALY_KEEP_TEST_DIR"))
        screen.save(show.dir.filePath(QStringLiteral("thirty-cues.png")));
    const QRect all(0, 0, 1024, 768);
    const QRect window = w->geometry();
    EXPECT_TRUE(all.contains(window))
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
    const std::vector<QRect> transport = w->buttonRow(8, screen);
    ASSERT_EQ(transport.size(), 8u) << "no transport row on the screen";
    for (const QRect& button : transport)
        EXPECT_TRUE(all.contains(button)) << "a transport button cut off";
    // The selected cue: its highlighted line is on the screen, above the transport.
    const QRect selected = w->band(kCream);
    ASSERT_FALSE(selected.isNull()) << "the selected cue is not on the screen";
    EXPECT_TRUE(all.contains(selected));
    EXPECT_LT(selected.bottom(), transport.front().top());
    // The list shows a good part of the show: at least ten lines of playing cues.
    EXPECT_GE(swatchLines(screen, selected, kLime), 10);
    ASSERT_TRUE(w->program().terminate(20000));
}

namespace {
// Text in the clock's colour (yellow: the list's time played, the clock, the
// large time left) on the screen, as boxes around each glyph's connected
// pixels.
std::vector<QRect> yellowGlyphs(const QImage& screen, const QRect& within) {
    const auto yellow = [&](int x, int y) {
        const QColor c(screen.pixel(x, y));
        return c.red() > 150 && c.green() > 150 && c.blue() < 0.6 * c.green();
    };
    std::vector<QRect> boxes;
    std::vector<char> seen(static_cast<std::size_t>(screen.width() * screen.height()), 0);
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            if (seen[y * screen.width() + x] || !yellow(x, y))
                continue;
            QRect box(x, y, 1, 1);
            std::vector<QPoint> todo{{x, y}};
            seen[y * screen.width() + x] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!within.contains(q) || seen[q.y() * screen.width() + q.x()] ||
                        !yellow(q.x(), q.y()))
                        continue;
                    seen[q.y() * screen.width() + q.x()] = 1;
                    todo.push_back(q);
                }
            }
            boxes.push_back(box);
        }
    return boxes;
}

// Amber text (a fade under way) in a part of the screen: how many pixels.
int amberPixels(const QImage& screen, const QRect& within) {
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c(screen.pixel(x, y));
            // Red well above green (yellow text's edges keep them level).
            n += c.red() > 200 && c.green() > 100 && c.green() < c.red() - 40 && c.blue() < 150;
        }
    return n;
}
} // namespace

// The time left of a running cue is the largest time on the screen: its
// digits in the Playing area stand at least three times as tall as the
// list's (measured on the screen at 1600x1000); Fade All shows an amber
// fade countdown there while the fade is heard, gone once it has ended.
TEST(LargeTimes, DigitsThreeTimesTheListsAndAFadeCountdown) {
    VirtualDisplay x(QStringLiteral("1600x1000x24"));
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    ToneShow show({{"Music", 440, 12, [](RawRecord& r) { r.text(303, "2"); }},
                   {"Two", 660, 3},
                   {"Three", 990, 3}});
    show.setting(QStringLiteral("FadeDur"), QStringLiteral("40")); // Fade All over 4 s
    show.setting(QStringLiteral("Width"), QStringLiteral("1500"));
    show.setting(QStringLiteral("Height"), QStringLiteral("900"));
    auto w = openOn(x, show);
    ASSERT_TRUE(w);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitForTone(440, 0.1));
    QThread::msleep(1300);
    QImage screen = x.grab();
    const QRect window = w->geometry().intersected(screen.rect());
    // The list's time played of cue 1, in the line its lime swatch marks.
    const QRect selected = w->band(kCream);
    ASSERT_FALSE(selected.isNull());
    const int swatchX = selected.left() - 5;
    int lineTop = -1, lineBottom = -1;
    for (int y = window.top(); y <= window.bottom(); ++y)
        if (screen.pixel(swatchX, y) == kLime.rgb()) {
            lineTop = lineTop < 0 ? y : lineTop;
            lineBottom = y;
        }
    ASSERT_GE(lineTop, 0) << "no playing line in the list";
    int listDigits = 0, largest = 0;
    // Below the clock's row: the clock is not a cue's time.
    const QRect below(window.left(), lineTop, window.width(), window.bottom() - lineTop + 1);
    for (const QRect& glyph : yellowGlyphs(screen, below)) {
        if (glyph.top() >= lineTop && glyph.bottom() <= lineBottom)
            listDigits = std::max(listDigits, glyph.height());
        else
            largest = std::max(largest, glyph.height());
    }
    if (qEnvironmentVariableIsSet("TESSALY_KEEP_TEST_DIR"))
        screen.save(show.dir.filePath(QStringLiteral("large-times.png")));
    std::fprintf(stderr, "digits: list %d px, Playing area %d px\n", listDigits, largest);
    ASSERT_GT(listDigits, 5);
    EXPECT_GE(largest, 3 * listDigits);
    EXPECT_EQ(amberPixels(screen, window), 0);

    // Fade All: the countdown shows while the fade is heard.
    w->tap(QStringLiteral("d"));
    QThread::msleep(1500);
    screen = x.grab();
    if (qEnvironmentVariableIsSet("TESSALY_KEEP_TEST_DIR"))
        screen.save(show.dir.filePath(QStringLiteral("fading.png")));
    EXPECT_GT(amberPixels(screen, window), 30) << "no fade countdown on the screen";
    ASSERT_TRUE(w->waitFor([&] { return amberPixels(x.grab(), window) == 0; }, 8000))
        << "the fade countdown stays";
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    const ToneRuns music = toneRuns(heard, 440, 0.02);
    ASSERT_EQ(music.starts.size(), 1u);
    // Heard through the fade: about 1.3 + 1.5 s before the screen was read,
    // and the fade's 4 s at most.
    EXPECT_GT(music.seconds, 3.0);
    EXPECT_LT(music.seconds, 7.5);
}

namespace {
// The left part of the window, where the Next panel stands under the list.
QRect leftPart(const QRect& window) {
    return QRect(window.left(), window.top() + window.height() / 2, window.width() / 2,
                 window.height() / 2);
}
} // namespace

// A cue with "NO Auto Adv" stays the next cue while it plays: a second Play
// press does nothing, and the Next panel says why in amber until it ends.
TEST_F(ShowAtAGlance, NextPanelSaysWhyPlayDoesNothing) {
    ToneShow show({{"Stays", 440, 2.5}, {"Two", 660, 3}});
    auto w = openOn(x, show);
    ASSERT_TRUE(w);
    const QRect window = w->geometry();
    EXPECT_EQ(amberPixels(x.grab(), leftPart(window)), 0);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitForTone(440, 0.1));
    ASSERT_TRUE(w->waitFor([&] { return amberPixels(x.grab(), leftPart(window)) > 30; }, 3000))
        << "no reason in the Next panel";
    w->tap(QStringLiteral("Return")); // does nothing: the cue plays
    // Gone once the cue has ended (and is armed again).
    ASSERT_TRUE(w->waitFor([&] { return amberPixels(x.grab(), leftPart(window)) == 0; }, 6000));
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    EXPECT_EQ(toneRuns(heard, 440).starts.size(), 1u);
    EXPECT_TRUE(toneRuns(heard, 660).starts.empty());
}

// With no show open, Add (its button and Ctrl+N) says what to do instead of
// doing nothing.
TEST_F(ShowAtAGlance, AddWithNoShowOpenSaysWhy) {
    ToneShow show({{"One", 440, 1}});
    TessalyProcess program({QStringLiteral("--settings"), show.ini, QStringLiteral("--audio"),
                            QStringLiteral("null"), QStringLiteral("--batch")});
    program.setDisplay(x.display());
    program.process().setWorkingDirectory(show.dir.path()); // its log goes there
    ASSERT_TRUE(program.start());
    QString out;
    ASSERT_EQ(x.xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                         QStringLiteral("--name"), QStringLiteral("Please Open your Cue file")},
                        &out),
              0);
    const QString id = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    ASSERT_TRUE(program.waitFor([&] { return show.logCount("Main loaded") > 0; }, 10000));
    ASSERT_EQ(x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}), 0);
    x.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")});
    const QString said = QStringLiteral("Warning: No cue file open");
    EXPECT_TRUE(program.waitFor([&] { return program.stderrText().count(said) == 1; }, 5000))
        << program.stderrText().toStdString();
    // The "Cue List " group's Add button, found on the screen.
    // (wider than the transport's buttons under it)
    const std::vector<QRect> group = findButtonRow(6, x.grab(), windowGeometry(x, id), 100);
    ASSERT_EQ(group.size(), 6u) << "no \"Cue List \" buttons on the screen";
    x.xdotool({QStringLiteral("mousemove"), QString::number(group.front().center().x()),
               QString::number(group.front().center().y()), QStringLiteral("click"),
               QStringLiteral("1")});
    EXPECT_TRUE(program.waitFor([&] { return program.stderrText().count(said) == 2; }, 5000))
        << program.stderrText().toStdString();
    ASSERT_TRUE(program.terminate(20000));
}

// File > New Cue File asks for a new show's folder in a dialog that starts
// in a folder that exists, so that Choose (the Return key) takes it and the
// file name comes next.
TEST_F(ShowAtAGlance, NewCueFileFolderCanBeChosen) {
    ToneShow show({{"One", 440, 1}});
    auto w = openOn(x, show);
    ASSERT_TRUE(w);
    w->keys({QStringLiteral("alt+f"), QStringLiteral("n")}, 200);
    // The question "Create a new Directory?" takes its default, Yes (batch).
    ASSERT_TRUE(w->focusWindow(QStringLiteral("Select or create the show's directory")));
    w->settle(300);
    w->tap(QStringLiteral("Return"));
    EXPECT_TRUE(w->focusWindow(QStringLiteral("Enter new File Name")))
        << "the folder could not be chosen";
    w->tap(QStringLiteral("Escape"));
    ASSERT_TRUE(w->program().terminate(20000));
}

// The double-GO guard: off by default (two quick presses play two cues, as
// ever); set to 400 ms, a second GO within it, from the keyboard, the Play
// button or a hot key, is ignored with an amber mark in the Next panel, and
// a GO after it plays the next cue.
TEST_F(ShowAtAGlance, DoubleGoGuard) {
    for (const int guard : {0, 400}) {
        SCOPED_TRACE(guard);
        ToneShow show({{"One", 440, 4, [](RawRecord& r) { r.text(303, "2"); }},
                       {"Two", 660, 4, [](RawRecord& r) { r.text(303, "2"); }},
                       {"Three", 990, 4, [](RawRecord& r) { r.text(303, "2").i32(332, 3); }}});
        if (guard > 0)
            show.setting(QStringLiteral("DoubleGoGuard"), QString::number(guard));
        auto w = openOn(x, show);
        ASSERT_TRUE(w);
        const QRect window = w->geometry();
        const std::vector<QRect> transport = w->buttonRow(8);
        ASSERT_EQ(transport.size(), 8u);
        w->keys({QStringLiteral("Return"), QStringLiteral("Return")}, 150);
        ASSERT_TRUE(w->waitFor([&] { return show.logCount("Parsing Cue 2") > 0; }));
        if (guard == 0) {
            ASSERT_TRUE(w->waitFor([&] { return show.logCount("Playing 2 ") == 1; }));
        } else {
            EXPECT_TRUE(
                w->waitFor([&] { return amberPixels(x.grab(), leftPart(window)) > 30; }, 3000))
                << "no mark of the ignored GO";
            EXPECT_EQ(show.logCount("GO ignored (return key)"), 1) << show.log().toStdString();
            // The Play button hard behind a key: ignored too.
            QThread::msleep(600);
            w->tap(QStringLiteral("Return"));
            w->clickAt(transport.front().center());
            ASSERT_TRUE(w->waitFor([&] { return show.logCount("GO ignored (button)") == 1; }))
                << show.log().toStdString();
            // A hot key pressed twice plays its cue once.
            QThread::msleep(600);
            w->keys({QStringLiteral("F3"), QStringLiteral("F3")}, 150);
            ASSERT_TRUE(w->waitFor([&] { return show.logCount("GO ignored (hot key)") == 1; }))
                << show.log().toStdString();
        }
        w->settle(300);
        audio::WavData heard;
        ASSERT_TRUE(w->finish(heard));
        EXPECT_EQ(toneRuns(heard, 440).starts.size(), 1u);
        EXPECT_EQ(toneRuns(heard, 660).starts.size(), 1u);
        // (Three is heard only from its hot key.)
        EXPECT_EQ(toneRuns(heard, 990).starts.size(), guard > 0 ? 1u : 0u)
            << show.log().toStdString();
    }
}

namespace {
// The lit bars of the output meters on the screen: bands of rows holding
// their colours (green, yellow, red, solid or light).
int litMeterBars(const QImage& screen, const QRect& within) {
    const QColor zones[] = {QColor(0x2e, 0xc8, 0x4a), QColor(0xe6, 0xc8, 0x2e),
                            QColor(0xe6, 0x3c, 0x2e)};
    std::vector<QRgb> colors;
    for (const QColor& z : zones)
        colors.insert(colors.end(), {z.rgb(), z.lighter(150).rgb()});
    int bars = 0;
    bool in = false;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        int n = 0;
        for (int x = within.left(); x <= within.right(); ++x)
            n += std::find(colors.begin(), colors.end(), screen.pixel(x, y)) != colors.end();
        const bool lit = n >= 3;
        bars += lit && !in;
        in = lit;
    }
    return bars;
}
} // namespace

// The output meters (Options > "Output Meters", off as the window always
// was) show what is heard, channel by channel: a cue panned hard left lights
// one bar, a stereo cue two, and after Esc they fall back to nothing once the
// held peaks have gone.
TEST_F(ShowAtAGlance, OutputMetersShowWhatIsHeard) {
    // The first cue's right levels are 0: its balance is hard left.
    ToneShow show(
        {{"Left only", 440, 8, [](RawRecord& r) { r.i32(244, 0).i32(252, 0); }}, {"Both", 660, 8}});
    const auto topRow = [](const OperatorWindow& w) {
        // The top row, where the meters stand beside the master volume.
        const QRect window = w.geometry();
        return QRect(window.left(), window.top(), window.width(), 80);
    };
    {
        auto off = openOn(x, show);
        ASSERT_TRUE(off);
        off->tap(QStringLiteral("Return"));
        ASSERT_TRUE(off->waitForTone(440, 0.05));
        off->settle(500);
        EXPECT_EQ(litMeterBars(x.grab(), topRow(*off)), 0) << "meters shown while off";
        audio::WavData ignored;
        ASSERT_TRUE(off->finish(ignored));
    }
    show.setting(QStringLiteral("OutputMeters"), QStringLiteral("1"));
    auto w = openOn(x, show);
    ASSERT_TRUE(w);
    const QRect top = topRow(*w);
    EXPECT_EQ(litMeterBars(x.grab(), top), 0);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitForTone(440, 0.05));
    EXPECT_TRUE(w->waitFor([&] { return litMeterBars(x.grab(), top) == 1; }, 3000))
        << litMeterBars(x.grab(), top) << " bars lit for a cue on the left alone";
    w->tap(QStringLiteral("Down"));
    w->settle(300);
    w->tap(QStringLiteral("Return"));
    ASSERT_TRUE(w->waitForTone(660, 0.05));
    EXPECT_TRUE(w->waitFor([&] { return litMeterBars(x.grab(), top) == 2; }, 3000))
        << litMeterBars(x.grab(), top) << " bars lit for a stereo cue";
    w->tap(QStringLiteral("Escape"));
    EXPECT_TRUE(w->waitFor([&] { return litMeterBars(x.grab(), top) == 0; }, 8000));
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    // The first cue was heard on the left alone.
    const ToneRuns left = toneRuns(heard, 440);
    ASSERT_EQ(left.starts.size(), 1u);
    audio::WavData right = heard;
    for (std::size_t f = 0; f < right.frames(); ++f)
        right.samples[f * 2] = right.samples[f * 2 + 1];
    EXPECT_TRUE(toneRuns(right, 440).starts.empty());
}
