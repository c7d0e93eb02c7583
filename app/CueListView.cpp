/*
 * Wraps a table view around the cue list model so that it shows one fixed-height line per cue,
 * single-row selection and no editing, with a delegate doing all painting. Column widths come from
 * the list font, and ReDraw gives Description whatever width is left. Colours flow one way:
 * SetColor writes per-line paints into the model, and ColorLines and rehighlight then overlay the
 * highlight and the Shift range. The highlight and range state lives in the shared ListSelection.
 * Mouse presses fill that range and route selection through selectByMouse, and the right button
 * acts only on release, emitting edit or delete requests.
 */
#include "app/CueListView.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/Colors.h"
#include "app/CueListDelegate.h"
#include "app/CueListModel.h"
#include "app/Scale.h"
#include "core/FontSpec.h"
#include "core/Helpers.h"
#include "core/Prompter.h"
#include "show/CueTable.h"

namespace tessaly {

CueListView::CueListView(ListSelection& selection, QWidget* parent)
    : QTableView(parent), selection_(selection) {
    setObjectName(QStringLiteral("Cuelist"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setWordWrap(false);
    setShowGrid(true);
    verticalHeader()->hide();
    horizontalHeader()->hide();
    // Fixed sections mean the default section size set in setListFont is the row height for every
    // line; the minimum of 1 keeps that size from being clamped up.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    delegate_ = new CueListDelegate(this);
    setItemDelegate(delegate_);
}

void CueListView::setCueModel(CueListModel* model) {
    model_ = model;
    setModel(model);
    // Connected after setModel, because setModel gives the view a new selection model; any change
    // of current row moves the highlight.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ColorLines(current.row()); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // A rebuild whose run mode setting differs from the list's mode goes through setRunMode,
        // which already does the widths and ReDraw.
        if (runModeSource_ && *runModeSource_ != runMode_) {
            setRunMode(*runModeSource_);
            return;
        }
        applyColumnWidths();
        ReDraw();
    });
    applyColumnWidths();
}

bool CueListView::isRow(int row) const {
    return model_ && row >= 0 && row < model_->rowCount();
}

// --- Font, widths, layout ---------------------------------------------------

int CueListView::pixelHeightOf(const QFont& font) {
    // A font set in pixels reports its pixel size directly; a point font is converted at the
    // primary screen's DPI, using 96 when there is no screen. For example, 12 pt at 96 DPI gives
    // 16 px.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
}

int CueListView::rowHeightFor(const QFont& font) {
    // For example, 10 pt at 96 DPI is 13 px, and 1.8 x 13 = 23.4 rounds to 23, so the floor gives
    // 24; 12 pt gives 16 px and a height of 29.
    return std::max(24, static_cast<int>(std::lround(1.8 * pixelHeightOf(font))));
}

void CueListView::setListFont(const QFont& font) {
    setFont(font);
    verticalHeader()->setDefaultSectionSize(rowHeightFor(font));
    applyColumnWidths();
    ReDraw();
}

void CueListView::setRunMode(int mode) {
    runMode_ = mode;
    if (model_)
        model_->setBuildStatic(mode == 3);
    // Theatre modes hide or show the number column, so the widths and the Description remainder
    // are worked out again.
    applyColumnWidths();
    ReDraw();
}

void CueListView::applyColumnWidths() {
    if (!model_)
        return;
    const QFontMetrics fm(font());
    const bool hideNumber = theatreMode();
    setColumnHidden(CueListModel::Number, hideNumber);
    if (!hideNumber)
        setColumnWidth(CueListModel::Number, fm.horizontalAdvance(QStringLiteral("8888")));
    setColumnWidth(CueListModel::TypeColor, 12);
    setColumnWidth(CueListModel::Status, fm.horizontalAdvance(QStringLiteral("888888")));
    setColumnWidth(CueListModel::Countdown, fm.horizontalAdvance(QStringLiteral("888888")));
    setColumnWidth(CueListModel::HotKey, fm.horizontalAdvance(QStringLiteral("WWW")));
}

void CueListView::ReDraw() {
    if (!model_)
        return;
    const int rows = model_->rowCount();
    // Same test as Scroll: when the lines overflow the view, the vertical scroll bar's width is
    // also taken from Description.
    const bool scrolling = rows * verticalHeader()->defaultSectionSize() > height() - Scale(8);
    const int scrollBar =
        scrolling ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    const int numberWidth = theatreMode() || isColumnHidden(CueListModel::Number)
                                ? 0
                                : columnWidth(CueListModel::Number);
    const int reserve = Scale(17) + numberWidth;
    const int width = this->width() - scrollBar - reserve - columnWidth(CueListModel::Status) -
                      columnWidth(CueListModel::Countdown) - columnWidth(CueListModel::HotKey);
    // A view narrower than the fixed columns gives Description zero rather than a negative width.
    setColumnWidth(CueListModel::Description, std::max(0, width));
}

void CueListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ReDraw();
}

