#pragma once
// Minimal RIFF/WAVE reading and writing for our own files: the demo show's
// tones, the capture device and test fixtures. Real decoding of every format
// goes through the FFmpeg source; this exists so that writing never needs it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tessaly::audio {

enum class WavSampleFormat { Pcm16, Float32 };

// Writes interleaved float frames. The header is rewritten with the current
// sizes on every flush() and on close(), so a file that is still growing is
// always a valid WAV file up to the last flush.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int channels, int sampleRate,
              WavSampleFormat format = WavSampleFormat::Pcm16);
    bool isOpen() const { return file_ != nullptr; }
    // Appends frames (channels() floats each, nominal range -1..1; PCM is clipped).
    bool write(const float* interleaved, std::size_t frames);
    bool flush();
    bool close();

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::uint64_t framesWritten() const { return frames_; }

private:
    bool writeHeader();

    std::FILE* file_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
    WavSampleFormat format_ = WavSampleFormat::Pcm16;
    std::uint64_t frames_ = 0;
    std::vector<unsigned char> scratch_;
};

struct WavData {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples; // interleaved
    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Reads a PCM 8/16/24/32-bit or float WAV file. Returns false on anything else.
bool readWav(const std::string& path, WavData& out, std::string* error = nullptr);

// Reads `frames` frames from `firstFrame` on without reading the rest of the
// file (a long capture); fewer when the file ends sooner.
bool readWavFrames(const std::string& path, std::uint64_t firstFrame, std::size_t frames,
                   WavData& out, std::string* error = nullptr);

// Convenience for generated fixtures: writes all frames and closes.
bool writeWav(const std::string& path, const WavData& data,
              WavSampleFormat format = WavSampleFormat::Pcm16);

} // namespace tessaly::audio
