#pragma once
// VXPremote's command line: [--settings FILE] [--port N]. Without --settings
// the settings file is "VXPremote.ini" in the settings folder (beside the
// program when that folder is writable, else the user's configuration folder:
// core/ProgramFiles.h); --port overrides the file's port (0 asks the system
// for a free one).
#include <optional>
#include <QString>
#include <QStringList>

namespace tessaly::webremote {

inline constexpr int kDefaultPort = 8880;

struct RemoteCommandLine {
    QString settingsFile;    // empty: VXPremote.ini in the settings folder
    std::optional<int> port; // set by --port
    bool help = false;
    QString error; // not empty when the arguments are wrong
};

RemoteCommandLine parseRemoteCommandLine(const QStringList& args);

// Key Port of section Settings; a missing, malformed or out-of-range value
// gives the default port.
int portFromSettings(const QString& settingsFile);

QString remoteUsage();

} // namespace tessaly::webremote
