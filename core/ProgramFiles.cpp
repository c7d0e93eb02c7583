/*
 * Derives the programs', data and settings paths from the running executable's folder.
 */
#include "core/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessaly {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

QString companionProgram(const QString& name) {
    return QDir(programFolder()).filePath(name);
}

QString dataFolder() {
    // From /usr/bin this gives /usr/share/tessaly, because cleanPath resolves the "..".
    return QDir::cleanPath(QDir(programFolder()).filePath(QStringLiteral("../share/tessaly")));
}

QString settingsFolder() {
    const QString program = programFolder();
    const QFileInfo info(program);
    // A writable program folder wins; otherwise a failed mkpath goes unreported and the path is
    // returned anyway.
    if (info.isDir() && info.isWritable())
        return program;
    // Every program of ours shares one folder there, whatever its own name.
    const QString config =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("tessaly"));
    QDir().mkpath(config);
    return config;
}

QString settingsFile(const QString& name) {
    return QDir(settingsFolder()).filePath(name);
}

} // namespace tessaly
