/*
 * Converts the dialog's sound controls into numbers: the reverb mix in dB, the speaker labels a
 * device allows, and the channel count of a sound file.
 */
#include "editor/preview/SoundSettings.h"

#include "playback/SoundLoader.h"

namespace tessaly::editor::preview {

double reverbMixDb(int slider) {
    const double r = -static_cast<double>(slider);
    // Cubic in the slider's magnitude: -20 gives -0.012 × 8000 = -96 dB, and -10 gives -12 dB.
    return -0.012 * r * r * r;
}

SpeakerChoices speakerChoices(int speakers) {
    SpeakerChoices c;
    // Each threshold adds one label. For example, 6 speakers allow front, center and rear, but not
    // rear71.
    c.front = speakers > 1;
    c.center = speakers > 3;
    c.rear = speakers > 5;
    c.rear71 = speakers > 7;
    return c;
}

bool matrixAllowed(int speakers, int fileChannels) {
    return speakers > 3 && fileChannels > 2;
}

int soundFileChannels(const QString& path) {
    if (path.isEmpty())
        return 0;
    const std::unique_ptr<audio::Source> source = playback::openForFacts(path);
    return source ? source->channels() : 0;
}

} // namespace tessaly::editor::preview
