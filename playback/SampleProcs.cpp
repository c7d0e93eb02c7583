#include "playback/SampleProcs.h"

namespace tessaly::playback {

void balanceProc(float* interleaved, std::size_t frames, int channels, void* user) {
    if (channels < 2 || !user)
        return;
    const int b = static_cast<const ProcBlock*>(user)->balance.load(std::memory_order_relaxed);
    if (b == 0)
        return;
    // The quieter side is the one away from the balance.
    const std::size_t side = b < 0 ? 1 : 0;
    const float gain = b < 0 ? 1.0f + b / 100.0f : 1.0f - b / 100.0f;
    const auto step = static_cast<std::size_t>(channels);
    for (std::size_t f = 0; f < frames; ++f)
        interleaved[f * step + side] *= gain;
}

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

ProcBlock* ProcBlocks::create(audio::Handle channel, int balance) {
    // A channel that has a block keeps it: a procedure may already hold its address.
    if (ProcBlock* existing = find(channel)) {
        existing->balance.store(balance);
        return existing;
    }
    auto block = std::make_shared<ProcBlock>();
    block->balance.store(balance);
    blocks_.insert(channel, block);
    return block.get();
}

ProcBlock* ProcBlocks::find(audio::Handle channel) const {
    const auto it = blocks_.constFind(channel);
    return it == blocks_.constEnd() ? nullptr : it.value().get();
}

void ProcBlocks::release(audio::Handle channel) {
    blocks_.remove(channel);
}

void ProcBlocks::sweep(const audio::Engine& engine) {
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        // channelCount fails once the handle no longer names a live channel.
        if (engine.channelCount(it.key()) <= 0)
            it = blocks_.erase(it);
        else
            ++it;
    }
}

} // namespace tessaly::playback
