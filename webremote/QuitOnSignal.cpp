/*
 * Turns SIGTERM and SIGINT into QCoreApplication::quit() without doing Qt work in the handler. The
 * handler writes the signal number as one byte into one end of a socket pair. A QSocketNotifier on
 * the other end then calls quit from the event loop.
 */
#include "webremote/QuitOnSignal.h"

#include <csignal>
#include <fcntl.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaly::webremote {
namespace {
// Shared by the handler and the notifier slot: the handler writes to [0], the slot reads [1].
int g_fds[2] = {-1, -1};

void onSignal(int sig) {
    const char b = static_cast<char>(sig);
    [[maybe_unused]] auto n = ::write(g_fds[0], &b, 1);
}
} // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    // If the pair cannot be made, no handler is installed and both signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        const auto n = ::read(g_fds[1], buf, sizeof buf);
        // Several pending bytes are read at once, and only the first signal ever received is
        // recorded.
        if (n > 0 && received_ == 0)
            received_ = buf[0];
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace tessaly::webremote
