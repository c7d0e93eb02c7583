/*
 * Builds the window icon from hicolor PNGs at seven standard sizes, under ../icons/hicolor
 * relative to the data folder. Missing sizes are skipped, so the icon can be empty.
 */
#include "app/ProgramIcon.h"

#include <QDir>
#include <QFileInfo>

#include "core/ProgramFiles.h"

namespace tessaly {

QIcon programIcon() {
    const QDir hicolor(QDir(dataFolder()).filePath(QStringLiteral("../icons/hicolor")));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString png = hicolor.filePath(QStringLiteral("%1x%1/apps/tessaly.png").arg(size));
        if (QFileInfo(png).isFile())
            icon.addFile(png, QSize(size, size));
    }
    return icon;
}

} // namespace tessaly
