/*
 * Runs the waveform scan off the GUI thread. run() either splits the columns between its own
 * decoder and a second one on a helper thread, or falls back to one scanSource pass over all
 * columns with decoder_. Both paths emit scanned() with a partial snapshot no more often than
 * every kProgressMs while the scan grows, then one final snapshot unless cancel() was called. The
 * cancel flag is shared with scanSource, which checks it before each read, so cancelling stops
 * both decoders at their next block.
 */
#include "editor/plot/ScanThread.h"

#include <mutex>
#include <QElapsedTimer>
#include <thread>

#include "audio/sources/Source.h"

namespace tessaly::editor::plot {

namespace {
// How often the window is handed the scan while it grows.
constexpr qint64 kProgressMs = 40;
// Below this many columns one decoder is quicker than opening a second.
constexpr int kMinColumnsForHalves = 8;
} // namespace

ScanThread::ScanThread(std::unique_ptr<audio::Source> decoder, int columns,
                       std::int64_t framesPerColumn, QObject* parent, Opener openSecond)
    : QThread(parent), decoder_(std::move(decoder)), columns_(columns),
      framesPerColumn_(framesPerColumn), openSecond_(std::move(openSecond)) {
    // Queued signal delivery across threads needs the snapshot type registered with Qt's meta-type
    // system.
    qRegisterMetaType<WaveformSnapshot>();
}

ScanThread::~ScanThread() {
    // Cancel first so the scan stops at its next read; wait() then blocks until run() has
    // returned, so decoder_ is not destroyed while in use.
    cancel();
    wait();
}

void ScanThread::run() {
    if (!decoder_)
        return;
    WaveformSnapshot result;
    // When this returns false nothing has been scanned yet, so the whole range is scanned with
    // decoder_ from its current position.
    if (!scanInHalves(result)) {
        QElapsedTimer sinceLast;
        sinceLast.start();
        const auto progress = [&](const WaveformScan& scan) {
            // Partial snapshots are throttled to one per kProgressMs, and none is sent once
            // cancelled.
            if (sinceLast.elapsed() < kProgressMs || cancelled())
                return;
            sinceLast.restart();
            emit scanned(WaveformSnapshot{scan.columns(), scan.completeColumns(), false});
        };
        result = scanSource(*decoder_, columns_, framesPerColumn_, &cancel_, progress);
    }
    decoder_.reset();
    // A cancelled scan emits no final snapshot.
    if (!cancelled())
        emit scanned(result);
}

bool ScanThread::scanInHalves(WaveformSnapshot& result) {
    // Halves are used only with an opener, at least kMinColumnsForHalves columns and at least two
    // hardware threads.
    if (!openSecond_ || columns_ < kMinColumnsForHalves || QThread::idealThreadCount() < 2)
        return false;
    const int left = columns_ / 2;
    // Example: 476 columns at 1000 frames each gives left = 238 and split = 238000, so the helper
    // scans the other 238 columns from frame 238000.
    const std::int64_t split = static_cast<std::int64_t>(left) * framesPerColumn_;
    std::unique_ptr<audio::Source> second = openSecond_();
    // A second decoder with another channel count, or one that cannot seek to the split, is
    // dropped and the single-decoder path runs instead.
    if (!second || second->channels() != decoder_->channels() || !second->seek(split))
        return false;

    std::mutex mutex;
    // Shared by the helper (writer) and this thread (reader in merged); every access holds mutex.
    WaveformSnapshot right; // the helper's scan as it stands
    std::thread helper([&] {
        const auto progress = [&](const WaveformScan& scan) {
            std::lock_guard<std::mutex> lock(mutex);
            right = WaveformSnapshot{scan.columns(), scan.completeColumns(), false};
        };
        WaveformSnapshot r =
            scanSource(*second, columns_ - left, framesPerColumn_, &cancel_, progress);
        std::lock_guard<std::mutex> lock(mutex);
        // The helper's final scan replaces its last progress view.
        right = std::move(r);
    });

    // Both halves side by side: columns complete from the left only once the
    // left half is.
    const auto merged = [&](const WaveformSnapshot& l, bool leftDone) {
        WaveformSnapshot out = l;
        // Cut to the left half, then the helper's columns are appended; the final resize pads with
        // zero peaks while the helper has not produced its columns yet.
        out.columns.resize(static_cast<std::size_t>(left));
        std::lock_guard<std::mutex> lock(mutex);
        out.columns.insert(out.columns.end(), right.columns.begin(), right.columns.end());
        out.columns.resize(static_cast<std::size_t>(columns_));
        const bool leftFull = leftDone && l.complete == left;
        // Right-half columns count as complete only after the whole left half is: with left 238, a
        // finished full left half and 100 complete on the right gives 338; otherwise only the left
        // count.
        out.complete = leftFull ? left + right.complete : l.complete;
        // A left half that ended early is the end of the sound.
        out.done = leftDone && (!leftFull || right.done);
        return out;
    };
    QElapsedTimer sinceLast;
    sinceLast.start();
    const auto progress = [&](const WaveformScan& scan) {
        if (sinceLast.elapsed() < kProgressMs || cancelled())
            return;
        sinceLast.restart();
        emit scanned(
            merged(WaveformSnapshot{scan.columns(), scan.completeColumns(), false}, false));
    };
    const WaveformSnapshot l = scanSource(*decoder_, left, framesPerColumn_, &cancel_, progress);
    // After join the helper no longer writes right, so the final merge sees its finished scan.
    helper.join();
    result = merged(l, l.done);
    return true;
}

} // namespace tessaly::editor::plot
