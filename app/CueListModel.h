#pragma once
// The cue list grid's model: six columns over the cue table (number, type
// colour, description, two runtime columns, hot key). No widget per cell.
#include <array>
#include <QAbstractTableModel>
#include <vector>

namespace tessaly::show {
class CueTable;
}

namespace tessaly {

class CueListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Number = 0,
        TypeColor = 1,
        Description = 2,
        Status = 3,
        Countdown = 4,
        HotKey = 5
    };
    static constexpr int kColumns = 6;

    explicit CueListModel(const show::CueTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Bracket a rebuild of the table; the runtime colours and cells start afresh.
    void beginTableChange() { beginResetModel(); }
    void endTableChange();

    // The running show's marks: line colour (the type swatch) and the two
    // runtime cells (columns 3 and 4).
    void setLineColor(int row, int color);
    void resetLineColor(int row);
    void setTimeCell(int row, int column, const QString& text);
    void clearTimeCells(int row);
    // Font colour of a runtime cell (colour value; -1 the scheme's text colour).
    void setTimeCellColor(int row, int column, int color);
    int lineColor(int row) const;
    // Repaints every row.
    void refresh();

private:
    void rowChanged(int row);

    const show::CueTable& table_;
    std::vector<int> lineColors_; // -1: the type colour
    std::vector<std::array<QString, 2>> timeCells_;
    std::vector<std::array<int, 2>> timeCellColors_;
};

} // namespace tessaly
