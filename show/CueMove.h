#pragma once
// Moving a cue one place up or down in the open cue file: two neighbouring
// records are exchanged, and the first later cue that refers to either of
// them by number is pointed at the cue's new number.
#include <QString>
#include <utility>
#include <vector>

#include "show/CueFile.h"
#include "show/CueRecord.h"

namespace tessaly::show {

// The record writes that exchange records `first` and `first + 1` (0-based)
// of `records`, the show before the move. Later rows are scanned from
// `first + 1` on; the scan ends at the first row that
//   - is a control cue (numeric FileName, not a command type): its FileName
//     follows the swap when it names either cue;
//   - has TriggerCue naming either cue: it follows the swap;
//   - has XFadeCue naming either cue: it follows the swap.
// Only that row changes, and nothing is written when it is the later
// position of the pair itself (that place now holds the other cue).
// Empty when `first` has no partner.
std::vector<std::pair<int, CueRecord>> planSwap(const std::vector<CueRecord>& records, int first);

// Applies planSwap to the open file as one rewrite of the show.
bool swapCues(CueFile& file, int first, QString* error = nullptr);
// Movecueup(k): exchanges k - 1 and k. Movecuedown(k): exchanges k and k + 1.
bool moveCueUp(CueFile& file, int k, QString* error = nullptr);
bool moveCueDown(CueFile& file, int k, QString* error = nullptr);

} // namespace tessaly::show
