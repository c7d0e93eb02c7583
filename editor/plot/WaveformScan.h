#pragma once
// The plot's waveform: for every paint-box column the smallest and largest
// sample of the left and right channel over the frames that column covers.
// Fed block by block by whoever decodes the sound; knows nothing of threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaly::audio {
class Source;
}

namespace tessaly::editor::plot {

// Sample range of one column. The range always holds 0 (the centre line), so
// a column nobody fed and a silent one both read as all zeros.
struct ColumnPeaks {
    float leftMin = 0.0f;
    float leftMax = 0.0f;
    float rightMin = 0.0f;
    float rightMax = 0.0f;
    float leftPeak() const { return leftMax > -leftMin ? leftMax : -leftMin; }
    float rightPeak() const { return rightMax > -rightMin ? rightMax : -rightMin; }
};

class WaveformScan {
public:
    // `channels` of the frames to come: a mono sound shows its one channel on
    // both sides; of more than two the first two are drawn.
    WaveformScan(int columns, std::int64_t framesPerColumn, int channels);

    // Takes the next `frames` interleaved frames. Returns false once the last
    // column is full: what follows is past the paint box.
    bool add(const float* interleaved, std::size_t frames);
    // The sound has ended: a column it only partly covered counts as complete.
    void finish();

    int columnCount() const { return static_cast<int>(columns_.size()); }
    // Columns that will not change any more, from the left.
    int completeColumns() const;
    bool full() const { return column_ >= columnCount(); }
    std::int64_t framesSeen() const { return framesSeen_; }
    const std::vector<ColumnPeaks>& columns() const { return columns_; }

private:
    std::vector<ColumnPeaks> columns_;
    std::int64_t framesPerColumn_ = 0;
    int channels_ = 0;
    int column_ = 0;              // column the next frame falls in
    std::int64_t inColumn_ = 0;   // frames of that column seen so far
    std::int64_t framesSeen_ = 0; // frames taken into columns
    bool finished_ = false;
};

// A view of the scan as it stands, handed from the scanning thread.
struct WaveformSnapshot {
    std::vector<ColumnPeaks> columns;
    int complete = 0;  // columns that will not change any more
    bool done = false; // the scan has ended (whole sound or last column)
};

// Decodes `source` from its current position into a scan of `columns`
// columns, reading `blockFrames` at a time, until the sound ends, the last
// column is full or `cancel` is set (checked before every read). `progress`
// (may be empty) gets the scan after each block; the result is the scan as
// it ended.
WaveformSnapshot scanSource(audio::Source& source, int columns, std::int64_t framesPerColumn,
                            const std::atomic<bool>* cancel = nullptr,
                            const std::function<void(const WaveformScan&)>& progress = {},
                            std::size_t blockFrames = 8192);

} // namespace tessaly::editor::plot
