/*
 * Turns a cue's stored media name into a path on this machine and finds the file there. When the
 * exact path is absent, it walks each path component from the root without regard to case.
 */
#include "show/MediaPath.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly::show {

bool isDrivePath(const QString& name) {
    return name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter();
}

QString mediaPathOf(const QString& name, const QString& cueFolder) {
    QString p = name;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Drive names pass through unchanged; "Sounds\Bell.wav" with cueFolder "/shows" becomes
    // "/shows/Sounds/Bell.wav".
    if (isDrivePath(p) || QDir::isAbsolutePath(p))
        return p;
    return QDir(cueFolder).filePath(p);
}

QString resolveMediaFile(const QString& name, const QString& cueFolder) {
    // Empty, blank and drive names give empty at once, without touching the disk.
    if (name.trimmed().isEmpty() || isDrivePath(name))
        return QString();
    const QString path = mediaPathOf(name, cueFolder);
    QFileInfo exact(path);
    if (exact.isFile())
        return exact.absoluteFilePath();
    // Walk the components, matching each one without regard to case.
    const QStringList parts =
        QDir::cleanPath(exact.absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (int i = 0; i < parts.size(); ++i) {
        QDir dir(current);
        const QString want = parts[i];
        QString found;
        if (QFileInfo::exists(dir.filePath(want))) {
            found = want;
        } else {
            // The first entry in listing order that equals the wanted name, ignoring case, is
            // taken.
            for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot))
                if (entry.compare(want, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
        }
        if (found.isEmpty())
            return QString();
        current = dir.filePath(found);
    }
    // A walk that ends on a folder gives empty.
    return QFileInfo(current).isFile() ? current : QString();
}

} // namespace tessaly::show
