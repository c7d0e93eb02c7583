// Help > Manual in the real window on a virtual display, on a booth machine
// that has no desktop file viewer (no xdg-open on the PATH): the user guide
// opens in a window of the program's own, shows its text, and the show goes
// on from the main window's keyboard while it stays open.
#include <gtest/gtest.h>
#include <QHash>
#include <QTemporaryDir>

#include "e2e/RealWindow.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The share of pixels in an area of the screen that stand out from its
// most common colour (the page): text and pictures, on a light or dark page.
double inkShare(const QImage& screen, const QRect& area) {
    const QRect a = area.intersected(screen.rect());
    if (a.isEmpty())
        return 0;
    QHash<QRgb, qint64> counts;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            ++counts[screen.pixel(x, y)];
    QRgb page = 0;
    qint64 most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            page = it.key();
        }
    qint64 ink = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (std::abs(qGray(screen.pixel(x, y)) - qGray(page)) > 80)
                ++ink;
    return double(ink) / (double(a.width()) * a.height());
}

TEST(ManualWindow, HelpManualOpensInsideTheProgramWithoutAFileViewerAndTheShowGoesOn) {
    VirtualDisplay x;
    QString error;
    if (!x.start(&error))
        GTEST_SKIP() << error.toStdString();
    ToneShow show({{"Q1-Tone", 660, 3}});
    OperatorWindow window(x, show);
    // A PATH with no programs on it: no xdg-open, no browser.
    QTemporaryDir emptyPath;
    QProcessEnvironment env = window.program().process().processEnvironment();
    env.insert(QStringLiteral("PATH"), emptyPath.path());
    window.program().process().setProcessEnvironment(env);
    ASSERT_TRUE(window.start(&error)) << error.toStdString();

    window.keys({QStringLiteral("alt+h"), QStringLiteral("m")}, 300);
    QString found;
    ASSERT_EQ(x.xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                         QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Tessaly Manual$")},
                        &found),
              0)
        << "no manual window\n"
        << window.program().stderrText().toStdString();
    const QString id = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    const QRect geometry = windowGeometry(x, id);
    ASSERT_GT(geometry.width(), 300);
    ASSERT_GT(geometry.height(), 300);
    // The guide's text is on the page (dark letters on the light page),
    // read from the screen once it has been drawn.
    const QRect page = geometry.adjusted(20, 60, -20, -20);
    double ink = 0;
    for (int i = 0; i < 50 && ink < 0.01; ++i) {
        QThread::msleep(100);
        ink = inkShare(x.grab(), page);
    }
    EXPECT_GT(ink, 0.01) << "the manual window shows no text";

    // Back to the show: the manual stays open and the Play key plays.
    ASSERT_TRUE(window.focus());
    window.tap(QStringLiteral("Return"));
    EXPECT_TRUE(window.waitForTone(660, 0.05)) << window.program().stderrText().toStdString();
    EXPECT_EQ(x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("^Tessaly Manual$")}),
              0)
        << "the manual closed";
    audio::WavData heard;
    EXPECT_TRUE(window.finish(heard));
    // No box about the manual was raised.
    EXPECT_FALSE(window.program().stderrText().contains(QStringLiteral("Manual:")))
        << window.program().stderrText().toStdString();
}

} // namespace
