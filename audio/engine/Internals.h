#pragma once
// The engine's inner objects, shared by the API (Engine.cpp), the mixing code
// that runs on device threads (Mixing.cpp), the ring fillers (Filling.cpp) and
// the device backends (Devices.cpp). Nothing outside audio/engine includes it.
//
// Thread ownership, in short:
// - "api": any thread calling Engine, serialised by EngineImpl::apiMutex.
// - "audio": the device callback (or an offline render). It only touches
//   atomics and the fields marked audio-owned; it never locks or allocates.
// - "filler": an update thread (or an offline render) holding Channel::fillMutex.
// Removal of anything the audio thread can reach is done by unpublishing the
// pointer and then waiting until the audio thread is provably out of it
// (Channel::busy or DeviceState::inCallback), before deleting it.
#include "audio/dsp/ParametricEq.h"
#include "audio/dsp/Reverb.h"
#include "audio/dsp/Slide.h"
#include "audio/dsp/VolumeLaw.h"
#include "audio/engine/Engine.h"
#include "audio/engine/OutputMeter.h"
#include "audio/sources/Source.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::audio {

class TempoStream;

namespace engine {

constexpr int kMaxChannels = 8;
constexpr std::size_t kMaxChunk = 1024; // frames mixed at once
constexpr int kMaxEq = 5;
constexpr int kMaxProcs = 8;
constexpr int kMaxNotifications = 32;
constexpr int kMaxMixersPerDevice = 1024;
constexpr std::int64_t kJumpFlag = std::int64_t(1) << 62; // ring frame follows a jump
constexpr std::int64_t kPosMask = kJumpFlag - 1;

void waitWhile(const std::atomic<int>& flag);

// Bounded multi-producer multi-consumer queue (D. Vyukov's design); push and
// pop never block or allocate.
template <typename T, std::size_t N> class BoundedQueue {
    static_assert((N & (N - 1)) == 0, "N must be a power of two");

public:
    BoundedQueue() {
        for (std::size_t i = 0; i < N; ++i)
            cells_[i].seq.store(i, std::memory_order_relaxed);
    }
    bool push(const T& v) {
        std::size_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& c = cells_[pos & (N - 1)];
            const std::size_t seq = c.seq.load(std::memory_order_acquire);
            const auto diff = static_cast<std::intptr_t>(seq) - static_cast<std::intptr_t>(pos);
            if (diff == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    c.value = v;
                    c.seq.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
    }
    bool pop(T& v) {
        std::size_t pos = head_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& c = cells_[pos & (N - 1)];
            const std::size_t seq = c.seq.load(std::memory_order_acquire);
            const auto diff = static_cast<std::intptr_t>(seq) - static_cast<std::intptr_t>(pos + 1);
            if (diff == 0) {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    v = c.value;
                    c.seq.store(pos + N, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = head_.load(std::memory_order_relaxed);
            }
        }
    }

private:
    struct Cell {
        std::atomic<std::size_t> seq;
        T value;
    };
    std::array<Cell, N> cells_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

// What the audio threads tell the rest of the engine.
struct EngineEvent {
    enum Kind { Notify, FreeMixer, DeviceFailed } kind = Notify;
    void* object = nullptr; // NotifySlot* or Mixer*
    Handle handle = 0;      // notification or mixer handle
    Handle channel = 0;
    std::int64_t data = 0;
};

// An attribute change requested by the api thread (or by a mixing-time
// procedure), picked up by the audio thread at its next segment. A sequence
// lock: odd while being written.
struct AttrRequest {
    std::atomic<std::uint32_t> seq{0};
    std::atomic<float> target{0};
    std::atomic<float> from{0};          // the value the writer saw: a slide starts here when
                                         // the audio thread missed an earlier request
    std::atomic<std::int64_t> frames{0}; // 0 = set at once
    std::atomic<int> slideCurve{0};
    std::atomic<int> volumeCurve{0};
    std::atomic_flag writing = ATOMIC_FLAG_INIT;
    std::uint32_t applied = 0; // audio-owned
};

// Audio-owned state of one attribute.
struct AttrState {
    Slide slide;
    float value = 0;
    VolumeCurve curve = VolumeCurve::Linear;
    bool stopAtEnd = false; // volume slid to -1
};

struct Channel;

struct EqSlot {
    Channel* owner = nullptr;
    Handle handle = 0;
    ParametricEqBand band;
    std::atomic<float> centerHz{1000}, bandwidth{12}, gainDb{0};
    std::atomic<std::uint32_t> version{1};
    std::uint32_t applied = 0; // audio-owned
};

struct ReverbSlot {
    Channel* owner = nullptr;
    Handle handle = 0;
    Reverb reverb;
    std::atomic<float> inGainDb{0}, mixDb{0}, timeMs{1000}, hfRatio{0.001f};
    std::atomic<std::uint32_t> version{1};
    std::uint32_t applied = 0;
};

struct ProcSlot {
    Channel* owner = nullptr;
    Handle handle = 0;
    SampleProc proc = nullptr;
    void* user = nullptr;
};

struct NotifySlot {
    Channel* owner = nullptr;
    Notification spec;
    Handle handle = 0;
    std::int64_t atFrame = 0; // Position
    std::atomic<bool> dead{false};
};

// A jump the filler makes when the source reaches `at`: the ring continues at `to`.
struct Jump {
    Handle notification = 0;
    std::int64_t at = 0;
    std::int64_t to = 0;
    bool once = false;
    bool used = false;
};

struct Mixer;

struct Channel {
    Handle handle = 0;
    std::unique_ptr<Source> source;
    TempoStream* tempo = nullptr; // the source itself when it is a tempo stream
    int channels = 2;
    std::int64_t lengthFrames = -1;

    // Ring: `capacity` frames of samples and their source positions. Frame
    // indices grow for ever; slot = index % capacity.
    std::size_t capacity = 0;
    std::vector<float> ring;
    std::vector<std::int64_t> pos;
    std::atomic<std::int64_t> writeIdx{0};
    std::atomic<std::int64_t> readIdx{0};
    std::atomic<std::int64_t> endIdx{-1}; // index at which the source ended
    std::mutex fillMutex;                 // filler and seeker, never the audio thread
    std::atomic<int> flushing{0};
    std::atomic<int> busy{0}; // the audio thread is inside this channel
    // Filler-owned (under fillMutex).
    bool sourceEnded = false;
    bool pendingJump = false;
    float appliedTempo = 0;
    std::vector<Jump> jumps;
    std::vector<float> fillScratch;

    // Seek requested from a mixing-time procedure, done by the filler.
    std::atomic<bool> asyncSeek{false};
    std::atomic<std::int64_t> asyncSeekFrame{0};
    std::atomic<bool> looping{false};

    // Audio-owned.
    std::int64_t lastPos = -1;    // source position of the last frame played
    std::int64_t checkedIdx = -1; // ring index whose notifications were checked
    bool seekWait = false;        // silent until the filler has done asyncSeek
    std::array<AttrState, 3> attrs;
    std::vector<float> scratch; // kMaxChunk x channels

    int fillSlot = -1;

    // Published by the audio thread.
    std::atomic<std::int64_t> playPos{0};
    std::atomic<float> current[3]; // volume, pan, tempo
    std::atomic<float> tempoNow{0};
    std::atomic<unsigned> slidingMask{0};
    // The volume slide under way: frames still to go and its target (-1:
    // to silence, then the mixer stops).
    std::atomic<std::int64_t> volumeSlideLeft{0};
    std::atomic<float> volumeSlideTarget{0};
    AttrRequest requests[3];

    std::array<std::atomic<EqSlot*>, kMaxEq> eq{};
    std::atomic<ReverbSlot*> reverb{nullptr};
    std::array<std::atomic<ProcSlot*>, kMaxProcs> procs{};
    std::array<std::atomic<NotifySlot*>, kMaxNotifications> notifications{};

    std::atomic<Mixer*> mixer{nullptr};
};

struct DeviceState;

struct Mixer {
    Handle handle = 0;
    int outputs = 2;
    DeviceState* device = nullptr;
    std::atomic<Channel*> input{nullptr};
    bool autoFree = true;
    bool rampIn = true;
    bool downMix = false;

    // Routing matrix: two buffers, the audio thread reads `active`.
    std::array<std::array<float, kMaxMatrixSide * kMaxMatrixSide>, 2> matrix{};
    std::atomic<int> active{0};
    int matrixOutputs = 0, matrixInputs = 0; // of each buffer: kept equal
    std::array<int, 2> rows{}, cols{};

    // play/pause/stop from the api thread: 0 none, 1 play, 2 pause, 3 stop.
    std::atomic<int> request{0};
    std::atomic<int> state{0};      // PlayState as published
    std::atomic<bool> freed{false}; // end or stop has queued the free

    // Audio-owned.
    bool running = false;
    int ramp = 0;      // 0..kRampFrames: current ramp gain step
    int rampDir = 0;   // +1 rising, -1 falling, 0 steady
    int afterRamp = 0; // 2 pause, 3 stop once the ramp reaches 0
    std::atomic<float> peakL{0}, peakR{0};
    // The device frame at which the mixer last began to play (from stopped
    // or paused); kNotStarted until then.
    std::atomic<std::uint64_t> startedAt{kNotStarted};
    static constexpr std::uint64_t kNotStarted = ~std::uint64_t{0};
};

class Backend {
public:
    using RenderFn = void (*)(void* ctx, float* out, std::size_t frames);
    virtual ~Backend() = default;
    virtual bool open(int channels, int period, RenderFn fn, void* ctx, AudioError& err) = 0;
    virtual bool start(AudioError& err) = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    // False once the output stopped on its own (device gone).
    virtual bool alive() const { return true; }
    // The device is gone: forget it without calling into its driver, which may
    // wait for ever on a vanished server.
    virtual void abandon() {}
};

enum class DeviceKind { PortAudio, Null, Wav };

struct DeviceSpec {
    DeviceKind kind = DeviceKind::Null;
    std::string name;
    int channels = 2;
    int paIndex = -1;
    std::string path;
};

class EngineImpl;

struct DeviceState {
    DeviceSpec spec;
    EngineImpl* engine = nullptr;
    int number = 0;
    std::unique_ptr<Backend> backend;
    // Written under the api lock; read without it by mixing-time procedures.
    std::atomic<bool> initialised{false};
    std::atomic<bool> started{false};
    std::atomic<float> level{1.0f};
    std::atomic<std::uint64_t> framesOut{0};
    std::uint64_t chunkFrame = 0; // audio thread: device frame of the chunk being mixed
    // The latest buffer: its first frame and the steady-clock time (ns) its
    // mixing began, which is when a clocked device begins to play it.
    // A sequence count guards the pair (odd while it is written).
    std::atomic<std::uint64_t> bufferFrame{0};
    std::atomic<std::int64_t> bufferNs{0};
    std::atomic<std::uint32_t> clockSeq{0};
    std::atomic<bool> failed{false};
    bool failureReported = false;
    std::uint64_t watchFrames = 0;
    int watchStalls = 0;
    std::atomic<int> inCallback{0};
    std::array<std::atomic<Mixer*>, kMaxMixersPerDevice> mixers{};
    std::atomic<int> mixerSlots{0}; // highest used slot + 1
    std::atomic<SampleProc> tap{nullptr};
    std::atomic<void*> tapUser{nullptr};
    OutputMeter meter; // fed with every buffer that goes out
    BoundedQueue<EngineEvent, 8192>* events = nullptr;
};

std::vector<DeviceSpec> listDevices(const std::string& option, bool usePortAudio);
std::unique_ptr<Backend> makeBackend(const DeviceSpec& spec);
bool portAudioUp();
void portAudioDown();

// Mixing (audio thread). `fillInline` fills each ring before mixing it (offline).
void mixDevice(DeviceState& d, float* out, std::size_t frames, bool fillInline);
void mixMixer(Mixer& m, float* out, std::size_t frames, int outChannels, bool fillInline);

// Set while a thread mixes: engine calls made from mixing-time procedures and
// sample procedures take their real-time paths. Both are initialised
// constantly (constinit), so every use reads the thread's own variable
// directly, with no initialisation call in between.
extern thread_local constinit bool tl_inAudio;
extern thread_local constinit Channel* tl_mixingChannel;
// Filling (filler thread, fillMutex held).
void fillChannel(Channel& c, std::int64_t maxFrames);
bool seekLocked(Channel& c, std::int64_t frame, std::int64_t prefillFrames);
// A seek to a frame the ring already holds in the run from its read point:
// the read point moves there, the source is not touched. False when the ring
// does not hold it that way (the caller then seeks).
bool skipWithinRingLocked(Channel& c, std::int64_t frame);
void applyJumpLocked(Channel& c, const Jump& j);
void removeJumpLocked(Channel& c, const Jump& j);

} // namespace engine
} // namespace tessaly::audio
