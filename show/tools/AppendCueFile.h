#pragma once
// "Append a Cue File": the cues of another show go after the cues of this
// one, in order. The cue numbers held inside the appended cues move with
// them, so that a control cue, a cross-fade or a time-line trigger still
// names a cue of its own show.
#include <QString>

#include "show/tools/ToolResult.h"

namespace tessaly::show::tools {

// Writes `showPath` whole with the cues of `addedPath` after its own (a new
// file renamed over the old one when complete: a failure leaves the show as
// it was). Appending a show to itself appends a copy of its cues.
ToolResult appendCueFile(const QString& showPath, const QString& addedPath);

} // namespace tessaly::show::tools
