/*
 * Owns the Undo and Redo actions and carries them out against the current show's history. A step
 * restores the show from the history, reads the cues into the window again and arms the row that
 * was selected, clamped to the new table. Keys that come while the show is busy are queued and
 * carried out one per tick of a 20 ms single-shot timer, which restarts until the queue is empty.
 * refresh() runs on every history change and whenever the Edit menu opens, so the captions and
 * enabled states follow the history.
 */
#include "app/UndoCommands.h"

#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QMenu>

#include "app/CueListEditing.h"
#include "app/MainWindow.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "playback/Player.h"
#include "show/CueRecord.h"

namespace tessaly {

using Direction = show::ShowHistory::Direction;

UndoCommands::UndoCommands(MainWindow& window) : QObject(&window), window_(window) {
    undo_ = new QAction(QStringLiteral("&Undo"), this);
    undo_->setObjectName(QStringLiteral("EditUndo"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = new QAction(QStringLiteral("&Redo"), this);
    redo_->setObjectName(QStringLiteral("EditRedo"));
    redo_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(undo_, &QAction::triggered, this, [this] { undo(); });
    connect(redo_, &QAction::triggered, this, [this] { redo(); });
    retry_.setSingleShot(true);
    retry_.setInterval(20);
    connect(&retry_, &QTimer::timeout, this, &UndoCommands::runQueued);
    // The history calls this on each change, so the captions follow it without polling.
    window_.currentShow().history().changed = [this] { refresh(); };
    refresh();
}

void UndoCommands::addTo(QMenu* edit) {
    QAction* first = edit->actions().value(0);
    edit->insertAction(first, undo_);
    edit->insertAction(first, redo_);
    // Put in front of the first existing item, so Undo, Redo and a separator head the menu; in an
    // empty menu they are appended.
    edit->insertSeparator(first);
    // After the menu's own aboutToShow, which enables its items by run mode.
    connect(edit, &QMenu::aboutToShow, this, &UndoCommands::refresh);
}

bool UndoCommands::editingAllowed() const {
    CueListEditing* e = window_.cueListEditing();
    // Allowed when there is no cue-list editor, it has no group, or the group is shown; a hidden
    // group disables both items and every step.
    return !e || !e->group() || !e->group()->isHidden();
}

void UndoCommands::refresh() {
    const show::ShowHistory& h = window_.currentShow().history();
    const bool editing = editingAllowed();
    undo_->setText(h.canUndo() ? QStringLiteral("&Undo ") + h.undoLabel()
                               : QStringLiteral("&Undo"));
    redo_->setText(h.canRedo() ? QStringLiteral("&Redo ") + h.redoLabel()
                               : QStringLiteral("&Redo"));
    undo_->setEnabled(editing && h.canUndo());
    redo_->setEnabled(editing && h.canRedo());
}

bool UndoCommands::busy() const {
    const show::Show& s = window_.currentShow();
    return s.reading() || s.changing() || window_.inCommand();
}

void UndoCommands::runQueued() {
    if (queued_.empty())
        return;
    // Still busy: the step stays at the front and the timer tries again in 20 ms.
    if (busy()) {
        retry_.start();
        return;
    }
    const Direction d = queued_.front();
    queued_.pop_front();
    step(d);
    if (!queued_.empty())
        retry_.start();
}

bool UndoCommands::step(Direction d) {
    show::Show& s = window_.currentShow();
    const bool undoing = d == Direction::Undo;
    const QString title = undoing ? QStringLiteral("Undo") : QStringLiteral("Redo");
    // A show with no path is never stepped.
    if (!editingAllowed() || s.path().isEmpty())
        return false;
    // A key that comes while the show is being read or changed (the last
    // undo still reading it back) is done right after, in its turn.
    if (busy()) {
        // The queue holds at most kMaxSteps keys; further keys are dropped, but the timer still
        // restarts.
        if (queued_.size() < static_cast<std::size_t>(show::ShowHistory::kMaxSteps))
            queued_.push_back(d);
        retry_.start();
        return false;
    }
    CueListEditing* editing = window_.cueListEditing();
    if (editing && editing->dialog().isVisible()) {
        tell(title,
             QStringLiteral("Please close the cue edit dialog first: the change made there would "
                            "be lost under the %1.")
                 .arg(title),
             MsgKind::Information);
        return false;
    }
    const QString label = undoing ? s.history().undoLabel() : s.history().redoLabel();
    if (logLevel() > 0)
        Log(title + QStringLiteral(" of ") + label + QStringLiteral(" begins"));
    // Rows that move under playing cues stop first, as Insert and Delete stop them.
    const qint64 size = s.history().sizeAfter(d);
    // sizeAfter() is the file size after the step, negative when unknown; divided by kRecordSize
    // it is the row count. If that differs from the rows now, say 10 against 9, and cues are
    // running, Stop All comes first.
    if (size >= 0 && size / show::kRecordSize != s.table().rowCount() && window_.cuesRunning())
        if (playback::Player* p = window_.services().player.get())
            p->btnStopAllClick();
    // Read before the restore; with row 7 selected and 5 rows left, the clamp arms row 4.
    const int selected = window_.selectedRow();
    QString error;
    if (!s.restoreStep(d, &error)) {
        // A failure with no error text is silent; the items are still refreshed.
        if (!error.isEmpty())
            tell(title, error, MsgKind::Warning);
        refresh();
        return false;
    }
    window_.ReadCues();
    if (s.table().rowCount() > 0)
        window_.armAfresh(std::clamp(selected, 0, s.table().lastRow()));
    if (logLevel() > 0)
        Log(title + QStringLiteral(": ") + label);
    refresh();
    return true;
}

} // namespace tessaly
