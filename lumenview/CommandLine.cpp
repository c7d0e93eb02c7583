/*
 * Turns the player's argument list into a PlayerCommandLine and supplies the usage text. Arguments
 * are read left to right, and a repeated option overwrites its earlier value. Parsing stops at the
 * first error, leaving its text in error and any fields read so far filled in.
 */
#include "lumenview/CommandLine.h"

namespace tessaly::lumenview {

QString PlayerCommandLine::windowTitle() const {
    return secondary ? QStringLiteral("Secondary Video") : QStringLiteral("Tessaly Video");
}

PlayerCommandLine parsePlayerCommandLine(const QStringList& args) {
    PlayerCommandLine cl;
    bool portGiven = false;
    // Index 0 is skipped; only args[1] onward are read as options.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument and moves i past it. At the end of the list it records "<option>
        // needs <what>" and returns empty, and each check after it tests cl.error first so that
        // this message is the one kept.
        const auto value = [&](const char* what) -> QString {
            if (i + 1 >= args.size()) {
                cl.error = QStringLiteral("%1 needs %2").arg(a, QLatin1String(what));
                return {};
            }
            return args[++i];
        };
        if (a == QLatin1String("--secondary")) {
            cl.secondary = true;
        } else if (a == QLatin1String("--cr")) {
            cl.crMessages = true;
        } else if (a == QLatin1String("--sound")) {
            const QString v = value("player, none or wav:FILE");
            using Out = mediaslot::SlotSound::Out;
            if (v == QLatin1String("player"))
                cl.sound = {Out::Device, {}};
            else if (v == QLatin1String("none"))
                cl.sound = {Out::None, {}};
            else if (v.startsWith(QLatin1String("wav:")) && v.size() > 4)
                cl.sound = {Out::File, v.mid(4)};
            else if (cl.error.isEmpty())
                cl.error =
                    QStringLiteral("--sound needs player, none or wav:FILE, not \"%1\"").arg(v);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Only the flag is set here, and parsing goes on, so an error later in the list is
            // still reported.
            cl.help = true;
        } else if (a == QLatin1String("--host")) {
            cl.host = value("a host name or address");
            // A host of only blanks is refused, but a valid host is stored untrimmed.
            if (cl.error.isEmpty() && cl.host.trimmed().isEmpty())
                cl.error = QStringLiteral("--host needs a host name or address");
        } else if (a == QLatin1String("--port")) {
            const QString v = value("a port number");
            bool ok = false;
            // toInt clears ok for text such as "abc", while "70000" parses but fails the range
            // check.
            cl.port = v.toInt(&ok);
            if (cl.error.isEmpty() && (!ok || cl.port < 1 || cl.port > 65535))
                cl.error =
                    QStringLiteral("--port needs a port number from 1 to 65535, not \"%1\"").arg(v);
            // Recorded so that --secondary does not replace an explicit port, whichever of the two
            // comes first.
            portGiven = true;
        } else if (a == QLatin1String("--screen")) {
            const QString v = value("a screen number");
            bool ok = false;
            cl.screen = v.toInt(&ok);
            if (cl.error.isEmpty() && (!ok || cl.screen < 1))
                cl.error =
                    QStringLiteral("--screen needs a screen number from 1, not \"%1\"").arg(v);
        } else {
            // Any argument not matched above, including a stray value, ends parsing.
            cl.error = QStringLiteral("unknown argument \"%1\"").arg(a);
        }
        // The remaining arguments are left unread once an error is set.
        if (!cl.error.isEmpty())
            return cl;
    }
    // For example, "--secondary" alone gives kMainPort + 1, while "--secondary --port 6000" keeps
    // 6000.
    if (cl.secondary && !portGiven)
        cl.port = kMainPort + 1;
    return cl;
}

QString playerUsage() {
    return QStringLiteral(
        "usage: lumenview [--secondary] [--host H] [--port N] [--screen N] [--sound S] "
        "[--cr]\n"
        "  --secondary  be the secondary video player (port 5066 unless --port)\n"
        "  --host H     tessaly's computer (default 127.0.0.1)\n"
        "  --port N     tessaly's video port (default 5065)\n"
        "  --screen N   show on screen N, counted from 1 (default: the secondary player\n"
        "               the last screen, the main player the one before it)\n"
        "  --sound S    the movies' sound: player (this computer's output, the\n"
        "               default), none, or wav:FILE (a WAV file, 16-bit 48 kHz)\n"
        "  --cr         end messages with CR (network video players 3 and 4)");
}

} // namespace tessaly::lumenview
