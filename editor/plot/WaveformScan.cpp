/*
 * Builds per-column minimum and maximum peaks as decoded blocks arrive, and drives that from a
 * Source in scanSource. add() walks each block column by column, so one block can finish one
 * column and start the next; column_ and inColumn_ carry the position between calls. scanSource
 * reads until the scan is full, the source returns no frames, or the cancel flag is seen, and the
 * snapshot's done flag tells a finished scan from a cancelled one.
 */
#include "editor/plot/WaveformScan.h"

#include <algorithm>

#include "audio/sources/Source.h"

namespace tessaly::editor::plot {

WaveformScan::WaveformScan(int columns, std::int64_t framesPerColumn, int channels)
    : columns_(static_cast<std::size_t>(std::max(columns, 0))), framesPerColumn_(framesPerColumn),
      channels_(channels) {
    if (framesPerColumn_ <= 0 || channels_ <= 0)
        column_ = columnCount(); // nothing can be drawn: the scan is full at once
}

bool WaveformScan::add(const float* interleaved, std::size_t frames) {
    const int C = channels_;
    // Index of the sample drawn as the right side: a mono frame uses its one sample for both
    // sides, and with more than two channels the stride C skips the rest.
    const int right = C > 1 ? 1 : 0;
    std::size_t offset = 0;
    while (frames > 0 && column_ < columnCount()) {
        const std::int64_t room = framesPerColumn_ - inColumn_;
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(room, static_cast<std::int64_t>(frames)));
        ColumnPeaks& col = columns_[static_cast<std::size_t>(column_)];
        // Starting from the stored values, which begin at 0, keeps 0 inside every column's range.
        float lMin = col.leftMin, lMax = col.leftMax, rMin = col.rightMin, rMax = col.rightMax;
        const float* p = interleaved + offset * static_cast<std::size_t>(C);
        for (std::size_t i = 0; i < n; ++i, p += C) {
            const float l = p[0];
            const float r = p[right];
            lMin = std::min(lMin, l);
            lMax = std::max(lMax, l);
            rMin = std::min(rMin, r);
            rMax = std::max(rMax, r);
        }
        col.leftMin = lMin;
        col.leftMax = lMax;
        col.rightMin = rMin;
        col.rightMax = rMax;
        offset += n;
        frames -= n;
        framesSeen_ += static_cast<std::int64_t>(n);
        inColumn_ += static_cast<std::int64_t>(n);
        // A column advances only once exactly framesPerColumn frames have gone into it.
        if (inColumn_ == framesPerColumn_) {
            ++column_;
            inColumn_ = 0;
        }
    }
    // Frames left over after the last column are not taken.
    return column_ < columnCount();
}

void WaveformScan::finish() {
    finished_ = true;
}

int WaveformScan::completeColumns() const {
    // Example: 1000 frames per column and a sound that ended after 2500 frames leaves column_ 2
    // with 500 in the third, so 3 columns are complete once finish() is called.
    if (finished_ && inColumn_ > 0)
        return std::min(column_ + 1, columnCount());
    return column_;
}

WaveformSnapshot scanSource(audio::Source& source, int columns, std::int64_t framesPerColumn,
                            const std::atomic<bool>* cancel,
                            const std::function<void(const WaveformScan&)>& progress,
                            std::size_t blockFrames) {
    // At least one channel keeps the block non-empty and the frame stride above zero.
    const int C = std::max(source.channels(), 1);
    WaveformScan scan(columns, framesPerColumn, C);
    std::vector<float> block(blockFrames * static_cast<std::size_t>(C));
    bool ended = false;
    while (!scan.full()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const std::size_t got = source.read(block.data(), blockFrames);
        // A read of zero frames is taken as the end of the sound.
        if (got == 0) {
            ended = true;
            break;
        }
        scan.add(block.data(), got);
        if (progress)
            progress(scan);
    }
    // Only a real end completes a part-filled column; after a cancel it stays incomplete.
    if (ended)
        scan.finish();
    WaveformSnapshot out;
    out.columns = scan.columns();
    out.complete = scan.completeColumns();
    out.done = ended || scan.full();
    return out;
}

} // namespace tessaly::editor::plot
