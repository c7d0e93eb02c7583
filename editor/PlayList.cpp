/*
 * Appends to a list file the full paths of the sound files found in that file's own folder, one
 * line each, as UTF-8. The folder is read once, sorted by name without regard to case. It is then
 * scanned once per extension in kKinds order, so the lines come grouped by kind. lastStep keeps
 * the 1-based number of the last extension pass that wrote anything. The error message reports it
 * as the point reached.
 */
#include "editor/PlayList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaly::editor {

int makePlayList(const QString& listFile, QString* error) {
    static const char* const kKinds[] = {"mp3", "ogg", "wav", "m4a", "wma", "aif", "aiff"};
    const QFileInfo info(listFile);
    QDir folder = info.absoluteDir();
    QFile out(listFile);
    int lastStep = 0;
    auto fail = [&] {
        if (error)
            *error = QStringLiteral("There was a problem creating the list. Msde it to step %1.")
                         .arg(lastStep);
        return -1;
    };
    // Append mode creates the list file when it is missing; a missing folder or a failed open
    // gives -1 before any line is written.
    if (!folder.exists() || !out.open(QIODevice::Append | QIODevice::Text))
        return fail();
    // The list file itself is among these names when it sits in the folder; it is skipped like any
    // other file whose suffix is not a sound kind.
    const QStringList names = folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    int lines = 0;
    for (int step = 0; step < 7; ++step) {
        bool wrote = false;
        for (const QString& name : names) {
            if (name.startsWith(QLatin1Char('.')) ||
                QFileInfo(name).suffix().compare(QLatin1String(kKinds[step]),
                                                 Qt::CaseInsensitive) != 0)
                continue;
            const QByteArray line = (folder.absoluteFilePath(name) + QLatin1Char('\n')).toUtf8();
            // A short write stops at once; lines already appended stay in the file, and lastStep
            // names only completed kinds, e.g. mp3 and wav written then a failure gives 3.
            if (out.write(line) != line.size())
                return fail();
            wrote = true;
            ++lines;
        }
        if (wrote)
            lastStep = step + 1;
    }
    // A failed flush also reports -1 even though every write succeeded.
    return out.flush() ? lines : fail();
}

} // namespace tessaly::editor
