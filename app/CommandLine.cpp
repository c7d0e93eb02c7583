#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly {

CommandLine parseCommandLine(const QStringList& args) {
    CommandLine cl;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](const char* name) {
            if (i + 1 >= args.size()) {
                cl.error = QStringLiteral("%1 needs a value").arg(QLatin1String(name));
                return QString();
            }
            return args[++i];
        };
        if (a == QLatin1String("--settings"))
            cl.settingsFile = value("--settings");
        else if (a.startsWith(QLatin1String("--settings=")))
            cl.settingsFile = a.mid(11);
        else if (a == QLatin1String("--audio"))
            cl.audio = value("--audio");
        else if (a.startsWith(QLatin1String("--audio=")))
            cl.audio = a.mid(8);
        else if (a == QLatin1String("--batch"))
            cl.batch = true;
        else if (a == QLatin1String("--version") || a == QLatin1String("-v"))
            cl.version = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            cl.help = true;
        else if (a.startsWith(QLatin1String("--")))
            cl.error = QStringLiteral("unknown option %1").arg(a);
        else if (cl.cueFile.isEmpty())
            cl.cueFile = a;
    }
    if (!cl.audio.isEmpty() && cl.audio != QLatin1String("null") &&
        !cl.audio.startsWith(QLatin1String("wav:")))
        cl.error = QStringLiteral("--audio takes null or wav:FILE.wav[,CHANNELS]");
    return cl;
}

QString commandLineUsage() {
    return QStringLiteral("usage: tessaly [--settings FILE] [--audio null|wav:FILE.wav[,CHANNELS]] "
                          "[--batch] [--version] [--help] [CUEFILE]");
}

QString resolveCueArgument(const QString& argument, const QString& programFolder) {
    if (argument.isEmpty() || QDir::isAbsolutePath(argument))
        return argument;
    const QFileInfo here(argument);
    if (here.exists())
        return here.absoluteFilePath();
    return QDir(programFolder).filePath(argument);
}

} // namespace tessaly
