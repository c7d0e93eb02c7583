// The cue list commands through the main window: the "Cue List " buttons with
// their questions, Copy/Paste, the Renumber menu and files dropped on the
// list, checked in the cue file's bytes and in the requests the edit dialog
// receives.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/CueListEditing.h"
#include "app/MainWindow.h"
#include "app/TransportBar.h"
#include "audio/io/WavFile.h"
#include "core/Helpers.h"
#include "core/IniFile.h"
#include "core/Wait.h"
#include "support/CueFixtures.h"
#include "support/FreePorts.h"
#include "support/ScriptedPrompter.h"

using namespace tessaly;
using test::RawRecord;

namespace {

// Builds a Sound record whose media is the tone written in SetUp, so every test cue points at a
// file that exists.
RawRecord sound(const char* desc) {
    return RawRecord::sound(desc, "a.wav");
}
// Passes `target` where sound() passes a file name; the delete test expects that field to be
// renumbered, from "4" to "3", when an earlier cue goes.
RawRecord control(const char* desc, const char* target) {
    return RawRecord::sound(desc, target);
}

// Answers the modal cue edit dialog: each time it is shown, its request is
// kept and the next scripted result closes it.
class DialogDriver : public QObject {
public:
    // A scripted result that matches neither QDialog::Accepted nor QDialog::Rejected; only this
    // value makes the driver press Save.
    static constexpr int kSave = 2;
    DialogDriver(editor::CueEditDialog& dialog, std::vector<int> results)
        : dialog_(dialog), results_(std::move(results)) {
        // Polls every 10 ms, because a modal dialog runs its own event loop and the test code
        // cannot act until the dialog returns.
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Answers only while the dialog is the active modal widget, so a dialog shown without
            // blocking, as Insert is, is left alone.
            if (!dialog_.isVisible() || QApplication::activeModalWidget() != &dialog_)
                return;
            // The request is copied before the dialog closes, so tests can check the mode, row,
            // caption and record the dialog was given.
            requests.push_back(dialog_.request());
            // Once the script runs out, every further showing is rejected. An empty script rejects
            // from the start.
            const int result = results_.empty() ? QDialog::Rejected : results_.front();
            if (!results_.empty())
                results_.erase(results_.begin());
            // Saving goes through the dialog's own Save button, with a stop
            // time (the sound is 3 s long) where the dialog shows none.
            auto* save = dialog_.findChild<QPushButton*>(QStringLiteral("btnsave"));
            auto* stop = dialog_.findChild<QLineEdit*>(QStringLiteral("Stoptime"));
            if (result == kSave && stop && FloatOf(stop->text()) == 0)
                stop->setText(QStringLiteral("3"));
            if (result == kSave && save)
                save->click();
            // Save can leave the dialog open, and a result other than kSave presses nothing;
            // rejecting it here ends the modal loop so the test never hangs.
            if (dialog_.isVisible())
                dialog_.QDialog::done(QDialog::Rejected);
        });
        timer_.start();
    }
    std::vector<editor::EditRequest> requests;

private:
    editor::CueEditDialog& dialog_;
    std::vector<int> results_;
    QTimer timer_;
};

