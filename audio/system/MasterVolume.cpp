#include "audio/system/MasterVolume.h"

namespace tessaly::audio {

struct MasterVolume::Mixer {};

MasterVolume::MasterVolume() = default;
MasterVolume::~MasterVolume() = default;

bool MasterVolume::available() const {
    return mixer_ != nullptr;
}

int MasterVolume::get() const {
    return stored_;
}

bool MasterVolume::set(int value0to65535) {
    stored_ = value0to65535;
    return false;
}

} // namespace tessaly::audio
