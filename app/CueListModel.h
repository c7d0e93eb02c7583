#pragma once
// The cue list grid's model: six columns over the cue table (number, type
// colour, description, two runtime columns, hot key). No widget per cell.
#include <QAbstractTableModel>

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

    // Bracket a rebuild of the table.
    void beginTableChange() { beginResetModel(); }
    void endTableChange() { endResetModel(); }

private:
    const show::CueTable& table_;
};

} // namespace tessaly
