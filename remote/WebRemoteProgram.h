#pragma once
// The web remote program "VXPremote" beside ours: started when the web
// remote is enabled, ended when it is disabled, when a cue file is read and
// at shutdown. A copy already running (started by an earlier session, say) is
// found through its pid file in the runtime folder, written when we start it.
#include <memory>
#include <QString>
#include <QStringList>

class QProcess;

namespace tessaly::remote {

class WebRemoteProgram {
public:
    WebRemoteProgram(QString programPath, QString pidFile);
    ~WebRemoteProgram();

    // Beside our own binary.
    static QString defaultProgramPath();
    // "VXPremote.pid" in the runtime folder.
    static QString defaultPidFile();

    // Ours is running, or the pid file names a live VXPremote.
    bool isRunning() const;
    // Starts it unless it runs; false (with the reason) when it cannot start.
    // `arguments` go on its command line.
    bool start(QString* error = nullptr, const QStringList& arguments = {});
    // Asks it to end (SIGTERM) without waiting.
    void close();
    // Asks it to end and waits up to ms; a copy that does not end is killed.
    void closeAndWait(int ms);

    const QString& programPath() const { return program_; }
    const QString& pidFile() const { return pidFile_; }

private:
    qint64 pidFromFile() const;
    void removePidFile() const;

    QString program_;
    QString pidFile_;
    std::unique_ptr<QProcess> process_;
    bool closing_ = false;
};

// A live process whose name is VXPremote.
bool IsWebRemoteProcess(qint64 pid);

} // namespace tessaly::remote
