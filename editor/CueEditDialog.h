#pragma once
// The cue edit dialog: one window, created once by the main window and kept,
// that adds, inserts and edits a cue. The cue list commands prepare a request
// (target row, caption, the fields to show); the dialog writes the record to
// the open cue file when the operator saves and asks the host to re-read.
#include <QDialog>
#include <QString>

#include "show/CueRecord.h"

namespace tessaly::show {
class Show;
}

namespace tessaly::editor {

enum class EditMode { Add, Insert, Edit };

struct EditRequest {
    EditMode mode = EditMode::Add;
    // 0-based target row: Add = row count, Insert and Edit = the selected row.
    int row = 0;
    // The fields to show: defaults for Add and Insert, the cue for Edit.
    show::CueRecord record;
    // "Adding a new Cue", "Inserting a new Cue", "Edit an existing Cue".
    QString caption;
    // Add from files dropped on the list: description and file are prefilled.
    bool fromDrop = false;
};

// What the dialog needs from the window that owns the show.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual show::Show& show() = 0;
    // Re-reads the open cue file into the table and the list.
    virtual void reReadCues() = 0;
    // Counts a backup request (every fifth, or a forced one, makes a copy).
    virtual void requestBackup(bool force) = 0;
    // Selects a row of the cue list (and prepares its cue).
    virtual void selectRow(int row) = 0;
};

class CueEditDialog : public QDialog {
    Q_OBJECT
public:
    CueEditDialog(EditorHost& host, QWidget* parent = nullptr);
    ~CueEditDialog() override;

    // Add and Edit are shown modally and return true when the operator
    // saved; Insert is shown modeless and returns false at once (cueSaved
    // reports its save).
    bool openCue(const EditRequest& request);
    const EditRequest& request() const { return request_; }

signals:
    // A record was written at `row` and the cue file re-read.
    void cueSaved(int row);

private:
    EditorHost& host_;
    EditRequest request_;
};

} // namespace tessaly::editor
