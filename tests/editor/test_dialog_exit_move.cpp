// Exit and its questions, Delete, "Same" and moving the edited cue, answered
// by the scripted responder and checked on the cue file.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "EditorFixture.h"

using namespace tessaly;
using namespace tessaly::test;
using show::Field;

// Each phase queues its answer with prompts.answer before clicking Exit, so the scripted responder
// already holds it when the dialog asks "Unsaved Changes".
TEST_F(EditorTest, ExitWithUnsavedChanges) {
    open({RawRecord::sound("One", "a.wav").f64(384, 5), RawRecord::sound("Two", "b.wav")});
    // A byte snapshot of the whole cue file, so the No branch can be checked to have written
    // nothing at all.
    const QByteArray before = bytes();

    // No: the changes are dropped.
    edit(0);
    change([](editor::CueForm& f) { f.description = "Changed"; });
    prompts.answer(BtnNo);
    dialog->btnExitClick();
    EXPECT_EQ(titles(), std::vector<QString>{"Unsaved Changes"});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->closeAllowed());
    EXPECT_EQ(bytes(), before);
    // Leaving after a discard is expected to stop playback once and to report the close to the
    // host once.
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.closed, 1);

    // Yes: saved, then closed.
    prompts.asked.clear();
    edit(0);
    change([](editor::CueForm& f) { f.description = "Changed"; });
    prompts.answer(BtnYes);
    dialog->btnExitClick();
    EXPECT_EQ(recordAt(0).text(Field::Description), "Changed");
    EXPECT_FALSE(dialog->isVisible());

    // Yes, but the save is refused: the dialog stays open.
    prompts.asked.clear();
    edit(1); // "Two" has no stop point
    change([](editor::CueForm& f) { f.description = "Two changed"; });
    prompts.answer(BtnYes);
    dialog->btnExitClick();
    // Yes starts the save, and its stop-time check refuses it, so a second message follows the
    // first and record 1 keeps its old description.
    EXPECT_EQ(titles(), (std::vector<QString>{"Unsaved Changes", "Stop time is 0"}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->closeAllowed());
    EXPECT_EQ(recordAt(1).text(Field::Description), "Two");
}

