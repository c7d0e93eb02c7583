// The blocks run in the device callback: set() and process() must never
// allocate. Counts calls to the global allocator around them.
#include "audio/dsp/ParametricEq.h"
#include "audio/dsp/Reverb.h"
#include "audio/dsp/Slide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<int> allocations{0};
}

// GCC cannot tell that these replace the global pair and warns on free().
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tessaly::audio {
namespace {

TEST(RealTime, SetAndProcessDoNotAllocate) {
    ParametricEqBand band;
    Reverb reverb;
    Slide slide;
    std::vector<float> buf(512 * 8, 0.1f);

    const int before = allocations.load();
    for (int round = 0; round < 20; ++round) {
        const int channels = 1 + round % 8;
        band.set(200.0f + 100.0f * round, 6.0f, round % 2 ? 9.0f : 0.0f);
        band.process(buf.data(), 512, channels);
        reverb.set({-3, round % 3 ? -6.0f : -96.0f, 100.0f * round, 0.3f});
        reverb.process(buf.data(), 512, channels);
        slide.start(0.0f, 1.0f, 256, SlideCurve::Logarithmic);
        for (int i = 0; i < 512; ++i) {
            buf[static_cast<std::size_t>(i)] *= slide.next();
        }
    }
    band.reset();
    reverb.reset();
    EXPECT_EQ(allocations.load(), before);
}

} // namespace
} // namespace tessaly::audio
