#pragma once
// Which layout a cue file's records are in, told as the reader tells it:
// record 0's start time shows the earlier 380-byte layout, its power cue a
// file of an earlier version still.
#include <vector>

#include "show/CueRecord.h"

namespace tessaly::show::tools {

enum class Layout { Current, Earlier380, Mismatch };

Layout layoutOf(const std::vector<CueRecord>& records);

} // namespace tessaly::show::tools
