#pragma once
// What the cue list commands hand to the cue edit dialog, and what the dialog
// needs from the window that owns the show.
#include <functional>
#include <QString>
#include <QStringList>

#include "show/CueRecord.h"
#include "show/CueTypes.h"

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

// What the dialog needs from the window that owns the show. The first four
// are required; the rest have neutral defaults so that a host can start small.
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

    // The main window's Stop (Exit stops what the dialog's test started).
    virtual void stopPlayback() {}
    // The main window's delete of `row` with its own confirmation; true when
    // the cue was deleted.
    virtual bool deleteCue(int /*row*/) { return false; }
    // The master volume slider, stored in every record written.
    virtual int masterLevel() const { return 0; }
    // The global fade time of the main window, set at every save.
    virtual void setGlobalFadeTime(int /*ms*/) {}
    // Length of a media file in seconds; a negative value when unknown.
    virtual double mediaLength(const QString& /*path*/) { return -1; }
    // The link modules' command parsers; true accepts the text.
    virtual bool parseMidi(const QString& /*command*/) { return true; }
    virtual bool parseMutes(const QString& /*command*/) { return true; }
    // Save/Add: the request Add would make for the next new cue (AddCue);
    // false leaves the dialog on the saved cue.
    virtual bool nextAddRequest(EditRequest& /*request*/) { return false; }
    // The dialog closed through Exit (the window shows its transport again).
    virtual void editorClosed() {}
    // Two cues are about to swap places in the file (move up or down).
    virtual void rowsWillMove() {}
    // The video player link: the file open on the main video player (empty
    // when none) and a command to the player of the current video cue.
    virtual QString loadedVideoFile() const { return {}; }
    virtual void sendVideoCommand(const QString& /*command*/) {}
    // The audition output's device name (the preview is heard there); empty
    // for none.
    virtual QString auditionOutput() const { return {}; }
};

// Settings of the Defaults dialog and the options menus the dialog follows.
// The main window sets them at start-up and whenever they change.
struct EditorOptions {
    show::TypeList types = show::buildTypeList(false, false);
    QStringList deviceNames{QStringLiteral("Device 1")};
    bool addControl = false;     // "Add Control cue": an Add also writes a fade-out control cue
    bool autoColor = false;      // "Auto Color cues"
    bool actionReminder = true;  // "Action Cue reminder"
    bool logVolumeScale = false; // level captions show value - 100
    bool blackScheme = false;    // black background option of the main window
};

} // namespace tessaly::editor
