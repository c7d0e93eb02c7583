// VXPremote: serves the web remote page. It reads its HTTP port from
// "VXPremote.ini" in the settings folder, which is tessaly's (section
// Settings, key Port, default 8880), runs
// without a display, and ends in order on SIGTERM or SIGINT, which is how
// tessaly closes it.
#include <cstdio>
#include <QCoreApplication>

#include "core/ProgramFiles.h"
#include "core/RuntimeDir.h"
#include "webremote/CommandLine.h"
#include "webremote/HostAddress.h"
#include "webremote/PageServer.h"
#include "webremote/QuitOnSignal.h"

using namespace tessaly::webremote;

namespace {
constexpr const char* kDisplayName = "DO Zuvoror Edarar";
}

int main(int argc, char** argv) {
    tessaly::ensureRuntimeDir();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kDisplayName));

    const RemoteCommandLine cl = parseRemoteCommandLine(QCoreApplication::arguments());
    if (cl.help) {
        std::printf("%s\n", qPrintable(remoteUsage()));
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "VXPremote: %s\n%s\n", qPrintable(cl.error),
                     qPrintable(remoteUsage()));
        return 2;
    }
    const QString settings = cl.settingsFile.isEmpty()
                                 ? tessaly::settingsFile(QStringLiteral("VXPremote.ini"))
                                 : cl.settingsFile;
    const int wanted = cl.port ? *cl.port : portFromSettings(settings);

    QuitOnSignal quitOnSignal;
    const QString address = computerIPv4();
    PageServer server(address, RequestLimits{});
    server.setAllowed(cl.allowed);
    QString error;
    const quint16 port = server.listen(static_cast<quint16>(wanted), &error, cl.listenAddress);
    if (port == 0) {
        std::fprintf(stderr, "%s: cannot serve on port %d: %s\n", kDisplayName, wanted,
                     qPrintable(error));
        return 1;
    }
    std::printf("%s: serving the remote page at http://%s:%u/\n", kDisplayName, qPrintable(address),
                unsigned(port));
    std::fflush(stdout);
    const int rc = app.exec();
    std::printf("%s: stopped\n", kDisplayName);
    return rc;
}
