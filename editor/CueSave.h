#pragma once
// Writing a saved cue into the open cue file: in place for Edit, appended for
// Add (with the optional fade-out control cue), and for Insert after the
// later records have moved one place on with their cue numbers fixed.
#include <QString>

#include "editor/EditRequest.h"
#include "show/CueFile.h"
#include "show/CueRecord.h"
#include "show/CueTable.h"

namespace tessaly::editor {

// Record index a save writes: Edit the row, Add the record count, Insert the row.
int saveIndex(EditMode mode, int row, int count);

// The control cue an Add writes after the new cue at `index`: the same record
// fading out cue index + 1 and advancing at its end.
show::CueRecord controlCueFor(const show::CueRecord& record, int index);

// Writes `record` for a save in `mode` at `row`. Returns the index written in
// `index`. With `addControl` (Add only) the control cue follows it.
bool writeCue(show::CueFile& file, EditMode mode, int row, const show::CueRecord& record,
              bool addControl, int& index, QString* error = nullptr);

// Action cue reminder: whether a cue from `index` to `count - 1` acts on cue
// index + 1 (a control cue that may need editing).
bool actionCuesReferTo(const show::CueTable& table, int index, int count);

} // namespace tessaly::editor