// --- Colours ---------------------------------------------------------------

void CueListView::SetColor(ColorScheme scheme, int defaultBgnd) {
    scheme_ = scheme;
    // The list's own colours: what cells without colours of their own show.
    const QPalette app = QApplication::palette();
    QPalette pal = palette();
    // Base and Text are what the delegate falls back to when a cell's colour value is
    // SchemeColor::None.
    pal.setColor(QPalette::Base, colorOf(schemeListBackground(scheme), app));
    pal.setColor(QPalette::Text, scheme == ColorScheme::Black ? colorOf(SchemeColor::Cream, app)
                                                              : app.color(QPalette::ButtonText));
    setPalette(pal);
    if (!model_)
        return;
    const show::CueTable& table = model_->table();
    // Every line's paint is rebuilt from the table's own background and text colours, so any
    // highlight painted earlier is gone until rehighlight runs.
    for (int r = 0; r < model_->rowCount(); ++r)
        model_->setLinePaint(r, schemeLinePaint(scheme, IntOf(table.cell(show::Col::BgndColor, r)),
                                                IntOf(table.cell(show::Col::TextColor, r)),
                                                defaultBgnd));
    // savedColor is the background the highlighted line gets back when the highlight leaves it. It
    // is derived from the selected row's table colour according to the scheme.
    const int selected =
        isRow(currentIndex().row()) ? currentIndex().row() : selection_.highlighted;
    const int rowBgnd = isRow(selected) ? IntOf(table.cell(show::Col::BgndColor, selected))
                                        : SchemeColor::ButtonFace;
    switch (scheme) {
    case ColorScheme::Light:
        selection_.savedColor = rowBgnd;
        break;
    case ColorScheme::Dark:
        selection_.savedColor =
            darkSavedColor(rgbValueOf(rowBgnd, app), rgbValueOf(SchemeColor::ButtonShadow, app),
                           rgbValueOf(SchemeColor::ButtonFace, app));
        break;
    case ColorScheme::Black:
        selection_.savedColor = SchemeColor::Black;
        break;
    }
}

void CueListView::paintLine(int row, int color) {
    if (!isRow(row))
        return;
    // Only columns 2 to 5 are painted; the number cell and the type swatch keep their own colours.
    for (int c = CueListModel::Description; c <= CueListModel::HotKey; ++c)
        model_->setCellBackground(row, c, color);
}

void CueListView::ColorLines(int row) {
    if (!model_)
        return;
    ListSelection& s = selection_;
    // First the old marks are undone: a finished Shift range is restored line by line with the
    // single saved colour; otherwise only the previously highlighted line is.
    if (s.rangeSelected && !s.shiftAtMouseDown) {
        for (int r = s.rangeStart; r <= s.rangeEnd; ++r)
            paintLine(r, s.savedColor);
        s.rangeSelected = false;
        s.rangeStart = s.rangeEnd = -1;
    } else {
        paintLine(s.highlighted, s.savedColor);
    }
    if (!isRow(row))
        return;
    s.highlighted = row;
    // The new row's current Description background is saved before the highlight overwrites it, so
    // the next move can restore it.
    s.savedColor = model_->cellBackground(row, CueListModel::Description);
    paintLine(row, highlightColor(scheme_));
    if (s.shiftAtMouseDown) {
        // A range not filled by mousePressEvent collapses to the new row alone; the range
        // overpaints the cream highlight in silver, and shiftAtMouseDown is consumed here.
        if (!isRow(s.rangeStart) || !isRow(s.rangeEnd))
            s.rangeStart = s.rangeEnd = row;
        for (int r = s.rangeStart; r <= s.rangeEnd; ++r)
            paintLine(r, SchemeColor::Silver);
        s.shiftAtMouseDown = false;
        s.rangeSelected = true;
    }
}

void CueListView::rehighlight() {
    // The selection stays as it is; only its colours come back.
    ListSelection& s = selection_;
    // Unlike ColorLines, nothing is restored first, because SetColor has just repainted every
    // line.
    const int row = currentIndex().isValid() ? currentIndex().row() : s.highlighted;
    if (!isRow(row))
        return;
    s.highlighted = row;
    s.savedColor = model_->cellBackground(row, CueListModel::Description);
    paintLine(row, highlightColor(scheme_));
    if (s.rangeSelected && isRow(s.rangeStart) && isRow(s.rangeEnd))
        for (int r = s.rangeStart; r <= s.rangeEnd; ++r)
            paintLine(r, SchemeColor::Silver);
}

// --- Scrolling ---------------------------------------------------------------

int CueListView::topRow() const {
    // With ScrollPerItem the scroll bar's value counts rows, so it is the index of the top visible
    // row.
    return verticalScrollBar()->value();
}

