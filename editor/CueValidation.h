#pragma once
// The checks of the cue edit dialog: the file-field check that normalises the
// file field and recognises action cues, the checks that run at save time,
// and the checks made as soon as a cue action, an advance or a hot key is
// chosen. They work on a CueForm and speak through the prompter; the dialog
// copies the form back into its controls and focuses what they name.
#include <functional>
#include <QString>

#include "editor/CueForm.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"

namespace tessaly::editor {

// What the checks need to know of the show and the dialog's surroundings.
struct CheckContext {
    const show::TypeList* types = nullptr;
    const show::CueTable* table = nullptr; // the show as last read
    int recordCount = 0;                   // records in the cue file
    QString cueFolder;                     // folder of the open cue file
    long long videoDuration = 0;           // tenths of a second; 0 when not measured
    int previewChannels = 0;               // channels of the previewed sound; 0 unknown
    bool folderWhenShown = false;          // the file field named a folder when shown
    // Command parsers of the link modules; absent ones accept every text.
    std::function<bool(const QString&)> parseMidi;
    std::function<bool(const QString&)> parseMutes;
};

// What the file-field check decided, and which controls it enables.
struct FileFieldState {
    bool actionCue = false; // the file field is a cue number
    bool videoType = false;
    bool mixerOsc = false; // a mixer cue holding a mixer OSC message
    bool startLevelsEnabled = true;
    bool loopEnabled = true;
    bool xfadeEnabled = true;
    bool cueActionEnabled = false;
    bool xfadeCueVisible = true;
};

struct CheckOutcome {
    bool ok = true;
    FormField focus = FormField::None;
};

// The file field names a folder rather than a file.
bool namesFolder(const QString& fileField, const QString& cueFolder);
// A file that lies in the cue file's own folder is kept as its bare name.
QString reducedToCueFolder(const QString& fileField, const QString& cueFolder);

// Edit2Test: runs when the dialog is shown and first in every save.
CheckOutcome checkFileField(CueForm& form, FileFieldState& state, const CheckContext& context);

// The save checks, in their order; a failing one has told the operator.
CheckOutcome checkForSave(CueForm& form, FileFieldState& state, const CheckContext& context);

// Edit2ExitTest's message part for command types, when the field is left.
CheckOutcome checkFileFieldLeft(CueForm& form, FileFieldState& state, const CheckContext& context);

// A cue action was chosen. `closeRequested` is set when the choice asks the
// dialog to close (it is refused while closing is not allowed).
CheckOutcome checkCueAction(CueForm& form, const CheckContext& context, bool& closeRequested);
// An advance was chosen.
CheckOutcome checkAdvance(CueForm& form, const CheckContext& context);
// A hot key was chosen: any key but "No" makes the cue a Sound cue unless it
// is a mixer cue. Returns true when the type changed.
bool hotKeyChangesType(CueForm& form, const CheckContext& context);
// Colour choices: false (and the message) when text and background would be equal.
bool acceptTextColor(CueForm& form, int color);
bool acceptBackgroundColor(CueForm& form, int color);

} // namespace tessaly::editor
