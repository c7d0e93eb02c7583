#pragma once
// Decoding of sound files and network streams through FFmpeg. Every format
// comes out as interleaved float at kEngineRate with the file's own channel
// count (up to 8), or one channel in mono mode.
#include "audio/sources/Source.h"

#include <memory>
#include <string>

namespace tessaly::audio {

struct OpenOptions {
    bool mono = false; // down-mix every channel into one
};

// Opens a file (wav, mp3, wma, ogg, m4a, flac, ac3, aif/aiff and anything
// else FFmpeg reads). Returns nullptr and sets `err` on failure:
// FileOpen (missing or unreadable), FileFormat (not audio), Codec (no decoder).
std::unique_ptr<Source> openFile(const std::string& path, const OpenOptions& o, AudioError& err);

// Opens a network stream (http, https, icecast). Connecting and reading give
// up after a few seconds (Timeout or FileOpen). Live streams cannot seek and
// have no length.
std::unique_ptr<Source> openUrl(const std::string& url, AudioError& err);

// True when `name` looks like a network address rather than a file.
bool isNetworkAddress(const std::string& name);

} // namespace tessaly::audio