void CueListView::Scroll() {
    if (!model_)
        return;
    const bool fits =
        model_->rowCount() * verticalHeader()->defaultSectionSize() <= height() - Scale(8);
    const int top = topRow();
    // For example, with the top row 5 and the current row 16 the list moves to top 6; it moves one
    // line per call, never jumping straight to the row.
    if (currentIndex().row() - top > 10 && !fits)
        verticalScrollBar()->setValue(top + 1);
}

void CueListView::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!model_ || model_->rowCount() == 0)
        return;
    // One line per notch; the selection stays where it is.
    wheelRemainder_ += event->angleDelta().y();
    while (wheelRemainder_ <= -120) {
        wheelRemainder_ += 120;
        if (topRow() < model_->rowCount() - 1)
            verticalScrollBar()->setValue(topRow() + 1);
    }
    while (wheelRemainder_ >= 120) {
        wheelRemainder_ -= 120;
        if (topRow() > 0)
            verticalScrollBar()->setValue(topRow() - 1);
    }
}

// --- Mouse ---------------------------------------------------------------------

template <typename Select> void CueListView::selectByMouse(int row, Select select) {
    const int before = currentIndex().row();
    // The flag is set only while the selection call runs, so handlers of the resulting current-row
    // change can tell that a mouse action caused it.
    selectingByMouse_ = true;
    select();
    selectingByMouse_ = false;
    // The same row again changes no selection: the highlight runs all the same.
    if (currentIndex().row() == before)
        ColorLines(row);
}

void CueListView::mousePressEvent(QMouseEvent* event) {
    // An earlier Shift press that no selection has consumed yet stays latched; it is only set
    // here, never cleared.
    if (!selection_.shiftAtMouseDown)
        selection_.shiftAtMouseDown = event->modifiers().testFlag(Qt::ShiftModifier);
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() == Qt::RightButton) {
        event->accept(); // the right button acts when it comes up
        return;
    }
    if (event->button() != Qt::LeftButton || !isRow(row)) {
        QTableView::mousePressEvent(event);
        return;
    }
    if (selection_.shiftAtMouseDown) {
        // The range runs from the highlighted line to the clicked one in either direction; a range
        // over the limit is still kept after the warning.
        const int from = isRow(selection_.highlighted) ? selection_.highlighted : row;
        selection_.rangeStart = std::min(from, row);
        selection_.rangeEnd = std::max(from, row);
        if (selection_.rangeEnd - selection_.rangeStart + 1 > kSelectedCueLimit)
            tell(QStringLiteral("Selected Cue Limit"),
                 QStringLiteral("There is a 24 cue limit on selected cues. Please select fewer."),
                 MsgKind::Warning);
    }
    selectByMouse(row, [this, event] { QTableView::mousePressEvent(event); });
    emit rowClicked(row);
}

void CueListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Read before selectByMouse, since ColorLines clears shiftAtMouseDown when it paints the
    // range.
    const bool shift = selection_.shiftAtMouseDown;
    const int row = rowAt(event->position().toPoint().y());
    if (theatreMode() || !isRow(row)) {
        selection_.shiftAtMouseDown = false;
        return;
    }
    selectByMouse(row,
                  [this, row] { setCurrentIndex(model_->index(row, CueListModel::Description)); });
    if (shift) {
        emit deleteRequested(row);
    } else {
        emit rowClicked(row);
        emit editRequested(row);
    }
}

void CueListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the left button plays on a double click; any other is a press.
    if (event->button() != Qt::LeftButton) {
        // A non-left double click takes this class's own press path, so a right double click is
        // still accepted and acts when the button comes up.
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void CueListView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with a button down never moves the selection: every selected
    // cue is armed, so only a click chooses one.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

// --- Font text -------------------------------------------------------------------

QFont fontOfSpec(const FontSpec& spec) {
    QFont f(spec.name);
    // The size is kept to at least 1 point, and each style bit of the spec maps to one font flag.
    f.setPointSize(std::max(1, spec.size));
    f.setBold(spec.style & FontSpec::Bold);
    f.setItalic(spec.style & FontSpec::Italic);
    f.setUnderline(spec.style & FontSpec::Underline);
    f.setStrikeOut(spec.style & FontSpec::StrikeOut);
    return f;
}

void applyFontToSpec(const QFont& font, FontSpec& spec) {
    spec.name = font.family();
    int points = font.pointSize();
    // A font set in pixels has no point size, so pixels are converted at the screen's DPI. For
    // example, 16 px at 96 DPI gives 12 pt.
    if (points <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        points = static_cast<int>(std::lround(font.pixelSize() * 72.0 / dpi));
    }
    spec.size = std::max(1, points);
    spec.style = (font.bold() ? FontSpec::Bold : 0) | (font.italic() ? FontSpec::Italic : 0) |
                 (font.underline() ? FontSpec::Underline : 0) |
                 (font.strikeOut() ? FontSpec::StrikeOut : 0);
}

} // namespace tessaly
