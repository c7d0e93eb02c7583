#pragma once
// What a cue's FileName names: a media file (sound, video, picture, MIDI, CD
// track, playlist) or a command text (a cue number, an OSC address, a MIDI,
// DMX, lighting or mixer command). Backup with files, relocation and the
// playback engine all decide it by this one test.
#include <QString>

namespace tessaly::show {

// The extension with its dot, exactly as written: the text from the last "."
// that comes after the last "/", "\" or ":"; empty when there is none.
QString fileExtension(const QString& fileName);

// A command text: numeric, or an extension that no media file of the program
// has. The extension list is searched as text (".m" is found in ".mp3").
bool IsCommand(const QString& fileName);

} // namespace tessaly::show
