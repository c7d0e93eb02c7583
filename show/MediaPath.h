#pragma once
// Where a cue's media file is on this machine. Cue files written on Windows
// store paths with backslashes and sometimes with other letter case than the
// file on disk; a relative name resolves against the cue file's folder.
#include <QString>

namespace tessaly::show {

// True for "C:\..." style names, which cannot exist here.
bool isDrivePath(const QString& name);
// The path with "\" turned into "/" and a relative name put under cueFolder.
QString mediaPathOf(const QString& name, const QString& cueFolder);
// The existing file this name refers to, matching each path component
// without regard to case when the exact name is absent; empty when missing.
QString resolveMediaFile(const QString& name, const QString& cueFolder);

} // namespace tessaly::show
