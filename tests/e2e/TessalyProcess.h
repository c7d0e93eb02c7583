#pragma once
// Starts the real tessaly binary the way a remote or a script would: batch
// mode (message boxes to standard error), its own settings file, the null
// or a capture audio device.
#include <csignal>
#include <functional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <vector>

namespace tessaly::test {

// The binary built with the tests; TESSALY_UNDER_TEST names another one (an
// earlier build, to see a mended fault fail there).
inline QString tessalyBinary() {
    const QString other = qEnvironmentVariable("TESSALY_UNDER_TEST");
    return other.isEmpty() ? QStringLiteral(TESSALY_BINARY) : other;
}

class TessalyProcess {
public:
    explicit TessalyProcess(QStringList args) : args_(std::move(args)) {
        proc_.setProgram(tessalyBinary());
        proc_.setArguments(args_);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        proc_.setProcessEnvironment(env);
    }
    ~TessalyProcess() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    // Runs the program on an X display (real windows, real X input) instead
    // of the offscreen platform.
    void setDisplay(const QString& display) {
        QProcessEnvironment env = proc_.processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        proc_.setProcessEnvironment(env);
    }
    // The folder the program starts in: its log until a show is open.
    void setWorkingDirectory(const QString& dir) { proc_.setWorkingDirectory(dir); }
    bool start() {
        proc_.start();
        return proc_.waitForStarted(5000);
    }
    // Sends SIGTERM and waits for the orderly shutdown.
    // A program that has already ended is left alone (its pid would be 0,
    // and kill(0) signals the whole process group, the test included).
    bool terminate(int timeoutMs = 10000) {
        const auto pid = static_cast<pid_t>(proc_.processId());
        if (pid <= 0)
            return true;
        ::kill(pid, SIGTERM);
        return proc_.waitForFinished(timeoutMs);
    }
    bool waitForExit(int timeoutMs) { return proc_.waitForFinished(timeoutMs); }
    // Polls until the condition holds, reading output meanwhile.
    template <typename F> bool waitFor(F condition, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > timeoutMs || proc_.state() == QProcess::NotRunning)
                return condition();
            proc_.waitForReadyRead(50);
            collect();
        }
        return true;
    }
    QString stderrText() {
        collect();
        return err_;
    }
    QString stdoutText() {
        collect();
        return out_;
    }
    // What the running program holds, as the kernel tells it: resident
    // memory (kB), open file descriptors and threads; -1 when not running.
    long residentKb() const { return statusField("VmRSS:"); }
    long threads() const { return statusField("Threads:"); }
    long openFiles() const {
        const auto pid = proc_.processId();
        if (pid <= 0)
            return -1;
        return static_cast<long>(
            QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                .size());
    }
    // How many of its open descriptors lead to `path`.
    int descriptorsOn(const QString& path) const {
        const auto pid = proc_.processId();
        if (pid <= 0)
            return -1;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        const QString target = QFileInfo(path).canonicalFilePath();
        int n = 0;
        for (const QString& fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            n += QFileInfo(fds.filePath(fd)).symLinkTarget() == target ? 1 : 0;
        return n;
    }
    int exitCode() const { return proc_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return proc_.exitStatus(); }
    QProcess& process() { return proc_; }

private:
    long statusField(const char* name) const {
        const auto pid = proc_.processId();
        QFile f(QStringLiteral("/proc/%1/status").arg(pid));
        if (pid <= 0 || !f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(qstrlen(name)).trimmed().split(' ').first().toLong();
        return -1;
    }
    void collect() {
        err_ += QString::fromUtf8(proc_.readAllStandardError());
        out_ += QString::fromUtf8(proc_.readAllStandardOutput());
    }
    QStringList args_;
    QProcess proc_;
    QString err_, out_;
};

// The times of day (ms) of the program's log lines whose text `matches`.
inline std::vector<int> logTimes(const QString& log,
                                 const std::function<bool(const QString&)>& matches) {
    std::vector<int> times;
    static const QRegularExpression line(
        QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d) - (.*)$"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        if (matches(m.captured(2)))
            times.push_back(QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss.zzz"))
                                .msecsSinceStartOfDay());
    }
    return times;
}

} // namespace tessaly::test