// The file is written empty and opened through the host's show before the dialog is made, so the
// dialog sees an open show with no records.
TEST_F(EditorTest, ExitFromAnEmptyCueFile) {
    // A new show: the file exists and is open but holds no cue yet.
    ASSERT_TRUE(writeFile(path, QByteArray()));
    host.show_.setPath(path);
    ASSERT_TRUE(host.show_.file().open(path));
    makeDialog();
    // Add on row 0 of an empty file numbers the new cue 1.
    add(editor::EditMode::Add, 0);
    EXPECT_EQ(dialog->widgets().Cuenum->text(), "1");

    // On "Empty Cue list", Yes means going on to add a cue, so Exit is abandoned and the empty
    // file stays on disk.
    prompts.answer(BtnYes); // add a cue: stay
    dialog->btnExitClick();
    EXPECT_EQ(titles(), std::vector<QString>{"Empty Cue list"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(QFile::exists(path));

    // No leaves the dialog; with no cue written, the empty file is removed and the show's path is
    // cleared.
    prompts.answer(BtnNo); // leave: the empty file goes
    dialog->btnExitClick();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(host.show_.path().isEmpty());
}

TEST_F(EditorTest, MoveUpAndDown) {
    open({RawRecord::sound("A", "a.wav"), RawRecord::sound("B", "b.wav"),
          RawRecord::sound("C", "c.wav"), controlCue("Fade B", 2), controlCue("Fade B too", 2)});
    // Records are 416 bytes each, so original.mid(n * 416, 416) is row n as it stood before the
    // move.
    const QByteArray original = bytes();
    edit(2);
    // Up on row 2 ("C") swaps it with row 1 ("B") byte for byte, and the control cues' references
    // are rewritten to follow the swap.
    dialog->CueUpClick();
    EXPECT_EQ(record(1), original.mid(2 * 416, 416));
    EXPECT_EQ(record(2), original.mid(1 * 416, 416));
    EXPECT_EQ(recordAt(3).text(Field::FileName), "3");
    EXPECT_EQ(recordAt(4).text(Field::FileName), "2");
    EXPECT_EQ(dialog->widgets().Cuenum->text(), "2");
    // The host's selection follows the moved cue to row 1. The move is written at once, so Save is
    // off and closing needs no question.
    EXPECT_EQ(host.selected, 1);
    EXPECT_FALSE(dialog->widgets().btnsave->isEnabled());
    EXPECT_TRUE(dialog->closeAllowed());

    // Move Down on the last cue moves nothing; Save stays disabled.
    edit(4);
    const QByteArray now = bytes();
    dialog->CueDnClick();
    EXPECT_EQ(bytes(), now);
    // Moving nothing leaves Save-and-Add disabled as well, because no edit is pending.
    EXPECT_FALSE(dialog->widgets().btnsaveadd->isEnabled());

    // With unsaved changes nothing moves.
    edit(1);
    change([](editor::CueForm& f) { f.description = "x"; });
    // A move with pending edits is refused with a message; the file stays as it was.
    dialog->CueDnClick();
    EXPECT_EQ(titles(), std::vector<QString>{"Cannot be moved yet"});
    EXPECT_EQ(bytes(), now);
}

// "D" on row 3 is given position 1, and Up moves it in three adjacent swaps, 4→3, 3→2, 2→1, so D
// ends first and A, B, C each shift down one row.
TEST_F(EditorTest, TypedPositionMovesInSingleSwaps) {
    open({RawRecord::sound("A", "a.wav"), RawRecord::sound("B", "b.wav"),
          RawRecord::sound("C", "c.wav"), RawRecord::sound("D", "a.wav")});
    edit(3);
    QTest::keyClick(dialog->widgets().Cuenum, Qt::Key_Backspace);
    QTest::keyClicks(dialog->widgets().Cuenum, "1");
    // Editing only the position sets positionEdited but not editModified, and Save stays off. The
    // position is carried out by the move buttons, not by Save.
    EXPECT_TRUE(dialog->positionEdited());
    EXPECT_FALSE(dialog->widgets().btnsave->isEnabled());
    EXPECT_FALSE(dialog->editModified());
    const int readsBefore = host.reReads;
    dialog->CueUpClick();
    // The show is re-read after each single swap, so at least three re-reads are seen.
    EXPECT_GE(host.reReads - readsBefore, 3); // re-read after every swap
    EXPECT_EQ(recordAt(0).text(Field::Description), "D");
    EXPECT_EQ(recordAt(1).text(Field::Description), "A");
    EXPECT_EQ(recordAt(3).text(Field::Description), "C");
    EXPECT_EQ(dialog->widgets().Cuenum->text(), "1");
    EXPECT_FALSE(dialog->positionEdited());

    // A typed position left unmoved is offered at Exit.
    edit(0);
    QTest::keyClick(dialog->widgets().Cuenum, Qt::Key_Backspace);
    QTest::keyClicks(dialog->widgets().Cuenum, "3");
    prompts.answer(BtnYes);
    // Answering Yes to "Unsaved Movement" carries out the typed move from row 0 to cue 3 (row 2)
    // before the dialog closes.
    dialog->btnExitClick();
    EXPECT_EQ(titles(), std::vector<QString>{"Unsaved Movement"});
    EXPECT_EQ(recordAt(2).text(Field::Description), "D");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(EditorTest, SameCopiesThePreviousCue) {
    // The previous cue gets raw values at several record offsets. The cue edited is row 1, so Same
    // copies from row 0.
    RawRecord prev = RawRecord::sound("S1-Intro", "a.wav");
    prev.i32(248, 33).i32(260, 15).text(264, "1").i32(272, 6).i32(268, -40);
    prev.text(300, "4").i32(308, 255).i32(328, 4).i16(392, 9).i32(332, 3);
    open({prev, RawRecord::sound("Two", "b.wav").text(342, "0")});
    edit(0);
    // Row 0 has no previous cue, so Same is disabled there.
    EXPECT_FALSE(dialog->widgets().btnclone->isEnabled());
    edit(1);
    ASSERT_TRUE(dialog->widgets().btnclone->isEnabled());
    const int typeBefore = dialog->widgets().TypeComboBox->currentIndex();
    dialog->widgets().btnclone->click();
    const editor::CueForm f = dialog->form();
    // The copied description "S1-Intro" is split at its dash into the call and the description, in
    // the same way as when a cue is loaded.
    EXPECT_EQ(f.cueCall, "S1");
    EXPECT_EQ(f.description, "Intro");
    EXPECT_EQ(f.fileField, "a.wav");
    EXPECT_EQ(f.startLeft, 33);
    EXPECT_EQ(f.mixTime, "15");
    EXPECT_TRUE(f.loop);
    EXPECT_EQ(f.eq[0], 6);
    EXPECT_EQ(f.fadeTime, "40");
    EXPECT_EQ(f.cueKey, -1);
    EXPECT_TRUE(f.spkRear);
    // Type, colours and speed are not copied.
    EXPECT_EQ(f.typeIndex, typeBefore);
    EXPECT_NE(f.textColor, 255);
    EXPECT_EQ(f.tempo, 0);
    // After the copy the form counts as modified, so it must be saved like any other edit.
    EXPECT_TRUE(dialog->editModified());
}

TEST_F(EditorTest, DeleteExitsWhenTheHostDeleted) {
    open({RawRecord::sound("A", "a.wav"), RawRecord::sound("B", "b.wav")});
    edit(1);
    // deleteAnswer scripts the host's reply to a delete request, and host.deleted collects the row
    // of each request.
    host.deleteAnswer = false;
    dialog->btnDeleteClick();
    EXPECT_TRUE(dialog->isVisible());
    host.deleteAnswer = true;
    change([](editor::CueForm& f) { f.description = "changed"; });
    dialog->btnDeleteClick();
    // Both requests were for row 1. Only the accepted one closes the dialog.
    EXPECT_EQ(host.deleted, (std::vector<int>{1, 1}));
    EXPECT_FALSE(dialog->isVisible());
    // Once the host has deleted the cue, the pending description change is dropped without asking
    // "Unsaved Changes".
    EXPECT_TRUE(prompts.asked.empty()); // nothing left to save
}
