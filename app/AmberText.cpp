/*
 * Recolours a label's text to amber or back. Amber is adjusted by legibleOn against the label's
 * window colour. "Normal" is the parent's text colour, or the label's own when it has no parent.
 */
#include "app/AmberText.h"

#include <QLabel>

#include "editor/Legibility.h"

namespace tessaly {

void showAmber(QLabel* label, bool amber) {
    QPalette pal = label->palette();
    const QWidget* parent = label->parentWidget();
    const QColor normal =
        parent ? parent->palette().color(QPalette::WindowText) : pal.color(QPalette::WindowText);
    const QColor want =
        amber ? legibleOn(QColor(0xff, 0x96, 0x00), pal.color(QPalette::Window)) : normal;
    // The palette is set only on a real change, so repeated calls with the same state leave the
    // label untouched.
    if (pal.color(QPalette::WindowText) != want) {
        pal.setColor(QPalette::WindowText, want);
        label->setPalette(pal);
    }
}

} // namespace tessaly
