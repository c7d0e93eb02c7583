#pragma once
// The cue list grid's model: six columns over the cue table (number, type
// colour, description, two runtime columns, hot key with status picture) and
// the colours painted on each cell. No widget per cell: a delegate paints.
#include <array>
#include <QAbstractTableModel>
#include <vector>

#include "app/ColorSchemes.h"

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

    // Raw colour values (0x00BBGGRR or a system colour) and the status picture,
    // for the delegate, which resolves colours against the list's palette.
    enum Role {
        BackgroundValueRole = Qt::UserRole + 1, // SchemeColor::None: the list's own
        TextValueRole,                          // SchemeColor::None: the list's text
        StatusPictureRole,                      // column 5: picture index or -1
        PausedRole                              // true on a paused cue's line
    };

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
    // Setrowcolor: the type swatch back to the type's colour and columns 3
    // and 4 cleared, as after a cue stops.
    void Setrowcolor(int row);
    void setTimeCell(int row, int column, const QString& text);
    void clearTimeCells(int row);
    // Font colour of a runtime cell (colour value; -1 the scheme's text colour).
    void setTimeCellColor(int row, int column, int color);
    int lineColor(int row) const;
    // Repaints every row.
    void refresh();

    // Cell colours as the colour scheme and the line highlight paint them
    // (columns 2..5; SchemeColor::None for none).
    int cellBackground(int row, int column) const;
    int cellTextColor(int row, int column) const;
    void setCellBackground(int row, int column, int color);
    void setLinePaint(int row, const LinePaint& paint);

    // Paused cues: their type swatch shows a pause sign on yellow.
    void setPausedRows(const std::vector<int>& rows);
    bool isPaused(int row) const;

    // Build/Static run mode: the alternative wait and auto-play pictures.
    void setBuildStatic(bool on);
    int statusPicture(int row) const;

    const show::CueTable& table() const { return table_; }

signals:
    // The cue table was rebuilt (after endResetModel).
    void tableRebuilt();

private:
    void rowChanged(int row);
    void computeStatusPictures();
    bool hasRow(int row) const { return row >= 0 && row < static_cast<int>(cells_.size()); }

    struct RowCells {
        std::array<int, kColumns> background;
        std::array<int, kColumns> text;
    };

    const show::CueTable& table_;
    std::vector<int> lineColors_; // -1: the type colour
    std::vector<std::array<QString, 2>> timeCells_;
    std::vector<std::array<int, 2>> timeCellColors_;
    std::vector<RowCells> cells_;
    std::vector<int> statusPictures_;
    std::vector<int> pausedRows_;
    bool buildStatic_ = false;
};

} // namespace tessaly
