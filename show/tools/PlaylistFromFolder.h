#pragma once
// "Create Playlist from Folder": the sound files of a folder listed in
// "playlist.m3u" in that folder, by kind (mp3, ogg, wav, m4a, wma, aif,
// aiff) and by name within a kind.
#include <QString>

#include "show/tools/ToolResult.h"

namespace tessaly::show::tools {

QString playlistPathOf(const QString& folder);

// Writes the playlist (UTF-8, one full path a line) whole over any earlier
// one. A folder without sound files gets no playlist and a message; an
// earlier playlist then stays.
ToolResult createPlaylistFromFolder(const QString& folder);

} // namespace tessaly::show::tools
