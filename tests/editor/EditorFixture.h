/*
 * A cue edit dialog test runs on a real show::Show read from a cue file in a temporary folder,
 * through a TestHost that stands where the main window would be. The host records each call the
 * dialog makes (re-reads, backups, selections, stops, deletions, fade times, closing) in public
 * fields that tests inspect afterwards. EditorTest writes the file with open(), which also reads
 * the show and builds the dialog. edit() or add() then prepares and shows the dialog on a row, and
 * change() edits its form as an operator would. Records are read back straight from the file in
 * fixed 416-byte slices.
 */
#pragma once
// A real show on a temporary cue file, a host over it as the main window
// would be, and the cue edit dialog working on it. Message boxes go to a
// scripted responder.
#include <gtest/gtest.h>
#include <map>
#include <QDir>
#include <QTemporaryDir>
#include <vector>

#include "editor/CueEditDialog.h"
#include "show/Show.h"
#include "support/CueFixtures.h"
#include "support/ScriptedPrompter.h"

namespace tessaly::test {

class TestHost : public editor::EditorHost {
public:
    show::Show& show() override { return show_; }
    // Counts the re-read and reads the show again from its file, the same call open() uses, so the
    // host's show follows what the dialog wrote.
    void reReadCues() override {
        ++reReads;
        show_.readCues({}, 0);
    }
    void requestBackup(bool force) override { backups.push_back(force); }
    void selectRow(int row) override { selected = row; }
    void stopPlayback() override { ++stops; }
    // Logs the row asked for and answers with deleteAnswer, so a test can make a deletion fail.
    bool deleteCue(int row) override {
        deleted.push_back(row);
        return deleteAnswer;
    }
    int masterLevel() const override { return 77; }
    void setGlobalFadeTime(int ms) override { globalFadeMs = ms; }
    // Looks up the file name alone, so a path in any folder matches the same entry; a name not in
    // lengths gives -1.
    double mediaLength(const QString& path) override {
        const auto it = lengths.find(QFileInfo(path).fileName());
        return it == lengths.end() ? -1 : it->second;
    }
    void editorClosed() override { ++closed; }

    show::Show show_;
    int reReads = 0;
    std::vector<bool> backups;
    int selected = -1;
    int stops = 0;
    std::vector<int> deleted;
    bool deleteAnswer = true;
    int globalFadeMs = -1;
    int closed = 0;
    std::map<QString, double> lengths;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // TearDown restores this folder, so a change of working folder during one test does not
        // reach the next.
        oldCwd = QDir::currentPath();
        for (const char* name : {"a.wav", "b.wav", "c.wav", "clip.mp4", "still.jpg"})
            writeFile(dir.filePath(QLatin1String(name)), "data");
        path = dir.filePath(QStringLiteral("show.cue"));
    }
    void TearDown() override {
        // The dialog is destroyed before the working folder is restored, while the folder is still
        // the test's.
        dialog.reset();
        QDir::setCurrent(oldCwd);
    }

    // Writes the cue file and opens it as the current show.
    void open(const std::vector<RawRecord>& records) {
        ASSERT_TRUE(writeFile(path, joinRecords(records)));
        host.show_.setPath(path);
        host.show_.readCues({}, 0);
        // Reading a good show must raise no message box; if one was raised, its text is printed.
        ASSERT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
        makeDialog();
    }
    // The options are taken from addControl and autoColor at this moment, so a test that changes
    // those fields must call makeDialog again.
    void makeDialog() {
        dialog = std::make_unique<editor::CueEditDialog>(host);
        editor::EditorOptions options;
        options.deviceNames = {QStringLiteral("Device 1"), QStringLiteral("Device 2")};
        options.addControl = addControl;
        options.autoColor = autoColor;
        dialog->setOptions(options);
    }
    QByteArray bytes() const { return readFile(path); }
    // Record i spans bytes i*416 up to i*416+416; a row past the end gives a short or empty slice.
    QByteArray record(int i) const { return bytes().mid(i * 416, 416); }
    show::CueRecord recordAt(int i) const {
        show::CueRecord r;
        const QByteArray b = record(i);
        // At most 416 bytes are copied, so a short slice leaves the rest of the record as a fresh
        // CueRecord has it.
        std::memcpy(r.bytes().data(), b.constData(), std::min<qsizetype>(b.size(), 416));
        return r;
    }
    show::CueRecord fromRaw(const RawRecord& raw) const {
        show::CueRecord r;
        // Copies exactly 416 bytes, so raw.b must hold at least that many.
        std::memcpy(r.bytes().data(), raw.b.constData(), 416);
        return r;
    }

    // Opens the dialog as Edit on `row`, or as Add/Insert with defaults.
    void edit(int row) {
        editor::EditRequest req;
        req.mode = editor::EditMode::Edit;
        req.row = row;
        // The record comes from the file on disk, not from the show in memory.
        req.record = recordAt(row);
        req.caption = QStringLiteral("Edit an existing Cue");
        dialog->prepare(req);
        dialog->show();
    }
    void add(editor::EditMode mode, int row, const RawRecord& defaults = newDefaults()) {
        editor::EditRequest req;
        req.mode = mode;
        req.row = row;
        req.record = fromRaw(defaults);
        req.caption = mode == editor::EditMode::Add ? QStringLiteral("Adding a new Cue")
                                                    : QStringLiteral("Inserting a new Cue");
        dialog->prepare(req);
        dialog->show();
    }
    static RawRecord newDefaults() {
        RawRecord r = RawRecord::sound("", "");
        r.i32(268, 10); // fade time 1 s
        return r;
    }
    // Sets fields as the operator would and marks the cue changed.
    template <typename F> void change(F&& f) {
        // The form is copied, changed by f, written back, and then marked modified so the dialog
        // treats it as an operator's edit.
        editor::CueForm form = dialog->form();
        f(form);
        dialog->setForm(form);
        dialog->setEditModified(true);
    }
    std::vector<QString> titles() const {
        std::vector<QString> t;
        for (const auto& m : prompts.asked)
            t.push_back(m.title);
        return t;
    }

    QTemporaryDir dir;
    QString oldCwd;
    QString path;
    ScriptedPrompter prompts;
    TestHost host;
    bool addControl = false;
    bool autoColor = false;
    std::unique_ptr<editor::CueEditDialog> dialog;
};

// A control cue acting on `target`.
inline RawRecord controlCue(const QByteArray& description, int target) {
    // The target's cue number goes in as text where a sound cue's file would be, and byte 342 is
    // set to "3".
    RawRecord r = RawRecord::sound(description, QByteArray::number(target));
    r.text(342, "3");
    return r;
}

// Writes the code as text at byte 300 of the record.
inline RawRecord typed(RawRecord r, const QByteArray& code) {
    return r.text(300, code);
}

} // namespace tessaly::test
