#include "core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTime>

#include "core/Ansi.h"

namespace tessaly {
namespace {
int g_level = 0;
bool g_failureReported = false;
std::function<void(const QString&)> g_failureHandler;

QString logPath() {
    // An existing file whose name differs only in case is appended to.
    const QDir dir = QDir::current();
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("LogFile.txt"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return dir.filePath(QStringLiteral("LogFile.txt"));
}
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
    QFile file(logPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!g_failureReported) {
            g_failureReported = true;
            if (g_failureHandler)
                g_failureHandler(QStringLiteral("Cannot write the log file %1: %2")
                                     .arg(file.fileName(), file.errorString()));
        }
        return;
    }
    file.write(toAnsi(logLine(text)) + "\r\n");
    file.flush();
    file.close();
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

} // namespace tessaly
