#pragma once
// What kind of file a cue's file name is. Sound, video and picture files are
// told apart by their extension; video and picture names may carry ";start,stop"
// after the path. The case rules are deliberate: an upper-case ".GIF" or ".PNG"
// is a video (an animation for the video player), a lower-case one a picture.
#include <QString>

#include "show/MediaName.h"

namespace tessaly::playback {

// Whether a name is a media file or a command at all is a fact of the show's
// cue types (show/MediaName.h); the engine uses the same test.
using show::fileExtension;
using show::IsCommand;

bool IsSound(const QString& fileName);
bool IsVideo(const QString& fileName);
bool IsPicture(const QString& fileName);

} // namespace tessaly::playback
