#pragma once
// Flushes denormal floats to zero while a DSP block runs: decaying feedback
// paths would otherwise crawl through the slow denormal range in silence.
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tessaly::audio {

class DenormalGuard {
public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalGuard() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | 0x8040u);
    } // FTZ | DAZ
    ~DenormalGuard() {
        _mm_setcsr(saved_);
    }

private:
    unsigned int saved_;
#else
    DenormalGuard() = default;
#endif

public:
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;
};

} // namespace tessaly::audio
