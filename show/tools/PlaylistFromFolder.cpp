/*
 * Lists the sound files of one folder in a playlist file inside that folder and saves it whole.
 * Nothing is written when no sound file is found.
 */
#include "show/tools/PlaylistFromFolder.h"

#include <QDir>
#include <QFileInfo>

#include "core/WholeFile.h"

namespace tessaly::show::tools {
namespace {
const QString kTitle = QStringLiteral("List Creation Error");
}

QString playlistPathOf(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("playlist.m3u"));
}

ToolResult createPlaylistFromFolder(const QString& folder) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return ToolResult::failed(kTitle, QStringLiteral("There was a problem creating the list. "
                                                         "Please check the directory."));
    // QDir::Files without QDir::Hidden leaves hidden files out of the list.
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    QString text;
    int lines = 0;
    // Extensions are the outer loop and the name-sorted files the inner one, so files group by
    // kind. Suffixes compare without case: b.wav, a.mp3 and c.MP3 come out as a.mp3, c.MP3, b.wav.
    for (const char* ext : {"mp3", "ogg", "wav", "m4a", "wma", "aif", "aiff"}) {
        for (const QFileInfo& f : files) {
            const QString name = f.fileName();
            // A name with its "." only in front has no extension.
            if (name.indexOf(QLatin1Char('.'), 1) < 0 ||
                f.suffix().compare(QLatin1String(ext), Qt::CaseInsensitive) != 0)
                continue;
            text += f.absoluteFilePath() + QStringLiteral("\r\n");
            ++lines;
        }
    }
    // Checked before saving, so a folder with no sound files returns with its earlier playlist
    // file untouched.
    if (lines == 0)
        return ToolResult::failed(kTitle, QStringLiteral("There are no sound files (mp3, ogg, wav, "
                                                         "m4a, wma, aif, aiff) in %1. No list "
                                                         "was made.")
                                              .arg(QDir::toNativeSeparators(folder)));
    QString why;
    // Encoded as UTF-8 with CR LF line ends; any save error text is appended after the fixed
    // message.
    if (!saveWholeFile(playlistPathOf(folder), text.toUtf8(), &why))
        return ToolResult::failed(kTitle, QStringLiteral("There was a problem creating the list. "
                                                         "Please check the directory.\n\r") +
                                              why);
    return {};
}

} // namespace tessaly::show::tools
