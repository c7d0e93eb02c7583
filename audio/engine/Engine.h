#pragma once
// The sound engine: output devices, cue mixers and the source channels that
// play in them, with attributes, slides, notifications, effects and sample
// procedures. Everything runs at kEngineRate on interleaved 32-bit floats.
//
// Public API in short (every call returns false / 0 / -1 on failure and sets
// lastError(), which is kept per calling thread):
//   Devices    deviceCount(), deviceInfo(n) for n = 1..count; initDevice(n)
//              (lazy), setCurrentDevice(n) (fails with Init until initialised),
//              startDevice/stopDevice/freeDevice(n), setOutputLevel(0..1),
//              framesOut(n) (the device's output frame counter), deviceFailed(n).
//              EngineConfig::devices = "null[,CH]" or "wav:FILE.wav[,CH]" replaces
//              the PortAudio list by that device (several, one per line, by
//              those devices); with no PortAudio output the list is the null
//              device.
//   Channels   createChannel(source) -> source channel handle (usually a
//              TempoStream); createMixer(channels = current device's) -> cue
//              mixer; addToMixer(mixer, channel, Routing) with a row-major
//              outputs x inputs matrix (up to 8 x 8) and optional down-mix; the
//              ring buffer is prefilled here so that play() only flips a state.
//              play(restart), pause, stop, state; a mixer ends (and, with
//              autoFree, frees itself and its channel) when its source ends;
//              stop() on an autoFree mixer frees it as well.
//   Attributes setAttribute/getAttribute/slideAttribute/isSliding for Volume
//              (0..1), Pan (-1..1), Tempo (percent). A volume slide to -1 fades
//              to silence and then stops the mixer. The volume curve applies to
//              volumes set or slid from then on.
//   Positions  length/position/setPosition in bytes of float frames (frames x
//              channels x 4); bytesToSeconds/secondsToBytes. Positions always
//              refer to the source (file), whatever the tempo.
//   Level      level(handle, left, right): peaks (0..1) of the last buffer.
//   Notify     addNotification(channel, Notification) for End, Position (exact
//              byte position) and SlideEnd; MixingThread ones run on the audio
//              thread at the exact frame (real-time-safe work only: a loop jump
//              with setPosition, a slide), Deferred ones go through the installed
//              dispatcher (or wait for runPendingNotifications()); once or
//              repeating; removeNotification(handle). A position notification
//              with jumpToBytes set makes the ring continue at that position
//              right after the notification's frame: a sample-accurate loop.
//              Other position notifications at a loop's jump point fire only
//              once the source goes on past it (the loop released); one with
//              stopsMixer stops its mixer at its exact frame.
//   Effects    addEq/setEq/getEq (centre Hz, bandwidth semitones, gain dB; up to
//              5 per channel), addReverb/setReverb/getReverb (1 per channel),
//              removeEffect; addSampleProc/removeSampleProc run per buffer.
//   Offline    render(device, out, frames) and renderMixer(mixer, out, frames)
//              mix synchronously through the same code as the device callback,
//              filling rings inline (the device must not be started).
//
// Handles: a mixer handle may stand for its channel (attributes, positions,
// notifications, effects) and a channel handle for its mixer (play, pause,
// stop, state, level). Error codes: Handle (5) invalid handle, Position (7),
// Start (9) play on a device that is not started, Init (8), Device (23) bad
// device number, Format (6) the device refuses 44100 Hz float, Already (14),
// Busy (46) a call the audio thread may not make, or render on a started device.
//
// Threads: the device callback never locks, allocates or touches the disk. Each
// channel has a ring of bufferMs filled ahead by the update threads (decode ->
// tempo); tempo changes are heard once the ring has played out (bufferMs) unless
// the caller re-seeks. Mixing-time procedures may call setPosition,
// setAttribute, slideAttribute, getAttribute, position, play, pause, stop and
// setLooping; anything else fails with Busy. A setPosition there that matches a
// prepared jump is free; any other goes through the filler and leaves the rest
// of that buffer silent. SlideEnd carries the Attribute; a volume slide to -1
// fires SlideEnd (not End) and frees an autoFree mixer.
//
// Starts, pauses and stops are ramped over kRampFrames (2.9 ms) so that they do
// not click; the first ramped frame is the first frame of the source, nothing is
// dropped. Routing::rampIn = false starts at full level on the first frame.
#include "audio/dsp/Reverb.h"
#include "audio/dsp/Slide.h"
#include "audio/dsp/VolumeLaw.h"
#include "audio/engine/OutputMeter.h"
#include "audio/sources/Source.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaly::audio {

