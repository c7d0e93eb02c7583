#pragma once
// VXPremote's command line: [--settings FILE] [--port N] [--listen ADDRESS]
// [--allow ADDRESSES]. Without --settings the settings file is
// "VXPremote.ini" in the settings folder (beside the program when that folder
// is writable, else the user's configuration folder: core/ProgramFiles.h);
// --port overrides the file's port (0 asks the system for a free one).
// tessaly passes its listen address and, while its show lock is on, the allow
// list (addresses joined by ","): the page is then served only there and only
// to them.
#include <optional>
#include <QString>
#include <QStringList>

namespace tessaly::webremote {

inline constexpr int kDefaultPort = 8880;

struct RemoteCommandLine {
    QString settingsFile;    // empty: VXPremote.ini in the settings folder
    std::optional<int> port; // set by --port
    QString listenAddress;   // empty: every interface
    QStringList allowed;     // empty: everyone
    bool help = false;
    QString error; // not empty when the arguments are wrong
};

RemoteCommandLine parseRemoteCommandLine(const QStringList& args);

// Key Port of section Settings; a missing, malformed or out-of-range value
// gives the default port.
int portFromSettings(const QString& settingsFile);

QString remoteUsage();

} // namespace tessaly::webremote
