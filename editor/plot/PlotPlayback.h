#pragma once
// What the plot window needs to hear a sound between its start and stop
// points: a stream of the file in a mixer of its own on the current device,
// started at a position, stopped or sent back to the start at the stop
// point, and its play position. EnginePlotPlayback does this on the sound
// engine; tests may give their own.
#include <cstdint>
#include <QString>

#include "audio/engine/Engine.h"

namespace tessaly::editor::plot {

class PlotPlayback {
public:
    virtual ~PlotPlayback() = default;
    // Opens the file for playing; false (nothing open) when it cannot be played.
    virtual bool open(const QString& path) = 0;
    // Stops and frees what open() made. Safe when nothing is open.
    virtual void close() = 0;
    // Plays from `startFrame`; false with the engine's error code on failure.
    virtual bool play(std::int64_t startFrame, int& errorCode) = 0;
    virtual void stop() = 0;
    // At `stopFrame` playing stops, or with `loop` goes on from `startFrame`.
    // A stop point at or before the start, or at the end, plays to the end.
    virtual void setStopPoint(std::int64_t stopFrame, std::int64_t startFrame, bool loop) = 0;
    // Frame being played (-1 when nothing is open) and whether it plays.
    virtual std::int64_t positionFrames() const = 0;
    virtual bool isPlaying() const = 0;
};

// The engine's own playback: a decoder chosen by the file's extension as the
// loader chooses it, in a cue mixer on the engine's current device (which the
// cue edit dialog has made current) or on the audition output, not freed at
// its end so Test can be pressed again. The stop point is a position notification run on the mixing
// thread: a sample-accurate jump back to the start point, or a stop.
class EnginePlotPlayback final : public PlotPlayback {
public:
    explicit EnginePlotPlayback(audio::Engine& engine);
    ~EnginePlotPlayback() override;

    bool open(const QString& path) override;
    void close() override;
    bool play(std::int64_t startFrame, int& errorCode) override;
    void stop() override;
    void setStopPoint(std::int64_t stopFrame, std::int64_t startFrame, bool loop) override;
    std::int64_t positionFrames() const override;
    bool isPlaying() const override;

    audio::Handle mixer() const { return mixer_; }
    // The device the next open() plays on (initialised and started by the
    // caller); 0: the engine's current device.
    void setDevice(int device) { device_ = device; }

private:
    void removeStopNotification();

    audio::Engine& engine_;
    audio::Handle channel_ = 0;
    audio::Handle mixer_ = 0;
    audio::Handle stopNote_ = 0;
    int channels_ = 0;
    int device_ = 0;
    std::int64_t lengthFrames_ = -1;
};

} // namespace tessaly::editor::plot
