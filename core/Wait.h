#pragma once
// Waits that keep the program responsive: they run the event loop in small
// steps, so timers, sockets and nested handlers go on while they wait.
#include <functional>

namespace tessaly {

// Returns after ms milliseconds, processing events meanwhile. Wait(0) returns
// at once without processing anything. Stops early when the application quits.
void Wait(int ms);

// Processes events in steps of at most 10 ms until done() or the time-out.
// Returns done() at the end.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// Set once the application is closing down; waits return at once from then on.
bool applicationTerminating();
void setApplicationTerminating(bool terminating);

} // namespace tessaly
