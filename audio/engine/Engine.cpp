// The Engine facade and its state: handle table, devices, update threads and
// housekeeping. Everything that the audio thread does lives in Mixing.cpp.
#include "audio/engine/Engine.h"
#include "audio/engine/EngineImpl.h"
#include "audio/sources/TempoStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessaly::audio {

using namespace engine;

namespace {

thread_local AudioError tl_error = AudioError::Ok;

bool fail(AudioError e) {
    tl_error = e;
    return false;
}
void succeed() {
    tl_error = AudioError::Ok;
}

// Engine calls made from the audio thread (mixing-time procedures, sample
// procedures) must not wait for the api lock; they use real-time paths only.
class ApiLock {
public:
    explicit ApiLock(EngineImpl& e) {
        if (!tl_inAudio)
            lock_ = std::unique_lock<std::mutex>(e.apiMutex);
    }

private:
    std::unique_lock<std::mutex> lock_;
};

int attrIndex(Attribute a) {
    switch (a) {
    case Attribute::Volume:
        return 0;
    case Attribute::Pan:
        return 1;
    case Attribute::Tempo:
        return 2;
    }
    return -1;
}

float clampAttr(int index, float v) {
    switch (index) {
    case 0:
        return std::clamp(v, 0.0f, 1.0f);
    case 1:
        return std::clamp(v, -1.0f, 1.0f);
    default:
        return std::clamp(v, -95.0f, 5000.0f);
    }
}

} // namespace

namespace engine {

// ---- EngineImpl ------------------------------------------------------------------

EngineImpl::EngineImpl(const EngineConfig& cfg) : config(cfg), table(new Entry[kTableSize]) {
    bufferMs.store(cfg.bufferMs > 0 ? cfg.bufferMs : 500);
    config.periodFrames = std::clamp(cfg.periodFrames, 32, 4096);
    for (std::uint32_t i = 1; i < kTableSize; ++i)
        freeSlots.push_back(i);
    portAudio = config.devices.empty() && portAudioUp();
    const std::vector<DeviceSpec> specs = listDevices(config.devices, portAudio);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto d = std::make_unique<DeviceState>();
        d->spec = specs[i];
        d->engine = this;
        d->number = static_cast<int>(i) + 1;
        d->events = &events;
        devices.push_back(std::move(d));
    }
    const int n = std::max(0, config.updateThreads);
    for (int t = 0; t < n; ++t)
        visiting.push_back(std::make_unique<std::atomic<Channel*>>(nullptr));
    for (int t = 0; t < n; ++t) {
        fillers.emplace_back([this, t, n] {
            while (running.load(std::memory_order_relaxed)) {
                for (std::size_t i = static_cast<std::size_t>(t); i < fillSlots.size();
                     i += static_cast<std::size_t>(n)) {
                    Channel* c = fillSlots[i].load(std::memory_order_acquire);
                    if (!c)
                        continue;
                    visiting[t]->store(c, std::memory_order_seq_cst);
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

EngineImpl::~EngineImpl() {
    running.store(false);
    for (auto& t : fillers)
        t.join();
    if (service.joinable())
        service.join();
    std::lock_guard<std::mutex> lock(apiMutex);
    for (auto& d : devices) {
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

Handle EngineImpl::allocHandle(Kind kind, void* object) {
    if (freeSlots.empty())
        return 0;
    const std::uint32_t idx = freeSlots.front();
    freeSlots.pop_front();
    Entry& e = table[idx];
    e.generation = static_cast<std::uint16_t>(e.generation + 1);
    if (e.generation == 0)
        e.generation = 1;
    const Handle h = (static_cast<Handle>(e.generation) << 16) | idx;
    e.object.store(object, std::memory_order_relaxed);
    e.kind.store(static_cast<int>(kind), std::memory_order_relaxed);
    e.id.store(h, std::memory_order_release);
    return h;
}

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

void EngineImpl::freeMixerLocked(Mixer* m) {
    DeviceState* d = m->device;
    const int used = d->mixerSlots.load();
    for (int i = 0; i < used; ++i) {
        if (d->mixers[i].load() == m)
            d->mixers[i].store(nullptr, std::memory_order_seq_cst);
    }
    waitWhile(d->inCallback);
    if (Channel* c = m->input.load()) {
        m->input.store(nullptr);
        c->mixer.store(nullptr);
        freeChannelLocked(c);
    }
    releaseHandle(m->handle);
    delete m;
}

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
            handler = failureHandler;
        }
        if (handler)
            deliver([handler, n] { handler(n); });
    }
}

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

void EngineImpl::renderCallback(void* ctx, float* out, std::size_t frames) {
    mixDevice(*static_cast<DeviceState*>(ctx), out, frames, false);
}

} // namespace engine

// ---- Engine ------------------------------------------------------------------------

Engine::Engine(const EngineConfig& config) : impl_(std::make_unique<EngineImpl>(config)) {}
Engine::~Engine() = default;

AudioError Engine::lastError() const {
    return tl_error;
}

int Engine::deviceCount() const {
    return static_cast<int>(impl_->devices.size());
}

bool Engine::deviceInfo(int n, DeviceInfo& out) const {
    ApiLock lock(*impl_);
    const DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    out.name = d->spec.name;
    out.channels = d->spec.channels;
    out.initialised = d->initialised;
    out.started = d->started;
    succeed();
    return true;
}

bool Engine::initDevice(int n) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    if (d->initialised)
        return fail(AudioError::Already);
    auto backend = makeBackend(d->spec);
    AudioError err = AudioError::Init;
    if (!backend->open(d->spec.channels, impl_->config.periodFrames, &EngineImpl::renderCallback, d,
                       err))
        return fail(err);
    d->backend = std::move(backend);
    d->initialised = true;
    d->failed.store(false);
    d->failureReported = false;
    impl_->current = n;
    succeed();
    return true;
}

bool Engine::setCurrentDevice(int n) {
    ApiLock lock(*impl_);
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    if (!d->initialised)
        return fail(AudioError::Init);
    impl_->current = n;
    succeed();
    return true;
}

int Engine::currentDevice() const {
    return impl_->current;
}

bool Engine::startDevice(int n) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    if (!d->initialised)
        return fail(AudioError::Init);
    AudioError err = AudioError::Start;
    if (!d->backend->start(err))
        return fail(err);
    d->started = true;
    d->watchStalls = 0;
    d->watchFrames = d->framesOut.load();
    succeed();
    return true;
}

bool Engine::stopDevice(int n) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    if (!d->initialised)
        return fail(AudioError::Init);
    if (d->failed.load())
        d->backend->abandon();
    d->backend->stop();
    d->started = false;
    succeed();
    return true;
}

bool Engine::freeDevice(int n) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    if (!d->initialised)
        return fail(AudioError::Init);
    if (d->failed.load())
        d->backend->abandon();
    d->backend->close();
    d->started = false;
    const int used = d->mixerSlots.load();
    for (int i = 0; i < used; ++i) {
        if (Mixer* m = d->mixers[i].load())
            impl_->freeMixerLocked(m);
    }
    d->backend.reset();
    d->initialised = false;
    if (impl_->current == n)
        impl_->current = 0;
    succeed();
    return true;
}

