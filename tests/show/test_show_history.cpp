// Undo and redo of show changes on real cue files: every step puts back the
// show byte for byte, the history is bounded and kept beside the show, a
// change that no step recorded is never lost, and a damaged or stale history
// never touches the show.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "show/CueListEdit.h"
#include "show/CueMove.h"
#include "show/Show.h"
#include "support/CueFixtures.h"

using namespace tessaly;
using namespace tessaly::show;
using test::RawRecord;

namespace {

using Dir = ShowHistory::Direction;

class ShowHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("show.cue"));
        std::vector<RawRecord> cues;
        for (int i = 1; i <= 4; ++i)
            cues.push_back(RawRecord::sound("S" + QByteArray::number(i) + "-cue", "a.wav"));
        ASSERT_TRUE(test::writeFile(path_, test::joinRecords(cues)));
        ASSERT_TRUE(test::writeFile(dir_.filePath(QStringLiteral("a.wav")), "RIFF"));
        show_.setPath(path_);
        ASSERT_TRUE(show_.file().open(path_));
        show_.history().attach(path_);
    }
    QByteArray bytes() const { return test::readFile(path_); }
    // One change as a command makes it: the description of cue 1 rewritten.
    void edit(int n) {
        ShowChange change(show_, QStringLiteral("Edit of cue 1"));
        CueRecord r;
        ASSERT_TRUE(show_.file().read(0, r));
        r.setText(Field::Description, QStringLiteral("S1-take %1").arg(n));
        std::vector<CueRecord> all;
        ASSERT_TRUE(show_.file().readAll(all));
        all[0] = r;
        ASSERT_TRUE(show_.file().replaceAll(all));
    }
    bool step(Dir d, QString* error = nullptr) {
        if (!show_.restoreStep(d, error))
            return false;
        show_.readCues({}, 0);
        return true;
    }

    QTemporaryDir dir_;
    QString path_;
    Show show_;
};

TEST_F(ShowHistoryTest, UndoAndRedoOfCommandsPutTheShowBackByteForByte) {
    const QByteArray original = bytes();
    Scratchpad pad;
    ASSERT_TRUE(copyCues(show_.file(), pad, 0, 2, true));
    {
        ShowChange change(show_, ShowHistory::changeName(QStringLiteral("Paste"), 2, 3));
        ASSERT_TRUE(pasteCues(show_.file(), pad, 0));
    }
    const QByteArray pasted = bytes();
    ASSERT_EQ(pasted.size(), 7 * kRecordSize);
    {
        ShowChange change(show_, ShowHistory::changeName(QStringLiteral("Delete"), 6, 1));
        ASSERT_TRUE(deleteCue(show_.file(), 5));
    }
    const QByteArray deleted = bytes();
    EXPECT_EQ(show_.history().undoLabel(), QStringLiteral("Delete of cue 6"));

    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(bytes(), pasted);
    EXPECT_EQ(show_.history().undoLabel(), QStringLiteral("Paste of 3 cues"));
    EXPECT_EQ(show_.history().redoLabel(), QStringLiteral("Delete of cue 6"));
    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(bytes(), original);
    EXPECT_EQ(show_.table().rowCount(), 4); // read again into the table
    EXPECT_FALSE(show_.history().canUndo());
    QString why;
    EXPECT_FALSE(step(Dir::Undo, &why));
    EXPECT_EQ(why, QStringLiteral("There is nothing to undo."));
    EXPECT_EQ(bytes(), original);

    ASSERT_TRUE(step(Dir::Redo));
    EXPECT_EQ(bytes(), pasted);
    ASSERT_TRUE(step(Dir::Redo));
    EXPECT_EQ(bytes(), deleted);
    EXPECT_FALSE(show_.history().canRedo());
}

TEST_F(ShowHistoryTest, FiftyEditsAreUndoneAndRedoneThroughEveryState) {
    std::vector<QByteArray> states{bytes()};
    for (int i = 1; i <= ShowHistory::kMaxSteps; ++i) {
        edit(i);
        states.push_back(bytes());
    }
    EXPECT_EQ(show_.history().undoCount(), ShowHistory::kMaxSteps);
    for (int i = ShowHistory::kMaxSteps - 1; i >= 0; --i) {
        ASSERT_TRUE(step(Dir::Undo));
        ASSERT_EQ(bytes(), states[static_cast<std::size_t>(i)]) << "after undo to state " << i;
    }
    for (int i = 1; i <= ShowHistory::kMaxSteps; ++i) {
        ASSERT_TRUE(step(Dir::Redo));
        ASSERT_EQ(bytes(), states[static_cast<std::size_t>(i)]) << "after redo to state " << i;
    }
    // Only distinct shows are stored, each once, beside the show.
    const QDir history(ShowHistory::folderFor(path_));
    EXPECT_EQ(history.entryList({QStringLiteral("*.show")}, QDir::Files).size(),
              ShowHistory::kMaxSteps + 1);
}

TEST_F(ShowHistoryTest, HistoryIsBoundedAndANewChangeEndsRedo) {
    for (int i = 1; i <= ShowHistory::kMaxSteps + 10; ++i)
        edit(i);
    EXPECT_EQ(show_.history().undoCount(), ShowHistory::kMaxSteps);
    const QDir history(ShowHistory::folderFor(path_));
    EXPECT_EQ(history.entryList({QStringLiteral("*.show")}, QDir::Files).size(),
              ShowHistory::kMaxSteps + 1); // the oldest shows were given up
    ASSERT_TRUE(step(Dir::Undo));
    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(show_.history().redoCount(), 2);
    edit(1000);
    EXPECT_EQ(show_.history().redoCount(), 0);
    EXPECT_EQ(show_.history().undoCount(), ShowHistory::kMaxSteps - 1);
}

