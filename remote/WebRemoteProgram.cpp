/*
 * Starts, finds and stops the companion web remote program. A copy this code starts is held in a
 * QProcess, and its pid is written to a pid file. A copy started elsewhere is recognised through
 * that file and checked against the live process's name, so a reused pid is not signalled. close()
 * only asks the copy to end and marks it as closing; start() and closeAndWait() are the calls that
 * wait for it or kill it.
 */
#include "remote/WebRemoteProgram.h"

#include <csignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <sys/types.h>

#include "core/Log.h"
#include "core/ProgramFiles.h"

namespace tessaly::remote {

namespace {
const QString kProgramName = QStringLiteral("VXPremote");
}

bool IsWebRemoteProcess(qint64 pid) {
    // Signal 0 only tests whether the pid exists and may be signalled.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return false;
    // The name must begin with the program's, so a pid now used by another program is not taken
    // for this one.
    return QString::fromLocal8Bit(comm.readAll()).trimmed().startsWith(kProgramName);
}

WebRemoteProgram::WebRemoteProgram(QString programPath, QString pidFile)
    : program_(std::move(programPath)), pidFile_(std::move(pidFile)) {}

WebRemoteProgram::~WebRemoteProgram() {
    // A child still running is ended before its QProcess is destroyed, waiting two seconds before
    // a kill.
    if (process_ && process_->state() != QProcess::NotRunning)
        closeAndWait(2000);
}

QString WebRemoteProgram::defaultProgramPath() {
    return companionProgram(kProgramName);
}

QString WebRemoteProgram::defaultPidFile() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(kProgramName + QStringLiteral(".pid"));
}

qint64 WebRemoteProgram::pidFromFile() const {
    QFile f(pidFile_);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    // At most 32 bytes are read. A missing, unreadable or non-numeric file gives 0, which
    // IsWebRemoteProcess rejects.
    const qint64 pid = f.read(32).trimmed().toLongLong(&ok);
    return ok ? pid : 0;
}

void WebRemoteProgram::removePidFile() const {
    QFile::remove(pidFile_);
}

bool WebRemoteProgram::isRunning() const {
    // A copy asked to end does not count as running, even while it is still alive. The check then
    // falls to the pid file, which close() has already removed.
    if (process_ && !closing_ && process_->state() != QProcess::NotRunning)
        return true;
    return IsWebRemoteProcess(pidFromFile());
}

bool WebRemoteProgram::start(QString* error, const QStringList& arguments) {
    // A copy of ours that was asked to end moments ago is let go first.
    if (closing_ && process_) {
        if (!process_->waitForFinished(2000))
            process_->kill();
        process_->waitForFinished(1000);
        process_.reset();
    }
    closing_ = false;
    // A copy found through the pid file is accepted, and no second copy is started.
    if (isRunning())
        return true;
    if (!QFileInfo(program_).isExecutable()) {
        if (error)
            *error = QStringLiteral("no program ") + program_;
        return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program_);
    process_->setArguments(arguments);
    process_->setWorkingDirectory(QFileInfo(program_).absolutePath());
    // Its output is not ours to keep.
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->start();
    if (!process_->waitForStarted(5000)) {
        if (error)
            *error = process_->errorString();
        process_.reset();
        return false;
    }
    // The pid file is written only after a successful start. If it cannot be written, the only
    // loss is that a later session cannot find this copy.
    QSaveFile f(pidFile_);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(process_->processId()) + '\n');
        f.commit();
    }
    return true;
}

void WebRemoteProgram::close() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        // The process is left to end on its own; start() or closeAndWait() waits for it later.
        closing_ = true;
    } else {
        const qint64 pid = pidFromFile();
        if (IsWebRemoteProcess(pid))
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    // The pid file goes in both branches, so a later session does not look for this copy.
    removePidFile();
}

void WebRemoteProgram::closeAndWait(int ms) {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(ms)) {
            process_->kill();
            process_->waitForFinished(1000);
        }
        process_.reset();
        removePidFile();
        return;
    }
    // With no running child of ours, this falls back to close(). That signals a copy named in the
    // pid file but does not wait for it.
    close();
}

} // namespace tessaly::remote
