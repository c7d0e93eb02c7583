#pragma once
// tessaly [--settings FILE] [--audio null|wav:FILE.wav[,CHANNELS]]... [--batch] [--version]
//         [--help] [CUEFILE]
#include <QString>
#include <QStringList>

namespace tessaly {

struct CommandLine {
    QString settingsFile;
    // Empty: the machine's devices. Otherwise the devices given by --audio,
    // one per line (each --audio adds the next device).
    QString audio;
    bool batch = false;
    bool version = false;
    bool help = false;
    QString cueFile;
    QString error; // set when the arguments cannot be understood
};

CommandLine parseCommandLine(const QStringList& arguments);
// The usage line printed by --help and after a wrong argument.
QString commandLineUsage();

// The cue file named on the command line, as a path: absolute paths are used
// as they are; a relative one is taken from the current folder when it exists
// there, otherwise from the program's folder.
QString resolveCueArgument(const QString& argument, const QString& programFolder);

} // namespace tessaly