using Handle = std::uint32_t; // 0 is never a valid handle

enum class PlayState { Stopped = 0, Playing = 1, Paused = 3 };
enum class Attribute { Volume = 1, Pan = 2, Tempo = 4 };
enum class NotifyEvent { End, Position, SlideEnd };
enum class Delivery { Deferred, MixingThread };

// Frames over which starts, pauses and stops are ramped.
constexpr int kRampFrames = 128;
constexpr int kMaxMatrixSide = 8;

// Runs on the audio thread for every buffer of the channel, in place.
using SampleProc = void (*)(float* interleaved, std::size_t frames, int channels, void* user);
// notification handle, channel handle, data: the byte position for Position,
// the Attribute (as int) for SlideEnd, 0 for End.
using NotifyProc = std::function<void(Handle notification, Handle channel, std::int64_t data)>;
using Dispatcher = std::function<void(std::function<void()>)>;

struct EngineConfig {
    // "" = the PortAudio outputs (null device when there are none);
    // "null[,CH]" or "wav:FILE.wav[,CH]" = only that device (2 channels by default);
    // several of these, one per line, are devices 1, 2, ... in that order.
    std::string devices;
    int bufferMs = 500;     // ring length of every channel
    int updateThreads = 4;  // ring fillers; 0 = none (offline tests fill inline)
    int periodFrames = 256; // device period
    bool offline = false;   // play() does not need a started device (offline rendering)
};

struct DeviceInfo {
    std::string name;
    int channels = 0;
    bool initialised = false;
    bool started = false;
};

// The pan attribute is the source's balance: it scales its first two channels
// frame by frame (slides included) before they go through the matrix.
struct Routing {
    std::vector<float> matrix; // outputs x inputs, row-major; empty = straight through
    int outputs = 0;           // rows of matrix (0 = the mixer's channel count)
    int inputs = 0;            // columns (0 = the source's channel count, 1 with downMix)
    bool downMix = false;      // average the source's channels into one before the matrix
    bool rampIn = true;
    bool autoFree = true; // the mixer frees itself and the channel on end or stop
};

struct Notification {
    NotifyEvent event = NotifyEvent::End;
    std::int64_t bytePos = 0; // Position only
    Delivery delivery = Delivery::Deferred;
    bool once = false;
    NotifyProc proc;
    std::int64_t jumpToBytes = -1; // Position only: continue there after this frame
    // Position only: the mixer stops at this exact frame (with the stop's
    // ramp), whatever the delivery; the procedure then tidies up after it.
    bool stopsMixer = false;
};

struct EqParams {
    float centerHz = 1000.0f;
    float bandwidthSemitones = 12.0f;
    float gainDb = 0.0f;
};

namespace engine {
class EngineImpl;
}

