// The cue list display: status picture rules, line heights and column widths,
// the colour schemes and the highlight, Shift ranges with their limit, the
// mouse and wheel rules, and the display commands on a real main window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "app/AppSettings.h"
#include "app/Colors.h"
#include "app/ColorSchemes.h"
#include "app/CommandLine.h"
#include "app/CueListDisplay.h"
#include "app/CueListModel.h"
#include "app/CueListView.h"
#include "app/MainWindow.h"
#include "app/Scale.h"
#include "app/StatusPictures.h"
#include "audio/io/WavFile.h"
#include "core/Wait.h"
#include "editor/Legibility.h"
#include "playback/Player.h"
#include "show/CueRecord.h"
#include "show/CueTable.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using show::Field;

namespace {

// --- Status pictures ----------------------------------------------------------

struct PictureCase {
    // One row of the rule table: a label printed when the row fails, the cue facts, whether the
    // Build/Static picture variants apply, and the expected picture index.
    const char* name;
    StatusFacts facts;
    bool buildStatic;
    int expected;
};

// Builds StatusFacts by brace initialisation, so the parameters must stay in the order of the
// struct's members; it keeps each table row on one or two lines.
StatusFacts facts(const char* advance, const char* xfade, const char* type, const char* file,
                  const char* action, const char* autoPlay, bool timeLine) {
    return {advance, xfade, type, file, action, autoPlay, timeLine};
}

// Each row is checked on its own, and the expected pictures show the later rules overriding the
// earlier ones. With advance "5", auto play "1" and a time line, the result is AdvanceAtLoad
// rather than TimeLine or AutoPlay. With a file of "0" and cross-fade "1", it is WaitCue rather
// than XFadeSound.
TEST(StatusPictures, RuleTableWithTheLaterLineWinning) {
    using namespace StatusPicture;
    // In these rows a file name of "0" on a sound cue yields a wait picture, and type "10" with an
    // empty file is a mixer cue.
    const PictureCase cases[] = {
        {"plain sound cue", facts("0", "0", "2", "a.wav", "0", "0", false), false, None},
        {"advance at start", facts("2", "0", "2", "a.wav", "0", "0", false), false, AdvanceAtStart},
        {"advance at start (8)", facts("8", "0", "4", "v.mp4", "0", "0", false), false,
         AdvanceAtStart},
        {"cross-fade sound", facts("2", "1", "2", "a.wav", "0", "0", false), false, XFadeSound},
        {"cross-fade video", facts("0", "1", "4", "v.mp4", "0", "0", false), false, XFadeVideo},
        {"cross-fade secondary video", facts("0", "1", "5", "v.mp4", "0", "0", false), false,
         XFadeVideo},
        {"cross-fade on a mixer cue shows nothing", facts("0", "1", "10", "", "0", "0", false),
         false, None},
        {"wait cue", facts("0", "1", "2", "0", "0", "0", false), false, WaitCue},
        {"wait cue in Build/Static", facts("0", "0", "2", "0", "0", "0", false), true,
         WaitCueStatic},
        {"wait for end", facts("0", "0", "3", "x", "5", "0", false), false, WaitCue},
        {"auto play", facts("0", "0", "2", "0", "0", "1", false), false, AutoPlay},
        {"auto play in Build/Static", facts("0", "0", "2", "a.wav", "0", "1", false), true,
         AutoPlayStatic},
        {"auto play and time line", facts("0", "0", "2", "a.wav", "0", "1", true), false, TimeLine},
        {"advance at load, video", facts("5", "0", "4", "v.mp4", "0", "1", true), false,
         AdvanceAtLoad},
        {"advance at load (11), DMX", facts("11", "0", "3", "", "0", "0", false), false,
         AdvanceAtLoad},
        {"advance at load, sound", facts("5", "0", "2", "a.wav", "0", "1", false), false,
         AdvanceAtLoadSound},
        // "10" is less than "2" as text: a mixer cue counts with the sound cues.
        {"advance at load, mixer cue", facts("5", "0", "10", "", "0", "0", false), false,
         AdvanceAtLoadSound},
        {"advance at load (11), mixer cue", facts("11", "0", "10", "", "0", "0", false), false,
         None},
        {"advance at load (11), sound", facts("11", "0", "2", "a.wav", "0", "0", false), false,
         None},
    };
    // EXPECT rather than ASSERT, so every row is checked, and the row's name is streamed to point
    // at the failing case.
    for (const PictureCase& c : cases)
        EXPECT_EQ(statusPictureIndex(c.facts, c.buildStatic), c.expected) << c.name;
}

TEST(StatusPictures, EveryPictureIsDrawnAndNoTwoAlike) {
    // Each rendered picture is kept so the next one can be compared with all the earlier ones.
    std::vector<QImage> images;
    for (int i = 0; i < StatusPicture::Count; ++i) {
        // Rendered at 24 pixels, which gives 576 pixels per picture, and converted to a QImage so
        // single pixels can be read.
        const QImage img = statusPicture(i, 24).toImage();
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                opaque += qAlpha(img.pixel(x, y)) > 128;
        // More than 40 of the 576 pixels must be drawn, so an empty or nearly empty picture fails.
        EXPECT_GT(opaque, 40) << "picture " << i;
        // QImage equality compares size, format and pixel data, so two pictures that render the
        // same fail here.
        for (const QImage& earlier : images)
            EXPECT_NE(img, earlier) << "picture " << i;
        images.push_back(img);
    }
    // Index -1 means no picture; the centre pixel of a 16 pixel rendering must read 0, fully
    // transparent.
    EXPECT_EQ(statusPicture(-1, 16).toImage().pixel(8, 8), 0u); // none: transparent
}

// --- A list over a table of cues ----------------------------------------------

show::CueRecord cueRecord(int index) {
    // A plain sound cue on a.wav with every flag at "0", which the rule table maps to no status
    // picture. Its background is the button face, so the scheme decides the line's colour.
    // Descriptions count from "Cue 1".
    show::CueRecord r;
    r.setText(Field::Description, QStringLiteral("Cue %1").arg(index + 1));
    r.setText(Field::FileName, QStringLiteral("a.wav"));
    r.setText(Field::CueType, QStringLiteral("2"));
    r.setText(Field::Advance, QStringLiteral("0"));
    r.setText(Field::AutoPlay, QStringLiteral("0"));
    r.setText(Field::XFade, QStringLiteral("0"));
    r.setText(Field::CueAction, QStringLiteral("0"));
    r.setInteger(Field::TextColor, 0);
    r.setInteger(Field::BgndColor, SchemeColor::ButtonFace);
    r.setInteger(Field::CueKey, 0);
    return r;
}

// A size in pixels keeps the font metrics, and so the row heights and column widths, apart from
// the screen's dots per inch.
QFont pixelFont(int pixels) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    return f;
}