bool Engine::setOutputLevel(int n, float level) {
    ApiLock lock(*impl_);
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    if (!d->initialised)
        return fail(AudioError::Init);
    d->level.store(std::clamp(level, 0.0f, 1.0f));
    succeed();
    return true;
}

float Engine::outputLevel(int n) const {
    const DeviceState* d = impl_->device(n);
    if (!d) {
        fail(AudioError::Device);
        return -1.0f;
    }
    succeed();
    return d->level.load();
}

std::uint64_t Engine::framesOut(int n) const {
    const DeviceState* d = impl_->device(n);
    return d ? d->framesOut.load(std::memory_order_acquire) : 0;
}

bool Engine::deviceFailed(int n) const {
    const DeviceState* d = impl_->device(n);
    return d && d->failed.load();
}

void Engine::setDeviceFailureHandler(std::function<void(int)> handler) {
    std::lock_guard<std::mutex> lock(impl_->dispatchMutex);
    impl_->failureHandler = std::move(handler);
}

bool Engine::setOutputTap(int n, SampleProc proc, void* user) {
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device);
    d->tap.store(nullptr);
    d->tapUser.store(user);
    d->tap.store(proc, std::memory_order_release);
    succeed();
    return true;
}

void Engine::setBufferMs(int ms) {
    if (ms > 0)
        impl_->bufferMs.store(ms);
}
int Engine::bufferMs() const {
    return impl_->bufferMs.load();
}
void Engine::setVolumeCurve(VolumeCurve curve) {
    impl_->volumeCurve.store(static_cast<int>(curve));
}
VolumeCurve Engine::volumeCurve() const {
    return static_cast<VolumeCurve>(impl_->volumeCurve.load());
}
int Engine::updateThreads() const {
    return static_cast<int>(impl_->fillers.size());
}

