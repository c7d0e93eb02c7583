/*
 * Turns SIGTERM and SIGINT into a call on the Qt event loop. The handler writes one byte into a
 * socket pair, and a QSocketNotifier on the other end reads it and runs the callback.
 */
#include "app/SignalBridge.h"

#include <csignal>
#include <fcntl.h>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaly {
namespace {
int g_fds[2] = {-1, -1};

void handler(int) {
    const char b = 1;
    // The write end is non-blocking, so a full socket drops the byte instead of stalling the
    // handler.
    [[maybe_unused]] auto n = ::write(g_fds[0], &b, 1);
}
} // namespace

void SignalBridge::catchSignals() {
    // Sets up only once per process.
    if (g_fds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        g_fds[0] = g_fds[1] = -1;
        return;
    }
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

SignalBridge::SignalBridge(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    catchSignals();
    if (g_fds[1] < 0)
        return;
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Reads up to 16 bytes at once, so signals that arrived together lead to one callback.
        [[maybe_unused]] auto n = ::read(g_fds[1], buf, sizeof buf);
        if (onSignal_)
            onSignal_();
    });
}

SignalBridge::~SignalBridge() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace tessaly
