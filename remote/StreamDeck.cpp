/*
 * Builds the two-line text a Stream Deck button shows from the mode, row and cue call, and writes
 * it to the status file in the given folder. The write goes through QSaveFile, so a reader sees
 * either the old file or the whole new one.
 */
#include "remote/StreamDeck.h"

#include <QDir>
#include <QSaveFile>

namespace tessaly::remote {

QByteArray StreamDeckText(int mode, int row, const QString& cueCall) {
    QString first;
    QString second;
    if (mode == 1) {
        first = QStringLiteral("Cue");
        second = QString::number(row + 1);
    } else if (mode == 2) {
        // An empty cue call gives two empty lines.
        first = cueCall.left(1).toUpper();
        second = cueCall.mid(1).toUpper();
    } else {
        return {};
    }
    return (first + QStringLiteral("\r\n") + second + QStringLiteral("\r\n")).toUtf8();
}

bool SendStreamDeck(const QString& folder, int mode, int row, const QString& cueCall) {
    if (mode != 1 && mode != 2)
        return true;
    QSaveFile file(QDir(folder).filePath(QString::fromLatin1(StreamDeckFileName)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(StreamDeckText(mode, row, cueCall));
    return file.commit();
}

} // namespace tessaly::remote