// Members are built in declaration order, so the table and the selection exist before the model
// and the view take them in their initialisers.
struct ListFixture {
    show::CueTable table;
    ListSelection selection;
    CueListModel model{table};
    CueListView view{selection};

    // The model is attached before the font and rows are set. The view is shown and events are
    // processed so that geometry, column widths and visual rectangles are settled before any test
    // reads them.
    explicit ListFixture(int rows, int height = 500) {
        view.setCueModel(&model);
        view.setListFont(pixelFont(16));
        load(rows);
        view.resize(700, height);
        view.show();
        QCoreApplication::processEvents();
    }
    void load(int rows) {
        std::vector<show::CueRecord> records;
        for (int i = 0; i < rows; ++i)
            records.push_back(cueRecord(i));
        load(records);
    }
    // The table is rebuilt between the model's begin and end change calls; beginRebuild sizes it
    // first, then rows 0..n-1 are filled in order.
    void load(const std::vector<show::CueRecord>& records) {
        model.beginTableChange();
        table.beginRebuild(static_cast<int>(records.size()));
        for (int i = 0; i < static_cast<int>(records.size()); ++i)
            table.setRowFromRecord(i, records[i], {});
        model.endTableChange();
    }
    // Scrolling first puts the row inside the viewport; otherwise its visual rectangle could fall
    // outside, and a click there would miss.
    QPoint centre(int row) {
        view.scrollTo(model.index(row, CueListModel::Description));
        return view.visualRect(model.index(row, CueListModel::Description)).center();
    }
    // Defaults to a plain left click.
    void click(int row, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(view.viewport(), b, mods, centre(row));
    }
    // Reads the line's colour from the Description column as an integer colour value.
    int background(int row) const { return model.cellBackground(row, CueListModel::Description); }
};

struct RangeCase {
    int from, to;
    bool warned;
};

