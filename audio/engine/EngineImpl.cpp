// The engine's state: handle table, devices, update threads that fill the
// rings, and the housekeeping that delivers deferred notifications, frees
// ended mixers and watches the devices.
#include "audio/engine/EngineImpl.h"

#include <algorithm>
#include <chrono>

namespace tessaly::audio {
namespace engine {

// Set by fail and succeed after each facade call, per thread, so concurrent callers do not see
// each other's errors.
thread_local AudioError tl_error = AudioError::Ok;

// ---- EngineImpl ------------------------------------------------------------------

EngineImpl::EngineImpl(const EngineConfig& cfg) : config(cfg), table(new Entry[kTableSize]) {
    // A non-positive buffer length falls back to 500 ms; the period is clamped, so 16 becomes 32
    // and 10000 becomes 4096.
    bufferMs.store(cfg.bufferMs > 0 ? cfg.bufferMs : 500);
    config.periodFrames = std::clamp(cfg.periodFrames, 32, 4096);
    // Index 0 is never handed out, which keeps 0 usable as the failure value of every call
    // returning a Handle.
    for (std::uint32_t i = 1; i < kTableSize; ++i)
        freeSlots.push_back(i);
    // The library is started only when no devices were configured, and the result is remembered so
    // the destructor shuts it down only then.
    portAudio = config.devices.empty() && portAudioUp();
    const std::vector<DeviceSpec> specs = listDevices(config.devices, portAudio);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto d = std::make_unique<DeviceState>();
        d->spec = specs[i];
        d->engine = this;
        // Device numbers start at 1, matching device().
        d->number = static_cast<int>(i) + 1;
        d->events = &events;
        devices.push_back(std::move(d));
    }
    // With no update threads neither fillers nor the service thread run, and runPending does the
    // housekeeping on the caller's thread.
    const int n = std::max(0, config.updateThreads);
    for (int t = 0; t < n; ++t)
        visiting.push_back(std::make_unique<std::atomic<Channel*>>(nullptr));
    for (int t = 0; t < n; ++t) {
        // Thread t visits slots t, t+n, t+2n and so on; with n = 2, thread 0 takes the even slots
        // and thread 1 the odd ones.
        fillers.emplace_back([this, t, n] {
            while (running.load(std::memory_order_relaxed)) {
                for (std::size_t i = static_cast<std::size_t>(t); i < fillSlots.size();
                     i += static_cast<std::size_t>(n)) {
                    Channel* c = fillSlots[i].load(std::memory_order_acquire);
                    if (!c)
                        continue;
                    // Publishing the visit before re-reading the slot pairs with
                    // freeChannelLocked, which clears the slot and then waits on these flags: with
                    // seq_cst one of the two always sees the other.
                    visiting[t]->store(c, std::memory_order_seq_cst);
                    // try_lock skips a channel held by a seek or fillRings instead of stalling the
                    // other channels.
                    if (fillSlots[i].load(std::memory_order_seq_cst) == c &&
                        c->fillMutex.try_lock()) {
                        // A few periods per visit keeps the lock short for a seek.
                        fillChannel(*c, 8192);
                        c->fillMutex.unlock();
                    }
                    visiting[t]->store(nullptr, std::memory_order_release);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    }
    if (n > 0) {
        // Drains events every 5 ms and watches devices every 100 ticks, about every half second.
        service = std::thread([this] {
            int ticks = 0;
            while (running.load(std::memory_order_relaxed)) {
                drainEvents();
                if (++ticks % 100 == 0)
                    watchDevices();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
}

// Threads stop before anything is freed; mixers are freed first because each takes its input
// channel with it, so the second pass meets only unattached channels.
EngineImpl::~EngineImpl() {
    running.store(false);
    for (auto& t : fillers)
        t.join();
    if (service.joinable())
        service.join();
    std::lock_guard<std::mutex> lock(apiMutex);
    for (auto& d : devices) {
        // A failed device's backend is abandoned before it is closed.
        if (d->backend && d->failed.load())
            d->backend->abandon();
        if (d->backend)
            d->backend->close();
        d->started = false;
    }
    for (std::size_t i = 1; i < kTableSize; ++i) {
        if (table[i].kind.load() == static_cast<int>(Kind::Mixer))
            freeMixerLocked(static_cast<Mixer*>(table[i].object.load()));
    }
    for (std::size_t i = 1; i < kTableSize; ++i) {
        if (table[i].kind.load() == static_cast<int>(Kind::Channel))
            freeChannelLocked(static_cast<Channel*>(table[i].object.load()));
    }
    devices.clear();
    if (portAudio)
        portAudioDown();
}

// A handle is the slot's 16-bit generation shifted left 16 bits ORed with the index: index 5 at
// generation 3 gives 0x30005.
Handle EngineImpl::allocHandle(Kind kind, void* object) {
    if (freeSlots.empty())
        return 0;
    const std::uint32_t idx = freeSlots.front();
    freeSlots.pop_front();
    Entry& e = table[idx];
    e.generation = static_cast<std::uint16_t>(e.generation + 1);
    // On wrap from 65535 the generation skips 0, so the handle's upper half is never 0.
    if (e.generation == 0)
        e.generation = 1;
    const Handle h = (static_cast<Handle>(e.generation) << 16) | idx;
    e.object.store(object, std::memory_order_relaxed);
    e.kind.store(static_cast<int>(kind), std::memory_order_relaxed);
    // The id is stored last with release order, so a lookup that matches it also sees the object
    // and kind.
    e.id.store(h, std::memory_order_release);
    return h;
}

// Stale or foreign handles are ignored; the id is cleared first so concurrent lookups fail before
// the object goes.
void EngineImpl::releaseHandle(Handle h) {
    const std::uint32_t idx = h & 0xFFFFu;
    if (idx == 0 || idx >= kTableSize)
        return;
    Entry& e = table[idx];
    if (e.id.load() != h)
        return;
    e.id.store(0, std::memory_order_release);
    e.object.store(nullptr);
    e.kind.store(0);
    freeSlots.push_back(idx); // reused last, so stale handles stay invalid for long
}

// Lock-free: a handle must match the slot's current id and the requested kind, so a released or
// reused handle yields null.
void* EngineImpl::lookup(Handle h, Kind kind) const {
    const std::uint32_t idx = h & 0xFFFFu;
    if (h == 0 || idx == 0 || idx >= kTableSize)
        return nullptr;
    const Entry& e = table[idx];
    if (e.id.load(std::memory_order_acquire) != h ||
        e.kind.load(std::memory_order_relaxed) != static_cast<int>(kind))
        return nullptr;
    return e.object.load(std::memory_order_relaxed);
}

Kind EngineImpl::kindOf(Handle h) const {
    const std::uint32_t idx = h & 0xFFFFu;
    if (h == 0 || idx == 0 || idx >= kTableSize || table[idx].id.load() != h)
        return Kind::None;
    return static_cast<Kind>(table[idx].kind.load());
}

// A mixer handle resolves to its input channel, which may be null.
Channel* EngineImpl::channelFor(Handle h) const {
    if (auto* c = static_cast<Channel*>(lookup(h, Kind::Channel)))
        return c;
    if (auto* m = static_cast<Mixer*>(lookup(h, Kind::Mixer)))
        return m->input.load();
    return nullptr;
}

Mixer* EngineImpl::mixerFor(Handle h) const {
    if (auto* m = static_cast<Mixer*>(lookup(h, Kind::Mixer)))
        return m;
    if (auto* c = static_cast<Channel*>(lookup(h, Kind::Channel)))
        return c->mixer.load();
    return nullptr;
}

DeviceState* EngineImpl::device(int n) const {
    if (n < 1 || n > static_cast<int>(devices.size()))
        return nullptr;
    return devices[static_cast<std::size_t>(n - 1)].get();
}

// The mixer is unlinked from its device, then the callback is awaited before its input channel and
// the mixer are freed.
void EngineImpl::freeMixerLocked(Mixer* m) {
    DeviceState* d = m->device;
    const int used = d->mixerSlots.load();
    for (int i = 0; i < used; ++i) {
        if (d->mixers[i].load() == m)
            d->mixers[i].store(nullptr, std::memory_order_seq_cst);
    }
    waitWhile(d->inCallback);
    if (Channel* c = m->input.load()) {
        // Detaching both links first lets freeChannelLocked skip its own mixer wait.
        m->input.store(nullptr);
        c->mixer.store(nullptr);
        freeChannelLocked(c);
    }
    releaseHandle(m->handle);
    delete m;
}

// Teardown order: leave the mixer and wait for the callback, leave the fill slot and wait until no
// update thread visits, then briefly take fillMutex to outwait a fill or seek, and only then free
// the children.
void EngineImpl::freeChannelLocked(Channel* c) {
    if (Mixer* m = c->mixer.load()) {
        m->input.store(nullptr, std::memory_order_seq_cst);
        waitWhile(m->device->inCallback);
        c->mixer.store(nullptr);
    }
    if (c->fillSlot >= 0) {
        fillSlots[static_cast<std::size_t>(c->fillSlot)].store(nullptr, std::memory_order_seq_cst);
        for (auto& v : visiting) {
            while (v->load(std::memory_order_seq_cst) == c)
                std::this_thread::yield();
        }
    }
    { std::lock_guard<std::mutex> lock(c->fillMutex); }
    // exchange makes each child slot free exactly once and releases its handle with it.
    for (auto& slot : c->eq) {
        if (EqSlot* s = slot.exchange(nullptr)) {
            releaseHandle(s->handle);
            delete s;
        }
    }
    if (ReverbSlot* s = c->reverb.exchange(nullptr)) {
        releaseHandle(s->handle);
        delete s;
    }
    for (auto& slot : c->procs) {
        if (ProcSlot* s = slot.exchange(nullptr)) {
            releaseHandle(s->handle);
            delete s;
        }
    }
    for (auto& slot : c->notifications) {
        if (NotifySlot* s = slot.exchange(nullptr)) {
            releaseHandle(s->handle);
            delete s;
        }
    }
    releaseHandle(c->handle);
    delete c;
}

// After unlinking and waiting for the audio thread, the notification's jumps are dropped under
// fillMutex; a jump still pending is also undone in the ring.
void EngineImpl::removeNotificationLocked(NotifySlot* s) {
    Channel* c = s->owner;
    for (auto& slot : c->notifications) {
        if (slot.load() == s)
            slot.store(nullptr, std::memory_order_seq_cst);
    }
    waitWhile(c->busy);
    {
        std::lock_guard<std::mutex> lock(c->fillMutex);
        for (auto it = c->jumps.begin(); it != c->jumps.end();) {
            if (it->notification == s->handle) {
                if (!s->dead.load()) // a one-time loop that has not happened yet
                    removeJumpLocked(*c, *it);
                it = c->jumps.erase(it);
            } else {
                ++it;
            }
        }
    }
    releaseHandle(s->handle);
    delete s;
}

// Events name a handle and its object; both must still match, so events for freed or reused
// handles are dropped.
void EngineImpl::drainEvents() {
    EngineEvent ev;
    while (events.pop(ev)) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(apiMutex);
            if (ev.kind == EngineEvent::Notify) {
                auto* s = static_cast<NotifySlot*>(lookup(ev.handle, Kind::Notify));
                if (s && s == ev.object) {
                    if (s->spec.delivery == Delivery::Deferred && s->spec.proc) {
                        // The callback is captured under apiMutex but run through deliver after
                        // the lock is released, so it may call back into the engine.
                        call = [proc = s->spec.proc, h = ev.handle, ch = ev.channel,
                                data = ev.data] { proc(h, ch, data); };
                    }
                    if (s->spec.once)
                        removeNotificationLocked(s);
                }
            } else if (ev.kind == EngineEvent::FreeMixer) {
                auto* m = static_cast<Mixer*>(lookup(ev.handle, Kind::Mixer));
                if (m && m == ev.object)
                    freeMixerLocked(m);
            }
        }
        if (call)
            deliver(std::move(call));
    }
}

// A started device fails when its backend is not alive or when framesOut has not moved over 4
// checks in a row; each device is reported once.
void EngineImpl::watchDevices() {
    std::vector<int> failedNow;
    {
        std::lock_guard<std::mutex> lock(apiMutex);
        for (auto& d : devices) {
            if (!d->started || d->failureReported)
                continue;
            const std::uint64_t f = d->framesOut.load();
            d->watchStalls = f == d->watchFrames ? d->watchStalls + 1 : 0;
            d->watchFrames = f;
            if (!d->backend->alive() || d->watchStalls >= 4) {
                d->failed.store(true);
                d->failureReported = true;
                failedNow.push_back(d->number);
            }
        }
    }
    for (int n : failedNow) {
        std::function<void(int)> handler;
        {
            std::lock_guard<std::mutex> lock(dispatchMutex);
            // The handler is copied under dispatchMutex and called through deliver, outside both
            // locks.
            handler = failureHandler;
        }
        if (handler)
            deliver([handler, n] { handler(n); });
    }
}

// Without a dispatcher the call is queued for runPending; otherwise the dispatcher is copied and
// called after the lock is released.
void EngineImpl::deliver(std::function<void()> fn) {
    Dispatcher d;
    {
        std::lock_guard<std::mutex> lock(dispatchMutex);
        if (!dispatcher) {
            pending.push_back(std::move(fn));
            return;
        }
        d = dispatcher;
    }
    d(std::move(fn));
}

// Callbacks run one at a time with the lock released, so one that queues more work is run in this
// same call; the count of calls run is returned.
int EngineImpl::runPending() {
    if (!service.joinable()) {
        drainEvents();
        watchDevices();
    }
    int n = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(dispatchMutex);
            if (pending.empty())
                break;
            fn = std::move(pending.front());
            pending.pop_front();
        }
        fn();
        ++n;
    }
    return n;
}

// The backend's context is the DeviceState; no inline filling, as the update threads fill the
// rings.
void EngineImpl::renderCallback(void* ctx, float* out, std::size_t frames) {
    mixDevice(*static_cast<DeviceState*>(ctx), out, frames, false);
}

} // namespace engine
} // namespace tessaly::audio
