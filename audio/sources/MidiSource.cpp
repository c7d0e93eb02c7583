#include "audio/sources/MidiSource.h"

namespace tessaly::audio {

std::unique_ptr<Source> openMidi(const std::string&, AudioError& err) {
    err = AudioError::NotAvailable;
    return nullptr;
}

std::string findSoundFont() {
    return {};
}

} // namespace tessaly::audio