// Over 30 rows, 0..23 is 24 rows and passes, while 0..24 is 25 rows and warns. 29..5 is taken as
// 5..29, 25 rows, and warns. 7..7 is a single row. Whether or not a warning is shown, the range is
// kept.
TEST(CueListView, ShiftRangesUpTo24RowsPassAndLongerOnesWarnButHold) {
    const RangeCase cases[] = {
        {0, 23, false}, {0, 24, true}, {0, 29, true}, {29, 5, true}, {7, 7, false}};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        // A fresh list for each case, so no earlier selection or colour carries over.
        ListFixture f(30);
        test::ScriptedPrompter prompts;
        f.click(c.from);
        f.click(c.to, Qt::ShiftModifier);
        // ASSERT, so asked[0] below is only read when exactly one prompt was recorded.
        ASSERT_EQ(prompts.asked.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(prompts.asked[0].title, "Selected Cue Limit");
            EXPECT_EQ(prompts.asked[0].text,
                      "There is a 24 cue limit on selected cues. Please select fewer.");
        }
        // The stored range runs low to high whatever the click order, while the highlight and
        // current row follow the Shift-clicked row.
        const int lo = std::min(c.from, c.to), hi = std::max(c.from, c.to);
        EXPECT_TRUE(f.selection.rangeSelected);
        EXPECT_EQ(f.selection.rangeStart, lo);
        EXPECT_EQ(f.selection.rangeEnd, hi);
        EXPECT_EQ(f.selection.highlighted, c.to);
        EXPECT_EQ(f.view.currentIndex().row(), c.to);
        for (int r = 0; r < 30; ++r)
            EXPECT_EQ(f.background(r) == SchemeColor::Silver, r >= lo && r <= hi) << "row " << r;

        // A plain click ends the range: its rows take back the saved colour.
        const int elsewhere = hi == 29 ? 0 : 29;
        // For 0..29 the row chosen lies inside the old range; the checks still hold, because it
        // turns Cream rather than Silver.
        f.click(elsewhere);
        EXPECT_FALSE(f.selection.rangeSelected);
        EXPECT_EQ(f.background(elsewhere), SchemeColor::Cream);
        for (int r = lo; r <= hi; ++r)
            EXPECT_NE(f.background(r), SchemeColor::Silver) << "row " << r;
    }
}

// Shift on the row that is already current still counts as a click and makes a one-row range.
TEST(CueListView, ShiftClickOnTheOnlyRowSelectsARangeOfOne) {
    ListFixture f(1);
    test::ScriptedPrompter prompts;
    QSignalSpy clicked(&f.view, &CueListView::rowClicked);
    f.click(0, Qt::ShiftModifier);
    EXPECT_TRUE(f.selection.rangeSelected);
    EXPECT_EQ(f.selection.rangeStart, 0);
    EXPECT_EQ(f.selection.rangeEnd, 0);
    EXPECT_EQ(f.background(0), SchemeColor::Silver);
    EXPECT_EQ(clicked.count(), 1); // the same row again is still a click
    // A range of one row stays under the limit, so no prompt is shown.
    EXPECT_TRUE(prompts.asked.empty());
}

TEST(CueListView, HighlightIsCreamOrGrayAndTheLineGetsItsColourBack) {
    ListFixture f(4);
    std::vector<show::CueRecord> records;
    for (int i = 0; i < 4; ++i)
        records.push_back(cueRecord(i));
    // A cue with a background of its own, to show it survives highlighting.
    records[2].setInteger(Field::BgndColor, 0x00FF00); // a cue with its own background
    f.load(records);
    f.view.SetColor(ColorScheme::Light, SchemeColor::ButtonFace);
    // Under Light the default background shows as the button face, while row 2 keeps its own
    // colour.
    EXPECT_EQ(f.background(0), SchemeColor::ButtonFace);
    EXPECT_EQ(f.background(2), 0x00FF00);

    f.click(2);
    EXPECT_EQ(f.background(2), SchemeColor::Cream);
    // The highlight covers the whole line, the HotKey column as well as the Description.
    EXPECT_EQ(f.model.cellBackground(2, CueListModel::HotKey), SchemeColor::Cream);
    f.click(1);
    // When the highlight moves on, the old line gets back its own colour, not the default one.
    EXPECT_EQ(f.background(2), 0x00FF00);
    EXPECT_EQ(f.background(1), SchemeColor::Cream);

    f.view.SetColor(ColorScheme::Black, SchemeColor::ButtonFace);
    // Recolours the lines after the scheme change, so highlighted row 1 now reads Gray instead of
    // Cream.
    f.view.ColorLines(1);
    EXPECT_EQ(f.background(1), SchemeColor::Gray);
    f.click(3);
    // Under Black a line that loses the highlight goes black, not back to its button face default.
    EXPECT_EQ(f.background(1), SchemeColor::Black);
    EXPECT_EQ(f.background(3), SchemeColor::Gray);
}

