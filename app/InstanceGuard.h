#pragma once
// Only one tessaly runs per installation: a second start exits silently and
// leaves the first untouched. The guard is a lock file with a fixed name; a
// lock left by a crashed instance is taken over.
#include <memory>
#include <QLockFile>
#include <QString>

namespace tessaly {

class InstanceGuard {
public:
    // lockPath empty: the machine-wide lock of the installation.
    explicit InstanceGuard(const QString& lockPath = QString());
    bool acquired() const { return acquired_; }
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> lock_;
    bool acquired_ = false;
};

} // namespace tessaly