Handle Engine::createChannel(std::unique_ptr<Source> source) {
    if (tl_inAudio)
        return fail(AudioError::Busy), 0;
    ApiLock lock(*impl_);
    if (!source)
        return fail(AudioError::FileOpen), 0;
    const int C = source->channels();
    if (C < 1 || C > kMaxChannels)
        return fail(AudioError::Format), 0;
    auto c = std::make_unique<Channel>();
    c->source = std::move(source);
    c->tempo = dynamic_cast<TempoStream*>(c->source.get());
    c->channels = C;
    c->lengthFrames = c->source->lengthFrames();
    const auto frames = static_cast<std::size_t>(static_cast<std::int64_t>(impl_->bufferMs.load()) *
                                                 kEngineRate / 1000);
    c->capacity = std::max<std::size_t>(frames, 2 * kMaxChunk);
    c->ring.assign(c->capacity * static_cast<std::size_t>(C), 0.0f);
    c->pos.assign(c->capacity, 0);
    c->scratch.assign(kMaxChunk * static_cast<std::size_t>(C), 0.0f);
    c->attrs[0].value = 1.0f;
    c->attrs[0].curve = static_cast<VolumeCurve>(impl_->volumeCurve.load());
    const float tempo = c->tempo ? c->tempo->tempoPercent() : 0.0f;
    c->attrs[2].value = tempo;
    c->appliedTempo = tempo;
    c->tempoNow.store(tempo);
    c->current[0].store(1.0f);
    c->current[1].store(0.0f);
    c->current[2].store(tempo);
    const std::int64_t p = c->source->positionFrames();
    c->playPos.store(p);
    c->lastPos = p - 1;
    const Handle h = impl_->allocHandle(Kind::Channel, c.get());
    if (!h)
        return fail(AudioError::Memory), 0;
    c->handle = h;
    for (std::size_t i = 0; i < impl_->fillSlots.size(); ++i) {
        if (!impl_->fillSlots[i].load()) {
            c->fillSlot = static_cast<int>(i);
            impl_->fillSlots[i].store(c.get(), std::memory_order_release);
            break;
        }
    }
    c.release();
    succeed();
    return h;
}

