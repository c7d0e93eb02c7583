// The performance report of a twenty-cue run in the operator's real window,
// each GO's latency measured in the capture and bounded: a wall-clock test.
#include <gtest/gtest.h>
#include <QDir>

#include "e2e/RehearsalWindow.h"

using namespace tessaly;
using namespace tessaly::test;

// Twenty cues GOne from the keyboard with "Record performance report" on:
// beside the show a CSV and an HTML page list the twenty GOs with their
// trigger, when each sound was heard, and each GO's latency measured in the
// capture, which agrees with where the capture holds each cue's tone.
TEST_F(RehearsalToolsTest, APerformanceReportOfATwentyCueRun) {
    std::vector<ToneShow::Cue> cues;
    for (int i = 0; i < 20; ++i)
        cues.push_back({"S" + QByteArray::number(i + 1) + "-go", 300.0 + 100 * i, 0.25,
                        [](RawRecord& r) { r.text(303, "2"); }}); // Adv at Start
    ToneShow show(cues);
    show.setting(QStringLiteral("PerformanceReport"), QStringLiteral("1"));
    auto w = open(show);
    ASSERT_TRUE(w);
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(press(*w, show, QStringLiteral("Return"), QStringLiteral("Playing %1 ").arg(i)))
            << i;
        ASSERT_TRUE(w->waitFor(
            [&] { return i == 20 || show.logCount(QStringLiteral("Parsing Cue %1").arg(i + 1)); }));
        QThread::msleep(400); // the tone plays out: silence before the next GO
    }
    audio::WavData heard;
    ASSERT_TRUE(w->finish(heard));
    const QStringList reports =
        QDir(show.dir.path()).entryList({QStringLiteral("show performance *.csv")});
    ASSERT_EQ(reports.size(), 1);
    ASSERT_EQ(QDir(show.dir.path()).entryList({QStringLiteral("show performance *.html")}).size(),
              1);
    const QStringList rows = QString::fromUtf8(readFile(show.dir.filePath(reports[0])))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    SCOPED_TRACE(rows.join('\n').toStdString());
    ASSERT_EQ(rows.size(), 21);
    double first = -1;
    for (int i = 1; i <= 20; ++i) {
        const QStringList f = rows[i].split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 10);
        EXPECT_EQ(f[2], QStringLiteral("GO"));
        EXPECT_EQ(f[3].toInt(), i);
        EXPECT_EQ(f[6], QStringLiteral("key"));
        ASSERT_FALSE(f[9].isEmpty()) << "GO " << i << " not measured";
        const double measured = f[9].toDouble();
        EXPECT_GE(measured, f[8].toDouble());
        EXPECT_LT(measured, 250.0);
        // The report's times agree with where the tones are in the capture:
        // each GO's time plus its latency is where its tone begins.
        const double at = f[1].toDouble() + measured / 1000.0;
        const std::vector<double> starts = toneRuns(heard, 300.0 + 100 * (i - 1)).starts;
        ASSERT_EQ(starts.size(), 1u) << "cue " << i;
        if (first < 0)
            first = starts[0] - at;
        EXPECT_NEAR(starts[0] - at, first, 0.03) << "cue " << i;
    }
}
