#pragma once
// The report of one performance: every GO, stop, fade and pause with its
// time, cue and trigger, when each sound was heard to start, and, where a
// capture device recorded the show, the latency of each GO measured in the
// recording. Written beside the show as a CSV file and a readable HTML page
// named after the show and the performance's start.
#include <cstdint>
#include <map>
#include <QDateTime>
#include <QString>
#include <vector>

namespace tessaly::playback {

struct PerformanceEntry {
    QDateTime at;        // when it happened
    QString event;       // "GO", "Stop", "Stop All", "Fade", "Fade All", "Pause", "Resume"
    int cue = 0;         // 1-based; 0 for the whole show
    QString description; // the cue's description
    QString action;      // what the cue does ("Sound", "Fade out cue 3", ...)
    QString trigger;     // "key", "mouse", "remote", "MIDI", "sync", "auto-advance", "operator"
    // From the GO to the first frame of its sound on its device; -1 unknown.
    double heardAfterMs = -1;
    // From the GO to the onset found in the device's capture; -1 not measured.
    double measuredMs = -1;
    // The sound's device (0: none) and the frame that device was playing at
    // the moment of the GO.
    int device = 0;
    double goPosition = -1;
};

class PerformanceReport {
public:
    // A performance of the show at `showPath` that began at `start`.
    PerformanceReport(const QString& showPath, const QDateTime& start);

    const QString& csvPath() const { return csvPath_; }
    const QString& htmlPath() const { return htmlPath_; }
    const QDateTime& start() const { return start_; }
    std::vector<PerformanceEntry>& entries() { return entries_; }
    const std::vector<PerformanceEntry>& entries() const { return entries_; }
    void setEnd(const QDateTime& end) { end_ = end; }

    // Measures each GO's latency in the captures of the devices that have
    // one (device number -> WAV file): the first frame after the GO at which
    // the recording rises to the GO's sound.
    void measure(const std::map<int, QString>& captures);

    // Both files, each replaced whole; false with the reason.
    bool write(QString* error = nullptr) const;
    QString csv() const;
    QString html() const;

private:
    QString showPath_;
    QDateTime start_, end_;
    QString csvPath_, htmlPath_;
    std::vector<PerformanceEntry> entries_;
};

// The first frame at or after `from` (and before `until`) at which the
// recording jumps well above what it held a few milliseconds before: a sound
// beginning out of silence or over the tail of another. -1 when there is none.
std::int64_t findOnset(const QString& wavPath, std::uint64_t from, std::uint64_t until);

} // namespace tessaly::playback