// schemeLinePaint returns background and text values indexed by column; columns outside a scheme's
// painted set hold None.
TEST(ColorSchemes, LinePaintOfEachScheme) {
    using namespace SchemeColor;
    // Light: columns 2-4 painted, the default background shows the button face.
    LinePaint light = schemeLinePaint(ColorScheme::Light, ButtonFace, 255, ButtonFace);
    EXPECT_EQ(light.background[2], ButtonFace);
    EXPECT_EQ(light.background[4], ButtonFace);
    EXPECT_EQ(light.background[5], None);
    EXPECT_EQ(light.text[2], 255);
    EXPECT_EQ(light.text[3], None);
    // Text in the line's own colour is moved off it.
    light = schemeLinePaint(ColorScheme::Light, 255, 255, ButtonFace);
    // Text that equals the line's background gets different values per column: 510 in column 2 and
    // 765 in column 4.
    EXPECT_EQ(light.text[2], 510);
    EXPECT_EQ(light.text[4], 765);
    // Dark: columns 2-5, the button shadow for the default background.
    const LinePaint dark = schemeLinePaint(ColorScheme::Dark, 7, 99, 7);
    // Under Dark, a background equal to the default is replaced by the button shadow, and column 5
    // is painted as well.
    EXPECT_EQ(dark.background[5], ButtonShadow);
    EXPECT_EQ(dark.text[5], 99);
    // Black: black lines, black text becomes cream.
    EXPECT_EQ(schemeLinePaint(ColorScheme::Black, 5, Black, 5).text[2], Cream);
    EXPECT_EQ(schemeLinePaint(ColorScheme::Black, 5, 255, 5).text[5], 255);
    // 0 and 1 pick Light and Dark, and 7 lands on Black.
    EXPECT_EQ(schemeOf(0), ColorScheme::Light);
    EXPECT_EQ(schemeOf(1), ColorScheme::Dark);
    EXPECT_EQ(schemeOf(7), ColorScheme::Black);
    // darkSavedColor keeps the second argument when the first equals the third, and otherwise
    // gives the button shadow: 0x101010 differs from 0xF0F0F0, so the result is ButtonShadow.
    EXPECT_EQ(darkSavedColor(0xF0F0F0, 0xA0A0A0, 0xF0F0F0), 0xA0A0A0);
    EXPECT_EQ(darkSavedColor(0x101010, 0xA0A0A0, 0xF0F0F0), ButtonShadow);
}

// Counts pixels in r, bottom and right edges included, whose summed channel distance from c is
// under 30; (10, 10, 5) is 25 from black and counts.
int countNear(const QImage& img, const QRect& r, QColor c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                     std::abs(p.blue() - c.blue()) <
                 30;
        }
    return n;
}

TEST(CueListView, BlackSchemeShowsBlackTextInCream) {
    ListFixture f(3);
    std::vector<show::CueRecord> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(cueRecord(i));
    records[1].setInteger(Field::TextColor, 255); // red stays red
    f.load(records);
    f.view.SetColor(ColorScheme::Black, SchemeColor::ButtonFace);
    // TextValueRole gives the text colour as an integer after the scheme is applied.
    const auto text = [&](int row) {
        return f.model.index(row, CueListModel::Description)
            .data(CueListModel::TextValueRole)
            .toInt();
    };
    EXPECT_EQ(text(0), SchemeColor::Cream);
    EXPECT_EQ(text(1), 255);

    // What the delegate paints: cream letters on black.
    const QImage shot = f.view.viewport()->grab().toImage();
    const QRect cell = f.view.visualRect(f.model.index(0, CueListModel::Description));
    // colorOf turns the scheme colour into a QColor, using the view's palette.
    const QColor cream = colorOf(SchemeColor::Cream, f.view.palette());
    // More than 20 cream pixels means letters were drawn, and more than half of the cell near
    // black means the background is black.
    EXPECT_GT(countNear(shot, cell, cream), 20);
    EXPECT_GT(countNear(shot, cell, Qt::black), cell.width() * cell.height() / 2);
    const QRect red = f.view.visualRect(f.model.index(1, CueListModel::Description));
    EXPECT_GT(countNear(shot, red, Qt::red), 20);
    // The red line contains no cream pixels at all, so its text was not recoloured.
    EXPECT_EQ(countNear(shot, red, cream), 0);
}

