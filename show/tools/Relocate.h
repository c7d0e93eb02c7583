#pragma once
// "Relocate Cue File Files": a show made on another computer (Windows paths
// with drive letters and backslashes, another folder tree) is pointed at its
// media files where they are now. Each media file is found by its bare name
// anywhere under a chosen folder.
#include <QHash>
#include <QString>
#include <QStringList>

#include "show/tools/ToolResult.h"

namespace tessaly::show::tools {

// Every file under `root` by bare name: a folder's files first, then its
// subfolders in name order; names beginning with "." are skipped.
// Returns false when `progress` cancelled the walk.
bool indexFolder(const QString& root, QHash<QString, QStringList>& byName,
                 const Progress& progress = {});

// The bare file name of a stored name, whether written with "/" or "\".
QString bareFileName(const QString& stored);

// Rewrites every media FileName of the cue file at `cuePath` to the file of
// the same name under `folder` (the ";" suffix kept). A file found twice
// stops the command with a message naming it and both places; a new path
// that the cue file cannot hold stops it too. Nothing is written unless
// every record could be rewritten; the file is replaced whole.
// An earlier 380-byte file is converted first (its old copy kept as ".313").
ToolResult relocateCueFile(const QString& cuePath, const QString& folder,
                           const Progress& progress = {});

} // namespace tessaly::show::tools