TEST_F(ShowHistoryTest, NothingIsRecordedForAnUnchangedShowOrAnEmptySide) {
    { ShowChange change(show_, QStringLiteral("Nothing")); }
    EXPECT_FALSE(show_.history().canUndo());
    {
        // A change inside a change belongs to the outer one.
        ShowChange outer(show_, QStringLiteral("Move of cue 4"));
        ASSERT_TRUE(moveCueUp(show_.file(), 3));
        ShowChange inner(show_, QStringLiteral("inner"));
        ASSERT_TRUE(moveCueUp(show_.file(), 2));
    }
    EXPECT_EQ(show_.history().undoCount(), 1);
    EXPECT_EQ(show_.history().undoLabel(), QStringLiteral("Move of cue 4"));
    EXPECT_FALSE(show_.changing());
    edit(1); // the next change is a step of its own
    EXPECT_EQ(show_.history().undoCount(), 2);
    // The last cue deleted leaves an empty file (which the reader removes):
    // no step leads there.
    {
        ShowChange change(show_, QStringLiteral("Delete"));
        ASSERT_TRUE(show_.file().replaceAll({}));
    }
    EXPECT_EQ(show_.history().undoCount(), 2);
}

TEST_F(ShowHistoryTest, AChangeNoStepRecordedIsTakenBackFirstAndNeverLost) {
    const QByteArray original = bytes();
    edit(1);
    const QByteArray edited = bytes();
    // A write past the history (another program, a failed recording).
    CueRecord r;
    ASSERT_TRUE(show_.file().read(3, r));
    r.setText(Field::Description, QStringLiteral("S4-changed elsewhere"));
    ASSERT_TRUE(show_.file().write(3, r));
    const QByteArray outside = bytes();

    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(bytes(), edited);
    ASSERT_TRUE(step(Dir::Redo));
    EXPECT_EQ(bytes(), outside);
    ASSERT_TRUE(step(Dir::Undo));
    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(bytes(), original);

    // A change outside the history, then a recorded one: both are steps.
    ASSERT_TRUE(show_.file().write(3, r));
    const QByteArray outsideAgain = bytes();
    edit(2);
    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(bytes(), outsideAgain);
    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(bytes(), original);

    // A change outside the history after an Undo: Redo would lose it.
    ASSERT_TRUE(show_.file().write(3, r));
    QString why;
    EXPECT_FALSE(step(Dir::Redo, &why));
    EXPECT_EQ(why,
              QStringLiteral("The show changed since the last Undo; there is nothing to redo."));
    EXPECT_EQ(bytes(), test::readFile(path_));
    ASSERT_TRUE(step(Dir::Undo));
    EXPECT_EQ(bytes(), original);
}

TEST_F(ShowHistoryTest, HistoryOutlivesTheProgramOnlyWhileItFitsTheFile) {
    const QByteArray original = bytes();
    edit(1);
    edit(2);
    const QByteArray second = bytes();
    {
        // The next run of the program picks the steps up.
        ShowHistory again;
        again.attach(path_);
        EXPECT_EQ(again.undoCount(), 2);
        EXPECT_EQ(again.undoLabel(), QStringLiteral("Edit of cue 1"));
    }
    // A crash after an Undo wrote the show but before the steps were written:
    // the file holds the show before the last step.
    ASSERT_TRUE(step(Dir::Undo));
    const QByteArray first = bytes();
    ASSERT_TRUE(test::writeFile(path_, second)); // back as if the Undo had not happened
    {
        ShowHistory again;
        again.attach(path_);
        EXPECT_EQ(again.undoCount(), 2);
        EXPECT_EQ(again.redoCount(), 0);
    }
    ASSERT_TRUE(test::writeFile(path_, first));
    {
        ShowHistory again;
        again.attach(path_);
        EXPECT_EQ(again.undoCount(), 1);
        EXPECT_EQ(again.redoCount(), 1);
    }
    // Changed by another program: the stored steps no longer lead anywhere
    // and are given up with their copies.
    RawRecord other = RawRecord::sound("X1-other", "b.wav");
    ASSERT_TRUE(test::writeFile(path_, other.b));
    ShowHistory stale;
    stale.attach(path_);
    EXPECT_FALSE(stale.canUndo());
    EXPECT_FALSE(stale.canRedo());
    EXPECT_FALSE(QDir(ShowHistory::folderFor(path_)).exists());
    EXPECT_NE(bytes(), original);
}

TEST_F(ShowHistoryTest, ADamagedCopyIsNeverWrittenOverTheShow) {
    edit(1);
    const QByteArray edited = bytes();
    const QDir history(ShowHistory::folderFor(path_));
    for (const QString& name : history.entryList({QStringLiteral("*.show")}, QDir::Files)) {
        QByteArray b = test::readFile(history.filePath(name));
        b[10] = static_cast<char>(b[10] ^ 0x55);
        ASSERT_TRUE(test::writeFile(history.filePath(name), b));
    }
    QString why;
    EXPECT_FALSE(step(Dir::Undo, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("damaged"))) << why.toStdString();
    EXPECT_EQ(bytes(), edited);
    EXPECT_FALSE(show_.history().canUndo());
}

TEST_F(ShowHistoryTest, ChangeNamesCountTheCues) {
    EXPECT_EQ(ShowHistory::changeName(QStringLiteral("Paste"), 4, 3),
              QStringLiteral("Paste of 3 cues"));
    EXPECT_EQ(ShowHistory::changeName(QStringLiteral("Edit"), 12, 1),
              QStringLiteral("Edit of cue 12"));
}

} // namespace
