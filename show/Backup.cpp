#include "show/Backup.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Wait.h"
#include "show/CueTypes.h"
#include "show/MediaPath.h"
#include "show/Show.h"

namespace tessaly::show {
namespace {
QString baseOf(const QString& cueFile) {
    const QString name = QFileInfo(cueFile).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}
} // namespace

QString backupNameFor(const QString& cueFile, const QDateTime& when) {
    const QFileInfo fi(cueFile);
    return fi.dir().filePath(baseOf(cueFile) + when.toString(QStringLiteral("yyMMddHHmmss")) +
                             QStringLiteral(".cue"));
}

QStringList earlierBackups(const QString& cueFile) {
    const QFileInfo fi(cueFile);
    const QRegularExpression pattern(
        QStringLiteral("^%1\\d{12}\\.cue$").arg(QRegularExpression::escape(baseOf(cueFile))),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString& name : fi.dir().entryList(QDir::Files))
        if (pattern.match(name).hasMatch())
            found << name;
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return found;
}

bool BackupRotation::request(Show& show, bool force, bool reopen) {
    if (force)
        counter_ = 5;
    else
        ++counter_;
    if (counter_ < 5)
        return false;
    counter_ = 0;
    // Only a show that loaded is copied: the copies of a good show must never
    // give way to copies of a file that could not be read.
    const QString cueFile = show.path();
    if (!show.loaded() || cueFile.isEmpty() || !QFileInfo(cueFile).isFile())
        return false;
    // Nor a show read with repairs that was not saved: its damage would
    // push out the good copies.
    if (show.readWithRepairs()) {
        Log(QStringLiteral("No backup copy: the show was read with repairs and not saved"));
        return false;
    }
    const QDir dir = QFileInfo(cueFile).dir();
    QDir::setCurrent(dir.absolutePath());
    const QStringList earlier = earlierBackups(cueFile);
    show.file().close();
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    QString error;
    const bool copied = CopyFileTo(cueFile, backupNameFor(cueFile, now), &error);
    if (!copied)
        Log(QStringLiteral("Backup failed: ") + error);
    // Keep the two newest earlier copies and the new one; only when the new
    // copy exists are older ones given up.
    if (copied)
        for (int i = 0; i + 2 < earlier.size(); ++i)
            QFile::remove(dir.filePath(earlier[i]));
    if (reopen)
        show.readCues({});
    return copied;
}

bool backupSaveAs(Show& show, const QString& target, bool includeMedia, QString* error) {
    const QString source = show.path();
    show.file().close();
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The copy replaces a file of that name only once it is complete: a
    // failed copy leaves the earlier file there.
    if (!CopyFileTo(source, target, error))
        return false;
    Wait(15);
    if (!includeMedia)
        return true;

    CueFile copy;
    if (!copy.open(target, error))
        return false;
    const QString cueFolder = QFileInfo(source).absolutePath();
    const QDir targetDir = QFileInfo(target).dir();
    const int n = copy.count();
    for (int i = 0; i < n; ++i) {
        CueRecord rec;
        if (!copy.read(i, rec, error))
            return false;
        const QString type = rec.text(Field::CueType).trimmed();
        const QString file = rec.text(Field::FileName);
        const int semi = file.indexOf(QLatin1Char(';'));
        const QString name = semi < 0 ? file : file.left(semi);
        const QString suffix = semi < 0 ? QString() : file.mid(semi + 1);
        if (name.isEmpty() || IsNumeric(name) || isCommandCode(type) || type == CueCode::Dmx)
            continue;
        const QString found = resolveMediaFile(name, cueFolder);
        if (found.isEmpty()) {
            Log(QStringLiteral("Backup: media file not found: ") + name);
            continue;
        }
        const QString bare = QFileInfo(found).fileName();
        const QString dest = targetDir.filePath(bare);
        if (QFileInfo(dest).absoluteFilePath() != found && !CopyFileTo(found, dest, error))
            return false;
        rec.setText(Field::FileName, semi < 0 ? bare : bare + QLatin1Char(';') + suffix);
        if (!copy.write(i, rec, error))
            return false;
    }
    copy.close();
    return true;
}

} // namespace tessaly::show
