/*
 * Checks that the player program is an executable file, builds its command line from start()'s
 * parameters and launches it as a detached process, logging each failure and, at a raised log
 * level, the full command. defaultProgram() names the companion program `lumenview`.
 */
#include "video/PlayerProgram.h"

#include <QFileInfo>
#include <QProcess>

#include "core/Log.h"
#include "core/ProgramFiles.h"

namespace tessaly::video {

QString PlayerProgram::defaultProgram() {
    return companionProgram(QStringLiteral("lumenview"));
}

bool PlayerProgram::start(bool secondary, int port, int screen, bool movieSound) const {
    const QFileInfo info(program_);
    // Refused before any launch is tried, so the logged line names the actual cause.
    if (!info.isFile() || !info.isExecutable()) {
        Log(QStringLiteral("Video player program not found: ") + program_);
        return false;
    }
    QStringList args;
    if (secondary)
        args << QStringLiteral("--secondary");
    args << QStringLiteral("--port") << QString::number(port);
    if (screen > 0)
        args << QStringLiteral("--screen") << QString::number(screen);
    if (!movieSound)
        args << QStringLiteral("--sound") << QStringLiteral("none");
    // The player runs on its own. Only a failure to launch shows here, not whether it later
    // connects back to the port.
    if (!QProcess::startDetached(program_, args)) {
        Log(QStringLiteral("Video player program could not be started: ") + program_);
        return false;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("Started ") + program_ + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    return true;
}

} // namespace tessaly::video
