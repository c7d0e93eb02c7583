#include "audio/dsp/Reverb.h"

namespace tessaly::audio {

Reverb::Reverb() = default;

void Reverb::set(const ReverbParams& p) {
    params_ = p;
}

void Reverb::process(float*, std::size_t, int) {}

void Reverb::reset() {}

void Reverb::updateLoopFilters() {}

} // namespace tessaly::audio
