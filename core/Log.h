#pragma once
// The diagnostic log: "LogFile.txt" in the current folder (which follows the
// open cue file's folder). The file is found once per folder and kept open;
// every line goes to the kernel whole, in one write, so nothing already logged
// is lost when the program stops abruptly. Logging never runs the event loop:
// a line costs a few microseconds and nothing else happens meanwhile.
#include <functional>
#include <QString>

namespace tessaly {

// The "Logging" setting: 0 none, 1 standard lines, 2 also detail lines.
// Callers test the level before composing a line; Log() itself always writes.
int logLevel();
void setLogLevel(int level);

// Appends "HH:mm:ss.zzz - text" and CR LF in 8-bit text. A log file removed or
// renamed while the program runs is created again at the next line. A log
// that cannot be written is reported once (per folder) through the failure
// handler, and lines are dropped without delay until it can be written again.
void Log(const QString& text);

// Receives a failure to write the log. Called outside the logger's lock, on
// the thread that logged; it must not wait (the program shows a notice).
void setLogFailureHandler(std::function<void(const QString&)> handler);

// The log line as written, without the line end (exposed for tests).
QString logLine(const QString& text);

// Closes the log file; the next line finds it again (tests, shutdown).
void closeLog();

} // namespace tessaly
