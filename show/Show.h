#pragma once
// The show: the cue table, the open cue file and what reading it involves.
// The main window owns one Show; playback, editing and remote control reach
// the cues through it.
#include <functional>
#include <QString>

#include "show/Backup.h"
#include "show/CueFile.h"
#include "show/CueTable.h"
#include "show/ShowHistory.h"

namespace tessaly::show {

// What reading a cue file asks of the rest of the program. Every hook is
// optional; the main window fills those that its subsystems have.
struct ReadHooks {
    std::function<void()> disableWebRemote;                  // before reading
    std::function<void()> beginTableChange;                  // the table is about to change
    std::function<void()> endTableChange;                    // the table has changed
    std::function<void()> stopRunTimer;                      // a new file is being read
    std::function<void(int)> offerMasterLevel;               // a record's master level
    std::function<void(const ShowFacts&)> startVideoPlayers; // after the rows are built
    std::function<void()> finished;                          // engine indexes, recolouring
    std::function<void()> captionChanged;                    // the current file changed
};

// A show holds at most this many cues; a larger file is refused unread.
constexpr int kMaxCues = 100000;

class Show {
public:
    Show();

    CueTable& table() { return table_; }
    const CueTable& table() const { return table_; }
    CueFile& file() { return file_; }
    BackupRotation& backups() { return backups_; }
    // Undo and redo of the changes made to this show (see ShowChange).
    ShowHistory& history() { return history_; }
    const ShowHistory& history() const { return history_; }

    // The current cue file (empty when none).
    const QString& path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    // Folder of the current cue file.
    QString folder() const;
    bool reading() const { return reading_; }
    bool loadFinished() const { return loadFinished_; }
    // The current cue file was read into the table whole. Only such a file
    // is ever backed up: a show that did not load (another version, damage,
    // a failed conversion) never replaces a good copy.
    bool loaded() const { return loaded_; }
    // The last read had to repair the file (see show/Repairs.h) and the
    // repaired show has not been saved: it is not copied into the backups.
    bool readWithRepairs() const { return repaired_; }

    // Opens the current cue file and rebuilds the table from it. The read
    // ends by letting events run for settleMs (players and views catch up).
    void readCues(const ReadHooks& hooks, int settleMs = 100);

    // Undo (or Redo): the show before (after) the last change is written whole
    // in place of the cue file, as every change writes it; the caller reads
    // it again (readCues). False with the reason when nothing was changed.
    bool restoreStep(ShowHistory::Direction d, QString* error = nullptr);

    // ShowChange's nesting: true for the outermost change.
    bool beginChange() { return changeDepth_++ == 0; }
    void endChange() { --changeDepth_; }
    bool changing() const { return changeDepth_ > 0; }

    // Program folder, reported in the missing-file log line.
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

private:
    bool checkMissingFile(int row, const ReadHooks& hooks);
    // Tells the operator what was repaired (once per file) and saves the
    // repaired show when asked to; false when the program began to close.
    bool offerRepairs(const QStringList& repairs, const std::vector<CueRecord>& records);
    QByteArray wholeFile() const;
    // The first record's bytes of a file too short for one whole record.
    bool readLeadingBytes(CueRecord& record) const;

    CueTable table_;
    CueFile file_;
    BackupRotation backups_;
    ShowHistory history_;
    int changeDepth_ = 0;
    QString path_;
    QString programFolder_;
    bool reading_ = false;
    bool loadFinished_ = false;
    bool loaded_ = false;
    bool repaired_ = false;
    QString reportedRepairsOf_;
    QString lastPath_;
    bool stopChecking_ = false;
};

} // namespace tessaly::show