// Each test writes a show, opens a real MainWindow on it and drives it by clicks and keys.
// ScriptedPrompter answers the message boxes.
class CueListEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        audio::WavData tone;
        tone.channels = 2;
        tone.sampleRate = 44100;
        // 2 channels × 44100 Hz × 3 s = 264600 samples, the 3 s length that DialogDriver relies on
        // when it fills in a stop time.
        tone.samples.assign(2 * 44100 * 3, 0.2f);
        ASSERT_TRUE(audio::writeWav(dir_.filePath("a.wav").toStdString(), tone));
        cue_ = dir_.filePath("show.cue");
    }
    // Must run before any use of window_. Each test calls it exactly once, after setting any
    // settings_ it needs.
    void open(const std::vector<RawRecord>& records) {
        ASSERT_TRUE(test::writeFile(cue_, test::joinRecords(records)));
        cl_.cueFile = cue_;
        cl_.audio = "null";
        test::onFreePorts(settings_);
        window_ = std::make_unique<MainWindow>(settings_, cl_, dir_.filePath("t.ini"));
        // The spy is created before show() so a firstActivationDone emitted during showing is not
        // missed.
        QSignalSpy spy(window_.get(), &MainWindow::firstActivationDone);
        window_->show();
        ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 5000));
        // Checks that the window read one row per record written, so later row numbers match the
        // records.
        ASSERT_EQ(window_->currentShow().table().rowCount(), static_cast<int>(records.size()));
    }
    void click(const char* button) {
        QPushButton* b = window_->cueListEditing()->button(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Comparing sizes first, then each 416-byte record, lets a failure name the record that
    // differs instead of dumping the whole file.
    void expectFile(const std::vector<RawRecord>& records) {
        const QByteArray actual = test::readFile(cue_);
        const QByteArray expected = test::joinRecords(records);
        ASSERT_EQ(actual.size(), expected.size());
        for (int i = 0; i < expected.size() / 416; ++i)
            EXPECT_EQ(actual.mid(i * 416, 416), expected.mid(i * 416, 416)) << "record " << i;
    }
    void drop(const QStringList& paths) {
        // The mime data is created on the heap and deleted by hand only after Wait(50), once both
        // events have been delivered.
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime->setUrls(urls);
        QWidget* viewport = window_->cueList()->viewport();
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        // Without an accepted drag-enter the viewport would not take the drop, so this is asserted
        // separately.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        EXPECT_TRUE(event.isAccepted());
        Wait(50);
        delete mime;
    }
    // Creates missing parent folders and writes a one-byte file. It returns the absolute path
    // inside dir_.
    QString makeFile(const QString& relative) {
        const QString path = dir_.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(test::writeFile(path, "x"));
        return path;
    }

    // Holds a.wav, show.cue and the window's t.ini; everything is removed when the fixture ends.
    QTemporaryDir dir_;
    QString cue_;
    // Declared before window_, so it is destroyed after the window and still answers any prompt
    // raised while the window closes.
    test::ScriptedPrompter prompts_;
    AppSettings settings_;
    CommandLine cl_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(CueListEditingTest, GroupHasTheSixButtonsWithHints) {
    // One cue is enough: this test checks only the group's widgets, not its commands.
    open({sound("S1-a")});
    QGroupBox* group = window_->cueListEditing()->group();
    EXPECT_EQ(group->objectName(), "cueListGroup");
    EXPECT_EQ(group->title(), "Cue List ");
    EXPECT_EQ(window_->findChild<QGroupBox*>("cueListGroup"), group);
    for (const char* name :
         {"btnAdd", "btnInsert", "btnEdit", "btnDelete", "btnCopy", "btnPaste"}) {
        QPushButton* b = window_->cueListEditing()->button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    }
    EXPECT_EQ(window_->cueListEditing()->button("btnCopy")->toolTip(),
              "Save the selected cue(s) to the scratchpad");
}

TEST_F(CueListEditingTest, DeleteAsksAndFixesTheCuesAfterIt) {
    // Five cues, where C1-stop targets cue 4, so deleting cue 3 must shift that target.
    open({sound("S1-a"), sound("S2-b"), sound("S3-c"), sound("S4-d"), control("C1-stop", "4")});
    // A cue is playing when the delete is confirmed: it is stopped first.
    window_->selectRow(0);
    QTest::mouseClick(window_->transport()->playButton(), Qt::LeftButton);
    const show::CueTable& table = window_->currentShow().table();
    // The delete must stop a playing cue, so row 0 has to be running before the delete is
    // confirmed.
    ASSERT_TRUE(WaitUntil([&] { return table.runtime(0).active; }, 2000));

    window_->selectRow(2);
    // Row 2 is shown to the operator as Cue #3. Answering No must leave all five 416-byte records
    // on disk.
    prompts_.answer(BtnNo);
    click("btnDelete");
    ASSERT_EQ(prompts_.asked.size(), 1u);
    EXPECT_EQ(prompts_.asked[0].title, "Deleting a Cue");
    EXPECT_EQ(prompts_.asked[0].text, "Delete Cue #3?");
    EXPECT_EQ(test::readFile(cue_).size(), 5 * 416);

    prompts_.answer(BtnYes);
    click("btnDelete");
    expectFile({sound("S1-a"), sound("S2-b"), sound("S4-d"), control("C1-stop", "3")});
    EXPECT_EQ(table.rowCount(), 4);
    // After deleting row 2 the selection lands on row 1, the row just before it.
    EXPECT_EQ(window_->selectedRow(), 1);
    EXPECT_FALSE(table.runtime(0).active);

    // A Shift range deletes its cues in one go.
    MainWindow::ListSelection& sel = window_->listSelection();
    // rangeStart lies after rangeEnd here. The message still names #3 then #4, so the range is
    // ordered before it is used.
    sel.rangeStart = 3;
    sel.rangeEnd = 2;
    sel.rangeSelected = true;
    prompts_.answer(BtnYes);
    click("btnDelete");
    // Two prompts came from the earlier deletes, so the range prompt is the third entry.
    ASSERT_EQ(prompts_.asked.size(), 3u);
    EXPECT_EQ(prompts_.asked[2].title, "Deleting Multiple Cues");
    EXPECT_EQ(prompts_.asked[2].text, "Delete Cues #3 thru #4?");
    expectFile({sound("S1-a"), sound("S2-b")});
    EXPECT_FALSE(sel.rangeSelected);
    EXPECT_EQ(window_->selectedRow(), 1);
}

TEST_F(CueListEditingTest, CopyPasteAndRenumber) {
    // 18 cues, with a repeated filler description, give row 17 as the last row and a range of 17
    // for the scratchpad test.
    std::vector<RawRecord> cues = {sound("S1-a"), sound("S2-b")};
    while (cues.size() < 18)
        cues.push_back(sound("S9-z"));
    open(cues);
    window_->selectRow(0);
    click("btnCopy");
    window_->selectRow(17);
    // Pasting on the last row appends the copy: 19 rows, with the new row 18 selected.
    click("btnPaste");
    cues.push_back(sound("S1-a"));
    expectFile(cues);
    EXPECT_EQ(window_->currentShow().table().rowCount(), 19);
    EXPECT_EQ(window_->selectedRow(), 18);

    // A range larger than the scratchpad is refused with a message.
    MainWindow::ListSelection& sel = window_->listSelection();
    // Rows 0 to 16 make 17 cues, which the message reports as too many for the scratchpad.
    sel.rangeStart = 0;
    sel.rangeEnd = 16;
    sel.rangeSelected = true;
    click("btnCopy");
    ASSERT_EQ(prompts_.asked.size(), 1u);
    EXPECT_EQ(prompts_.asked[0].text, show::scratchpadTooSmallMessage(17));
    // The range is cleared so that Renumber acts on the whole list.
    sel = {};

    QMenu* menu = window_->cueListEditing()->renumberMenu();
    QAction* by10 = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "By 10")
            by10 = a;
    ASSERT_NE(by10, nullptr);
    // Renumbering by 10 numbers each cue (row + 1) × 10 and keeps the prefix and suffix: row 18
    // gives 19 × 10, so S190-a.
    by10->trigger();
    const show::CueTable& table = window_->currentShow().table();
    EXPECT_EQ(table.description(0), "S10-a");
    EXPECT_EQ(table.description(1), "S20-b");
    EXPECT_EQ(table.description(18), "S190-a");
    // The step is also kept as the auto-increment value, both in memory and in t.ini.
    EXPECT_EQ(settings_.autoIncVal, 10);
    EXPECT_EQ(IniFile(dir_.filePath("t.ini")).readInteger("Settings", "AutoIncVal", 0), 10);
}

TEST_F(CueListEditingTest, EditWithoutACueAndInsertRequest) {
    // A line without a description prepares no cue into the dialog.
    open({sound(""), sound("S2-b")});
    // An empty script means any modal showing is rejected at once, so Edit returns after the
    // request is recorded.
    DialogDriver driver(window_->cueListEditing()->dialog(), {});
    window_->selectRow(0);
    click("btnEdit");
    EXPECT_TRUE(driver.requests.empty());
    ASSERT_EQ(prompts_.asked.size(), 1u);
    EXPECT_EQ(prompts_.asked[0].title, "No cue selected");
    EXPECT_EQ(prompts_.asked[0].text, "Please click on a cue line to be edited.");

    window_->selectRow(1);
    click("btnEdit");
    ASSERT_EQ(driver.requests.size(), 1u);
    EXPECT_EQ(driver.requests[0].mode, editor::EditMode::Edit);
    EXPECT_EQ(driver.requests[0].row, 1);
    EXPECT_EQ(driver.requests[0].caption, "Edit an existing Cue");
    EXPECT_EQ(driver.requests[0].record.text(show::Field::Description), "S2-b");

    // Insert is shown without blocking.
    click("btnInsert");
    // The Insert request is read straight from the dialog, because the driver answers only modal
    // showings.
    editor::CueEditDialog& dialog = window_->cueListEditing()->dialog();
    EXPECT_EQ(dialog.request().mode, editor::EditMode::Insert);
    EXPECT_EQ(dialog.request().row, 1);
    EXPECT_EQ(dialog.request().caption, "Inserting a new Cue");
    EXPECT_EQ(dialog.request().record.text(show::Field::Description), "");
    // Closing it here keeps the open dialog from outliving the test's checks.
    dialog.QDialog::done(QDialog::Rejected);
}

TEST_F(CueListEditingTest, DroppedFilesBecomeAdds) {
    // With auto-increment on, the last cue "AB9-Thunder" makes the dropped cues AB10- and AB11-,
    // each followed by the file name.
    settings_.autoIncrement = true;
    settings_.cueVolume = 70;
    settings_.fadeDur = 25;
    // The last cue's description gives the prefix and number that dropped files continue from.
    open({sound("S1-a"), sound("AB9-Thunder")});
    QDir().mkpath(dir_.filePath("clips"));
    const QString b = dir_.filePath("b.wav");
    const QString c = dir_.filePath("clips/c.wav");
    const QString d = dir_.filePath("d.wav");
    for (const QString& f : {b, c, d})
        ASSERT_TRUE(QFile::copy(dir_.filePath("a.wav"), f));
    // The first dialog is saved, the second closed without saving: d.wav is
    // not offered.
    DialogDriver driver(window_->cueListEditing()->dialog(),
                        {DialogDriver::kSave, QDialog::Rejected});
    // Three files dropped at once give one Add dialog each, in order, at rows 2 and 3. The third
    // is never offered, because the second was rejected.
    drop({b, c, d});
    for (const Message& m : prompts_.asked)
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    ASSERT_EQ(driver.requests.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const editor::EditRequest& r = driver.requests[i];
        const QString path = i == 0 ? b : c;
        EXPECT_EQ(r.mode, editor::EditMode::Add);
        EXPECT_TRUE(r.fromDrop);
        EXPECT_EQ(r.row, 2 + i);
        EXPECT_EQ(r.caption, "Adding a new Cue");
        EXPECT_EQ(r.record.text(show::Field::FileName), path);
        EXPECT_EQ(r.record.text(show::Field::Description),
                  (i == 0 ? "AB10-" : "AB11-") + QFileInfo(path).fileName());
        // Level fields take cueVolume (70) and FadeTime takes fadeDur (25) from the settings set
        // above.
        EXPECT_EQ(r.record.integer(show::Field::LeftLevel), 70);
        EXPECT_EQ(r.record.integer(show::Field::EndRightLevel), 70);
        EXPECT_EQ(r.record.integer(show::Field::FadeTime), 25);
        EXPECT_EQ(r.record.integer(show::Field::ReverbMix), -20);
        EXPECT_EQ(r.record.integer(show::Field::VideoRight), 100);
        EXPECT_EQ(r.record.text(show::Field::Stereo), "1");
    }
    // The saved Add is the show's third cue.
    const show::CueTable& table = window_->currentShow().table();
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.description(2), "AB10-b.wav");
    // Only the saved Add was written, so the file holds three 416-byte records.
    EXPECT_EQ(test::readFile(cue_).size(), 3 * 416);
}

