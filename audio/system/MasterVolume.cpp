/*
 * Reads and sets the master level of an ALSA card as 0..65535. Mixer holds the open simple-mixer
 * handle, the chosen "Master" or "PCM" element and its raw range, and converts between that range
 * and 0..65535. The constructor opens the mixer with ALSA's error output silenced and takes the
 * current level into stored_. stored_ stays the answer of get() whenever no mixer opened or a read
 * fails.
 */
#include "audio/system/MasterVolume.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>

namespace tessaly::audio {

namespace {
constexpr int kFull = 65535;

// A machine without a sound card is normal for us: keep ALSA's complaints
// about it off stderr while the mixer is opened.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
} // namespace

struct MasterVolume::Mixer {
    snd_mixer_t* handle = nullptr;
    snd_mixer_elem_t* elem = nullptr;
    long min = 0;
    long max = 0;
    std::string name;

    // Also closes a handle left open by a failed open(), when the constructor drops the Mixer.
    ~Mixer() {
        if (handle != nullptr) {
            snd_mixer_close(handle);
        }
    }

    // Example with range 0..87: 32768 gives 0.5000076 * 87 = 43.5, rounded to 44. fromRaw(44)
    // gives 33144, which is why get() compares raw values.
    long toRaw(int value) const {
        const double t = static_cast<double>(value) / kFull;
        return min + std::lround(t * static_cast<double>(max - min));
    }
    int fromRaw(long raw) const {
        const double t = static_cast<double>(raw - min) / static_cast<double>(max - min);
        return std::clamp(static_cast<int>(std::lround(t * kFull)), 0, kFull);
    }

    // Looks up index 0 of the named control. An element without playback volume counts as absent,
    // so "PCM" is tried next.
    static snd_mixer_elem_t* find(snd_mixer_t* h, const char* control) {
        snd_mixer_selem_id_t* sid = nullptr;
        if (snd_mixer_selem_id_malloc(&sid) < 0) {
            return nullptr;
        }
        snd_mixer_selem_id_set_index(sid, 0);
        snd_mixer_selem_id_set_name(sid, control);
        snd_mixer_elem_t* e = snd_mixer_find_selem(h, sid);
        snd_mixer_selem_id_free(sid);
        if (e != nullptr && !snd_mixer_selem_has_playback_volume(e)) {
            e = nullptr;
        }
        return e;
    }

    bool open(const std::string& card) {
        if (snd_mixer_open(&handle, 0) < 0) {
            handle = nullptr;
            return false;
        }
        if (snd_mixer_attach(handle, card.c_str()) < 0 ||
            snd_mixer_selem_register(handle, nullptr, nullptr) < 0 || snd_mixer_load(handle) < 0) {
            return false;
        }
        for (const char* control : {"Master", "PCM"}) {
            elem = find(handle, control);
            if (elem != nullptr) {
                name = control;
                break;
            }
        }
        // max <= min is rejected, which also keeps fromRaw from dividing by zero.
        if (elem == nullptr || snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0 ||
            max <= min) {
            elem = nullptr;
            return false;
        }
        return true;
    }

    bool read(long& raw) {
        snd_mixer_handle_events(handle); // non-blocking: picks up changes made elsewhere
        // Only the front-left channel is read, while set() writes all channels.
        return snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &raw) >= 0;
    }
};

MasterVolume::MasterVolume() : MasterVolume(std::string("default")) {}

MasterVolume::MasterVolume(const std::string& card) {
    auto mixer = std::make_unique<Mixer>();
    snd_lib_error_set_handler(quietAlsa);
    const bool opened = mixer->open(card);
    // A null handler restores ALSA's default error output.
    snd_lib_error_set_handler(nullptr);
    if (opened) {
        mixer_ = std::move(mixer);
        long raw = 0;
        if (mixer_->read(raw)) {
            stored_ = mixer_->fromRaw(raw);
        }
    }
}

MasterVolume::~MasterVolume() = default;

bool MasterVolume::available() const {
    return mixer_ != nullptr;
}

int MasterVolume::get() const {
    if (!mixer_) {
        return stored_;
    }
    long raw = 0;
    if (!mixer_->read(raw)) {
        return stored_;
    }
    // Keep the exact value last set while the control still sits on its step.
    return raw == mixer_->toRaw(stored_) ? stored_ : mixer_->fromRaw(raw);
}

bool MasterVolume::set(int value0to65535) {
    // The clamped value is stored even when there is no mixer or ALSA refuses it, so get() returns
    // it in those cases.
    stored_ = std::clamp(value0to65535, 0, kFull);
    if (!mixer_) {
        return false;
    }
    return snd_mixer_selem_set_playback_volume_all(mixer_->elem, mixer_->toRaw(stored_)) >= 0;
}

std::string MasterVolume::controlName() const {
    return mixer_ ? mixer_->name : std::string();
}

} // namespace tessaly::audio
