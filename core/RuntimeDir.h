#pragma once
// Qt wants a private runtime folder (XDG_RUNTIME_DIR); sessions started by
// scripts, CI or a service manager often have none. This makes the usual one.
namespace tessaly {

void ensureRuntimeDir();

} // namespace tessaly
