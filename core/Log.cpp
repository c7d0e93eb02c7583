#include "core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTime>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Ansi.h"

namespace tessaly {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A folder that refuses the log is tried again at most this often, so that a
// read-only show folder costs one failed open a second, not one a line.
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);

const QString kLogName = QStringLiteral("LogFile.txt");

// The open log file and the folder it belongs to.
struct LogFile {
    std::mutex mutex;
    QString folder;
    QByteArray path; // in the file system's encoding
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool failureReported = false;
    SteadyClock::time_point retryAfter{};

    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // An existing file whose name differs only in case is appended to; the
    // folder is listed only when the exact name is not there.
    static QString findIn(const QString& dir) {
        const QString exact = QDir(dir).filePath(kLogName);
        if (QFileInfo::exists(exact))
            return exact;
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().compare(kLogName, Qt::CaseInsensitive) == 0)
                return it.filePath();
        }
        return exact;
    }

    // Whether the open file is still the one the folder holds under its name
    // (not removed, not renamed away, not replaced).
    bool stillInPlace() const {
        struct stat st {};
        return ::stat(path.constData(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }

    // Opens (or creates) the log in `folder`; an error text on failure.
    QString open() {
        path = QFile::encodeName(findIn(folder));
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            device = st.st_dev;
            inode = st.st_ino;
        }
        return {};
    }

    // The whole line in one write (the file is opened for appending, so a line
    // is never interleaved); a short write is completed.
    QString write(const QByteArray& line) {
        const char* data = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            data += n;
            left -= n;
        }
        return {};
    }

    // Writes one line; an error text (for the failure handler) when the line
    // could not be written and the failure is not yet reported.
    QString append(const QByteArray& line) {
        const QString here = QDir::currentPath();
        if (here != folder) {
            close();
            folder = here;
            failureReported = false;
            retryAfter = {};
        } else if (fd >= 0 && !stillInPlace()) {
            close(); // removed or renamed: a new file under the name
        }
        QString error;
        if (fd < 0) {
            if (SteadyClock::now() < retryAfter)
                return {};
            error = open();
            if (!error.isEmpty())
                retryAfter = SteadyClock::now() + kRetryAfterFailure;
        }
        if (error.isEmpty())
            error = write(line);
        if (error.isEmpty() || failureReported)
            return {};
        failureReported = true;
        return QStringLiteral("Cannot write the log file %1: %2")
            .arg(QDir::toNativeSeparators(QFile::decodeName(path)), error);
    }
};

LogFile& logFile() {
    static LogFile file;
    return file;
}

int g_level = 0;
std::function<void(const QString&)> g_failureHandler;

} // namespace

int logLevel() {
    return g_level;
}
void setLogLevel(int level) {
    g_level = level;
}
void setLogFailureHandler(std::function<void(const QString&)> handler) {
    g_failureHandler = std::move(handler);
}

QString logLine(const QString& text) {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" - ") +
           text;
}

void Log(const QString& text) {
    const QByteArray line = toAnsi(logLine(text)) + "\r\n";
    QString failure;
    {
        LogFile& file = logFile();
        const std::lock_guard lock(file.mutex);
        failure = file.append(line);
    }
    // Outside the lock: the handler may log.
    if (!failure.isEmpty() && g_failureHandler)
        g_failureHandler(failure);
}

void closeLog() {
    LogFile& file = logFile();
    const std::lock_guard lock(file.mutex);
    file.close();
    file.folder.clear();
}

} // namespace tessaly
