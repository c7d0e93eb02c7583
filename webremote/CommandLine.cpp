/*
 * Turns VXPremote's arguments into a RemoteCommandLine and reads the fallback port from the
 * settings file. main parses first and calls portFromSettings only when no --port came. Both paths
 * go through parsePort, so a port is always a trimmed decimal in 0..65535.
 */
#include "webremote/CommandLine.h"

#include "core/IniFile.h"

namespace tessaly::webremote {

namespace {
// Trims before converting, so " 8080 " gives 8080. Non-numbers and values outside 0..65535 give
// nullopt; 0 is accepted.
std::optional<int> parsePort(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}
} // namespace

RemoteCommandLine parseRemoteCommandLine(const QStringList& args) {
    RemoteCommandLine cl;
    // Index 0 is the program name. An option whose value would lie past the end falls through to
    // the unknown-argument branch, and a repeated option keeps its last value.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--settings") && hasValue) {
            cl.settingsFile = args[++i];
        } else if (a == QLatin1String("--port") && hasValue) {
            cl.port = parsePort(args[++i]);
            if (!cl.port)
                cl.error = QStringLiteral("bad port \"%1\"").arg(args[i]);
        } else if (a == QLatin1String("--listen") && hasValue) {
            cl.listenAddress = args[++i].trimmed();
        } else if (a == QLatin1String("--allow") && hasValue) {
            cl.allowed = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString& address : cl.allowed)
                address = address.trimmed();
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            cl.help = true;
        } else {
            cl.error = QStringLiteral("unknown argument \"%1\"").arg(a);
        }
        // Only the first error is kept: parsing stops there, and later arguments are never looked
        // at.
        if (!cl.error.isEmpty())
            break;
    }
    return cl;
}

int portFromSettings(const QString& settingsFile) {
    const IniFile ini(settingsFile);
    const auto port = parsePort(ini.readString("Settings", "Port", QString()));
    // Unlike --port, a 0 here falls back to kDefaultPort, as does a missing or empty key.
    return port && *port > 0 ? *port : kDefaultPort;
}

QString remoteUsage() {
    return QStringLiteral(
        "usage: VXPremote [--settings FILE] [--port N] [--listen ADDRESS] [--allow ADDRESSES]");
}

} // namespace tessaly::webremote
