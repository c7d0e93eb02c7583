#include "app/CueListModel.h"

#include <QApplication>
#include <QBrush>

#include "app/Colors.h"
#include "core/Helpers.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly {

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
    switch (role) {
    case Qt::DisplayRole:
        if (col == Number)
            return row + 1;
        if (col == Description)
            return table_.description(row);
        if (col == HotKey)
            return show::hotKeyText(IntOf(table_.cell(show::Col::CueKey, row)));
        if ((col == Status || col == Countdown) && row < static_cast<int>(timeCells_.size()))
            return timeCells_[row][col - Status];
        return {};
    case Qt::TextAlignmentRole:
        return col == Description ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (col == TypeColor)
            return QBrush(colorOf(lineColor(row), QApplication::palette()));
        return {};
    case Qt::ForegroundRole:
        if ((col == Status || col == Countdown) && row < static_cast<int>(timeCellColors_.size()) &&
            timeCellColors_[row][col - Status] != -1)
            return QBrush(colorOf(timeCellColors_[row][col - Status], QApplication::palette()));
        if (col == Description) {
            const int c = IntOf(table_.cell(show::Col::TextColor, row));
            // Black text (the default of new cues) follows the scheme's text colour.
            if (c != 0)
                return QBrush(colorOf(c, QApplication::palette()));
        }
        return {};
    case Qt::ToolTipRole:
        if (col == Description)
            return table_.cell(show::Col::FileName, row);
        return {};
    default:
        return {};
    }
}

void CueListModel::endTableChange() {
    lineColors_.assign(table_.rowCount(), -1);
    timeCells_.assign(table_.rowCount(), {});
    timeCellColors_.assign(table_.rowCount(), {-1, -1});
    endResetModel();
}

int CueListModel::lineColor(int row) const {
    if (row >= 0 && row < static_cast<int>(lineColors_.size()) && lineColors_[row] != -1)
        return lineColors_[row];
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
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

} // namespace tessaly
