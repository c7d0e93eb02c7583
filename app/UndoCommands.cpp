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
    window_.currentShow().history().changed = [this] { refresh(); };
    refresh();
}

void UndoCommands::addTo(QMenu* edit) {
    QAction* first = edit->actions().value(0);
    edit->insertAction(first, undo_);
    edit->insertAction(first, redo_);
    edit->insertSeparator(first);
    // After the menu's own aboutToShow, which enables its items by run mode.
    connect(edit, &QMenu::aboutToShow, this, &UndoCommands::refresh);
}

bool UndoCommands::editingAllowed() const {
    CueListEditing* e = window_.cueListEditing();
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

bool UndoCommands::step(Direction d) {
    show::Show& s = window_.currentShow();
    const bool undoing = d == Direction::Undo;
    const QString title = undoing ? QStringLiteral("Undo") : QStringLiteral("Redo");
    if (!editingAllowed() || s.reading() || s.changing() || window_.inCommand() ||
        s.path().isEmpty())
        return false;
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
    // Rows that move under playing cues stop first, as Insert and Delete stop them.
    const qint64 size = s.history().sizeAfter(d);
    if (size >= 0 && size / show::kRecordSize != s.table().rowCount() && window_.cuesRunning())
        if (playback::Player* p = window_.services().player.get())
            p->btnStopAllClick();
    const int selected = window_.selectedRow();
    QString error;
    if (!s.restoreStep(d, &error)) {
        if (!error.isEmpty())
            tell(title, error, MsgKind::Warning);
        refresh();
        return false;
    }
    if (logLevel() > 0)
        Log(title + QStringLiteral(": ") + label);
    window_.ReadCues();
    if (s.table().rowCount() > 0)
        window_.armAfresh(std::clamp(selected, 0, s.table().lastRow()));
    refresh();
    return true;
}

} // namespace tessaly
