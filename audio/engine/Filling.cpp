// Ring filling: decode (through the tempo stream) ahead of the mixer, note the
// source position of every frame, wrap at registered loop points and at the
// end of a looping source, and seek by flushing the ring while the audio
// thread keeps out of it. Runs on update threads (or inline when rendering
// offline) with Channel::fillMutex held.
#include "audio/engine/Internals.h"
#include "audio/sources/TempoStream.h"

#include <algorithm>
#include <thread>

namespace tessaly::audio::engine {

void waitWhile(const std::atomic<int>& flag) {
    while (flag.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

namespace {

constexpr std::int64_t kReadFrames = 2048;

const Jump* nextJump(const Channel& c, std::int64_t from) {
    const Jump* best = nullptr;
    for (const Jump& j : c.jumps) {
        if (!j.used && j.at > from && (!best || j.at < best->at))
            best = &j;
    }
    return best;
}

} // namespace

void fillChannel(Channel& c, std::int64_t maxFrames) {
    if (c.asyncSeek.load(std::memory_order_acquire))
        seekLocked(c, c.asyncSeekFrame.load(std::memory_order_relaxed), 0);
    if (c.tempo) {
        const float t = c.tempoNow.load(std::memory_order_relaxed);
        if (t != c.appliedTempo) {
            c.tempo->setTempoPercent(t);
            c.appliedTempo = t;
        }
    }
    const int C = c.channels;
    const auto cap = static_cast<std::int64_t>(c.capacity);
    std::int64_t filled = 0;
    int emptyReads = 0;
    while (filled < maxFrames && !c.sourceEnded) {
        const std::int64_t w = c.writeIdx.load(std::memory_order_relaxed);
        const std::int64_t r = c.readIdx.load(std::memory_order_acquire);
        const std::int64_t space = cap - (w - r);
        if (space <= 0)
            break;
        const std::int64_t slot = w % cap;
        std::int64_t n = std::min({space, cap - slot, kReadFrames, maxFrames - filled});
        const std::int64_t p0 = c.source->positionFrames();
        Jump* jump = const_cast<Jump*>(nextJump(c, p0));
        if (jump)
            n = std::min(n, jump->at - p0);
        const std::size_t got = c.source->read(&c.ring[static_cast<std::size_t>(slot) * C],
                                               static_cast<std::size_t>(n));
        const std::int64_t p1 = c.source->positionFrames();
        if (got == 0) {
            if (c.looping.load(std::memory_order_relaxed) && c.source->canSeek() && p0 > 0 &&
                ++emptyReads < 2 && c.source->seek(0)) {
                c.pendingJump = true;
                continue;
            }
            c.sourceEnded = true;
            c.endIdx.store(w, std::memory_order_release);
            break;
        }
        emptyReads = 0;
        const std::int64_t step = p1 - p0;
        for (std::size_t i = 0; i < got; ++i) {
            std::int64_t p =
                p0 + step * static_cast<std::int64_t>(i) / static_cast<std::int64_t>(got);
            if (i == 0 && c.pendingJump)
                p |= kJumpFlag;
            c.pos[static_cast<std::size_t>(slot) + i] = p;
        }
        c.pendingJump = false;
        c.writeIdx.store(w + static_cast<std::int64_t>(got), std::memory_order_release);
        filled += static_cast<std::int64_t>(got);
        if (jump && p1 >= jump->at && c.source->seek(jump->to)) {
            c.pendingJump = true;
            if (jump->once)
                jump->used = true;
        }
    }
}

bool seekLocked(Channel& c, std::int64_t frame, std::int64_t prefillFrames) {
    c.flushing.store(1, std::memory_order_seq_cst);
    waitWhile(c.busy);
    c.asyncSeek.store(false, std::memory_order_relaxed);
    c.seekWait = false;
    if (!c.source->canSeek() || !c.source->seek(frame)) {
        c.flushing.store(0, std::memory_order_seq_cst);
        return false;
    }
    c.readIdx.store(0, std::memory_order_relaxed);
    c.writeIdx.store(0, std::memory_order_relaxed);
    c.endIdx.store(-1, std::memory_order_relaxed);
    c.sourceEnded = false;
    c.pendingJump = false;
    c.lastPos = frame - 1;
    c.checkedIdx = -1;
    c.playPos.store(frame, std::memory_order_release);
    if (prefillFrames > 0)
        fillChannel(c, prefillFrames);
    c.flushing.store(0, std::memory_order_seq_cst);
    return true;
}

bool skipWithinRingLocked(Channel& c, std::int64_t frame) {
    // Only frames that are the source's own, one after the other, can stand
    // for a seek: a tempo run or a pending seek would sound different.
    if (c.asyncSeek.load(std::memory_order_acquire) ||
        (c.tempo && (c.appliedTempo != 0 || c.tempoNow.load(std::memory_order_relaxed) != 0)))
        return false;
    c.flushing.store(1, std::memory_order_seq_cst);
    waitWhile(c.busy);
    const auto cap = static_cast<std::int64_t>(c.capacity);
    const std::int64_t r = c.readIdx.load(std::memory_order_relaxed);
    const std::int64_t w = c.writeIdx.load(std::memory_order_acquire);
    std::int64_t at = -1;
    std::int64_t expected = -1;
    for (std::int64_t idx = r; idx < w; ++idx) {
        const std::int64_t raw = c.pos[static_cast<std::size_t>(idx % cap)];
        const std::int64_t p = raw & kPosMask;
        // The run from the read point ends at a jump or a gap.
        if (idx > r && ((raw & kJumpFlag) || p != expected))
            break;
        if (p == frame) {
            at = idx;
            break;
        }
        if (p > frame)
            break;
        expected = p + 1;
    }
    if (at >= 0) {
        c.readIdx.store(at, std::memory_order_release);
        c.lastPos = frame - 1;
        c.checkedIdx = -1;
        c.playPos.store(frame, std::memory_order_release);
    }
    c.flushing.store(0, std::memory_order_seq_cst);
    return at >= 0;
}

void applyJumpLocked(Channel& c, const Jump& j) {
    // Frames already in the ring past the loop point are cut off and the
    // source continues at the jump target, as if the jump had been known.
    c.flushing.store(1, std::memory_order_seq_cst);
    waitWhile(c.busy);
    const auto cap = static_cast<std::int64_t>(c.capacity);
    const std::int64_t r = c.readIdx.load(std::memory_order_relaxed);
    const std::int64_t w = c.writeIdx.load(std::memory_order_relaxed);
    std::int64_t prev = c.lastPos;
    bool cut = false;
    for (std::int64_t idx = r; idx < w; ++idx) {
        const std::int64_t raw = c.pos[static_cast<std::size_t>(idx % cap)];
        const std::int64_t p = raw & kPosMask;
        if (!(raw & kJumpFlag) && prev < j.at && p >= j.at) {
            if (c.source->seek(j.to)) {
                c.writeIdx.store(idx, std::memory_order_release);
                c.endIdx.store(-1, std::memory_order_relaxed);
                c.sourceEnded = false;
                c.pendingJump = true;
            }
            cut = true;
            break;
        }
        prev = p;
    }
    // The ring ends right before the loop point and the source stands on it:
    // the filler, which looks for loop points ahead of the source, would read on.
    if (!cut && !c.sourceEnded && !c.pendingJump && prev + 1 == j.at &&
        c.source->positionFrames() == j.at && c.source->seek(j.to)) {
        c.pendingJump = true;
        for (Jump& kept : c.jumps)
            if (kept.notification == j.notification && kept.once)
                kept.used = true;
    }
    // A source that already ended before the loop point has nothing to cut.
    if (c.sourceEnded && c.lastPos < j.at && prev < j.at &&
        c.endIdx.load(std::memory_order_relaxed) >= 0 && j.at <= prev + 1) {
        if (c.source->seek(j.to)) {
            c.endIdx.store(-1, std::memory_order_relaxed);
            c.sourceEnded = false;
            c.pendingJump = true;
        }
    }
    c.flushing.store(0, std::memory_order_seq_cst);
}

void removeJumpLocked(Channel& c, const Jump& j) {
    // A loop released while its jump is already in the ring: cut the ring at
    // the jump and let the source carry on from the loop point instead.
    c.flushing.store(1, std::memory_order_seq_cst);
    waitWhile(c.busy);
    const auto cap = static_cast<std::int64_t>(c.capacity);
    const std::int64_t r = c.readIdx.load(std::memory_order_relaxed);
    const std::int64_t w = c.writeIdx.load(std::memory_order_relaxed);
    std::int64_t prev = c.lastPos;
    for (std::int64_t idx = r; idx < w; ++idx) {
        const std::int64_t raw = c.pos[static_cast<std::size_t>(idx % cap)];
        if ((raw & kJumpFlag) && prev + 1 == j.at) {
            if (c.source->seek(j.at)) {
                c.writeIdx.store(idx, std::memory_order_release);
                c.endIdx.store(-1, std::memory_order_relaxed);
                c.sourceEnded = false;
                c.pendingJump = false;
            }
            break;
        }
        prev = raw & kPosMask;
    }
    // The filler may have jumped without writing a frame since.
    if (c.pendingJump && prev + 1 == j.at && c.source->positionFrames() == j.to &&
        c.source->seek(j.at))
        c.pendingJump = false;
    c.flushing.store(0, std::memory_order_seq_cst);
}

} // namespace tessaly::audio::engine
