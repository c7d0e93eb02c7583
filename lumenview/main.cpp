// lumenview: the video player of tessaly. It connects to tessaly's video port
// as the main (or --secondary) player and shows the videos, pictures and live
// feeds that tessaly's cues ask for, full screen on its own screen.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QScreen>
#include <QSurfaceFormat>

#include "core/PlayerScreens.h"
#include "core/RuntimeDir.h"
#include "lumenview/CommandLine.h"
#include "lumenview/PlayerControl.h"
#include "lumenview/TessalyLink.h"
#include "lumenview/VideoWindow.h"
#include "mediaslot/MediaSlot.h"

using namespace tessaly::lumenview;

int main(int argc, char** argv) {
    tessaly::ensureRuntimeDir();
    QApplication app(argc, argv);
    // libmpv needs the C locale for numbers (QApplication set the user's).
    std::setlocale(LC_NUMERIC, "C");
    const PlayerCommandLine cl = parsePlayerCommandLine(QApplication::arguments());
    if (cl.help) {
        std::printf("%s\n", qPrintable(playerUsage()));
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "lumenview: %s\n%s\n", qPrintable(cl.error),
                     qPrintable(playerUsage()));
        return 2;
    }
    QApplication::setApplicationName(cl.windowTitle());

    PlayerControl control(cl.sound);
    for (Layer* layer : control.layers())
        if (!layer->slot->isValid()) {
            std::fprintf(stderr, "lumenview: %s\n", qPrintable(layer->slot->startError()));
            return 1;
        }
    VideoWindow window(cl.windowTitle(), control.layers());
    TessalyLink link(cl.host, static_cast<quint16>(cl.port));
    if (cl.crMessages)
        link.setMessageEnd('\r');

    QObject::connect(&link, &TessalyLink::commands, &control, &PlayerControl::handle);
    QObject::connect(&control, &PlayerControl::send, &link, &TessalyLink::send);
    QObject::connect(&control, &PlayerControl::redraw, &window, [&] {
        window.setTopLayer(control.topLayer());
        window.update();
    });
    // "close" ends the program at once: tessaly starts a new player 100 ms
    // later on a reset, and there is nothing to save. The media are stopped
    // already; the libraries' own teardown (GL, libmpv's threads) is skipped.
    QObject::connect(
        &control, &PlayerControl::closeAsked, &app,
        [&] {
            window.hide();
            link.flush();
            std::fflush(nullptr);
            std::_Exit(0);
        },
        Qt::QueuedConnection);
    // The screen asked for, or one of this player's own (see PlayerScreens).
    const auto screen = [&] {
        QList<QRect> screens;
        for (const QScreen* s : QGuiApplication::screens())
            screens << s->geometry();
        const QScreen* primary = QGuiApplication::primaryScreen();
        return tessaly::videoPlayerScreen(
            screens, primary ? primary->geometry().center() : QPoint(), cl.secondary, cl.screen);
    };
    QObject::connect(&control, &PlayerControl::restoreAsked, &window,
                     [&] { window.showOnScreen(screen()); });

    window.showOnScreen(screen());
    link.start();
    std::fprintf(stderr, "lumenview: %s, connecting to %s:%d\n", qPrintable(cl.windowTitle()),
                 qPrintable(cl.host), cl.port);
    return app.exec();
}
