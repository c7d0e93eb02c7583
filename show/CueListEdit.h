#pragma once
// Record operations of the cue list commands (Insert, Delete, Copy, Paste,
// Renumber, the automatic cue call of Add) on the open cue file. No widgets:
// the window asks the operator, stops playback and re-reads the file.
//
// Three fields hold 1-based numbers of other cues and follow those cues when
// records move: a control cue's numeric FileName, XFadeCue of a cross-fading
// Sound cue, and TriggerCue of a Time Line cue. Each command adjusts them
// under its own conditions, kept as the cue file's users expect them.
//
// Each command that changes the show works on all its records in memory and
// writes the result as a new file that replaces the old one once complete
// (CueFile::replaceAll): the show on disk is always the old one or the new
// one, and a failed write ends the command with its text and the old show.
#include <array>
#include <QString>
#include <vector>

#include "show/CueFile.h"
#include "show/CueRecord.h"

namespace tessaly::show {

constexpr int kScratchpadSize = 16;

// Copied cues, kept while the program runs (also across cue files).
struct Scratchpad {
    std::array<CueRecord, kScratchpadSize> records{};
    int count = 0; // records held by the range part
    CueRecord single;
    bool hasSingle = false;
    // The last Copy filled the range part (otherwise the single buffer).
    bool rangeCopied = false;
};

// Insert: moves the records from `row` to the last one place later, last
// first, leaving `row` free (it still holds the old record) for the new cue.
// row == count appends nothing and succeeds.
bool makeRoomForInsert(CueFile& file, int row, QString* error = nullptr);
// Insert as one change: the room is made and `record` written into it.
bool insertCue(CueFile& file, int row, const CueRecord& record, QString* error = nullptr);
// Appends several records as one change (a cue and its control cue).
bool appendCues(CueFile& file, const std::vector<CueRecord>& records, QString* error = nullptr);

// Delete one cue: later records move one place earlier and the file is
// truncated after the last one.
bool deleteCue(CueFile& file, int row, QString* error = nullptr);
// Delete rows first..last (inclusive), one cue at a time from the last.
bool deleteCueRange(CueFile& file, int first, int last, QString* error = nullptr);

// Copy: with `range`, rows first..last go to the scratchpad's range part;
// a range longer than the scratchpad is refused with a message and leaves
// the scratchpad as it was. Otherwise row `first` goes to the single buffer.
bool copyCues(CueFile& file, Scratchpad& pad, int first, int last, bool range,
              QString* error = nullptr);
// Message of a refused range copy.
QString scratchpadTooSmallMessage(int rows);

// Paste after `afterRow` (-1 pastes at the top of an empty or any list): the
// range part when the last Copy filled it (the flag is then cleared),
// otherwise the single buffer. Returns false with a message when nothing was
// copied yet.
bool pasteCues(CueFile& file, Scratchpad& pad, int afterRow, QString* error = nullptr);

// Rewrites every cue call: "V", "C" or "S" and a counter per kind, from
// `step` in steps of `step`.
bool renumberCueCalls(CueFile& file, int step, QString* error = nullptr);
// The description a record gets from renumbering with the given call.
QString renumberedDescription(const QString& description, const QString& call);
// The call kind letter of a record: "V" video, "C" command, "S" sound.
QString cueCallKind(const CueRecord& record);

// Automatic cue call of Add: "S1" for fewer than two records, otherwise the
// last cue's call with its number advanced by `step` (a prefix of one or two
// letters kept), the last call unchanged when it has no number, empty when
// the last description has no call.
QString nextCueCall(const QString& lastDescription, int recordCount, int step);
QString autoCueCall(CueFile& file, int step);

// Adds `by` to every cue number a record holds (a control cue's numeric
// FileName, the XFadeCue of a cross-fading Sound cue, the TriggerCue of a
// Time Line cue): the record moves `by` places later together with the cues
// it names, as when one show is appended to another.
void shiftCueReferences(CueRecord& record, int by);

} // namespace tessaly::show
