/*
 * Applies one of two looks to the whole application. Fusion is always the style, with the style's
 * standard palette for Light or the charcoal palette built here for any other name.
 */
#include "app/Styles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace tessaly {
namespace {
const QString kDefault = QStringLiteral("Charcoal Dark Slate");
const QString kLight = QStringLiteral("Light");

QPalette charcoal() {
    QPalette p;
    const QColor window(0x2b, 0x30, 0x33);
    const QColor base(0x1e, 0x22, 0x24);
    const QColor text(0xe8, 0xea, 0xeb);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x41, 0x45));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0x8f));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x92, 0x96));
    // Disabled text in all three text roles turns one mid grey, so it reads as inactive on the
    // dark base.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x76, 0x7d, 0x80));
    return p;
}
} // namespace

QStringList styleNames() {
    return {kDefault, kLight};
}

QString applyStyle(const QString& name) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The name matches Light regardless of case. Any other name, empty or unknown included, falls
    // back to the default.
    if (name.compare(kLight, Qt::CaseInsensitive) == 0) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        // Returns the name actually applied, spelled as in styleNames.
        return kLight;
    }
    QApplication::setPalette(charcoal());
    return kDefault;
}

} // namespace tessaly
