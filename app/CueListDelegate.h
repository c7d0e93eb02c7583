#pragma once
// Paints the cue list's cells from the model: each cell's own background and
// text colour (colour values resolved against the list's palette), the type
// swatch, and the hot key with its status picture. The grid's own selection
// is never drawn: the highlighted line is a colour of the model's cells.
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace tessaly {

class CueListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CueListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The colours a cell is painted in, for a palette whose Base and Text are
    // the list's own background and text.
    static QColor backgroundOf(int value, const QPalette& palette);
    static QColor textOf(int value, int background, const QPalette& palette);

    // Size of the status pictures for a line of this height and font.
    static int pictureSize(int lineHeight, const QFontMetrics& metrics);

private:
    const QPixmap& picture(int index, int size, qreal ratio) const;
    mutable QHash<quint64, QPixmap> pictures_;
};

} // namespace tessaly
