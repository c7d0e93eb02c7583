#pragma once
// The cue edit dialog: one window, created once by the main window and kept,
// that adds, inserts and edits a cue. The cue list commands prepare a request
// (target row, caption, the fields to show); the dialog writes the record to
// the open cue file when the operator saves and asks the host to re-read.
//
// The controls and their mapping to values are CueEditWidgets; the checks are
// CueValidation, the record is built by RecordBuild and written by CueSave.
// This class holds the editing state and wires the controls' events to them;
// saving, exit, "Same", delete and moving a cue are in CueEditActions.cpp.
#include <QDialog>
#include <QString>

#include "editor/CueEditWidgets.h"
#include "editor/CueForm.h"
#include "editor/CueValidation.h"
#include "editor/EditRequest.h"
#include "show/CueRecord.h"

namespace tessaly::editor {

namespace preview {
class AudioPreview;
class PreviewHost;
} // namespace preview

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

    // The type list, devices and Defaults options; set by the main window at
    // start-up and whenever they change.
    void setOptions(const EditorOptions& options);
    const EditorOptions& options() const { return options_; }

    // The program shuts down: the dialog closes at once, with no questions
    // and nothing saved, and its test sound stops.
    void closeForShutdown();

    // Loads a request into the controls and runs the steps of showing the
    // dialog, without showing it (openCue calls it first).
    void prepare(const EditRequest& request);

    // The controls' values, and setting them as the operator would.
    // The player that Test plays through (not owned; null turns Test off).
    // Set by the main window once its player exists.
    void setPlayback(preview::PreviewHost* host);
    preview::AudioPreview& preview() { return *preview_; }
    // The main window's run timer while the edit channel plays.
    void ShowVol(int mrow);

    CueForm form() const;
    void setForm(const CueForm& form);
    CueEditWidgets& widgets() { return w_; }

    bool editModified() const { return editModified_; }
    void setEditModified(bool modified) { editModified_ = modified; }
    bool positionEdited() const { return positionEdited_; }
    bool saveFailed() const { return saveFailed_; }
    bool closeAllowed() const { return closeAllowed_; }
    // Length of the video in the file field, tenths of a second (0 unknown).
    long long videoDuration() const { return videoDuration_; }

    // Operations behind the buttons, callable as the buttons call them.
    bool SaveClicked();    // "S&ave": true when the record was written
    void SaveAddClicked(); // "Save/A&dd"
    void btnExitClick();   // "&Exit"
    void btnDeleteClick(); // "Delete"
    void btnCloneClick();  // "Same"
    void CueUpClick();     // move up
    void CueDnClick();     // move down
    // Typing into the position field.
    void positionTyped(const QString& text);

    // Reactions to choices, run by the controls' events.
    void TypeComboBoxCloseUp();
    void cueactionCloseUp();
    void autoadvCloseUp();
    void cuekeyCloseUp();
    void Edit2ExitTest();

signals:
    // A record was written at `row` and the cue file re-read.
    void cueSaved(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class preview::AudioPreview;
    void connectControls();
    void levelSliderChanged(int index);
    void markModified();
    CheckContext checkContext() const;
    QString currentCode() const;
    void applyFileState(const FileFieldState& state);
    void applyLayout(bool typeChanged);
    void applyLabelText();
    void updateLevelCaptions();
    void updateSpeedCaption();
    void updateStartStopVisibility();
    void focusField(FormField field);
    void measureVideo();
    bool showSoundLength(const QString& path);
    void applyFileChoice(const QString& path, bool fromDrop);
    void browse();
    void moveCue(bool up);
    void closeDialog(bool reRead);
    void setSaveEnabled(bool enabled);
    void colorChosen(bool text);
    void applyCueLineColors();

    EditorHost& host_;
    EditRequest request_;
    EditorOptions options_;
    CueEditWidgets w_;
    preview::AudioPreview* preview_ = nullptr;
    FileFieldState fileState_;
    QString currentType_;
    QString fileFilter_;
    QString startFolder_;
    long long videoDuration_ = 0;
    int acceptedTextColor_ = 0;

    bool editModified_ = false;
    bool editShown_ = false;
    bool closeAllowed_ = true;
    bool keepOpen_ = false;
    bool positionEdited_ = false;
    bool moveBusy_ = false;
    bool saveFailed_ = false;
    bool loading_ = false;
    bool inFieldCheck_ = false;
    bool folderWhenShown_ = false;
    bool controlPending_ = false; // an Add's control cue is still to be written
    bool savedThisTime_ = false;
};

} // namespace tessaly::editor
