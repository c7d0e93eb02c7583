#pragma once
// Undo and redo of changes to the show. Every change writes a whole new cue
// file, so a step keeps the whole show before and after it (snapshots), and
// going back means writing the earlier show in place of the file.
//
// The history lives in a hidden folder beside the show, one folder per cue
// file (".tessaly-history/<file name>/"): an index of the steps and one
// snapshot file per distinct show, named by its SHA-256. Everything there is
// written under a temporary name and renamed once complete, so a crash can
// cost the history, never the show; a snapshot is checked against its name
// before it is ever written back. The history is bounded: the last kMaxSteps
// changes, and no more than kMaxBytes of snapshots.
#include <functional>
#include <QByteArray>
#include <QString>
#include <vector>

namespace tessaly::show {

class ShowHistory {
public:
    static constexpr int kMaxSteps = 50;
    static constexpr qint64 kMaxBytes = qint64(256) << 20;

    enum class Direction { Undo, Redo };

    // Takes up the history of the show at `showPath` (none for an empty
    // path). A stored history that does not fit the file as it is now (the
    // show changed elsewhere) is given up.
    void attach(const QString& showPath);
    const QString& showPath() const { return showPath_; }
    // The hidden folder of this show's history.
    QString folder() const;
    static QString folderFor(const QString& showPath);

    int undoCount() const { return position_; }
    int redoCount() const { return static_cast<int>(steps_.size()) - position_; }
    bool canUndo() const { return undoCount() > 0; }
    bool canRedo() const { return redoCount() > 0; }
    // The name of the change Undo or Redo would take back or do again
    // ("Paste of 3 cues"); empty when there is none.
    QString undoLabel() const;
    QString redoLabel() const;

    // A change was made: `before` is the show as it was, the file holds it
    // now. Nothing is recorded when the show did not change, or when either
    // side is empty (a new file's first cue, the last cue deleted). Returns
    // true when a step was recorded.
    bool record(const QString& label, const QByteArray& before);

    // The show that Undo or Redo puts back, checked whole. A change of the
    // file that no step recorded is first recorded as a step of its own
    // (Undo then takes that back first; Redo has nothing left to redo).
    // False, with the reason, when there is nothing to do or the stored show
    // is damaged (the history is then given up).
    bool prepare(Direction d, QByteArray& show, QString* error = nullptr);
    // The show from prepare() is in the file: the history moves one step.
    void commit(Direction d);
    // Bytes of the show Undo or Redo would put back (-1 when none), known
    // before it is done: the window stops what plays when rows would move.
    qint64 sizeAfter(Direction d) const;

    // Gives up every step (and the stored history).
    void clear();

    // Called after every change of the steps (labels, counts).
    std::function<void()> changed;

    // Reads a whole file; false when it cannot be read.
    static bool readWhole(const QString& path, QByteArray& bytes);
    // The name of a change to `count` cues starting at cue `first` (1-based):
    // "Paste of cue 4" or "Paste of 3 cues".
    static QString changeName(const QString& verb, int first, int count);

private:
    struct Step {
        QString label;
        QString before; // snapshot ids (hex SHA-256)
        QString after;
        qint64 beforeSize = 0;
        qint64 afterSize = 0;
    };
    static QString idOf(const QByteArray& bytes);
    QString snapshotPath(const QString& id) const;
    bool storeSnapshot(const QByteArray& bytes, const QString& id);
    bool loadSnapshot(const QString& id, QByteArray& bytes, QString* error) const;
    void pushSteps(const std::vector<Step>& steps);
    void trim();
    bool saveIndex();
    bool loadIndex();
    void removeUnusedSnapshots();
    void notify();

    QString showPath_;
    std::vector<Step> steps_;
    int position_ = 0; // steps_[0, position_) can be undone
};

// One change of the show as the operator names it. The show's bytes are
// taken when it begins; when it ends (and the file changed) the step is
// recorded. Changes inside a change belong to the outer one.
class Show;
class ShowChange {
public:
    ShowChange(Show& show, QString label);
    ~ShowChange();
    ShowChange(const ShowChange&) = delete;
    ShowChange& operator=(const ShowChange&) = delete;
    // The name, when it is only known once the change is under way.
    void setLabel(const QString& label) { label_ = label; }

private:
    Show& show_;
    QString label_;
    QByteArray before_;
    bool outer_ = false;
};

} // namespace tessaly::show