Handle Engine::createMixer(int channels) {
    if (tl_inAudio)
        return fail(AudioError::Busy), 0;
    ApiLock lock(*impl_);
    DeviceState* d = impl_->device(impl_->current);
    if (!d || !d->initialised)
        return fail(AudioError::Init), 0;
    auto m = std::make_unique<Mixer>();
    m->outputs = channels > 0 ? std::min(channels, kMaxChannels) : d->spec.channels;
    m->device = d;
    int slot = -1;
    for (int i = 0; i < kMaxMixersPerDevice; ++i) {
        if (!d->mixers[i].load()) {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        return fail(AudioError::Memory), 0;
    const Handle h = impl_->allocHandle(Kind::Mixer, m.get());
    if (!h)
        return fail(AudioError::Memory), 0;
    m->handle = h;
    d->mixers[slot].store(m.release(), std::memory_order_release);
    if (slot + 1 > d->mixerSlots.load())
        d->mixerSlots.store(slot + 1, std::memory_order_release);
    succeed();
    return h;
}

namespace {

bool writeMatrix(Mixer& m, const std::vector<float>& matrix, int rows, int cols) {
    const int a = m.active.load();
    const int b = 1 - a;
    auto& dst = m.matrix[static_cast<std::size_t>(b)];
    dst.fill(0.0f);
    std::copy(matrix.begin(), matrix.end(), dst.begin());
    m.rows[static_cast<std::size_t>(b)] = rows;
    m.cols[static_cast<std::size_t>(b)] = cols;
    m.active.store(b, std::memory_order_seq_cst);
    waitWhile(m.device->inCallback); // the old buffer is free for the next change
    return true;
}

std::vector<float> defaultMatrix(int rows, int cols) {
    std::vector<float> mat(static_cast<std::size_t>(rows * cols), 0.0f);
    if (cols == 1) {
        for (int r = 0; r < std::min(rows, 2); ++r)
            mat[static_cast<std::size_t>(r)] = 1.0f;
    } else {
        for (int i = 0; i < std::min(rows, cols); ++i)
            mat[static_cast<std::size_t>(i * cols + i)] = 1.0f;
    }
    return mat;
}

} // namespace

bool Engine::addToMixer(Handle mixer, Handle channel, const Routing& routing) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    auto* m = static_cast<Mixer*>(impl_->lookup(mixer, Kind::Mixer));
    auto* c = static_cast<Channel*>(impl_->lookup(channel, Kind::Channel));
    if (!m || !c || m->freed.load())
        return fail(AudioError::Handle);
    if (c->mixer.load() || m->input.load())
        return fail(AudioError::Already);
    const int inputs = routing.downMix && c->channels > 1 ? 1 : c->channels;
    int rows = routing.outputs > 0 ? routing.outputs : m->outputs;
    int cols = routing.inputs > 0 ? routing.inputs : inputs;
    std::vector<float> mat = routing.matrix;
    if (mat.empty()) {
        rows = m->outputs;
        cols = inputs;
        mat = defaultMatrix(rows, cols);
    }
    if (rows < 1 || cols < 1 || rows > kMaxMatrixSide || cols > kMaxMatrixSide ||
        mat.size() != static_cast<std::size_t>(rows * cols))
        return fail(AudioError::NotAvailable);
    m->downMix = routing.downMix;
    m->rampIn = routing.rampIn;
    m->autoFree = routing.autoFree;
    writeMatrix(*m, mat, rows, cols);
    {
        // Enough for the first few periods at once; the update threads top up
        // the rest within milliseconds (without them, the whole ring).
        std::lock_guard<std::mutex> fill(c->fillMutex);
        const auto cap = static_cast<std::int64_t>(c->capacity);
        fillChannel(*c, impl_->fillers.empty() ? cap : std::min<std::int64_t>(cap, 8192));
    }
    c->mixer.store(m, std::memory_order_release);
    m->input.store(c, std::memory_order_release);
    succeed();
    return true;
}

bool Engine::setMatrix(Handle channel, const std::vector<float>& matrix, int outputs, int inputs) {
    ApiLock lock(*impl_);
    Mixer* m = impl_->mixerFor(channel);
    if (!m)
        return fail(AudioError::Handle);
    if (outputs < 1 || inputs < 1 || outputs > kMaxMatrixSide || inputs > kMaxMatrixSide ||
        matrix.size() != static_cast<std::size_t>(outputs * inputs))
        return fail(AudioError::NotAvailable);
    if (tl_inAudio)
        return fail(AudioError::Busy);
    writeMatrix(*m, matrix, outputs, inputs);
    succeed();
    return true;
}

bool Engine::freeChannel(Handle handle) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    if (auto* m = static_cast<Mixer*>(impl_->lookup(handle, Kind::Mixer))) {
        impl_->freeMixerLocked(m);
    } else if (auto* c = static_cast<Channel*>(impl_->lookup(handle, Kind::Channel))) {
        impl_->freeChannelLocked(c);
    } else {
        return fail(AudioError::Handle);
    }
    succeed();
    return true;
}

Handle Engine::mixerOf(Handle channel) const {
    ApiLock lock(*impl_);
    Mixer* m = impl_->mixerFor(channel);
    if (!m)
        return fail(AudioError::Handle), 0;
    succeed();
    return m->handle;
}

Handle Engine::channelOf(Handle mixer) const {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(mixer);
    if (!c)
        return fail(AudioError::Handle), 0;
    succeed();
    return c->handle;
}

int Engine::channelCount(Handle handle) const {
    ApiLock lock(*impl_);
    if (auto* m = static_cast<Mixer*>(impl_->lookup(handle, Kind::Mixer)))
        return succeed(), m->outputs;
    if (auto* c = static_cast<Channel*>(impl_->lookup(handle, Kind::Channel)))
        return succeed(), c->channels;
    return fail(AudioError::Handle), 0;
}

bool Engine::play(Handle mixer, bool /*restart*/) {
    // A mixer keeps no output buffer of its own, so restarting and resuming
    // both continue from the channel's current position.
    ApiLock lock(*impl_);
    Mixer* m = impl_->mixerFor(mixer);
    if (!m || m->freed.load())
        return fail(AudioError::Handle);
    const DeviceState* d = m->device;
    if (!d->initialised)
        return fail(AudioError::Init);
    if (!d->started && !impl_->config.offline)
        return fail(AudioError::Start);
    m->request.store(1, std::memory_order_release);
    m->state.store(static_cast<int>(PlayState::Playing), std::memory_order_release);
    succeed();
    return true;
}

