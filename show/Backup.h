#pragma once
// Backup copies of the open cue file: a rolling set of time-stamped copies
// beside it, and "Backup/Save as" to a place the operator chooses.
#include <functional>
#include <QDateTime>
#include <QString>

namespace tessaly::show {

class Show;

class BackupRotation {
public:
    // Counts a request; copies when the count reaches 5, then starts again.
    // force sets the count to 5 first. reopen re-reads the cue file afterwards.
    // A show that did not load (Show::loaded), or was read with repairs and
    // not saved (Show::readWithRepairs), is never copied, and no earlier
    // copy is given up for it. Returns true when a copy was made.
    bool request(Show& show, bool force, bool reopen = true);
    int counter() const { return counter_; }

    // The clock used for the time stamp (tests inject one).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    int counter_ = 0;
    std::function<QDateTime()> clock_;
};

// Name of a rolling copy: the file name up to its first ".", the time stamp
// "yymmddhhmmss" and ".cue", in the cue file's folder.
QString backupNameFor(const QString& cueFile, const QDateTime& when);
// Earlier rolling copies of this show in its folder, in name order.
QStringList earlierBackups(const QString& cueFile);

// "Backup/Save as": copies the cue file to target (creating folders); with
// includeMedia, also copies each cue's media file beside the copy and points
// the copy's records at the bare names. Returns false with a message.
bool backupSaveAs(Show& show, const QString& target, bool includeMedia, QString* error);

} // namespace tessaly::show
