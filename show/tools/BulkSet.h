#pragma once
// The Defaults dialog's two commands that rewrite one field in every cue of
// the open show: the output device, and the speaker set. The show is written
// whole as a new file renamed over the old one, so a failure midway leaves
// the old show as it was.
#include <QString>

#include "show/CueFile.h"

namespace tessaly::show::tools {

// Every cue's Device := device (1..9, one character).
bool setDeviceOfAllCues(CueFile& file, int device, QString* error = nullptr);
// Every cue's Speakers := speakers.
bool setSpeakersOfAllCues(CueFile& file, int speakers, QString* error = nullptr);

} // namespace tessaly::show::tools
