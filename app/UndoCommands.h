#pragma once
// Edit > Undo and Redo: the show before (or after) the last change is put
// back through the same whole-file write as every change and read again, so
// that what plays keeps playing as after any edit (rows that would move stop
// first, as the commands that move them do). The items name the change
// ("Undo Paste of 3 cues"). Nothing is undone while the cue edit dialog is
// open: the change it is making would be lost under it. A key that comes
// while the show is still being read back is carried out after, in order.
#include <deque>
#include <QObject>
#include <QTimer>

#include "show/ShowHistory.h"

class QAction;
class QMenu;

namespace tessaly {

class MainWindow;

class UndoCommands : public QObject {
    Q_OBJECT
public:
    explicit UndoCommands(MainWindow& window);

    // "Undo" (Ctrl+Z) and "Redo" (Ctrl+Shift+Z, Ctrl+Y) at the top of `edit`.
    void addTo(QMenu* edit);
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }

    // The commands; true when the show was changed.
    bool undo() { return step(show::ShowHistory::Direction::Undo); }
    bool redo() { return step(show::ShowHistory::Direction::Redo); }
    // The items' captions and states follow the show's history.
    void refresh();

private:
    bool step(show::ShowHistory::Direction d);
    bool editingAllowed() const;
    // The show is being read or changed, or a key or GO is being carried out.
    bool busy() const;
    void runQueued();

    MainWindow& window_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    // Undo and Redo keys that came while the program was busy, in order.
    std::deque<show::ShowHistory::Direction> queued_;
    QTimer retry_;
};

} // namespace tessaly
