/*
 * Folds each interleaved frame in place: the second sample becomes the mean of the first two, and
 * the first goes silent.
 */
#include "playback/SampleProcs.h"

namespace tessaly::playback {

void monoFoldProc(float* interleaved, std::size_t frames, int channels, void* /*user*/) {
    if (channels < 2)
        return;
    const auto step = static_cast<std::size_t>(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = interleaved + f * step;
        frame[1] = (frame[0] + frame[1]) / 2.0f;
        frame[0] = 0.0f;
    }
}

} // namespace tessaly::playback
