#pragma once
// Computes the plot's waveform on a thread of its own so the window can be
// used while a long sound is decoded. It owns its decoder, hands the growing
// scan to the window as queued signals, and stops at its next read once
// cancelled. Destroying it cancels it and waits for that read.
//
// Given a way to open a second decoder of the same sound, it scans the right
// half of the columns with it on a helper thread while its own decoder scans
// the left half: a long compressed sound decodes on two cores.
#include <atomic>
#include <functional>
#include <memory>
#include <QMetaType>
#include <QThread>

#include "editor/plot/WaveformScan.h"

namespace tessaly::audio {
class Source;
}

namespace tessaly::editor::plot {

class ScanThread : public QThread {
    Q_OBJECT
public:
    // Opens another decoder of the sound (nullptr when it cannot).
    using Opener = std::function<std::unique_ptr<audio::Source>()>;

    ScanThread(std::unique_ptr<audio::Source> decoder, int columns, std::int64_t framesPerColumn,
               QObject* parent = nullptr, Opener openSecond = {});
    ~ScanThread() override;

    void cancel() { cancel_.store(true); }
    bool cancelled() const { return cancel_.load(); }

signals:
    // The scan so far; the last one has `done` set unless it was cancelled.
    void scanned(const tessaly::editor::plot::WaveformSnapshot& snapshot);

protected:
    void run() override;

private:
    // The left half here and the right half on a helper thread; false (and
    // nothing scanned) when the second decoder cannot reach the right half.
    bool scanInHalves(WaveformSnapshot& result);

    std::unique_ptr<audio::Source> decoder_;
    int columns_;
    std::int64_t framesPerColumn_;
    Opener openSecond_;
    std::atomic<bool> cancel_{false};
};

} // namespace tessaly::editor::plot

Q_DECLARE_METATYPE(tessaly::editor::plot::WaveformSnapshot)
