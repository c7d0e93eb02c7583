#pragma once
// Play list building for a cue whose file field names a folder: one line per
// sound file of that folder, full path, grouped by kind.
#include <QString>

namespace tessaly::editor {

// Appends to `listFile` (created when missing) the sound files of its folder
// for "*.mp3", "*.ogg", "*.wav", "*.m4a", "*.wma", "*.aif", "*.aiff" in this
// order (extensions matched without regard to case), skipping names that
// begin with ".". Returns the number of lines written, or -1 with the number
// of the last pattern whose files were written in `error`.
int makePlayList(const QString& listFile, QString* error = nullptr);

} // namespace tessaly::editor
