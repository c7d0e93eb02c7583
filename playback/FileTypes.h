#pragma once
// What kind of file a cue's file name is. Sound, video and picture files are
// told apart by their extension; video and picture names may carry ";start,stop"
// after the path. The case rules are deliberate: an upper-case ".GIF" or ".PNG"
// is a video (an animation for the video player), a lower-case one a picture.
#include <QString>

namespace tessaly::playback {

// The extension with its dot, exactly as written: the text from the last "."
// that comes after the last "/", "\" or ":"; empty when there is none.
QString fileExtension(const QString& fileName);

bool IsSound(const QString& fileName);
bool IsVideo(const QString& fileName);
bool IsPicture(const QString& fileName);
// A command text (cue number, OSC address, MIDI or DMX command): numeric, or
// an extension that no media file of the program has.
bool IsCommand(const QString& fileName);

} // namespace tessaly::playback
