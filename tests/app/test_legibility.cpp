// Legibility in a dark booth: every text of the main window and of the cue
// edit dialog, in every window style and colour scheme, is measured on the
// rendered pixels and must reach a contrast ratio of 4.5:1 (WCAG AA) against
// what is behind it.
#include <functional>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/CueListEditing.h"
#include "app/MainWindow.h"
#include "app/Styles.h"
#include "app/TransportBar.h"
#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "editor/Legibility.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;

namespace {

struct Finding {
    QString what;
    double ratio = 0;
};

QImage grabIn(QWidget* top, const QRect& r) {
    return top->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

// The contrast of a widget's text: the window is rendered over the widget
// with its text and without it (nothing is laid out again in between); each
// pixel the text changed is measured against what was there without it, and
// the strongest, a glyph's core, is the text's contrast. -1 when the text
// drew nothing.
double textContrast(QWidget* top, QWidget* w, const std::function<void(bool)>& blank) {
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    const QImage with = grabIn(top, r);
    blank(true);
    const QImage without = grabIn(top, r);
    blank(false);
    double best = -1;
    for (int y = 0; y < with.height() && y < without.height(); ++y)
        for (int x = 0; x < with.width() && x < without.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(
                    best, contrastRatio(QColor(with.pixel(x, y)), QColor(without.pixel(x, y))));
    return best;
}

// A flat area with text on it (a list cell, a menu title): its background is
// its most common colour, the text its pixel of strongest contrast to it.
double flatContrast(QWidget* top, const QRect& r) {
    const QImage img = grabIn(top, r);
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

QString nameOf(QWidget* w, const QString& text) {
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// Every text of `top` that the operator can see.
std::vector<Finding> measure(QWidget* top) {
    std::vector<Finding> found;
    auto add = [&](const QString& what, double ratio) {
        if (ratio > 0)
            found.push_back({what, ratio});
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || !w->isEnabled() || w->width() <= 0 || w->height() <= 0 ||
            w->window() != top)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            const QString t = l->text();
            add(nameOf(w, t), textContrast(top, w, [&](bool b) { l->setText(b ? QString() : t); }));
        } else if (auto* a = qobject_cast<QAbstractButton*>(w); a && !a->text().isEmpty()) {
            const QString t = a->text();
            add(nameOf(w, t), textContrast(top, w, [&](bool b) { a->setText(b ? QString() : t); }));
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
            const QString t = g->title();
            // Only the title: the group's children are the same both times.
            add(nameOf(w, t),
                textContrast(top, w, [&](bool b) { g->setTitle(b ? QStringLiteral(" ") : t); }));
        } else if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->text().isEmpty()) {
            const QString t = e->text();
            const QSignalBlocker quiet(e);
            add(nameOf(w, t), textContrast(top, w, [&](bool b) { e->setText(b ? QString() : t); }));
        } else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->currentText().isEmpty()) {
            const QString t = c->currentText();
            const int i = c->currentIndex();
            const QSignalBlocker quiet(c);
            add(nameOf(w, t),
                textContrast(top, w, [&](bool b) { c->setItemText(i, b ? QString() : t); }));
        }
    }
    if (auto* bar = top->findChild<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->isVisible() && !a->text().isEmpty()) {
                const QRect r = bar->actionGeometry(a).adjusted(1, 1, -1, -1);
                add(nameOf(bar, a->text()),
                    flatContrast(top, QRect(bar->mapTo(top, r.topLeft()), r.size())));
            }
    for (QTableView* list : top->findChildren<QTableView*>()) {
        if (!list->isVisibleTo(top))
            continue;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            for (int col : {0, 2, 3, 4}) {
                const QModelIndex i = list->model()->index(row, col);
                const QString t = i.data().toString();
                const QRect r = list->visualRect(i).adjusted(2, 2, -2, -2);
                if (t.isEmpty() || list->isColumnHidden(col) || r.width() <= 0)
                    continue;
                add(QStringLiteral("cue list row %1 column %2 \"%3\"").arg(row).arg(col).arg(t),
                    flatContrast(top, QRect(list->viewport()->mapTo(top, r.topLeft()), r.size())));
            }
    }
    return found;
}

QString failures(const std::vector<Finding>& found) {
    QString out;
    for (const Finding& f : found)
        if (f.ratio < kLegibleContrast)
            out += QStringLiteral("  %1: %2:1\n").arg(f.what).arg(f.ratio, 0, 'f', 2);
    return out;
}

} // namespace

TEST(Legibility, ContrastOfTheColourHelpers) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.02);
    // Yellow on light grey is brought down to a legible dark yellow; a colour
    // that reads already is kept.
    const QColor grey(0xef, 0xef, 0xef);
    const QColor y = legibleOn(Qt::yellow, grey);
    EXPECT_GE(contrastRatio(y, grey), kLegibleContrast);
    EXPECT_GT(y.red(), y.blue());
    EXPECT_EQ(legibleOn(Qt::yellow, Qt::black), QColor(Qt::yellow));
}

class LegibilityTest : public ::testing::TestWithParam<std::tuple<QString, int>> {};

