/*
 * A Qt table model over a show::CueTable that shows each row's number, description, hot key and
 * two time cells (Status and Countdown), and supplies colours, a paused flag and a status picture
 * through custom roles. Alongside the table it keeps overlays in vectors indexed by row: line
 * colours, time-cell texts and colours, per-cell scheme paint and status pictures. endTableChange
 * resizes all of these after the table is re-read. Most setters ignore out-of-range rows and then
 * emit dataChanged so the view repaints. Qt::BackgroundRole and Qt::ForegroundRole are derived
 * from the integer value roles.
 */
#include "app/CueListModel.h"

#include <algorithm>
#include <QApplication>
#include <QBrush>

#include "app/Colors.h"
#include "app/StatusPictures.h"
#include "core/Helpers.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly {
namespace {
constexpr int kPausedColor = 0x00FFFF; // yellow (0x00BBGGRR)
} // namespace

CueListModel::CueListModel(const show::CueTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int CueListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount();
}

int CueListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_.isRow(index.row()))
        return {};
    const int row = index.row();
    const int col = index.column();
    // The two time cells live in a two-slot array: column - Status gives slot 0 for Status and
    // slot 1 for Countdown.
    const bool timeCell = (col == Status || col == Countdown) && hasRow(row);
    switch (role) {
    case Qt::DisplayRole:
        if (col == Number)
            return row + 1;
        if (col == Description)
            return table_.description(row);
        if (col == HotKey)
            return show::hotKeyText(IntOf(table_.cell(show::Col::CueKey, row)));
        if (timeCell)
            return timeCells_[row][col - Status];
        return {};
    case Qt::TextAlignmentRole:
        return col == Description ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignCenter);
    case BackgroundValueRole:
        // While a row is paused its TypeColor cell shows kPausedColor. Otherwise it shows the
        // runtime line colour, or the stored one when no runtime colour is set.
        if (col == TypeColor)
            return isPaused(row) ? kPausedColor : lineColor(row);
        return cellBackground(row, col);
    case TextValueRole:
        // A time-cell colour of -1 means no override, so the cell falls through to the scheme
        // paint.
        if (timeCell && timeCellColors_[row][col - Status] != -1)
            return timeCellColors_[row][col - Status];
        if (cellTextColor(row, col) != SchemeColor::None)
            return cellTextColor(row, col);
        if (col == Description) {
            // Before a scheme paints the line: black text (the default of new
            // cues) follows the list's text colour.
            const int c = IntOf(table_.cell(show::Col::TextColor, row));
            if (c != 0)
                return c;
        }
        return SchemeColor::None;
    case PausedRole:
        return isPaused(row);
    case StatusPictureRole:
        return col == HotKey ? statusPicture(row) : StatusPicture::None;
    case Qt::BackgroundRole: {
        // Asks data() for the integer value role and turns it into a brush; SchemeColor::None
        // returns an empty QVariant, which leaves the view's default.
        const int c = data(index, BackgroundValueRole).toInt();
        if (c == SchemeColor::None)
            return {};
        return QBrush(colorOf(c, QApplication::palette()));
    }
    case Qt::ForegroundRole: {
        const int c = data(index, TextValueRole).toInt();
        if (c == SchemeColor::None)
            return {};
        return QBrush(colorOf(c, QApplication::palette()));
    }
    case Qt::ToolTipRole:
        if (col == Description)
            return table_.cell(show::Col::FileName, row);
        return {};
    default:
        return {};
    }
}

void CueListModel::endTableChange() {
    // endResetModel requires a matching beginResetModel, which must already have been called
    // before the table changed.
    const auto rows = static_cast<std::size_t>(table_.rowCount());
    // A cue still running through a re-read (its row keeps its runtime slot)
    // keeps its marks: the line colour and the time cells.
    std::vector<int> oldColors = std::move(lineColors_);
    std::vector<std::array<QString, 2>> oldCells = std::move(timeCells_);
    std::vector<std::array<int, 2>> oldCellColors = std::move(timeCellColors_);
    lineColors_.assign(rows, -1);
    timeCells_.assign(rows, {});
    timeCellColors_.assign(rows, {-1, -1});
    // Overlays are carried over by row position and only for rows that are active or fading to
    // pause. Row 3 keeps its old colour only if row 3 is still running; rows past the old vectors'
    // length start blank.
    for (std::size_t r = 0;
         r < rows && r < oldColors.size() && r < oldCells.size() && r < oldCellColors.size(); ++r) {
        const show::RowRuntime& rt = table_.runtime(static_cast<int>(r));
        if (!rt.active && !rt.fadeToPause)
            continue;
        lineColors_[r] = oldColors[r];
        timeCells_[r] = oldCells[r];
        timeCellColors_[r] = oldCellColors[r];
    }
    RowCells blank;
    blank.background.fill(SchemeColor::None);
    blank.text.fill(SchemeColor::None);
    // Scheme paint is not carried over: every row starts unpainted until setLinePaint is called
    // again after tableRebuilt.
    cells_.assign(rows, blank);
    computeStatusPictures();
    endResetModel();
    emit tableRebuilt();
}