bool Engine::pause(Handle mixer) {
    ApiLock lock(*impl_);
    Mixer* m = impl_->mixerFor(mixer);
    if (!m || m->freed.load())
        return fail(AudioError::Handle);
    const auto st = static_cast<PlayState>(m->state.load());
    if (st == PlayState::Paused)
        return fail(AudioError::Already);
    if (st == PlayState::Stopped)
        return fail(AudioError::NotAvailable);
    m->request.store(2, std::memory_order_release);
    m->state.store(static_cast<int>(PlayState::Paused), std::memory_order_release);
    succeed();
    return true;
}

bool Engine::stop(Handle mixer) {
    ApiLock lock(*impl_);
    Mixer* m = impl_->mixerFor(mixer);
    if (!m || m->freed.load())
        return fail(AudioError::Handle);
    m->state.store(static_cast<int>(PlayState::Stopped), std::memory_order_release);
    if (!tl_inAudio && !m->device->started && m->autoFree) {
        // Nothing is mixing it: free at once.
        impl_->freeMixerLocked(m);
    } else {
        m->request.store(3, std::memory_order_release);
    }
    succeed();
    return true;
}

PlayState Engine::state(Handle mixer) const {
    ApiLock lock(*impl_);
    Mixer* m = impl_->mixerFor(mixer);
    if (!m) {
        if (impl_->lookup(mixer, Kind::Channel))
            return succeed(), PlayState::Stopped;
        fail(AudioError::Handle);
        return PlayState::Stopped;
    }
    succeed();
    return static_cast<PlayState>(m->state.load(std::memory_order_acquire));
}

bool Engine::setLooping(Handle channel, bool loop) {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle);
    if (tl_inAudio) {
        c->looping.store(loop);
        return succeed(), true;
    }
    std::lock_guard<std::mutex> fill(c->fillMutex);
    const bool was = c->looping.exchange(loop);
    if (loop && !was && c->sourceEnded) {
        // The ring already holds the end: carry on from the start instead.
        c->flushing.store(1, std::memory_order_seq_cst);
        waitWhile(c->busy);
        if (c->source->canSeek() && c->source->seek(0)) {
            c->sourceEnded = false;
            c->endIdx.store(-1);
            c->pendingJump = true;
        }
        c->flushing.store(0, std::memory_order_seq_cst);
    } else if (!loop && was && c->lengthFrames > 0) {
        // Cut the passes the filler already queued: this one is the last.
        Jump wrap;
        wrap.at = c->lengthFrames;
        wrap.to = 0;
        removeJumpLocked(*c, wrap);
    }
    succeed();
    return true;
}

namespace {

bool writeRequest(Channel& c, int index, float target, std::int64_t frames, SlideCurve curve,
                  VolumeCurve volumeCurve) {
    AttrRequest& rq = c.requests[index];
    if (tl_inAudio) {
        if (rq.writing.test_and_set(std::memory_order_acquire))
            return fail(AudioError::Busy);
    } else {
        while (rq.writing.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    const std::uint32_t s = rq.seq.load(std::memory_order_relaxed);
    rq.seq.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    rq.target.store(target, std::memory_order_relaxed);
    rq.from.store(c.current[index].load(std::memory_order_relaxed), std::memory_order_relaxed);
    rq.frames.store(frames, std::memory_order_relaxed);
    rq.slideCurve.store(static_cast<int>(curve), std::memory_order_relaxed);
    rq.volumeCurve.store(static_cast<int>(volumeCurve), std::memory_order_relaxed);
    rq.seq.store(s + 2, std::memory_order_release);
    rq.writing.clear(std::memory_order_release);
    return true;
}

} // namespace

bool Engine::setAttribute(Handle channel, Attribute a, float value) {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle);
    const int i = attrIndex(a);
    if (i < 0)
        return fail(AudioError::NotAvailable);
    value = clampAttr(i, value);
    if (!writeRequest(*c, i, value, 0, SlideCurve::Linear,
                      static_cast<VolumeCurve>(impl_->volumeCurve.load())))
        return false;
    c->current[i].store(value);
    if (i == 2)
        c->tempoNow.store(value);
    succeed();
    return true;
}

bool Engine::getAttribute(Handle channel, Attribute a, float& value) const {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle);
    const int i = attrIndex(a);
    if (i < 0)
        return fail(AudioError::NotAvailable);
    value = c->current[i].load();
    succeed();
    return true;
}

