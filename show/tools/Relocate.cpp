/*
 * Points each media file name of a cue file at a file of the same bare name under a chosen folder.
 * relocateCueFile reads the records and converts an earlier layout first. It then indexes the
 * folder once through Walk, mapping each lowercased name to its paths. Each record's name is then
 * looked up through bareFileName and candidates. The records change only in memory until a single
 * writeAllRecords, so any refusal or cancel before it leaves the cue file as read.
 */
#include "show/tools/Relocate.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "core/Ansi.h"
#include "show/CueFile.h"
#include "show/LegacyConvert.h"
#include "show/MediaName.h"
#include "show/tools/LayoutCheck.h"

namespace tessaly::show::tools {
namespace {

const QString kTitle = QStringLiteral("Relocation problem");

// byName maps a lowercased file name to every absolute path holding that name. seen counts indexed
// files for progress. cancelled, once set, makes every pending folder call return.
struct Walk {
    QHash<QString, QStringList>& byName;
    const Progress& progress;
    int seen = 0;
    bool cancelled = false;

    void folder(const QString& path, int depth) {
        // Links may loop; a tree deeper than this is not a show's media.
        if (cancelled || depth > 64)
            return;
        const QDir dir(path);
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& f : files) {
            byName[f.fileName().toLower()].append(f.absoluteFilePath());
            // Progress is asked on every 64th file, with a total of 0 because the tree's size is
            // not known; returning false stops the walk.
            if (progress && (++seen % 64) == 0 && !progress(seen, 0)) {
                cancelled = true;
                return;
            }
        }
        const QFileInfoList dirs =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        // Folders whose names begin with "." and folder links are not entered, but hidden files
        // inside the folders that are entered are indexed.
        for (const QFileInfo& d : dirs)
            if (!d.fileName().startsWith(QLatin1Char('.')) && !d.isSymLink())
                folder(d.absoluteFilePath(), depth + 1);
    }
};

// The file of that name: the exact name when it is there, otherwise the one
// name that differs only in letter case (Windows names ignore case).
QStringList candidates(const QHash<QString, QStringList>& byName, const QString& bare) {
    // With a.wav and A.WAV both indexed, "a.wav" finds only the exact one. "A.wav" matches neither
    // exactly, so it returns both, which the caller refuses as found twice.
    const QStringList all = byName.value(bare.toLower());
    QStringList exact;
    for (const QString& p : all)
        if (QFileInfo(p).fileName() == bare)
            exact << p;
    return exact.isEmpty() ? all : exact;
}

} // namespace

QString bareFileName(const QString& stored) {
    // Cuts after the last separator of either kind: "C:\Show\a.wav" gives "a.wav", and a name
    // without separators stays whole.
    const int cut =
        std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')));
    QString name = stored.mid(cut + 1);
    // "C:song.mp3": a drive letter without a folder.
    if (cut < 0 && name.size() > 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        name = name.mid(2);
    return name;
}

bool indexFolder(const QString& root, QHash<QString, QStringList>& byName,
                 const Progress& progress) {
    Walk w{byName, progress};
    w.folder(root, 0);
    return !w.cancelled;
}

ToolResult relocateCueFile(const QString& cuePath, const QString& folder,
                           const Progress& progress) {
    std::vector<CueRecord> records;
    QString why;
    if (!readAllRecords(cuePath, records, &why))
        return ToolResult::failed(kTitle, why);
    if (records.empty())
        return ToolResult::failed(
            kTitle,
            QStringLiteral("%1 has no cues to relocate.").arg(QFileInfo(cuePath).fileName()));
    Layout layout = layoutOf(records);
    // The converted file is read and judged again, so a file still not Current after conversion is
    // refused as a mismatch.
    if (layout == Layout::Earlier380) {
        if (!convertLegacyCueFile(cuePath, &why) || !readAllRecords(cuePath, records, &why))
            return ToolResult::failed(kTitle, why);
        layout = layoutOf(records);
    }
    if (layout != Layout::Current)
        return ToolResult::failed(QStringLiteral("Possible Tessaly file mismatch"),
                                  QStringLiteral("Cue file appears to be from an earlier version. "
                                                 "Please import it before use."));
    if (!QFileInfo(folder).isDir())
        return ToolResult::failed(kTitle,
                                  QStringLiteral("The folder %1 is not there.").arg(folder));

    QHash<QString, QStringList> byName;
    if (!indexFolder(folder, byName, progress))
        return ToolResult::cancelled();

    const int count = static_cast<int>(records.size());
    QStringList notFound;
    for (int i = 0; i < count; ++i) {
        // Progress starts again from 0 here, with the record count as the total.
        if (progress && !progress(i, count))
            return ToolResult::cancelled();
        CueRecord& rec = records[i];
        const QString stored = rec.text(Field::FileName);
        // Only the part before the first ';' is looked up; the rest, ';' included, is appended
        // unchanged to the new path.
        const int semi = stored.indexOf(QLatin1Char(';'));
        const QString name = semi < 0 ? stored : stored.left(semi);
        // Blank names and names IsCommand accepts are not files and keep their stored text.
        if (name.trimmed().isEmpty() || IsCommand(name))
            continue;
        const QString bare = bareFileName(name);
        const QStringList found = candidates(byName, bare);
        if (found.isEmpty()) {
            notFound << bare;
            continue;
        }
        if (found.size() > 1)
            return ToolResult::failed(
                kTitle, QStringLiteral("The file \"%1\" of cue %2 is in more than one place:\n\r%3"
                                       "\n\rand %4\n\rPlease choose a folder that holds only one "
                                       "of them. The cue file is unchanged.")
                            .arg(bare)
                            .arg(i + 1)
                            .arg(found[0], found[1]));
        const QString suffix = semi < 0 ? QString() : stored.mid(semi);
        // When the absolute path cannot be stored, a path relative to the cue file's folder is
        // tried. Cue /shows/x.cue and file /shows/media/a.wav give "media/a.wav". A file outside
        // that folder, whose relative path begins with "..", is refused.
        if (!rec.setText(Field::FileName, found.front() + suffix)) {
            // A relative name resolves against the cue file's folder.
            const QString relative =
                QDir(QFileInfo(cuePath).absolutePath()).relativeFilePath(found.front());
            if (relative.startsWith(QLatin1String("..")) ||
                !rec.setText(Field::FileName, relative + suffix))
                return ToolResult::failed(
                    kTitle, QStringLiteral("The new place of \"%1\" (cue %2) cannot be held by a "
                                           "cue file:\n\r%3\n\rIt is longer than 120 letters or "
                                           "has letters a cue file cannot store. The cue file is "
                                           "unchanged.")
                                .arg(bare)
                                .arg(i + 1)
                                .arg(found.front()));
        }
    }
    if (!writeAllRecords(cuePath, records, &why))
        return ToolResult::failed(kTitle, why + QStringLiteral("\nThe cue file is unchanged."));
    ToolResult done;
    // The outcome stays Done but carries a note. Duplicate names are removed first, then at most
    // 10 are listed, followed by ", ..." when there are more, so 12 missing names show 10.
    if (!notFound.isEmpty()) {
        notFound.removeDuplicates();
        done.message =
            QStringLiteral("%1 file(s) were not found under %2 and keep their old "
                           "place: %3")
                .arg(notFound.size())
                .arg(folder, notFound.mid(0, 10).join(QStringLiteral(", ")) +
                                 (notFound.size() > 10 ? QStringLiteral(", ...") : QString()));
    }
    return done;
}

} // namespace tessaly::show::tools
