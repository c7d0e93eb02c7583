#pragma once
// The diagnostic log: "LogFile.txt" in the current folder (which follows the
// open cue file's folder). Every line is opened, written, flushed and closed
// so that nothing is lost when the program stops abruptly.
#include <functional>
#include <QString>

namespace tessaly {

// The "Logging" setting: 0 none, 1 standard lines, 2 also detail lines.
// Callers test the level before composing a line; Log() itself always writes.
int logLevel();
void setLogLevel(int level);

// Appends "hh:nn:ss.zzz - text" and CR LF, then lets pending events run.
// A failure to open the file is reported once through the failure handler.
void Log(const QString& text);

// Receives the first failure to write the log (the program shows it once).
void setLogFailureHandler(std::function<void(const QString&)> handler);

// The log line as written, without the line end (exposed for tests).
QString logLine(const QString& text);

} // namespace tessaly
