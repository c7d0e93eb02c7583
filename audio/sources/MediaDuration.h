#pragma once
// The running time of a media file as its container tells it: movies with
// no sound track, pictures and sound files alike. No decoding is done.
#include <string>

namespace tessaly::audio {

// Seconds; 0 or less when the file cannot be opened or tells no length.
double mediaDurationSeconds(const std::string& path);

} // namespace tessaly::audio
