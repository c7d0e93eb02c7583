/*
 * Picks a lock file in XDG_RUNTIME_DIR when that is set and writable, else in the temp folder, and
 * tries it once without waiting; acquired() keeps the result.
 */
#include "app/InstanceGuard.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly {

QString InstanceGuard::defaultLockPath() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isWritable())
        dir = QDir::tempPath();
    return QDir(dir).filePath(
        QStringLiteral("tessaly-{5E0B7C52-93A4-4D1B-9C0E-6F2A41D7B3E8}.lock"));
}

InstanceGuard::InstanceGuard(const QString& lockPath)
    : lock_(std::make_unique<QLockFile>(lockPath.isEmpty() ? defaultLockPath() : lockPath)) {
    lock_->setStaleLockTime(0); // only a dead process's lock is stale
    acquired_ = lock_->tryLock(0);
}

} // namespace tessaly