TEST_F(CueListEditingTest, DroppedFoldersOtherFilesAndLongPathsAreRefused) {
    open({sound("S1-a")});
    const QString folder = dir_.filePath("music");
    QDir().mkpath(folder);
    const QString text = makeFile("notes.txt");
    // 70 + 1 + 60 + 4 characters plus the temporary folder's path go past the 120-character limit
    // that the message names.
    const QString longPath = makeFile(QString(70, 'x') + "/" + QString(60, 'y') + ".wav");
    ASSERT_GT(longPath.size(), 120);
    const QString fine = makeFile("e.wav");
    DialogDriver driver(window_->cueListEditing()->dialog(), {});
    // Expected order: the folder and the text file are refused as non-media, the long path ends
    // the drop, and e.wav is never offered.
    drop({folder, text, longPath, fine});
    EXPECT_TRUE(driver.requests.empty());
    ASSERT_EQ(prompts_.asked.size(), 3u);
    EXPECT_EQ(prompts_.asked[0].title, "Not a media file");
    EXPECT_TRUE(prompts_.asked[0].text.contains("folder"));
    EXPECT_EQ(prompts_.asked[1].title, "Not a media file");
    EXPECT_EQ(prompts_.asked[2].title, "Unable to Save");
    EXPECT_EQ(prompts_.asked[2].text,
              "Cue file path and name is too long (>120 letters). Please shorten it.");
    expectFile({sound("S1-a")});
}

} // namespace

