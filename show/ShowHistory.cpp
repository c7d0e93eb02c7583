/*
 * Keeps undo and redo for one cue file as whole-file snapshots named by the hex SHA-256 of their
 * bytes, in a folder beside the show with steps.json listing each step's label, ids and sizes, and
 * the position. ShowChange reads the show before the outermost change, and record() adds the step
 * once the new file is written. prepare() returns the bytes to write, and commit() moves the
 * position after the caller has written them. attach() matches the stored steps to the file as it
 * is on disk.
 */
#include "show/ShowHistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>

#include "core/Log.h"
#include "core/WholeFile.h"
#include "show/Show.h"

namespace tessaly::show {
namespace {
// Each show has its own folder inside this one, named after its file, so shows in one folder keep
// separate histories.
const QString kFolder = QStringLiteral(".tessaly-history");
const QString kIndex = QStringLiteral("steps.json");
const QString kSnapshotSuffix = QStringLiteral(".show");
const QString kUnrecorded = QStringLiteral("Unrecorded change");

bool fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

void logLine(const QString& text) {
    if (logLevel() > 0)
        Log(QStringLiteral("Undo history: ") + text);
}
} // namespace

// For "/shows/gala.cue" this gives "/shows/.tessaly-history/gala.cue"; no show, no folder.
QString ShowHistory::folderFor(const QString& showPath) {
    if (showPath.isEmpty())
        return {};
    const QFileInfo show(showPath);
    return QDir(show.absolutePath()).filePath(kFolder + QLatin1Char('/') + show.fileName());
}

QString ShowHistory::folder() const {
    return folderFor(showPath_);
}

// True only when read without a device error; an empty file gives true with no bytes.
bool ShowHistory::readWhole(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

// The verb "Delete" with first 3 and count 1 gives "Delete of cue 3"; count 4 gives "Delete of 4
// cues".
QString ShowHistory::changeName(const QString& verb, int first, int count) {
    if (count == 1)
        return QStringLiteral("%1 of cue %2").arg(verb).arg(first);
    return QStringLiteral("%1 of %2 cues").arg(verb).arg(count);
}

// Identical contents get the same id and share one snapshot file; loadSnapshot recomputes the id
// to detect a changed copy.
QString ShowHistory::idOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString ShowHistory::snapshotPath(const QString& id) const {
    return QDir(folder()).filePath(id + kSnapshotSuffix);
}

QString ShowHistory::undoLabel() const {
    return canUndo() ? steps_[static_cast<std::size_t>(position_ - 1)].label : QString();
}

QString ShowHistory::redoLabel() const {
    return canRedo() ? steps_[static_cast<std::size_t>(position_)].label : QString();
}

void ShowHistory::notify() {
    if (changed)
        changed();
}

void ShowHistory::attach(const QString& showPath) {
    // The same absolute path keeps the steps in memory; a new one drops them and loads its index.
    const QString path = showPath.isEmpty() ? QString() : QFileInfo(showPath).absoluteFilePath();
    if (path == showPath_)
        return;
    showPath_ = path;
    steps_.clear();
    position_ = 0;
    if (!path.isEmpty() && loadIndex()) {
        // The stored steps hold only while the file is the show they end at.
        // A crash between writing the show and the index leaves the file one
        // step off: that step is taken as done (or undone).
        QByteArray bytes;
        const QString now = readWhole(path, bytes) ? idOf(bytes) : QString();
        // The show's id with pos steps done: the after of step pos - 1, or at 0 the before of the
        // first step.
        auto stateAt = [this](int pos) {
            if (pos > 0)
                return steps_[static_cast<std::size_t>(pos - 1)].after;
            return steps_.empty() ? QString() : steps_.front().before;
        };
        bool fits = false;
        // The stored position is tried first, then one back, then one ahead; with position 4
        // stored and the file matching steps_[4].after, the position becomes 5.
        for (int pos : {position_, position_ - 1, position_ + 1})
            if (pos >= 0 && pos <= static_cast<int>(steps_.size()) && stateAt(pos) == now) {
                position_ = pos;
                fits = true;
                break;
            }
        // No nearby state matches, so clear() gives up the steps and their snapshots.
        if (!fits) {
            logLine(QStringLiteral("%1 changed outside the program; its earlier steps are given up")
                        .arg(path));
            clear();
            return;
        }
    }
    notify();
}

// A file already under this id's name with the same size counts as the same show; otherwise the
// folder is made and the bytes are written whole.
bool ShowHistory::storeSnapshot(const QByteArray& bytes, const QString& id) {
    const QString path = snapshotPath(id);
    if (QFileInfo(path).size() == bytes.size() && QFileInfo(path).isFile())
        return true; // the same show, stored before
    if (!QDir().mkpath(folder()))
        return false;
    QString why;
    if (!saveWholeFile(path, bytes, &why)) {
        logLine(QStringLiteral("cannot store %1: %2").arg(path, why));
        return false;
    }
    return true;
}

bool ShowHistory::loadSnapshot(const QString& id, QByteArray& bytes, QString* error) const {
    // The copy is hashed again, so a truncated or altered copy is refused before it is written
    // over the show.
    if (!readWhole(snapshotPath(id), bytes) || idOf(bytes) != id)
        return fail(error, QStringLiteral("The stored copy of the show for this step is missing "
                                          "or damaged. The show has not been changed."));
    return true;
}

// Called after the change is on disk, so after is read from the show file now; nothing is recorded
// with no show, an unreadable file, no change or an empty side.
bool ShowHistory::record(const QString& label, const QByteArray& before) {
    if (showPath_.isEmpty())
        return false;
    QByteArray after;
    if (!readWhole(showPath_, after) || after == before || before.isEmpty() || after.isEmpty())
        return false;
    const QString beforeId = idOf(before);
    const QString afterId = idOf(after);
    if (!storeSnapshot(before, beforeId) || !storeSnapshot(after, afterId))
        return false;
    // The show was changed since the last step without one (a failed
    // recording, another program): that change is a step of its own, so that
    // going back passes through it and loses nothing.
    std::vector<Step> steps;
    if (!steps_.empty()) {
        // The show the history stands at: after the last step done, or before the first.
        const bool atStart = position_ == 0;
        const Step& at = steps_[static_cast<std::size_t>(atStart ? 0 : position_ - 1)];
        const QString& id = atStart ? at.before : at.after;
        const qint64 size = atStart ? at.beforeSize : at.afterSize;
        // If the steps done end at A (the first step's before at position 0) but the change starts
        // from B, an unrecorded A-to-B step goes first.
        if (id != beforeId)
            steps.push_back({kUnrecorded, id, beforeId, size, before.size()});
    }
    steps.push_back({label, beforeId, afterId, before.size(), after.size()});
    pushSteps(steps);
    return true;
}

void ShowHistory::pushSteps(const std::vector<Step>& steps) {
    // A new change ends what could be redone.
    steps_.resize(static_cast<std::size_t>(position_));
    steps_.insert(steps_.end(), steps.begin(), steps.end());
    position_ = static_cast<int>(steps_.size());
    trim();
    saveIndex();
    // Only once every new step is in: a copy they need is never taken for unused.
    removeUnusedSnapshots();
    logLine(QStringLiteral("recorded %1 (%2 to undo)").arg(steps.back().label).arg(position_));
    notify();
}

// Drops the oldest steps while there are more than kMaxSteps or the snapshots they name exceed
// kMaxBytes; each id's size is counted once, since one file holds it.
void ShowHistory::trim() {
    auto bytesHeld = [this] {
        std::set<QString> seen;
        qint64 total = 0;
        for (const Step& s : steps_) {
            if (seen.insert(s.before).second)
                total += s.beforeSize;
            if (seen.insert(s.after).second)
                total += s.afterSize;
        }
        return total;
    };
    while (!steps_.empty() && (static_cast<int>(steps_.size()) > kMaxSteps ||
                               (steps_.size() > 1 && bytesHeld() > kMaxBytes))) {
        steps_.erase(steps_.begin());
        position_ = std::max(0, position_ - 1);
    }
}

// Only reads: the file and the position stay untouched unless an outside change must be recorded
// first; the caller writes the bytes and then calls commit.
bool ShowHistory::prepare(Direction d, QByteArray& show, QString* error) {
    if (showPath_.isEmpty())
        return fail(error, QStringLiteral("No cue file is open."));
    if (d == Direction::Undo ? !canUndo() : !canRedo())
        return fail(error, d == Direction::Undo ? QStringLiteral("There is nothing to undo.")
                                                : QStringLiteral("There is nothing to redo."));
    QByteArray now;
    if (!readWhole(showPath_, now))
        return fail(error, QStringLiteral("The cue file cannot be read."));
    const QString nowId = idOf(now);
    const Step& next =
        steps_[static_cast<std::size_t>(d == Direction::Undo ? position_ - 1 : position_)];
    const QString expected = d == Direction::Undo ? next.after : next.before;
    const qint64 expectedSize = d == Direction::Undo ? next.afterSize : next.beforeSize;
    // At Undo the file is not the last done step's after, so a step from that state to the file is
    // pushed, replacing any redo steps, and the Undo below reverts it. At Redo the redo steps are
    // gone, so it fails.
    if (nowId != expected) {
        // The file changed without a step: that change becomes one, so that
        // nothing is lost by going back.
        if (!storeSnapshot(now, nowId))
            return fail(error, QStringLiteral("The show changed since the last step and its "
                                              "history cannot be written. Nothing was changed."));
        pushSteps({{kUnrecorded, expected, nowId, expectedSize, now.size()}});
        if (d == Direction::Redo)
            return fail(error, QStringLiteral("The show changed since the last Undo; there is "
                                              "nothing to redo."));
    }
    const Step& step =
        steps_[static_cast<std::size_t>(d == Direction::Undo ? position_ - 1 : position_)];
    // A missing or damaged snapshot gives up the whole history.
    if (!loadSnapshot(d == Direction::Undo ? step.before : step.after, show, error)) {
        clear();
        return false;
    }
    return true;
}

qint64 ShowHistory::sizeAfter(Direction d) const {
    if (d == Direction::Undo)
        return canUndo() ? steps_[static_cast<std::size_t>(position_ - 1)].beforeSize : -1;
    return canRedo() ? steps_[static_cast<std::size_t>(position_)].afterSize : -1;
}

// To be called once the prepared bytes are written; the clamp keeps the position within 0 and the
// step count.
void ShowHistory::commit(Direction d) {
    position_ =
        std::clamp(position_ + (d == Direction::Undo ? -1 : 1), 0, static_cast<int>(steps_.size()));
    saveIndex();
    notify();
}

// Empties the steps, then deletes the index and, with no step left, every snapshot; rmdir removes
// the show's folder and the shared history folder only when they are empty.
void ShowHistory::clear() {
    steps_.clear();
    position_ = 0;
    if (!showPath_.isEmpty()) {
        QFile::remove(QDir(folder()).filePath(kIndex));
        removeUnusedSnapshots();
        QDir().rmdir(folder());
        QDir().rmdir(QFileInfo(folder()).absolutePath());
    }
    notify();
}

bool ShowHistory::saveIndex() {
    QJsonArray steps;
    for (const Step& s : steps_)
        steps.append(QJsonObject{{QStringLiteral("label"), s.label},
                                 {QStringLiteral("before"), s.before},
                                 {QStringLiteral("beforeSize"), s.beforeSize},
                                 {QStringLiteral("after"), s.after},
                                 {QStringLiteral("afterSize"), s.afterSize}});
    const QJsonObject index{{QStringLiteral("show"), QFileInfo(showPath_).fileName()},
                            {QStringLiteral("position"), position_},
                            {QStringLiteral("steps"), steps}};
    QString why;
    if (!QDir().mkpath(folder()) ||
        !saveWholeFile(QDir(folder()).filePath(kIndex), QJsonDocument(index).toJson(), &why)) {
        logLine(QStringLiteral("cannot write the steps of %1: %2").arg(showPath_, why));
        return false;
    }
    return true;
}

// Fails on a missing or unreadable index and when no step is left; text that is no JSON object
// yields no steps.
bool ShowHistory::loadIndex() {
    QByteArray bytes;
    if (!readWhole(QDir(folder()).filePath(kIndex), bytes))
        return false;
    const QJsonObject index = QJsonDocument::fromJson(bytes).object();
    const QJsonArray steps = index.value(QStringLiteral("steps")).toArray();
    for (const QJsonValue& v : steps) {
        const QJsonObject o = v.toObject();
        Step s;
        s.label = o.value(QStringLiteral("label")).toString();
        s.before = o.value(QStringLiteral("before")).toString();
        s.after = o.value(QStringLiteral("after")).toString();
        s.beforeSize = o.value(QStringLiteral("beforeSize")).toInteger();
        s.afterSize = o.value(QStringLiteral("afterSize")).toInteger();
        // A step lacking either id rejects the whole index, clearing what was read so far.
        if (s.before.isEmpty() || s.after.isEmpty())
            return steps_.clear(), false;
        steps_.push_back(s);
    }
    position_ = std::clamp(index.value(QStringLiteral("position")).toInt(), 0,
                           static_cast<int>(steps_.size()));
    trim();
    return !steps_.empty();
}

// Deletes every .show file in the folder whose name, less the suffix, is no step's before or after
// id.
void ShowHistory::removeUnusedSnapshots() {
    std::set<QString> used;
    for (const Step& s : steps_) {
        used.insert(s.before);
        used.insert(s.after);
    }
    const QDir dir(folder());
    for (const QString& name :
         dir.entryList({QLatin1Char('*') + kSnapshotSuffix}, QDir::Files | QDir::Hidden))
        if (!used.count(name.chopped(kSnapshotSuffix.size())))
            QFile::remove(dir.filePath(name));
}

ShowChange::ShowChange(Show& show, QString label) : show_(show), label_(std::move(label)) {
    // Only the outermost of nested ShowChanges attaches the history and reads the show as it was;
    // inner ones only count depth.
    outer_ = show_.beginChange();
    if (outer_ && !show_.path().isEmpty()) {
        show_.history().attach(show_.path());
        ShowHistory::readWhole(show_.path(), before_);
    }
}

ShowChange::~ShowChange() {
    show_.endChange();
    if (!outer_)
        return;
    // The step is recorded only while the history still follows this same show, read from the file
    // as it is now.
    if (!show_.path().isEmpty() &&
        show_.history().showPath() == QFileInfo(show_.path()).absoluteFilePath())
        show_.history().record(label_, before_);
}

} // namespace tessaly::show
