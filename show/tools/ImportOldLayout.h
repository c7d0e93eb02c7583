#pragma once
// Imports of the two cue file layouts that came before the present one:
// "Tessaly file" (328-byte records: texts, levels, mix time and loop) and
// "Tessaly Pro file" (308-byte records: everything up to AutoPlay). Each old
// record becomes one present record; what the old layout lacks comes from
// the defaults.
#include <QString>

#include "show/tools/NewRecord.h"
#include "show/tools/ToolResult.h"

namespace tessaly::show::tools {

enum class OldLayout { Tessaly328, TessalyPro308 };

int oldRecordSize(OldLayout layout);

// Reads `oldPath` and writes the new cue file `newPath` whole (a new file
// renamed into place when complete). A file that is not of the layout (its
// size is no multiple of the record size), an empty one or an unreadable
// one is refused with a message naming it, and nothing is written.
// Damaged texts are cut to their capacities and levels, times and codes
// out of range take their defaults.
ToolResult importOldLayout(OldLayout layout, const QString& oldPath, const QString& newPath,
                           const RecordDefaults& defaults);

} // namespace tessaly::show::tools