bool Engine::slideAttribute(Handle channel, Attribute a, float target, int ms, SlideCurve curve) {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle);
    const int i = attrIndex(a);
    if (i < 0)
        return fail(AudioError::NotAvailable);
    if (!(i == 0 && target < 0))
        target = clampAttr(i, target);
    else
        target = -1.0f;
    const std::int64_t frames = std::max<std::int64_t>(0, std::int64_t(ms) * kEngineRate / 1000);
    if (frames > 0)
        c->slidingMask.fetch_or(1u << i);
    if (!writeRequest(*c, i, target, frames, curve,
                      static_cast<VolumeCurve>(impl_->volumeCurve.load())))
        return false;
    if (frames == 0) {
        c->current[i].store(std::max(target, i == 0 ? 0.0f : -1.0f));
        if (i == 2)
            c->tempoNow.store(target);
    }
    succeed();
    return true;
}

bool Engine::isSliding(Handle channel, int attributeMask) const {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle);
    succeed();
    const unsigned mask = attributeMask ? static_cast<unsigned>(attributeMask) : 7u;
    return (c->slidingMask.load() & mask) != 0;
}

std::int64_t Engine::length(Handle channel) const {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle), -1;
    if (c->lengthFrames < 0)
        return fail(AudioError::NotAvailable), -1;
    succeed();
    return framesToBytes(c->lengthFrames, c->channels);
}

std::int64_t Engine::position(Handle channel) const {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle), -1;
    succeed();
    return framesToBytes(c->playPos.load(std::memory_order_acquire), c->channels);
}

bool Engine::setPosition(Handle channel, std::int64_t bytes) {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle);
    const std::int64_t frame = bytesToFrames(bytes, c->channels);
    if (bytes < 0 || (c->lengthFrames >= 0 && frame > c->lengthFrames) || !c->source->canSeek())
        return fail(AudioError::Position);
    if (tl_inAudio) {
        // From a mixing-time procedure: a jump the filler already made is a
        // no-op; anything else is done by the filler while the channel waits.
        if (c == tl_mixingChannel) {
            const std::int64_t r = c->readIdx.load();
            const std::int64_t w = c->writeIdx.load(std::memory_order_acquire);
            if (r < w && (c->pos[static_cast<std::size_t>(r) % c->capacity] & kPosMask) == frame)
                return succeed(), true;
            c->seekWait = true;
        }
        c->asyncSeekFrame.store(frame);
        c->asyncSeek.store(true, std::memory_order_release);
        succeed();
        return true;
    }
    std::lock_guard<std::mutex> fill(c->fillMutex);
    if (!seekLocked(*c, frame,
                    std::min<std::int64_t>(static_cast<std::int64_t>(c->capacity), 8192)))
        return fail(AudioError::Position);
    succeed();
    return true;
}

double Engine::bytesToSeconds(Handle channel, std::int64_t bytes) const {
    const int C = channelCount(channel);
    if (C <= 0)
        return -1.0;
    return audio::bytesToSeconds(bytes, C);
}

std::int64_t Engine::secondsToBytes(Handle channel, double seconds) const {
    const int C = channelCount(channel);
    if (C <= 0)
        return -1;
    return audio::secondsToBytes(seconds, C);
}

bool Engine::level(Handle handle, float& left, float& right) const {
    ApiLock lock(*impl_);
    Mixer* m = impl_->mixerFor(handle);
    if (!m)
        return fail(AudioError::Handle);
    const bool playing = m->state.load() == static_cast<int>(PlayState::Playing);
    left = playing ? std::min(1.0f, m->peakL.load()) : 0.0f;
    right = playing ? std::min(1.0f, m->peakR.load()) : 0.0f;
    succeed();
    return true;
}

Handle Engine::addNotification(Handle channel, const Notification& n) {
    if (tl_inAudio)
        return fail(AudioError::Busy), 0;
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle), 0;
    int free = -1;
    for (int i = 0; i < kMaxNotifications; ++i) {
        if (!c->notifications[static_cast<std::size_t>(i)].load()) {
            free = i;
            break;
        }
    }
    if (free < 0)
        return fail(AudioError::NotAvailable), 0;
    auto s = std::make_unique<NotifySlot>();
    s->owner = c;
    s->spec = n;
    s->atFrame = bytesToFrames(std::max<std::int64_t>(0, n.bytePos), c->channels);
    const Handle h = impl_->allocHandle(Kind::Notify, s.get());
    if (!h)
        return fail(AudioError::Memory), 0;
    s->handle = h;
    if (n.event == NotifyEvent::Position && n.jumpToBytes >= 0) {
        Jump j;
        j.notification = h;
        j.at = s->atFrame;
        j.to = bytesToFrames(n.jumpToBytes, c->channels);
        j.once = n.once;
        std::lock_guard<std::mutex> fill(c->fillMutex);
        c->jumps.push_back(j);
        applyJumpLocked(*c, j);
    }
    c->notifications[static_cast<std::size_t>(free)].store(s.release(), std::memory_order_release);
    succeed();
    return h;
}

