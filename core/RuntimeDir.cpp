/*
 * Gives the process a per-user runtime folder under the temp directory when XDG_RUNTIME_DIR is
 * unset or empty.
 */
#include "core/RuntimeDir.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

void ensureRuntimeDir() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray dir =
        QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(::getuid());
    ::mkdir(dir.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", dir);
}

} // namespace tessaly