TEST(CueListView, LineHeightIsOnePointEightFontHeightsAndAtLeast24) {
    // The expected heights equal 1.8 times the pixel size, rounded: 30 gives 54 and 16 gives 28.8,
    // which becomes 29. 10 gives 18, which is raised to the minimum of 24.
    EXPECT_EQ(CueListView::rowHeightFor(pixelFont(30)), 54);
    EXPECT_EQ(CueListView::rowHeightFor(pixelFont(10)), 24);
    EXPECT_EQ(CueListView::rowHeightFor(pixelFont(16)), 29);
    ListFixture f(3);
    // Setting the font on the view changes the real row heights, not just the static helper's
    // result.
    f.view.setListFont(pixelFont(30));
    EXPECT_EQ(f.view.rowHeight(2), 54);
    f.view.setListFont(pixelFont(10));
    EXPECT_EQ(f.view.rowHeight(2), 24);
}

TEST(CueListView, ColumnWidthsFollowTheFontAndTheRunMode) {
    ListFixture f(3);
    const QFontMetrics fm(f.view.font());
    // Sample strings fix the widths: "8888" for the number, "888888" for the status and countdown
    // columns, "WWW" for the hot key.
    const int number = fm.horizontalAdvance(QStringLiteral("8888"));
    const int runtime = fm.horizontalAdvance(QStringLiteral("888888"));
    const int hotKey = fm.horizontalAdvance(QStringLiteral("WWW"));
    const auto description = [&] { return f.view.columnWidth(CueListModel::Description); };
    // Everything besides Description and Number: a Scale(17) allowance, two runtime-wide columns
    // and the hot key; Description takes whatever is left.
    const int others = Scale(17) + 2 * runtime + hotKey;

    EXPECT_EQ(f.view.columnWidth(CueListModel::Number), number);
    EXPECT_EQ(f.view.columnWidth(CueListModel::TypeColor), 12);
    EXPECT_EQ(f.view.columnWidth(CueListModel::Status), runtime);
    EXPECT_EQ(f.view.columnWidth(CueListModel::Countdown), runtime);
    EXPECT_EQ(f.view.columnWidth(CueListModel::HotKey), hotKey);
    EXPECT_EQ(description(), f.view.width() - others - number); // no scroll bar yet

    // Run modes 1 and 5 hide the number column, and Description grows by its width; mode 4 brings
    // the column back.
    for (int theatre : {1, 5}) {
        f.view.setRunMode(theatre);
        EXPECT_EQ(f.view.columnWidth(CueListModel::Number), 0) << theatre;
        EXPECT_EQ(description(), f.view.width() - others) << theatre;
    }
    f.view.setRunMode(4);
    EXPECT_EQ(f.view.columnWidth(CueListModel::Number), number);

    // The run mode setting is taken up at the next rebuild of the table, and
    // a list too long for the grid leaves room for the scroll bar.
    int runMode = 5;
    // The view keeps a pointer to runMode and reads it only when the table is rebuilt, which the
    // load below triggers.
    f.view.followRunMode(&runMode);
    f.load(40);
    EXPECT_EQ(f.view.columnWidth(CueListModel::Number), 0);
    // 40 rows at 29 pixels exceed the 500 pixel view, so a vertical scroll bar appears and
    // Description shrinks by its width.
    const int bar = f.view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &f.view);
    EXPECT_EQ(description(), f.view.width() - bar - others);

    // Build/Static: the alternative wait picture.
    std::vector<show::CueRecord> records{cueRecord(0)};
    // A file name of "0" makes this a wait cue, as in the rule table.
    records[0].setText(Field::FileName, QStringLiteral("0"));
    runMode = 3;
    f.load(records);
    EXPECT_EQ(f.model.index(0, CueListModel::HotKey).data(CueListModel::StatusPictureRole),
              StatusPicture::WaitCueStatic);
    // setRunMode takes effect at once: without a reload the picture changes from the Build/Static
    // variant to the plain one.
    f.view.setRunMode(0);
    EXPECT_EQ(f.model.index(0, CueListModel::HotKey).data(CueListModel::StatusPictureRole),
              StatusPicture::WaitCue);
}

