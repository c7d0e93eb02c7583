#pragma once
// The engine's state behind the Engine facade: devices, the handle table, the
// update threads that fill rings and the housekeeping that delivers deferred
// notifications and frees ended mixers.
#include "audio/engine/Internals.h"

#include <functional>
#include <vector>

namespace tessaly::audio::engine {

// The last error of the calling thread.
extern thread_local AudioError tl_error;

inline bool fail(AudioError e) {
    tl_error = e;
    return false;
}
inline void succeed() {
    tl_error = AudioError::Ok;
}

class EngineImpl;

// Engine calls made from the audio thread (mixing-time procedures, sample
// procedures) must not wait for the api lock; they use real-time paths only.
class ApiLock {
public:
    explicit ApiLock(EngineImpl& e);

private:
    std::unique_lock<std::mutex> lock_;
};

enum class Kind : int { None = 0, Channel, Mixer, Eq, Reverb, Proc, Notify };

class EngineImpl {
public:
    explicit EngineImpl(const EngineConfig& config);
    ~EngineImpl();

    // Handle table: a fixed array so that lookups need no lock.
    struct Entry {
        std::atomic<Handle> id{0};
        std::atomic<void*> object{nullptr};
        std::atomic<int> kind{0};
        std::uint16_t generation = 0;
    };
    static constexpr std::size_t kTableSize = 65536;

    Handle allocHandle(Kind kind, void* object);
    void releaseHandle(Handle h);
    void* lookup(Handle h, Kind kind) const;
    Kind kindOf(Handle h) const;

    Channel* channelFor(Handle h) const; // channel, or a mixer's channel
    Mixer* mixerFor(Handle h) const;     // mixer, or a channel's mixer

    DeviceState* device(int n) const; // nullptr (and error Device) when out of range

    void freeMixerLocked(Mixer* m);
    void freeChannelLocked(Channel* c);
    void removeNotificationLocked(NotifySlot* s);

    // Housekeeping: events from the audio threads, device watchdog.
    void drainEvents();
    void watchDevices();
    void deliver(std::function<void()> fn);
    int runPending();

    static void renderCallback(void* ctx, float* out, std::size_t frames);

    EngineConfig config;
    std::mutex apiMutex;
    std::vector<std::unique_ptr<DeviceState>> devices;
    std::atomic<int> current{0};
    bool portAudio = false;
    std::atomic<int> bufferMs{500};
    std::atomic<int> volumeCurve{0};
    BoundedQueue<EngineEvent, 8192> events;
    std::unique_ptr<Entry[]> table;
    std::deque<std::uint32_t> freeSlots;

    std::array<std::atomic<Channel*>, 4096> fillSlots{};
    std::vector<std::unique_ptr<std::atomic<Channel*>>> visiting; // per update thread
    std::vector<std::thread> fillers;
    std::thread service;
    std::atomic<bool> running{true};

    std::mutex dispatchMutex;
    Dispatcher dispatcher;
    std::function<void(int)> failureHandler;
    std::deque<std::function<void()>> pending;
};

inline ApiLock::ApiLock(EngineImpl& e) {
    if (!tl_inAudio)
        lock_ = std::unique_lock<std::mutex>(e.apiMutex);
}

} // namespace tessaly::audio::engine