void CueListModel::computeStatusPictures() {
    // Resizing to the new row count first keeps statusPicture's bounds check in line with the
    // table.
    statusPictures_.assign(static_cast<std::size_t>(table_.rowCount()), StatusPicture::None);
    for (int r = 0; r < table_.rowCount(); ++r)
        statusPictures_[r] = statusPictureIndex(statusFactsOf(table_, r), buildStatic_);
}

int CueListModel::lineColor(int row) const {
    if (row >= 0 && row < static_cast<int>(lineColors_.size()) && lineColors_[row] != -1)
        return lineColors_[row];
    // A row with no runtime colour (-1) falls back to the colour stored in the table, or 0 for a
    // row that does not exist.
    return table_.isRow(row) ? table_.row(row).lineColor : 0;
}

void CueListModel::rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void CueListModel::setLineColor(int row, int color) {
    if (row < 0 || row >= static_cast<int>(lineColors_.size()))
        return;
    lineColors_[row] = color;
    rowChanged(row);
}

void CueListModel::resetLineColor(int row) {
    setLineColor(row, -1);
}

// Clears the runtime line colour; the repaint comes from clearTimeCells, which emits rowChanged.
void CueListModel::Setrowcolor(int row) {
    if (!hasRow(row))
        return;
    lineColors_[row] = -1;
    clearTimeCells(row);
}

void CueListModel::setTimeCell(int row, int column, const QString& text) {
    if (row < 0 || row >= static_cast<int>(timeCells_.size()) || column < Status ||
        column > Countdown)
        return;
    timeCells_[row][column - Status] = text;
    rowChanged(row);
}

void CueListModel::clearTimeCells(int row) {
    if (row < 0 || row >= static_cast<int>(timeCells_.size()))
        return;
    timeCells_[row] = {};
    timeCellColors_[row] = {-1, -1};
    rowChanged(row);
}

void CueListModel::setTimeCellColor(int row, int column, int color) {
    if (row < 0 || row >= static_cast<int>(timeCellColors_.size()) || column < Status ||
        column > Countdown)
        return;
    timeCellColors_[row][column - Status] = color;
    rowChanged(row);
}

void CueListModel::refresh() {
    // An empty table is skipped, since index(-1, …) would give an invalid range.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

int CueListModel::cellBackground(int row, int column) const {
    if (!hasRow(row) || column < 0 || column >= kColumns)
        return SchemeColor::None;
    return cells_[row].background[column];
}

int CueListModel::cellTextColor(int row, int column) const {
    if (!hasRow(row) || column < 0 || column >= kColumns)
        return SchemeColor::None;
    return cells_[row].text[column];
}

void CueListModel::setCellBackground(int row, int column, int color) {
    if (!hasRow(row) || column < 0 || column >= kColumns)
        return;
    cells_[row].background[column] = color;
    emit dataChanged(index(row, column), index(row, column));
}

void CueListModel::setLinePaint(int row, const LinePaint& paint) {
    if (!hasRow(row))
        return;
    cells_[row].background = paint.background;
    cells_[row].text = paint.text;
    rowChanged(row);
}

void CueListModel::setPausedRows(const std::vector<int>& rows) {
    // The comparison depends on order, so the same rows in a different order still count as a
    // change.
    if (rows == pausedRows_)
        return;
    // The old and new lists are joined so that rows leaving pause and rows entering it both
    // repaint their TypeColor cell. For example, old {2} and new {5} refresh rows 2 and 5.
    std::vector<int> changed = pausedRows_;
    changed.insert(changed.end(), rows.begin(), rows.end());
    pausedRows_ = rows;
    for (int r : changed)
        if (hasRow(r))
            emit dataChanged(index(r, TypeColor), index(r, TypeColor));
}

bool CueListModel::isPaused(int row) const {
    return std::find(pausedRows_.begin(), pausedRows_.end(), row) != pausedRows_.end();
}

// Switching build-static mode changes the picture of every row, so all pictures are recomputed and
// the whole table is redrawn.
void CueListModel::setBuildStatic(bool on) {
    if (on == buildStatic_)
        return;
    buildStatic_ = on;
    computeStatusPictures();
    refresh();
}

int CueListModel::statusPicture(int row) const {
    if (row < 0 || row >= static_cast<int>(statusPictures_.size()))
        return StatusPicture::None;
    return statusPictures_[row];
}

} // namespace tessaly
