/*
 * Pure arithmetic for the plot window: conversions between columns, frames, seconds and field
 * text, and the clamping of marker nudges. No state is kept between calls.
 */
#include "editor/plot/PlotScale.h"

#include <algorithm>
#include <cmath>

#include "audio/sources/Source.h"
#include "core/Helpers.h"

namespace tessaly::editor::plot {

std::int64_t framesPerColumn(std::int64_t lengthFrames, int width) {
    if (width <= 0 || lengthFrames <= 0)
        return 0;
    // For example, 1,323,000 frames over 400 columns gives 3307 per column. 44,100 frames over 400
    // gives 110, which is raised to 882, so the sound ends at column 50.
    return std::max(lengthFrames / width, kMinFramesPerColumn);
}

std::int64_t frameAtX(int x, std::int64_t framesPerColumn, std::int64_t lengthFrames) {
    // The multiplication is done in 64 bits. A negative (unknown) length leaves the frame
    // unclamped.
    const std::int64_t frame = static_cast<std::int64_t>(std::max(x, 0)) * framesPerColumn;
    return lengthFrames >= 0 ? std::min(frame, lengthFrames) : frame;
}

int xOfFrame(std::int64_t frame, std::int64_t framesPerColumn) {
    if (framesPerColumn <= 0)
        return 0;
    // Division truncates, so column x covers frames x*fpc up to (x+1)*fpc - 1.
    return static_cast<int>(frame / framesPerColumn);
}

double secondsOf(std::int64_t frames) {
    return static_cast<double>(frames) / audio::kEngineRate;
}

std::int64_t framesOf(double seconds) {
    // Written as !(seconds > 0) so that NaN, zero and negatives all give 0.
    if (!(seconds > 0))
        return 0;
    return static_cast<std::int64_t>(std::llround(seconds * audio::kEngineRate));
}

QString timeText(std::int64_t frames) {
    return FormatFixed(secondsOf(frames), 2);
}

std::int64_t framesOfText(const QString& text) {
    double seconds = 0;
    // Unparsable text gives -1, while a parsed negative number gives 0 through framesOf().
    if (!TryFloatOf(text.trimmed(), seconds))
        return -1;
    return framesOf(seconds);
}

std::int64_t nudgeStartLeft(std::int64_t start, std::int64_t stop, std::int64_t step) {
    const std::int64_t moved = start - step;
    // For example, start 500 with step 882 goes to 0. A start already past the stop that stays
    // past it also jumps to 0.
    return (moved < 0 || moved > stop) ? 0 : moved;
}

std::int64_t nudgeStartRight(std::int64_t start, std::int64_t step, std::int64_t lengthFrames) {
    return std::min(start + step, lengthFrames);
}

std::int64_t nudgeStopLeft(std::int64_t stop, std::int64_t step) {
    return std::max<std::int64_t>(stop - step, 0);
}

std::int64_t nudgeStopRight(std::int64_t stop, std::int64_t step, std::int64_t lengthFrames) {
    return std::min(stop + step, lengthFrames);
}

int markerTextX(int x, int width) {
    // For example, with width 400 and x 390, the text starts at 352.
    return x >= width - 20 ? x - 38 : x + 2;
}

} // namespace tessaly::editor::plot