// The window with a show running (a cue playing, its time cells counting, the
// next line highlighted) and then the cue edit dialog opened on that next cue
// (its cue call and description in the cue's own, default, text colour).
TEST_P(LegibilityTest, EveryTextReads) {
    const auto& [style, scheme] = GetParam();
    applyStyle(style);
    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    tone.samples.assign(2 * 44100 * 5, 0.1f);
    ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
    // The text colours the program gives cues itself ("Auto Color cues").
    ASSERT_TRUE(test::writeFile(
        dir.filePath("show.cue"),
        test::joinRecords({test::RawRecord::sound("A1-Opening", "a.wav").text(303, "2"),
                           test::RawRecord::sound("B2-Scene", "a.wav"),
                           test::RawRecord::sound("Auto", "a.wav").i32(308, 65280),
                           test::RawRecord::sound("Wait", "a.wav").i32(308, 3117311)})));
    AppSettings settings;
    test::onFreePorts(settings);
    settings.style = style;
    settings.darkColor = scheme;
    CommandLine cl;
    cl.cueFile = dir.filePath("show.cue");
    cl.audio = "null";
    MainWindow w(settings, cl, dir.filePath("t.ini"));
    QSignalSpy spy(&w, &MainWindow::firstActivationDone);
    w.resize(1100, 760);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    w.transport()->playButton()->click();
    ASSERT_TRUE(WaitUntil(
        [&] { return !w.cueList()->model()->index(0, 3).data().toString().isEmpty(); }, 3000));
    Wait(200);
    const QString inWindow = failures(measure(&w));
    EXPECT_TRUE(inWindow.isEmpty()) << "main window:\n" << inWindow.toStdString();

    QString inDialog;
    editor::CueEditDialog& dialog = w.cueListEditing()->dialog();
    QTimer::singleShot(300, [&] {
        const std::vector<Finding> found = measure(&dialog);
        inDialog =
            found.size() < 10 ? QStringLiteral("only %1 texts").arg(found.size()) : failures(found);
        dialog.QDialog::done(QDialog::Rejected);
    });
    w.EditClick();
    EXPECT_TRUE(inDialog.isEmpty()) << "cue edit dialog:\n" << inDialog.toStdString();
    w.close();
}

std::string styleAndSchemeName(const ::testing::TestParamInfo<std::tuple<QString, int>>& param) {
    static const char* const schemes[] = {"Light", "Dark", "Black"};
    QString style = std::get<0>(param.param);
    style.remove(QLatin1Char(' '));
    return (style + QLatin1Char('_') + QString::fromLatin1(schemes[std::get<1>(param.param)]))
        .toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryStyleAndScheme, LegibilityTest,
                         ::testing::Combine(::testing::ValuesIn(styleNames().toVector()),
                                            ::testing::Values(0, 1, 2)),
                         styleAndSchemeName);

namespace {
// The colour most of `r` (window coordinates) shows.
QColor mostOf(QWidget* top, const QRect& r) {
    const QImage img = grabIn(top, r);
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y)];
    QRgb most = 0;
    int n = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > n) {
            n = it.value();
            most = it.key();
        }
    return QColor(most);
}
} // namespace

// In every style the three backgrounds look apart on the screen: the list
// under the Light and the Dark scheme is not nearly the same grey, and the
// Black scheme's clock sits on black, not on a grey box.
TEST(Legibility, SchemesLookApartAndTheBlackClockSitsOnBlack) {
    for (const QString& style : styleNames()) {
        SCOPED_TRACE(style.toStdString());
        applyStyle(style);
        QColor list[3], clock[3];
        for (int scheme : {0, 1, 2}) {
            QTemporaryDir dir;
            test::ScriptedPrompter prompts;
            ASSERT_TRUE(
                test::writeFile(dir.filePath("show.cue"),
                                test::joinRecords({test::RawRecord::sound("One", "a.wav")})));
            AppSettings settings;
            test::onFreePorts(settings);
            settings.style = style;
            settings.darkColor = scheme;
            CommandLine cl;
            cl.cueFile = dir.filePath("show.cue");
            cl.audio = "null";
            MainWindow w(settings, cl, dir.filePath("t.ini"));
            QSignalSpy spy(&w, &MainWindow::firstActivationDone);
            w.resize(1100, 760);
            w.show();
            ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
            QWidget* viewport = w.cueList()->viewport();
            // Below the one line: the list's own background.
            const QRect empty(viewport->mapTo(&w, QPoint(0, viewport->height() / 2)),
                              QSize(viewport->width(), viewport->height() / 2));
            list[scheme] = mostOf(&w, empty);
            auto* clockLabel = w.findChild<QLabel*>(QStringLiteral("Clock"));
            ASSERT_NE(clockLabel, nullptr);
            clock[scheme] =
                mostOf(&w, QRect(clockLabel->mapTo(&w, QPoint(0, 0)), clockLabel->size()));
            w.close();
        }
        EXPECT_GE(contrastRatio(list[0], list[1]), 1.5)
            << list[0].name().toStdString() << " " << list[1].name().toStdString();
        EXPECT_EQ(clock[2].name(), QStringLiteral("#000000"));
    }
}
