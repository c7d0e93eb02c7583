#pragma once
// Cue files of the previous version have 380-byte records: the same fields up
// to the trigger time and nothing after it. They are converted in place, the
// old file kept beside the new one with the extension ".313".
#include <QString>

namespace tessaly::show {

// Converts the 380-byte file at `path`. The new file is complete on disk
// before it replaces the old one; on failure the file at `path` is left
// untouched and `error` says why.
bool convertLegacyCueFile(const QString& path, QString* error = nullptr);

// Name of the kept copy: the cue file's name with the extension ".313".
QString legacyCopyName(const QString& path);

} // namespace tessaly::show
