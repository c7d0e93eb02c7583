#pragma once
// The values a cue made by a tool (an import, a cue file made from files)
// starts with: the program's defaults from the settings store.
#include <QString>

#include "show/CueRecord.h"

namespace tessaly::show::tools {

struct RecordDefaults {
    int fadeDur = 10;      // tenths of a second
    QString cueType = "2"; // the default type's code
    QString advance = "0"; // the default advance, as stored
    int textColor = 0;
    int bgndColor = -16777201; // button face
    QString device = "1";
    int speakers = 0;
    int masterLevel = 80; // the master slider when the cue is made
};

// A record with the fields every new cue shares: colours and device from
// the defaults, no power cue or hot key, stereo, no cross-fade, the video
// frame full, no time line, start and stop at 0. Texts and levels are the
// caller's.
CueRecord newToolRecord(const RecordDefaults& defaults);

// Copies a stored text field byte for byte from an older record layout:
// the length byte is cut to what the source and the new field can hold.
void copyText(CueRecord& to, Field field, const char* from, int fromCapacity);

} // namespace tessaly::show::tools
