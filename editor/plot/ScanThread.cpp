#include "editor/plot/ScanThread.h"

#include <QElapsedTimer>

#include "audio/sources/Source.h"

namespace tessaly::editor::plot {

namespace {
// How often the window is handed the scan while it grows.
constexpr qint64 kProgressMs = 40;
} // namespace

ScanThread::ScanThread(std::unique_ptr<audio::Source> decoder, int columns,
                       std::int64_t framesPerColumn, QObject* parent)
    : QThread(parent), decoder_(std::move(decoder)), columns_(columns),
      framesPerColumn_(framesPerColumn) {
    qRegisterMetaType<WaveformSnapshot>();
}

ScanThread::~ScanThread() {
    cancel();
    wait();
}

void ScanThread::run() {
    if (!decoder_)
        return;
    QElapsedTimer sinceLast;
    sinceLast.start();
    const auto progress = [&](const WaveformScan& scan) {
        if (sinceLast.elapsed() < kProgressMs || cancelled())
            return;
        sinceLast.restart();
        emit scanned(WaveformSnapshot{scan.columns(), scan.completeColumns(), false});
    };
    WaveformSnapshot result = scanSource(*decoder_, columns_, framesPerColumn_, &cancel_, progress);
    decoder_.reset();
    if (!cancelled())
        emit scanned(result);
}

} // namespace tessaly::editor::plot