// The keyboard shortcuts need the window active and the list focused, or the key clicks would
// reach no shortcut.
TEST_F(CueListEditingTest, EditMenuShortcutsWorkFromTheKeyboardOutsideTheatreModes) {
    open({sound("S1-a"), sound("S2-b")});
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    QWidget* list = window_->cueList();
    list->setFocus();
    window_->selectRow(0);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    window_->selectRow(1);
    // Pasting on the last of the two rows appends the copy as a third record.
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    expectFile({sound("S1-a"), sound("S2-b"), sound("S1-a")});

    prompts_.answer(BtnYes);
    window_->selectRow(0);
    // Ctrl+D asks the same question as the Delete button and removes row 0 after the scripted Yes.
    QTest::keyClick(window_->cueList(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(prompts_.asked.size(), 1u);
    EXPECT_EQ(prompts_.asked[0].text, "Delete Cue #1?");
    expectFile({sound("S2-b"), sound("S1-a")});

    // Theatre mode hides the group; its shortcuts edit nothing.
    window_->cueListEditing()->group()->hide();
    window_->selectRow(0);
    QTest::keyClick(window_->cueList(), Qt::Key_D, Qt::ControlModifier);
    // The count stays at one: with the group hidden, Ctrl+D neither asks nor deletes.
    EXPECT_EQ(prompts_.asked.size(), 1u);
    expectFile({sound("S2-b"), sound("S1-a")});
}
