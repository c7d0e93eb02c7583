/*
 * Turns the program's argument list into a CommandLine, gives the usage line, and turns the cue
 * file argument into a path. Options are read as "--name value" or "--name=value", and parsing
 * goes on after a bad argument, with only a message left in error. The first argument that does
 * not start with "--" becomes the cue file, and later ones are ignored.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly {

CommandLine parseCommandLine(const QStringList& args) {
    CommandLine cl;
    QStringList audio;
    // Each --audio is the next device (device 1, 2, ...).
    auto addAudio = [&](const QString& device) {
        // An empty device passes this check, as when "--audio" ends the list and value() has
        // already set its own error.
        if (!device.isEmpty() && device != QLatin1String("null") &&
            !device.startsWith(QLatin1String("wav:")))
            cl.error = QStringLiteral("--audio takes null or wav:FILE.wav[,CHANNELS]");
        // The device is appended even after an error, so --audio arguments keep their place as
        // devices 1, 2, and so on.
        audio << device;
    };
    // Index 0 is the program's own path, so reading starts at 1.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // value() takes the next argument by advancing i, so the loop does not read it again as an
        // option.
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
            addAudio(value("--audio"));
        else if (a.startsWith(QLatin1String("--audio=")))
            addAudio(a.mid(8));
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
    // For example, "--audio null --audio=wav:a.wav" gives "null\nwav:a.wav". With no --audio the
    // result is empty.
    cl.audio = audio.join(QLatin1Char('\n'));
    return cl;
}

QString commandLineUsage() {
    return QStringLiteral(
        "usage: tessaly [--settings FILE] [--audio null|wav:FILE.wav[,CHANNELS]]... "
        "[--batch] [--version] [--help] [CUEFILE]");
}

QString resolveCueArgument(const QString& argument, const QString& programFolder) {
    // An empty argument comes back empty, and an absolute one comes back as given.
    if (argument.isEmpty() || QDir::isAbsolutePath(argument))
        return argument;
    const QFileInfo here(argument);
    if (here.exists())
        return here.absoluteFilePath();
    // The program folder's path is returned without checking that the file exists there.
    return QDir(programFolder).filePath(argument);
}

} // namespace tessaly
