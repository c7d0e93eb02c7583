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
        return {};
    case Qt::TextAlignmentRole:
        return col == Description ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (col == TypeColor)
            return QBrush(colorOf(table_.row(row).lineColor, QApplication::palette()));
        return {};
    case Qt::ForegroundRole:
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

} // namespace tessaly