bool Engine::removeNotification(Handle notification) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    auto* s = static_cast<NotifySlot*>(impl_->lookup(notification, Kind::Notify));
    if (!s)
        return fail(AudioError::Handle);
    impl_->removeNotificationLocked(s);
    succeed();
    return true;
}

void Engine::setDispatcher(Dispatcher dispatcher) {
    std::deque<std::function<void()>> waiting;
    {
        std::lock_guard<std::mutex> lock(impl_->dispatchMutex);
        impl_->dispatcher = std::move(dispatcher);
        if (impl_->dispatcher)
            waiting.swap(impl_->pending);
    }
    for (auto& fn : waiting)
        impl_->deliver(std::move(fn));
}

int Engine::runPendingNotifications() {
    return impl_->runPending();
}

Handle Engine::addEq(Handle channel, const EqParams& p) {
    if (tl_inAudio)
        return fail(AudioError::Busy), 0;
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle), 0;
    for (auto& slot : c->eq) {
        if (slot.load())
            continue;
        auto s = std::make_unique<EqSlot>();
        s->owner = c;
        s->centerHz.store(p.centerHz);
        s->bandwidth.store(p.bandwidthSemitones);
        s->gainDb.store(p.gainDb);
        s->band.set(p.centerHz, p.bandwidthSemitones, p.gainDb);
        s->band.reset();
        s->applied = s->version.load();
        s->handle = impl_->allocHandle(Kind::Eq, s.get());
        if (!s->handle)
            return fail(AudioError::Memory), 0;
        const Handle h = s->handle;
        slot.store(s.release(), std::memory_order_release);
        succeed();
        return h;
    }
    return fail(AudioError::NotAvailable), 0;
}

bool Engine::setEq(Handle effect, const EqParams& p) {
    ApiLock lock(*impl_);
    auto* s = static_cast<EqSlot*>(impl_->lookup(effect, Kind::Eq));
    if (!s)
        return fail(AudioError::Handle);
    s->centerHz.store(p.centerHz);
    s->bandwidth.store(p.bandwidthSemitones);
    s->gainDb.store(p.gainDb);
    s->version.fetch_add(1, std::memory_order_release);
    succeed();
    return true;
}

bool Engine::getEq(Handle effect, EqParams& p) const {
    ApiLock lock(*impl_);
    auto* s = static_cast<EqSlot*>(impl_->lookup(effect, Kind::Eq));
    if (!s)
        return fail(AudioError::Handle);
    p.centerHz = s->centerHz.load();
    p.bandwidthSemitones = s->bandwidth.load();
    p.gainDb = s->gainDb.load();
    succeed();
    return true;
}

Handle Engine::addReverb(Handle channel, const ReverbParams& p) {
    if (tl_inAudio)
        return fail(AudioError::Busy), 0;
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle), 0;
    if (c->reverb.load())
        return fail(AudioError::Already), 0;
    auto s = std::make_unique<ReverbSlot>();
    s->owner = c;
    s->inGainDb.store(p.inGainDb);
    s->mixDb.store(p.reverbMixDb);
    s->timeMs.store(p.reverbTimeMs);
    s->hfRatio.store(p.highFreqRtRatio);
    s->reverb.set(p);
    s->applied = s->version.load();
    s->handle = impl_->allocHandle(Kind::Reverb, s.get());
    if (!s->handle)
        return fail(AudioError::Memory), 0;
    const Handle h = s->handle;
    c->reverb.store(s.release(), std::memory_order_release);
    succeed();
    return h;
}

bool Engine::setReverb(Handle effect, const ReverbParams& p) {
    ApiLock lock(*impl_);
    auto* s = static_cast<ReverbSlot*>(impl_->lookup(effect, Kind::Reverb));
    if (!s)
        return fail(AudioError::Handle);
    s->inGainDb.store(p.inGainDb);
    s->mixDb.store(p.reverbMixDb);
    s->timeMs.store(p.reverbTimeMs);
    s->hfRatio.store(p.highFreqRtRatio);
    s->version.fetch_add(1, std::memory_order_release);
    succeed();
    return true;
}

