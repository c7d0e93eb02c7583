// The cue edit dialog's ways out and its work on the cue file: Save,
// Save/Add, Exit with its questions, Delete, "Same" and moving the cue.
#include <optional>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "editor/CueEditDialog.h"
#include "editor/CueSave.h"
#include "editor/preview/AudioPreview.h"
#include "editor/RecordBuild.h"
#include "show/CueMove.h"
#include "show/Show.h"

namespace tessaly::editor {
namespace {

// The hourglass while the file is worked on.
struct BusyCursor {
    // Qt keeps override cursors on a stack: each BusyCursor pushes one level and its destructor
    // pops it, so nested ones restore in order.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kEditCaption = QStringLiteral("Edit an existing Cue");

} // namespace

// Checks the form, builds the whole record, writes it as one history step and turns the dialog
// into an Edit of the saved row. It returns false with saveFailed_ set when the check or the build
// refuses, the stored record cannot be read or the write fails.
bool CueEditDialog::SaveClicked() {
    // Held in an optional so the cursor can be restored before the dialog exits; on the early
    // returns it is restored when the scope ends.
    std::optional<BusyCursor> busy(std::in_place);
    saveFailed_ = false;
    show::CueFile& file = host_.show().file();
    const int count = file.count();

    CueForm f = form();
    FileFieldState s;
    const CheckContext ctx = checkContext();
    const CheckOutcome out = checkForSave(f, s, ctx);
    // The check may correct fields, so its form and file-field state are shown even when it
    // refuses.
    setForm(f);
    applyFileState(s);
    applyLabelText();
    if (!out.ok) {
        saveFailed_ = true;
        focusField(out.focus);
        return false;
    }

    // The whole record is built before anything is written. An edited cue
    // keeps the bytes of its record that no field covers.
    show::CueRecord record;
    QString error;
    // Only an Edit of a row inside the file reads the stored record; Add and Insert build on a
    // default-constructed record.
    if (request_.mode == EditMode::Edit && request_.row < count &&
        !file.read(request_.row, record, &error)) {
        tell(QStringLiteral("Could not Save"), error, MsgKind::Error);
        saveFailed_ = true;
        return false;
    }
    Refusal why;
    const BuildContext build{&options_.types, videoDuration_, options_.autoColor,
                             host_.masterLevel()};
    if (!buildRecord(f, build, record, &why)) {
        tell(why.title, why.text, MsgKind::Error);
        saveFailed_ = true;
        focusField(why.focus);
        return false;
    }

    int index = 0;
    // A pending control entry is written only with an Add, and the Add clears it below once it is
    // written.
    const bool withControl = controlPending_ && request_.mode == EditMode::Add;
    // Indexed by static_cast<int>(mode), so this order must follow the values of EditMode.
    static const QString verbs[] = {QStringLiteral("Add"), QStringLiteral("Insert"),
                                    QStringLiteral("Edit")};
    std::optional<show::ShowChange> change;
    change.emplace(host_.show(), show::ShowHistory::changeName(
                                     verbs[static_cast<int>(request_.mode)],
                                     saveIndex(request_.mode, request_.row, count) + 1, 1));
    // writeCue reports in index the row the cue was written to; every later step uses it as the
    // cue's row.
    if (!writeCue(file, request_.mode, request_.row, record, withControl, index, &error)) {
        tell(QStringLiteral("Could not Save"), error, MsgKind::Error);
        saveFailed_ = true;
        host_.reReadCues();
        return false;
    }
    if (request_.mode == EditMode::Add)
        controlPending_ = false;
    // The fade field's whole number times 100: a field of 3 sets 300.
    host_.setGlobalFadeTime(IntOf(f.fadeTime) * 100);

    QCoreApplication::processEvents();
    host_.reReadCues();
    change.reset(); // one step of the history
    editModified_ = false;

    // The cue is now an existing one: later saves overwrite it.
    request_.mode = EditMode::Edit;
    request_.row = index;
    request_.record = record;
    request_.caption = kEditCaption;
    setWindowTitle(kEditCaption);
    w_.Cuenum->setText(QString::number(index + 1));
    savedThisTime_ = true;

    if (options_.actionReminder && actionCuesReferTo(host_.show().table(), index, count))
        tell(QStringLiteral("Check other cues"),
             QStringLiteral("There are Action cues you may need to edit!"), MsgKind::Warning);
    host_.requestBackup(false);
    emit cueSaved(index);

    // The cursor is restored before the dialog is raised and exits, so Exit's questions show the
    // normal cursor.
    busy.reset();
    raise();
    if (!keepOpen_)
        btnExitClick();
    return true;
}

void CueEditDialog::SaveAddClicked() {
    // A running test keeps its KeepOpen.
    const bool keptOpen = keepOpen_;
    // Forced on so that SaveClicked does not exit; the earlier value is put back after the pause.
    keepOpen_ = true;
    const bool saved = SaveClicked();
    Wait(250);
    keepOpen_ = keptOpen;
    EditRequest next;
    if (saved && host_.nextAddRequest(next))
        prepare(next);
}

// Resets the dialog's per-cue state, tells the host, and closes: a modal run ends through accept()
// and a modeless one is hidden. reRead false skips re-reading the list.
void CueEditDialog::closeDialog(bool reRead) {
    preview_->dialogClosing();
    closeAllowed_ = true;
    w_.CueColor->hide();
    w_.BkgColor->hide();
    w_.textColorButton->show();
    w_.bkgColorButton->show();
    controlPending_ = false;
    w_.Edit1->clear();
    editModified_ = false;
    editShown_ = false;
    host_.editorClosed();
    if (isVisible()) {
        if (isModal())
            accept();
        else
            hide();
    }
    setResult(QDialog::Accepted);
    if (logLevel() > 1)
        Log(QStringLiteral("EditActive false at Close"));
    if (reRead)
        host_.reReadCues();
}

// Exit asks up to three questions in order (unsaved movement, unsaved changes, an empty cue list)
// and, after each one, checks whether the program is ending.
void CueEditDialog::btnExitClick() {
    // The program ended while a question of Exit was open: nothing more is
    // moved, saved or read; the dialog just closes.
    auto ending = [this] {
        if (!applicationTerminating())
            return false;
        closeForShutdown();
        return true;
    };
    host_.stopPlayback();
    raise();
    // Events run for 50 ms after playback stops; the program may start ending meanwhile, which
    // ending() catches.
    Wait(50);
    if (ending())
        return;

    // Cleared so that a save chosen below ends with SaveClicked calling Exit again, rather than
    // keeping the dialog open.
    keepOpen_ = false;
    if (positionEdited_) {
        if (ask(QStringLiteral("Unsaved Movement"),
                QStringLiteral(
                    "You entered a change to this cue's position. Would you like to move "
                    "it before Exiting?"),
                MsgKind::Question, BtnYes | BtnNo, BtnYes) == BtnYes &&
            !applicationTerminating()) {
            // Cuenum is 1-based: typing 3 on row 5 gives target 2, which lies above, so the cue
            // moves up.
            const int target = IntOf(w_.Cuenum->text()) - 1;
            moveCue(target < request_.row);
        }
        positionEdited_ = false;
        if (ending())
            return;
    }

    if (editModified_) {
        if (ask(QStringLiteral("Unsaved Changes"),
                QStringLiteral("Changes were made to this cue. Would you like to Save them before "
                               "Exiting?"),
                MsgKind::Question, BtnYes | BtnNo, BtnYes) == BtnYes &&
            !applicationTerminating()) {
            // A successful save exits by itself; a refused one keeps the dialog.
            SaveClicked();
            return;
        }
        if (ending())
            return;
    }

    bool reRead = true;
    show::Show& show = host_.show();
    // Applies to a named show whose open file holds no records. Yes, or an ending program, keeps
    // the dialog open; No closes the file, deletes it and forgets the path, leaving nothing to
    // re-read.
    if (!show.path().isEmpty() && show.file().isOpen() && show.file().count() == 0) {
        if (ask(QStringLiteral("Empty Cue list"),
                QStringLiteral("Without at least one cue, the file will not be created or saved. "
                               "Add a cue?"),
                MsgKind::Question, BtnYes | BtnNo, BtnYes) == BtnYes ||
            ending())
            return;
        show.file().close();
        QFile::remove(show.path());
        show.setPath(QString());
        reRead = false;
    }
    closeDialog(reRead);
}

void CueEditDialog::btnDeleteClick() {
    if (request_.mode != EditMode::Edit)
        return;
    if (!host_.deleteCue(request_.row))
        return;
    // The cue is gone: nothing of it is left to save or move.
    editModified_ = false;
    positionEdited_ = false;
    btnExitClick();
}

void CueEditDialog::btnCloneClick() {
    // Cuenum is 1-based and the source is the cue above it: position 5 reads row 3, and position 1
    // gives -1, so nothing is copied.
    const int previous = IntOf(w_.Cuenum->text()) - 2;
    show::CueRecord rec;
    QString error;
    if (previous < 0 || !host_.show().file().read(previous, rec, &error))
        return;
    // Only the fields below come from the cue above; the position, the colours and any other form
    // fields keep their current values.
    const CueForm from = formFromRecord(rec, options_.types, false);
    CueForm f = form();
    f.cueCall = from.cueCall;
    f.description = from.description;
    f.fileField = rec.text(show::Field::FileName);
    f.startLeft = from.startLeft;
    f.startRight = from.startRight;
    f.endLeft = from.endLeft;
    f.endRight = from.endRight;
    f.mixTime = from.mixTime;
    f.loop = from.loop;
    f.eq = from.eq;
    f.reverbMix = from.reverbMix;
    f.reverbTime = from.reverbTime;
    f.fadeTime = from.fadeTime;
    f.videoLeft = from.videoLeft;
    f.videoTop = from.videoTop;
    f.videoRight = from.videoRight;
    f.videoBottom = from.videoBottom;
    f.mask = from.mask;
    f.advance = from.advance;
    f.autoPlay = from.autoPlay;
    f.cueKey = -1;
    f.powerChoice = from.powerChoice;
    f.powerDevice = from.powerDevice;
    showSpeakers(f, rec.integer(show::Field::Speakers));
    setForm(f);
    editModified_ = true;
}

void CueEditDialog::CueUpClick() {
    moveCue(true);
}

void CueEditDialog::CueDnClick() {
    moveCue(false);
}

// Moves an existing cue one row for an arrow click, or step by step to a typed position, as one
// history step. It then shows and selects the new row.
void CueEditDialog::moveCue(bool up) {
    if (moveBusy_)
        return;
    if (editModified_) {
        ask(QStringLiteral("Cannot be moved yet"),
            QStringLiteral("Please save your changes before moving a cue."), MsgKind::Warning,
            BtnCancel, BtnCancel);
        return;
    }
    show::CueFile& file = host_.show().file();
    const int p = IntOf(w_.Cuenum->text()) - 1;
    const int r = request_.row;
    const int last = file.count() - 1;
    // With a typed position, the direction follows the target rather than the arrow: a cue on row
    // 2 typed to row 6 moves down even when Up is clicked.
    if (up && positionEdited_ && p > r)
        up = false;
    else if (!up && positionEdited_ && p < r)
        up = true;

    moveBusy_ = true;
    {
        BusyCursor busy;
        show::ShowChange change(host_.show(),
                                show::ShowHistory::changeName(QStringLiteral("Move"), r + 1, 1));
        QString error;
        bool ok = true;
        int newRow = -1;
        // Only a cue that is in the file can move.
        if (request_.mode == EditMode::Edit && r >= 0 && r <= last)
            host_.rowsWillMove();
        if (request_.mode == EditMode::Edit && r >= 0 && r <= last) {
            // An arrow alone moves the cue at the shown position p by one row, so Up needs p of at
            // least 1 and Down needs p below the last row.
            if (up && !positionEdited_ && p >= 1 && p <= last) {
                ok = show::moveCueUp(file, p, &error);
                newRow = p - 1;
            } else if (up && positionEdited_ && p >= 0) {
                // Reaching a typed position above takes one step per row: from row 5 to row 2, k
                // runs 5, 4, 3 and stops at the first failure.
                for (int k = r; ok && k >= p + 1; --k) {
                    ok = show::moveCueUp(file, k, &error);
                    host_.reReadCues();
                }
                newRow = p;
            } else if (!up && !positionEdited_ && p >= 0 && p < last) {
                ok = show::moveCueDown(file, p, &error);
                newRow = p + 1;
            } else if (!up && positionEdited_ && p <= last) {
                for (int k = r; ok && k <= p - 1; ++k) {
                    ok = show::moveCueDown(file, k, &error);
                    host_.reReadCues();
                }
                newRow = p;
            }
        }
        if (!ok)
            tell(QStringLiteral("Cannot move the cue"), error, MsgKind::Error);
        // newRow stays -1 when no case applied, and the shown position falls back to the cue's
        // row.
        if (newRow >= 0) {
            w_.Cuenum->setText(QString::number(newRow + 1));
            request_.row = newRow;
            host_.reReadCues();
            host_.selectRow(newRow);
        } else {
            w_.Cuenum->setText(QString::number(r + 1));
        }
    }
    // Whether or not the cue moved, the typed position is dropped and Save stays off until prepare
    // enables it again. Same is offered only past the first position.
    positionEdited_ = false;
    setSaveEnabled(false);
    moveBusy_ = false;
    closeAllowed_ = true;
    w_.btnclone->setEnabled(IntOf(w_.Cuenum->text()) > 1);
}

} // namespace tessaly::editor
