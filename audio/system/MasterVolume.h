#pragma once
// The machine's master output volume through the ALSA mixer: the "Master"
// control of the default card, or "PCM" when there is no "Master". Without
// a usable mixer the object still keeps the value it was given.
#include <memory>
#include <string>

namespace tessaly::audio {

class MasterVolume {
public:
    MasterVolume();                                 // the default card
    explicit MasterVolume(const std::string& card); // an ALSA control name such as "hw:0"
    ~MasterVolume();
    MasterVolume(const MasterVolume&) = delete;
    MasterVolume& operator=(const MasterVolume&) = delete;

    bool available() const;
    // 0..65535: the control's current level, or without a mixer the last value set.
    int get() const;
    // Clamps to 0..65535 and stores the value; false when no mixer is available
    // or the control refused it.
    bool set(int value0to65535);
    // The name of the control in use ("Master" or "PCM"), "" without a mixer.
    std::string controlName() const;

private:
    struct Mixer;
    std::unique_ptr<Mixer> mixer_;
    int stored_ = 65535;
};

} // namespace tessaly::audio
