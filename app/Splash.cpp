/*
 * Paints the splash picture in code: a 460 by 220 pixmap holding the product name and the version
 * string from kVersion. It is handed to the always-on-top splash screen.
 */
#include "app/Splash.h"

#include <QGuiApplication>
#include <QPainter>

#include "core/Version.h"

namespace tessaly {
namespace {
QPixmap splashPicture() {
    QPixmap pm(460, 220);
    pm.fill(QColor(0x2f, 0x4f, 0x4f));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xf0, 0xe6, 0x8c));
    // The title is 28 point bold, centred in a 60-pixel band, and the version line sits below it.
    QFont title(QStringLiteral("DejaVu Sans"), 28, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(0, 40, 460, 60), Qt::AlignCenter, QStringLiteral("Tessaly Premium"));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    p.drawText(QRect(0, 120, 460, 30), Qt::AlignCenter,
               QStringLiteral("Version: ") + QString::fromLatin1(kVersion));
    return pm;
}
} // namespace

Splash::Splash() : QSplashScreen(splashPicture(), Qt::WindowStaysOnTopHint) {}

} // namespace tessaly