bool Engine::getReverb(Handle effect, ReverbParams& p) const {
    ApiLock lock(*impl_);
    auto* s = static_cast<ReverbSlot*>(impl_->lookup(effect, Kind::Reverb));
    if (!s)
        return fail(AudioError::Handle);
    p.inGainDb = s->inGainDb.load();
    p.reverbMixDb = s->mixDb.load();
    p.reverbTimeMs = s->timeMs.load();
    p.highFreqRtRatio = s->hfRatio.load();
    succeed();
    return true;
}

bool Engine::removeEffect(Handle effect) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    if (auto* s = static_cast<EqSlot*>(impl_->lookup(effect, Kind::Eq))) {
        for (auto& slot : s->owner->eq) {
            if (slot.load() == s)
                slot.store(nullptr, std::memory_order_seq_cst);
        }
        waitWhile(s->owner->busy);
        impl_->releaseHandle(effect);
        delete s;
    } else if (auto* r = static_cast<ReverbSlot*>(impl_->lookup(effect, Kind::Reverb))) {
        r->owner->reverb.store(nullptr, std::memory_order_seq_cst);
        waitWhile(r->owner->busy);
        impl_->releaseHandle(effect);
        delete r;
    } else {
        return fail(AudioError::Handle);
    }
    succeed();
    return true;
}

Handle Engine::addSampleProc(Handle channel, SampleProc proc, void* user) {
    if (tl_inAudio)
        return fail(AudioError::Busy), 0;
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c || !proc)
        return fail(AudioError::Handle), 0;
    for (auto& slot : c->procs) {
        if (slot.load())
            continue;
        auto s = std::make_unique<ProcSlot>();
        s->owner = c;
        s->proc = proc;
        s->user = user;
        s->handle = impl_->allocHandle(Kind::Proc, s.get());
        if (!s->handle)
            return fail(AudioError::Memory), 0;
        const Handle h = s->handle;
        slot.store(s.release(), std::memory_order_release);
        succeed();
        return h;
    }
    return fail(AudioError::NotAvailable), 0;
}

bool Engine::removeSampleProc(Handle proc) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    auto* s = static_cast<ProcSlot*>(impl_->lookup(proc, Kind::Proc));
    if (!s)
        return fail(AudioError::Handle);
    for (auto& slot : s->owner->procs) {
        if (slot.load() == s)
            slot.store(nullptr, std::memory_order_seq_cst);
    }
    waitWhile(s->owner->busy);
    impl_->releaseHandle(proc);
    delete s;
    succeed();
    return true;
}

void Engine::fillRings() {
    ApiLock api(*impl_);
    for (auto& slot : impl_->fillSlots) {
        Channel* c = slot.load(std::memory_order_acquire);
        if (!c)
            continue;
        std::lock_guard<std::mutex> lock(c->fillMutex);
        fillChannel(*c, static_cast<std::int64_t>(c->capacity));
    }
}

bool Engine::render(int device, float* out, std::size_t frames, bool fillInline) {
    DeviceState* d = nullptr;
    {
        ApiLock lock(*impl_);
        d = impl_->device(device);
        if (!d)
            return fail(AudioError::Device);
        if (!d->initialised)
            return fail(AudioError::Init);
        if (d->started)
            return fail(AudioError::Busy);
    }
    mixDevice(*d, out, frames, fillInline);
    succeed();
    return true;
}

bool Engine::renderMixer(Handle mixer, float* out, std::size_t frames) {
    Mixer* m = nullptr;
    {
        ApiLock lock(*impl_);
        m = static_cast<Mixer*>(impl_->lookup(mixer, Kind::Mixer));
        if (!m)
            return fail(AudioError::Handle);
        if (!m->device->initialised)
            return fail(AudioError::Init);
        if (m->device->started)
            return fail(AudioError::Busy);
    }
    const int O = m->outputs;
    std::fill(out, out + frames * static_cast<std::size_t>(O), 0.0f);
    DeviceState& d = *m->device;
    const bool outer = tl_inAudio;
    tl_inAudio = true;
    d.inCallback.store(1, std::memory_order_seq_cst);
    for (std::size_t off = 0; off < frames; off += kMaxChunk) {
        const std::size_t n = std::min(kMaxChunk, frames - off);
        mixMixer(*m, out + off * static_cast<std::size_t>(O), n, O, true);
    }
    d.inCallback.store(0, std::memory_order_release);
    tl_inAudio = outer;
    succeed();
    return true;
}

} // namespace tessaly::audio
