#pragma once
// The per-buffer sample procedures of a cue's source channel, and the small
// block of state each one reads. They run on the engine's audio thread: they
// read one atomic and touch the buffer in place, nothing else.
#include <atomic>
#include <cstddef>
#include <memory>
#include <QHash>

#include "audio/engine/Engine.h"

namespace tessaly::playback {

// State of one source channel's procedure. Its address stays valid until the
// block is released, which happens only after the engine dropped the channel.
struct ProcBlock {
    std::atomic<int> balance{0}; // -100..100, the pan slider value of the row
};

// Balance (stereo mode): b < 0 lowers the right channel by (1 + b / 100),
// b > 0 the left channel by (1 - b / 100); b = 0 leaves the buffer alone.
// Acts on the first two channels of each frame; a mono buffer is left alone.
void balanceProc(float* interleaved, std::size_t frames, int channels, void* user);

// Mono fold (mono mode): in each frame the second channel becomes the average
// of the first two and the first is silenced. A one-channel buffer (the usual
// case, decoded as mono) has nothing to fold.
void monoFoldProc(float* interleaved, std::size_t frames, int channels, void* user);

// Owns the blocks, one per source channel handle.
class ProcBlocks {
public:
    // The channel's block, made on first use; its address never changes.
    ProcBlock* create(audio::Handle channel, int balance);
    ProcBlock* find(audio::Handle channel) const;
    // Only after the engine no longer runs the channel's procedure.
    void release(audio::Handle channel);
    // Releases the blocks of channels the engine has freed on its own (a cue
    // mixer frees itself and its channel when it ends or is stopped).
    void sweep(const audio::Engine& engine);
    int size() const { return static_cast<int>(blocks_.size()); }

private:
    QHash<audio::Handle, std::shared_ptr<ProcBlock>> blocks_;
};

} // namespace tessaly::playback
