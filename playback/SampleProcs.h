#pragma once
// The per-buffer sample procedure of a mono-mode cue's source channel. It runs
// on the engine's audio thread and touches the buffer in place, nothing else.
// (In stereo mode the cue's balance is its channel's pan, which the engine
// applies itself.)
#include <cstddef>

namespace tessaly::playback {

// Mono fold (mono mode): in each frame the second channel becomes the average
// of the first two and the first is silenced. A one-channel buffer (the usual
// case, decoded as mono) has nothing to fold.
void monoFoldProc(float* interleaved, std::size_t frames, int channels, void* user);

} // namespace tessaly::playback
