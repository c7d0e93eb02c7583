/*
 * Appends the cues of a second show to this one and writes the show whole. appendCueFile reads
 * both files, checks the second one's layout and the combined cue count, then copies each appended
 * cue, shifts the cue numbers it holds and rewrites its media name against this show's folder. The
 * write happens only after every cue has been carried over, so any refusal leaves the show
 * untouched.
 */
#include "show/tools/AppendCueFile.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "show/CueFile.h"
#include "show/CueListEdit.h"
#include "show/CueTypes.h"
#include "show/MediaName.h"
#include "show/MediaPath.h"
#include "show/Show.h"
#include "show/tools/LayoutCheck.h"

namespace tessaly::show::tools {
namespace {
const QString kTitle = QStringLiteral("Append problem");

// A relative media name of the appended show names a file beside that show;
// from now on it is read against this show's folder. It becomes the path
// from here when the file is under this folder, else its absolute path.
// False when no form of the name fits the cue's file name field.
bool carryMediaName(CueRecord& rec, const QString& fromFolder, const QString& toFolder) {
    // The field may carry a suffix after the first ';' (such as ";0,99999"). Only the part before
    // it is a path, and the suffix is put back unchanged.
    const QString stored = rec.text(Field::FileName);
    const qsizetype semi = stored.indexOf(QLatin1Char(';'));
    const QString name = semi < 0 ? stored : stored.left(semi);
    const QString suffix = semi < 0 ? QString() : stored.mid(semi);
    const QString type = rec.text(Field::CueType).trimmed();
    // Blank names, command names, command cue types and DMX cues hold no media path, so they are
    // left as they are.
    if (name.trimmed().isEmpty() || IsCommand(name) || isCommandCode(type) || type == CueCode::Dmx)
        return true;
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A drive or absolute path names the same file from any folder, and shows in one folder share
    // the same base, so these need no change.
    if (isDrivePath(path) || QDir::isAbsolutePath(path) || fromFolder == toFolder)
        return true;
    const QString file = QDir::cleanPath(QDir(fromFolder).absoluteFilePath(path));
    const QString relative = QDir(toFolder).relativeFilePath(file);
    // Example: appended from /a/b into /a, "clip.mp4" becomes "b/clip.mp4". Into /a/c it would be
    // "../b/clip.mp4", which starts with "..", so the absolute "/a/b/clip.mp4" is tried first.
    if (!relative.startsWith(QLatin1String("..")) &&
        rec.setText(Field::FileName, relative + suffix))
        return true;
    // The relative form is the last resort, used when the absolute path does not fit the field.
    return rec.setText(Field::FileName, file + suffix) ||
           rec.setText(Field::FileName, relative + suffix);
}
} // namespace

ToolResult appendCueFile(const QString& showPath, const QString& addedPath) {
    std::vector<CueRecord> show, added;
    QString why;
    if (!readAllRecords(showPath, show, &why) || !readAllRecords(addedPath, added, &why))
        return ToolResult::failed(kTitle, why);
    if (added.empty())
        return ToolResult::failed(kTitle, QStringLiteral("%1 has no cues: nothing was appended.")
                                              .arg(QFileInfo(addedPath).fileName()));
    if (layoutOf(added) == Layout::Earlier380)
        return ToolResult::failed(kTitle, QStringLiteral("%1 is from the previous version. Open it "
                                                         "once to update it, then append it.")
                                              .arg(QFileInfo(addedPath).fileName()));
    if (layoutOf(added) != Layout::Current)
        return ToolResult::failed(QStringLiteral("Possible Tessaly file mismatch"),
                                  QStringLiteral("Cue file appears to be from an earlier version. "
                                                 "Please import it before use."));
    // Checked before any cue is changed, so an overlong result is refused with nothing written.
    if (show.size() + added.size() > static_cast<size_t>(kMaxCues))
        return ToolResult::failed(kTitle, QStringLiteral("Together the two shows would hold more "
                                                         "than %1 cues. Nothing was appended.")
                                              .arg(kMaxCues));
    // Each appended cue lands `by` places further on: with 10 cues here, the appended show's cue 2
    // becomes cue 12.
    const int by = static_cast<int>(show.size());
    const QString fromFolder = QFileInfo(addedPath).absolutePath();
    const QString toFolder = QFileInfo(showPath).absolutePath();
    show.reserve(show.size() + added.size());
    // Each record is a copy, so changing it leaves `added` as it was read.
    for (CueRecord rec : added) {
        shiftCueReferences(rec, by);
        if (!carryMediaName(rec, fromFolder, toFolder))
            return ToolResult::failed(
                kTitle, QStringLiteral("The file of cue %1 of %2 cannot be named from this show's "
                                       "folder within the 120 letters a cue file holds:\n\r%3\n\r"
                                       "Nothing was appended.")
                            .arg(show.size() - by + 1)
                            .arg(QFileInfo(addedPath).fileName(), rec.text(Field::FileName)));
        show.push_back(rec);
    }
    if (!writeAllRecords(showPath, show, &why))
        return ToolResult::failed(kTitle, why + QStringLiteral("\nThe show is unchanged."));
    return {};
}

} // namespace tessaly::show::tools
