#pragma once
// The machine's master output volume through the ALSA mixer: the "Master"
// control of the default card, or "PCM" when there is no "Master".
#include <memory>

namespace tessaly::audio {

class MasterVolume {
public:
    MasterVolume();
    ~MasterVolume();
    MasterVolume(const MasterVolume&) = delete;
    MasterVolume& operator=(const MasterVolume&) = delete;

    bool available() const;
    // 0..65535; without a mixer, the last value given to set().
    int get() const;
    // Returns false (and only stores the value) when no mixer is available.
    bool set(int value0to65535);

private:
    struct Mixer;
    std::unique_ptr<Mixer> mixer_;
    int stored_ = 65535;
};

} // namespace tessaly::audio