class Engine {
public:
    explicit Engine(const EngineConfig& config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    AudioError lastError() const;

    // Devices, numbered 1..deviceCount().
    int deviceCount() const;
    bool deviceInfo(int device, DeviceInfo& out) const;
    bool initDevice(int device);
    bool setCurrentDevice(int device);
    int currentDevice() const; // 0 when none
    bool startDevice(int device);
    bool stopDevice(int device);
    bool freeDevice(int device);
    bool setOutputLevel(int device, float level);
    float outputLevel(int device) const;
    std::uint64_t framesOut(int device) const;
    // The device's clock: the first frame of the buffer it mixed last and
    // the steady-clock time (ns since the clock's epoch) at which it began to
    // mix it, i.e. when a clocked device began to play that frame. False
    // before the first buffer.
    bool deviceClock(int device, std::uint64_t& frame, std::int64_t& steadyNs) const;
    // True once a device stopped delivering audio on its own (unplugged, server gone).
    bool deviceFailed(int device) const;
    // Called (through the dispatcher) once per failed device.
    void setDeviceFailureHandler(std::function<void(int device)> handler);
    // Sees every output buffer of the device on its audio thread (meters, measurements).
    bool setOutputTap(int device, SampleProc proc, void* user);
    // The device's output level per channel (see OutputMeter): up to
    // `maxChannels` readings, the peak since the previous call and the RMS
    // now; returns the device's channel count (0 before it has played a
    // buffer, -1 for no such device). Meant for one reader.
    int outputMeter(int device, MeterReading* out, int maxChannels);

    // Configuration.
    void setBufferMs(int ms);
    int bufferMs() const;
    void setVolumeCurve(VolumeCurve curve);
    VolumeCurve volumeCurve() const;
    int updateThreads() const;

    // Channels and mixers.
    Handle createChannel(std::unique_ptr<Source> source);
    Handle createMixer(int channels = 0);
    bool addToMixer(Handle mixer, Handle channel, const Routing& routing = {});
    bool setMatrix(Handle channel, const std::vector<float>& matrix, int outputs, int inputs);
    bool freeChannel(Handle handle); // a channel, or a mixer with its channel
    Handle mixerOf(Handle channel) const;
    Handle channelOf(Handle mixer) const;
    int channelCount(Handle handle) const;

    bool play(Handle mixer, bool restart = false);
    bool pause(Handle mixer);
    bool stop(Handle mixer);
    PlayState state(Handle mixer) const;
    // Where the mixer last began to play: its device and that device's frame
    // counter (framesOut) at the first frame it was heard. False until then.
    bool startedAt(Handle mixer, int& device, std::uint64_t& frame) const;
    // Loop the whole source: at its end it continues at frame 0 without a gap,
    // and End notifications fire at every pass. For a loop between two other
    // points use a Position notification with jumpToBytes.
    bool setLooping(Handle channel, bool loop);

    bool setAttribute(Handle channel, Attribute a, float value);
    bool getAttribute(Handle channel, Attribute a, float& value) const;
    bool slideAttribute(Handle channel, Attribute a, float target, int ms,
                        SlideCurve curve = SlideCurve::Linear);
    // attributeMask: Attribute values or'ed together; 0 = any attribute.
    bool isSliding(Handle channel, int attributeMask = 0) const;
    // The volume slide under way: the seconds it still takes and the volume it
    // goes to (-1: to silence, then the mixer stops). False when none is.
    bool volumeSlide(Handle channel, double& secondsLeft, float& target) const;

    std::int64_t length(Handle channel) const;   // bytes; -1 when unknown
    std::int64_t position(Handle channel) const; // bytes; -1 on failure
    bool setPosition(Handle channel, std::int64_t bytes);
    double bytesToSeconds(Handle channel, std::int64_t bytes) const;
    std::int64_t secondsToBytes(Handle channel, double seconds) const;
    bool level(Handle handle, float& left, float& right) const;

    // Notifications.
    Handle addNotification(Handle channel, const Notification& n);
    bool removeNotification(Handle notification);
    void setDispatcher(Dispatcher dispatcher);
    // Runs the deferred notifications that arrived while no dispatcher was
    // installed (and, without update threads, the engine's housekeeping).
    int runPendingNotifications();

    // Effects and sample procedures.
    Handle addEq(Handle channel, const EqParams& p);
    bool setEq(Handle effect, const EqParams& p);
    bool getEq(Handle effect, EqParams& p) const;
    Handle addReverb(Handle channel, const ReverbParams& p);
    bool setReverb(Handle effect, const ReverbParams& p);
    bool getReverb(Handle effect, ReverbParams& p) const;
    bool removeEffect(Handle effect);
    Handle addSampleProc(Handle channel, SampleProc proc, void* user);
    bool removeSampleProc(Handle proc);

    // Offline rendering (device not started): exactly what the device callback
    // does. With fillInline each ring is topped up first, as the update
    // threads would; without it the caller fills them with fillRings().
    bool render(int device, float* out, std::size_t frames, bool fillInline = true);
    void fillRings();
    bool renderMixer(Handle mixer, float* out, std::size_t frames);

private:
    std::unique_ptr<engine::EngineImpl> impl_;
};

} // namespace tessaly::audio
