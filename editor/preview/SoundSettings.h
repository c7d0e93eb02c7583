#pragma once
// The sound settings of the cue edit dialog as numbers: the equaliser bands,
// the reverb mix law, the wheel steps, and which speaker choices a device and
// a file allow.
#include <array>
#include <QString>

namespace tessaly::editor::preview {

// Centre frequencies of the equaliser sliders 1..5.
inline constexpr std::array<float, 5> kEqCenters{80.0f, 250.0f, 1000.0f, 4000.0f, 8000.0f};

// The reverb mix slider (-20..0) in dB: a cubic law, 0 dB at 0, -96 dB at -20.
double reverbMixDb(int slider);

// Mouse-wheel notches: each adds the step (1, or 1/(L - 1) for L wheel-scroll
// lines) and a slider moves by one once 0.99 is reached.
struct WheelNotches {
    double step = 1.0;
    double accumulator = 0;
    void setScrollLines(int lines) { step = lines > 1 ? 1.0 / (lines - 1) : 1.0; }
    // True when this notch moves the slider.
    bool notch() {
        accumulator += step;
        if (accumulator < 0.99)
            return false;
        accumulator = 0;
        return true;
    }
};

// Which speaker labels a device with `speakers` outputs allows.
struct SpeakerChoices {
    bool all = true;
    bool front = false;
    bool center = false;
    bool rear = false;
    bool rear71 = false;
};
SpeakerChoices speakerChoices(int speakers);

// "Matrix" needs a device of more than 3 speakers and a file of more than 2 channels.
bool matrixAllowed(int speakers, int fileChannels);

// Channels of a sound file as the loader would decode it; 0 when it cannot be opened.
int soundFileChannels(const QString& path);

} // namespace tessaly::editor::preview
