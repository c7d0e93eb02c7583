#include "audio/dsp/ParametricEq.h"

namespace tessaly::audio {

ParametricEqBand::ParametricEqBand() = default;

ParametricEqBand::Coeffs ParametricEqBand::design(float, float, float) {
    return {};
}

void ParametricEqBand::set(float centerHz, float bandwidthSemitones, float gainDb) {
    centerHz_ = centerHz;
    bandwidth_ = bandwidthSemitones;
    gainDb_ = gainDb;
}

void ParametricEqBand::process(float*, std::size_t, int) {}

void ParametricEqBand::reset() {
    state_ = {};
}

bool ParametricEqBand::bypassed() const {
    return gainDb_ == 0.0f && settled_;
}

} // namespace tessaly::audio
