#pragma once
// Sound files for the plot and speaker tests, written with our own WAV writer
// into a temporary folder.
#include <cmath>
#include <functional>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "audio/io/WavFile.h"

namespace tessaly::test {

// Writes `frames` float frames of `channels` channels at 44100 Hz; sample(frame,
// channel) gives each value.
inline QString writeTestWav(const QTemporaryDir& dir, const QString& name, int channels,
                            std::size_t frames,
                            const std::function<float(std::size_t, int)>& sample) {
    audio::WavData data;
    data.channels = channels;
    data.sampleRate = 44100;
    data.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data.samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                sample(f, c);
    const QString path = dir.filePath(name);
    audio::writeWav(path.toStdString(), data, audio::WavSampleFormat::Float32);
    return path;
}

// A 440 Hz tone at half level on every channel.
inline QString writeToneWav(const QTemporaryDir& dir, const QString& name, double seconds,
                            int channels = 2) {
    return writeTestWav(
        dir, name, channels, static_cast<std::size_t>(seconds * 44100), [](std::size_t f, int) {
            return 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * f / 44100));
        });
}

} // namespace tessaly::test
