#pragma once
// A source delivers a cue's sound as interleaved 32-bit float frames at the
// engine rate. Decoders (FFmpeg files and streams, MIDI, CD) and the tempo
// stream that wraps them all implement this interface. Sources are used by
// one thread at a time: the engine's update thread fills ring buffers from
// them; nothing here is called from the device callback.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessaly::audio {

// Every source delivers this rate; decoders resample files of other rates.
constexpr int kEngineRate = 44100;
// Bytes per sample of the engine's float format: positions in bytes count
// frames x channels x this.
constexpr int kBytesPerSample = 4;

// Error codes of the last failed engine call. The numbered ones keep the
// values that the playback code tests for.
enum class AudioError : int {
    Ok = 0,
    Memory = 1,
    FileOpen = 2,      // the file could not be opened or read
    Driver = 3,        // no usable output driver
    Handle = 5,        // invalid handle
    Format = 6,        // unsupported sample format
    Position = 7,      // invalid position
    Init = 8,          // device not initialised
    Start = 9,         // device or stream could not start
    Already = 14,      // already initialised
    NotAvailable = 37, // requested item not available
    Device = 23,       // illegal device number
    FileFormat = 41,   // unsupported file format
    Codec = 44,        // codec not available / not supported
    Timeout = 40,      // connection timed out
    NoCd = 12,         // no CD drive or no disc in it
    Ended = 45,        // the channel has ended
    Busy = 46,         // the device is busy
    Unknown = -1,
};

const char* describe(AudioError e);

class Source {
public:
    virtual ~Source() = default;

    // 1..8 output channels of this source (1 in mono mode).
    virtual int channels() const = 0;
    // Length in frames at kEngineRate, or -1 when unknown (live streams).
    virtual std::int64_t lengthFrames() const = 0;
    // Reads up to `frames` frames into `out` (frames x channels() floats).
    // Returns the frames written; 0 means the end of the source.
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    // Moves to a frame; false (and AudioError::Position) when not possible.
    virtual bool seek(std::int64_t frame) = 0;
    // Frame position of the next frame read() will deliver.
    virtual std::int64_t positionFrames() const = 0;
    // True when the original material is 8-bit (the playback code refuses it).
    virtual bool isEightBit() const { return false; }
    // Sources that cannot seek (network streams) say so.
    virtual bool canSeek() const { return true; }
};

// Exact conversions between bytes of the engine's float format and seconds.
inline std::int64_t framesToBytes(std::int64_t frames, int channels) {
    return frames * channels * kBytesPerSample;
}
inline std::int64_t bytesToFrames(std::int64_t bytes, int channels) {
    return channels > 0 ? bytes / (channels * kBytesPerSample) : 0;
}
inline double bytesToSeconds(std::int64_t bytes, int channels) {
    return static_cast<double>(bytesToFrames(bytes, channels)) / kEngineRate;
}
inline std::int64_t secondsToBytes(double seconds, int channels) {
    if (!(seconds > 0))
        return 0;
    // Rounded to the nearest frame so that seconds -> bytes -> seconds is exact
    // for every time that is a whole number of frames.
    const auto frames = static_cast<std::int64_t>(seconds * kEngineRate + 0.5);
    return framesToBytes(frames, channels);
}

} // namespace tessaly::audio
