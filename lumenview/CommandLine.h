#pragma once
// lumenview [--secondary] [--host H] [--port N] [--screen N] [--sound S] [--cr]
// The main player connects to 127.0.0.1:5065, the secondary player to the
// port one higher; --port names the port itself. --screen counts screens
// from 1; without it the secondary player takes the last screen and the
// main player the one before it, beside the first screen. --cr ends each
// message with CR instead of the record separator, as tessaly expects from
// network video players 3 and 4.
#include <QString>
#include <QStringList>

#include "mediaslot/SlotSound.h"

namespace tessaly::lumenview {

inline constexpr int kMainPort = 5065;

struct PlayerCommandLine {
    bool secondary = false;
    QString host = QStringLiteral("127.0.0.1");
    int port = kMainPort;
    int screen = 0; // 1-based; 0 = chosen (core/PlayerScreens)
    bool crMessages = false;
    // --sound player|none|wav:FILE: the movies' sound on the system's
    // output, none, or into a WAV file (16-bit, 48 kHz).
    mediaslot::SlotSound sound;
    bool help = false;
    QString error; // not empty when the arguments are wrong
    QString windowTitle() const;
};

PlayerCommandLine parsePlayerCommandLine(const QStringList& args);
QString playerUsage();

} // namespace tessaly::lumenview
