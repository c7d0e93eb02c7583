#include "app/CueListDelegate.h"

#include <algorithm>
#include <QPainter>

#include "app/Colors.h"
#include "app/ColorSchemes.h"
#include "app/CueListModel.h"
#include "app/Scale.h"
#include "app/StatusPictures.h"
#include "editor/Legibility.h"

namespace tessaly {

CueListDelegate::CueListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QColor CueListDelegate::backgroundOf(int value, const QPalette& palette) {
    if (value == SchemeColor::None)
        return palette.color(QPalette::Base);
    return colorOf(value, palette);
}

QColor CueListDelegate::textOf(int value, int background, const QPalette& palette) {
    if (value == SchemeColor::None) {
        // A cell without a text colour of its own on a fixed colour (the
        // highlight, a cue's own background): black or white, whichever reads.
        if (background != SchemeColor::None && !isSystemColor(background))
            return colorOf(background, palette).lightness() > 140 ? QColor(Qt::black)
                                                                  : QColor(Qt::white);
        return palette.color(QPalette::Text);
    }
    // Black text on a system-coloured background follows the window style's
    // text colour: under a dark style the system colours are dark too.
    if (value == SchemeColor::Black &&
        (background == SchemeColor::None || isSystemColor(background)))
        return palette.color(QPalette::Text);
    return colorOf(value, palette);
}

int CueListDelegate::pictureSize(int lineHeight, const QFontMetrics& metrics) {
    // At least the 16-pixel pictures of a 96-dpi screen; with larger fonts as
    // tall as a line of text, so they read from the back of the booth.
    const int wanted = std::max(Scale(16), qRound(metrics.height() * 1.1));
    return std::max(1, std::min(lineHeight - 6, wanted));
}

const QPixmap& CueListDelegate::picture(int index, int size, qreal ratio) const {
    const quint64 key = (static_cast<quint64>(index) << 48) | (static_cast<quint64>(size) << 16) |
                        static_cast<quint64>(qRound(ratio * 100));
    auto it = pictures_.find(key);
    if (it == pictures_.end())
        it = pictures_.insert(key, statusPicture(index, size, ratio));
    return it.value();
}

void CueListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QPalette& pal = option.palette;
    const int bgValue = index.data(CueListModel::BackgroundValueRole).toInt();
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, backgroundOf(bgValue, pal));
    if (index.column() == CueListModel::TypeColor) {
        // A paused cue: a pause sign on its swatch.
        if (index.data(CueListModel::PausedRole).toBool()) {
            const int w = std::max(2, r.width() / 5);
            const int h = std::min(r.height() - 4, r.width() * 2);
            const int top = r.top() + (r.height() - h) / 2;
            const int left = r.left() + (r.width() - 3 * w) / 2;
            painter->fillRect(QRect(left, top, w, h), Qt::black);
            painter->fillRect(QRect(left + 2 * w, top, w, h), Qt::black);
        }
        painter->restore();
        return;
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    const int textValue = index.data(CueListModel::TextValueRole).toInt();
    painter->setFont(option.font);
    // Whatever colours the cue and the scheme chose, the text reads on its line.
    painter->setPen(legibleOn(textOf(textValue, bgValue, pal), backgroundOf(bgValue, pal)));
    const QFontMetrics& fm = option.fontMetrics;

    if (index.column() == CueListModel::Description) {
        const int pad = Scale(4);
        const QRect tr = r.adjusted(pad, 0, -pad, 0);
        painter->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(text, Qt::ElideRight, tr.width()));
    } else if (index.column() == CueListModel::HotKey) {
        const int pic = index.data(CueListModel::StatusPictureRole).toInt();
        const int size = pic >= 0 ? pictureSize(r.height(), fm) : 0;
        const int textWidth = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
        const int gap = size > 0 && textWidth > 0 ? Scale(2) : 0;
        int x = r.left() + std::max(0, (r.width() - textWidth - gap - size) / 2);
        painter->setClipRect(r);
        if (size > 0) {
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            painter->drawPixmap(x, r.top() + (r.height() - size) / 2, picture(pic, size, ratio));
            x += size + gap;
        }
        if (textWidth > 0)
            painter->drawText(QRect(x, r.top(), textWidth, r.height()), Qt::AlignCenter, text);
    } else if (!text.isEmpty()) {
        painter->drawText(r, Qt::AlignCenter, text);
    }
    painter->restore();
}

} // namespace tessaly
