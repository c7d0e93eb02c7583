/*
 * Waits that keep events flowing by running short nested event loops until a deadline passes. A
 * file-level flag marks shutdown, and both wait loops check it before each step. Wait spends the
 * whole remaining time in one step, while WaitUntil polls its condition between steps of at most
 * 10 ms.
 */
#include "core/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace tessaly {
namespace {
bool g_terminating = false;

// Runs a nested event loop for at most ms, returning early when an event
// arrives that might change what the caller waits for.
void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}
} // namespace

bool applicationTerminating() {
    return g_terminating;
}
void setApplicationTerminating(bool terminating) {
    g_terminating = terminating;
}

void Wait(int ms) {
    if (ms <= 0 || !QCoreApplication::instance())
        return;
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    while (!g_terminating) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            break;
        runEventsFor(static_cast<int>(remaining));
    }
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    while (!done() && !g_terminating && QCoreApplication::instance()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            break;
        // The step is capped at 10 ms so done() is checked again soon after it turns true: with 35
        // ms left the steps are 10, 10, 10 and 5.
        runEventsFor(static_cast<int>(std::min<qint64>(remaining, 10)));
    }
    return done();
}

} // namespace tessaly