// Sends a vertical wheel event straight to w at (20, 20), with an angle delta and no pixel delta;
// 120 is one notch, and a negative value scrolls down.
void wheel(QWidget* w, int delta) {
    const QPointF at(20, 20);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST(CueListView, WheelMovesTheTopRowOnlyAndScrollFollowsAShow) {
    // A height of 15 × 29 + 10 pixels shows 15 whole rows out of 40, so there is room to scroll.
    ListFixture f(40, 15 * 29 + 10);
    f.click(0);
    wheel(f.view.viewport(), -120);
    EXPECT_EQ(f.view.topRow(), 1);
    wheel(f.view.viewport(), -240);
    EXPECT_EQ(f.view.topRow(), 3);
    EXPECT_EQ(f.view.currentIndex().row(), 0); // the selection stays
    // Five notches up from row 3 stop at the top, row 0.
    wheel(f.view.viewport(), 120 * 5);
    EXPECT_EQ(f.view.topRow(), 0);

    // Scroll: one line once the selection is more than 10 below the top.
    f.view.setCurrentIndex(f.model.index(10, CueListModel::Description));
    f.view.Scroll();
    EXPECT_EQ(f.view.topRow(), 0);
    f.view.setCurrentIndex(f.model.index(11, CueListModel::Description));
    f.view.Scroll();
    EXPECT_EQ(f.view.topRow(), 1);
    f.view.Scroll();
    EXPECT_EQ(f.view.topRow(), 1);

    // A list that fits never scrolls.
    ListFixture small(12, 13 * 29);
    small.view.setCurrentIndex(small.model.index(11, CueListModel::Description));
    small.view.Scroll();
    EXPECT_EQ(small.view.topRow(), 0);
}

TEST(CueListView, RightButtonEditsOrDeletesExceptInTheatreModes) {
    ListFixture f(5);
    QSignalSpy clicked(&f.view, &CueListView::rowClicked);
    QSignalSpy edit(&f.view, &CueListView::editRequested);
    QSignalSpy del(&f.view, &CueListView::deleteRequested);
    QSignalSpy doubled(&f.view, &QAbstractItemView::doubleClicked);

    // A right click first selects and highlights the row, which emits rowClicked, then asks for an
    // edit.
    f.click(2, {}, Qt::RightButton);
    EXPECT_EQ(f.view.currentIndex().row(), 2);
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(clicked.count(), 1); // selected (armed) before the edit
    EXPECT_EQ(f.background(2), SchemeColor::Cream);

    // Shift with the right button asks for a delete instead of an edit, and still moves the
    // current row.
    f.click(3, Qt::ShiftModifier, Qt::RightButton);
    EXPECT_EQ(del.count(), 1);
    EXPECT_EQ(edit.count(), 1);
    EXPECT_EQ(f.view.currentIndex().row(), 3);

    QTest::mouseDClick(f.view.viewport(), Qt::RightButton, {}, f.centre(1));
    EXPECT_EQ(doubled.count(), 0); // only the left button plays

    const int edits = edit.count();
    // In run modes 1 and 5 neither right click nor Shift-right click selects row 4 or asks for an
    // edit or a delete.
    for (int theatre : {1, 5}) {
        f.view.setRunMode(theatre);
        f.click(4, {}, Qt::RightButton);
        f.click(4, Qt::ShiftModifier, Qt::RightButton);
    }
    EXPECT_EQ(edit.count(), edits);
    EXPECT_EQ(del.count(), 1);
    EXPECT_NE(f.view.currentIndex().row(), 4);
}

// --- On the main window ---------------------------------------------------------

TEST(CueListDisplay, ClickArmsAndSchemeFontAndClockCommandsApply) {
    // Every file the window is given lies in this directory, which QTemporaryDir removes when it
    // goes out of scope.
    QTemporaryDir dir;
    test::ScriptedPrompter prompts;
    audio::WavData tone;
    tone.channels = 2;
    tone.sampleRate = 44100;
    // 4410 frames on two channels, a tenth of a second at 44100 Hz, all at level 0.1.
    tone.samples.assign(2 * 4410, 0.1f);
    // Written next to the show file, which names it only as a.wav.
    ASSERT_TRUE(audio::writeWav(dir.filePath("a.wav").toStdString(), tone));
    const QString cue = dir.filePath("show.cue");
    // The third cue plays by itself and runs on a time line: picture 7.
    ASSERT_TRUE(test::writeFile(
        cue, test::joinRecords(
                 {test::RawRecord::sound("One", "a.wav"), test::RawRecord::sound("Two", "a.wav"),
                  test::RawRecord::sound("Three", "a.wav").text(306, "1").i32(364, -1)})));
    AppSettings settings;
    test::onFreePorts(settings);
    CommandLine cl;
    cl.cueFile = cue;
    cl.audio = "null";
    MainWindow w(settings, cl, dir.filePath("t.ini"));
    // The spy is attached before show() so the signal cannot be missed; the wait below gives up
    // after 5000 ms.
    QSignalSpy spy(&w, &MainWindow::firstActivationDone);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
    // Start-up may report endpoints busy on this machine; what follows asks nothing.
    const std::size_t startupPrompts = prompts.asked.size();
    CueListView* list = w.cueListView();
    CueListModel* model = list->cueModel();
    // The third cue's flags select the TimeLine picture, read from the HotKey column's picture
    // role.
    EXPECT_EQ(model->index(2, CueListModel::HotKey).data(CueListModel::StatusPictureRole),
              StatusPicture::TimeLine);

    // A click selects and arms the cue; the line is highlighted.
    const QRect second = list->visualRect(model->index(1, CueListModel::Description));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    // ASSERT, so the player is never dereferenced while null.
    ASSERT_NE(w.services().player, nullptr);
    EXPECT_EQ(w.services().player->state().selectedRow, 1);
    EXPECT_TRUE(w.services().player->state().cueReady);
    EXPECT_EQ(w.listSelection().highlighted, 1);
    EXPECT_EQ(model->cellBackground(1, CueListModel::Description), SchemeColor::Cream);

    // "Set Background" / "Black": black lines, the selected one gray.
    w.cueListDisplay()->setScheme(2);
    EXPECT_EQ(settings.darkColor, 2);
    EXPECT_EQ(model->cellBackground(0, CueListModel::Description), SchemeColor::Black);
    EXPECT_EQ(model->cellBackground(1, CueListModel::Description), SchemeColor::Gray);
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(Qt::black));

    // "Change Clock Color": the clock and the cue list buttons.
    w.cueListDisplay()->setClockColor(255);
    EXPECT_EQ(settings.clkColor, 255);
    auto* clock = w.findChild<QLabel*>(QStringLiteral("Clock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->palette().color(QPalette::WindowText), QColor(Qt::red));
    // On the buttons' face the red is made as dark as it takes to read there.
    if (auto* group = w.findChild<QGroupBox*>(QStringLiteral("cueListGroup"))) {
        for (QPushButton* b : group->findChildren<QPushButton*>()) {
            const QColor text = b->palette().color(QPalette::ButtonText);
            // 4.5 is the WCAG contrast ratio for normal text; the red may be darkened to reach it
            // but must stay clearly red, with its red channel more than four times green and blue.
            EXPECT_GE(contrastRatio(text, b->palette().color(QPalette::Button)), 4.5)
                << b->text().toStdString();
            EXPECT_GT(text.red(), 4 * std::max(text.green(), text.blue()));
        }
    }

    // "Set Cue Text Font": the lines follow, the show is read again and keeps
    // its scheme.
    w.cueListDisplay()->setListFont(pixelFont(30));
    // The row height follows the same 1.8 rule as the view's own helper: 30 pixels give 54.
    EXPECT_EQ(list->rowHeight(0), 54);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(settings.font.size, 23); // 30 pixels at 96 dots per inch, in points
    EXPECT_EQ(model->cellBackground(0, CueListModel::Description), SchemeColor::Black);
    EXPECT_EQ(model->cellBackground(1, CueListModel::Description), SchemeColor::Gray);
    // The message is only built when the check fails, and then asked holds more entries than at
    // start-up, so back() has an element to read.
    EXPECT_EQ(prompts.asked.size(), startupPrompts) << prompts.asked.back().text.toStdString();
    w.close();
}

} // namespace
