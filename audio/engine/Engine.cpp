// The Engine facade: devices, configuration, channels and mixers, attributes
// and positions. Notifications, effects and offline rendering are in
// EngineEffects.cpp; what the audio thread does lives in Mixing.cpp.
#include "audio/engine/Engine.h"
#include "audio/engine/EngineImpl.h"
#include "audio/sources/TempoStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessaly::audio {

using namespace engine;

namespace {

// The initialised device n, or null with the error set: Device for a number
// outside the list, Init for a device not initialised yet.
DeviceState* initialisedDevice(EngineImpl& impl, int n) {
    DeviceState* d = impl.device(n);
    if (!d)
        return fail(AudioError::Device), nullptr;
    if (!d->initialised)
        return fail(AudioError::Init), nullptr;
    return d;
}

// Maps an attribute to its index in the attrs, current and requests arrays: volume 0, pan 1, tempo
// 2. Any other value gives -1.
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

// Volume is held to 0..1, pan to -1..1, and tempo to -95..5000.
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

// Opens the backend without starting it, with this DeviceState as the render callback's context,
// and makes the device current. When open fails, the backend is discarded and the device stays
// uninitialised.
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
    // Preset so that a backend which fails without setting `err` reports Init.
    AudioError err = AudioError::Init;
    if (!backend->open(d->spec.channels, impl_->config.periodFrames, &EngineImpl::renderCallback, d,
                       err))
        return fail(err);
    d->backend = std::move(backend);
    d->initialised = true;
    // Failure flags from an earlier life of this device are cleared.
    d->failed.store(false);
    d->failureReported = false;
    impl_->current = n;
    succeed();
    return true;
}

bool Engine::setCurrentDevice(int n) {
    ApiLock lock(*impl_);
    DeviceState* d = initialisedDevice(*impl_, n);
    if (!d)
        return false;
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
    DeviceState* d = initialisedDevice(*impl_, n);
    if (!d)
        return false;
    // Preset so that a backend which fails without setting `err` reports Start.
    AudioError err = AudioError::Start;
    if (!d->backend->start(err))
        return fail(err);
    d->started = true;
    d->watchStalls = 0;
    // The watch is reset to count from the frames already put out.
    d->watchFrames = d->framesOut.load();
    succeed();
    return true;
}

bool Engine::stopDevice(int n) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    DeviceState* d = initialisedDevice(*impl_, n);
    if (!d)
        return false;
    // For the PortAudio backend, abandon() drops the stream, so the stop() that follows does not
    // touch a stream that may hang.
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
    DeviceState* d = initialisedDevice(*impl_, n);
    if (!d)
        return false;
    if (d->failed.load())
        d->backend->abandon();
    d->backend->close();
    d->started = false;
    // mixerSlots is the highest slot in use plus one. Every mixer on the device is freed before
    // the backend is destroyed.
    const int used = d->mixerSlots.load();
    for (int i = 0; i < used; ++i) {
        if (Mixer* m = d->mixers[i].load())
            impl_->freeMixerLocked(m);
    }
    d->backend.reset();
    d->initialised = false;
    // When the freed device was current, device 0 becomes current.
    if (impl_->current == n)
        impl_->current = 0;
    succeed();
    return true;
}

bool Engine::setOutputLevel(int n, float level) {
    ApiLock lock(*impl_);
    DeviceState* d = initialisedDevice(*impl_, n);
    if (!d)
        return false;
    d->level.store(std::clamp(level, 0.0f, 1.0f));
    succeed();
    return true;
}

// Reads the atomic level without taking the API lock. It returns -1 for an unknown device.
float Engine::outputLevel(int n) const {
    const DeviceState* d = impl_->device(n);
    if (!d) {
        fail(AudioError::Device);
        return -1.0f;
    }
    succeed();
    return d->level.load();
}

// An unknown device gives 0 and sets no error.
std::uint64_t Engine::framesOut(int n) const {
    const DeviceState* d = impl_->device(n);
    return d ? d->framesOut.load(std::memory_order_acquire) : 0;
}

// Sequence-lock read: an odd sequence means the writer is mid-update, so it tries again. The pair
// is accepted only if the sequence is unchanged after the acquire fence. It gives up after 1000
// tries, and a zero timestamp counts as no reading.
bool Engine::deviceClock(int n, std::uint64_t& frame, std::int64_t& steadyNs) const {
    const DeviceState* d = impl_->device(n);
    if (!d)
        return false;
    for (int tries = 0; tries < 1000; ++tries) {
        const std::uint32_t before = d->clockSeq.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        const std::int64_t ns = d->bufferNs.load(std::memory_order_relaxed);
        const std::uint64_t f = d->bufferFrame.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (d->clockSeq.load(std::memory_order_relaxed) == before) {
            frame = f;
            steadyNs = ns;
            return ns != 0;
        }
    }
    return false;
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
    // The tap is cleared before tapUser changes and set again with release afterwards. A reader
    // that loads tap with acquire and finds the new proc also sees its user.
    d->tap.store(nullptr);
    d->tapUser.store(user);
    d->tap.store(proc, std::memory_order_release);
    succeed();
    return true;
}

int Engine::outputMeter(int n, MeterReading* out, int maxChannels) {
    DeviceState* d = impl_->device(n);
    if (!d)
        return fail(AudioError::Device), -1;
    succeed();
    return d->meter.read(out, maxChannels);
}

// Non-positive values are ignored. Only channels created afterwards use the new size.
void Engine::setBufferMs(int ms) {
    if (ms > 0)
        impl_->bufferMs.store(ms);
}
int Engine::bufferMs() const {
    return impl_->bufferMs.load();
}
// The curve is read when a channel is created and on each attribute write.
void Engine::setVolumeCurve(VolumeCurve curve) {
    impl_->volumeCurve.store(static_cast<int>(curve));
}
VolumeCurve Engine::volumeCurve() const {
    return static_cast<VolumeCurve>(impl_->volumeCurve.load());
}
int Engine::updateThreads() const {
    return static_cast<int>(impl_->fillers.size());
}

// The ring is sized from bufferMs: 500 ms gives 22050 frames at 44100 Hz, and never fewer than two
// chunks. pos holds one source position per ring frame, and scratch holds one chunk. Tempo starts
// from the source only when it is a TempoStream, otherwise at 0.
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
    // On failure the unique_ptr still owns the channel and frees it.
    if (!h)
        return fail(AudioError::Memory), 0;
    c->handle = h;
    // The channel takes the first free filler slot. When every slot is taken, it is placed in
    // none.
    for (std::size_t i = 0; i < impl_->fillSlots.size(); ++i) {
        if (!impl_->fillSlots[i].load()) {
            c->fillSlot = static_cast<int>(i);
            impl_->fillSlots[i].store(c.get(), std::memory_order_release);
            break;
        }
    }
    // The channel now belongs to the handle table and is freed through freeChannel or freeMixer.
    c.release();
    succeed();
    return h;
}

// The mixer goes on the current device. Its output count is the one asked for, capped at
// kMaxChannels, or the device's own count when the request is zero or less.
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
    // The release store publishes a fully built mixer with its handle set. mixerSlots only ever
    // grows here.
    d->mixers[slot].store(m.release(), std::memory_order_release);
    if (slot + 1 > d->mixerSlots.load())
        d->mixerSlots.store(slot + 1, std::memory_order_release);
    succeed();
    return h;
}

namespace {

// Double buffer: the inactive copy is zero-filled and rewritten, the active index is flipped, and
// then the call waits for the device's callback to finish. After that the audio thread reads only
// the new copy, and the old one may be overwritten next time. Callers check the size; entries
// beyond rows*cols stay zero.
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

// Row-major rows x cols. A mono input feeds the first two outputs. Otherwise input i feeds output
// i, so 2 rows by 4 columns leaves inputs 2 and 3 unused.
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

// A channel joins at most one mixer, and a mixer holds at most one channel. Down-mixing a
// multichannel source makes one input. The routing's sizes count only when it brings a matrix;
// without one, the default matrix is sized from the mixer's outputs and the inputs.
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
        // The ring is filled up to its full capacity, or 8192 frames when filler threads exist.
        fillChannel(*c, impl_->fillers.empty() ? cap : std::min<std::int64_t>(cap, 8192));
    }
    // Both links are published only after the ring is filled and the matrix written, so the audio
    // thread never sees a linked but empty channel.
    c->mixer.store(m, std::memory_order_release);
    m->input.store(c, std::memory_order_release);
    succeed();
    return true;
}

// The sizes are checked before the audio-thread check, so a bad matrix reports NotAvailable even
// from the audio thread.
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

// The handle may name a mixer or a channel. Mixers are tried first.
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

// Request codes to the audio thread: 1 play, 2 pause, 3 stop. The state is stored at once, so
// state() reflects the call before the audio thread acts. An offline engine may play on a device
// that was never started.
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

// Pausing twice fails with Already, and pausing a stopped mixer fails with NotAvailable.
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
    // The mixer is freed at once only off the audio thread, on a device that is not started, and
    // with autoFree set. Otherwise request 3 leaves the rest to the audio thread.
    if (!tl_inAudio && !m->device->started && m->autoFree) {
        // Nothing is mixing it: free at once.
        impl_->freeMixerLocked(m);
    } else {
        m->request.store(3, std::memory_order_release);
    }
    succeed();
    return true;
}

// A channel with no mixer reports Stopped and succeeds.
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

bool Engine::startedAt(Handle mixer, int& device, std::uint64_t& frame) const {
    ApiLock lock(*impl_);
    const Mixer* m = impl_->mixerFor(mixer);
    if (!m || !m->device) {
        fail(AudioError::Handle);
        return false;
    }
    const std::uint64_t at = m->startedAt.load(std::memory_order_acquire);
    // kNotStarted means no start frame has been recorded yet; the call then fails with Start.
    if (at == Mixer::kNotStarted) {
        fail(AudioError::Start);
        return false;
    }
    device = m->device->number;
    frame = at;
    succeed();
    return true;
}

// On the audio thread only the flag changes. Elsewhere, under fillMutex, switching looping on
// after the source ended seeks the source back to 0 while the channel is held in `flushing`.
// Switching it off removes the queued wrap from the end to the start.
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
        // When the source cannot seek, looping stays set, but the ring still ends where it ends.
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

// Per-attribute seqlock writer. The `writing` flag keeps out other writers; an audio-thread caller
// fails with Busy instead of spinning. seq is odd while the fields change and is moved on to the
// next even value with release afterwards. The slide starts from the attribute's current value.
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
    // A zero-frame request applies the value immediately. current is updated here so
    // getAttribute() sees it before the audio thread does.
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
    // A negative volume target is passed on unclamped as -1. Every other target is clamped to its
    // attribute's range.
    if (!(i == 0 && target < 0))
        target = clampAttr(i, target);
    else
        target = -1.0f;
    // 250 ms gives 11025 frames at 44100 Hz. A negative ms gives 0, an immediate change.
    const std::int64_t frames = std::max<std::int64_t>(0, std::int64_t(ms) * kEngineRate / 1000);
    // The sliding bit is set before the request, so isSliding() is true as soon as this call
    // returns.
    if (frames > 0)
        c->slidingMask.fetch_or(1u << i);
    if (!writeRequest(*c, i, target, frames, curve,
                      static_cast<VolumeCurve>(impl_->volumeCurve.load())))
        return false;
    if (frames == 0) {
        // An immediate change is shown at once, with a volume of -1 shown as 0.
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
    // A mask of 0 means all three attributes.
    const unsigned mask = attributeMask ? static_cast<unsigned>(attributeMask) : 7u;
    return (c->slidingMask.load() & mask) != 0;
}

bool Engine::volumeSlide(Handle channel, double& secondsLeft, float& target) const {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle);
    succeed();
    if ((c->slidingMask.load() & static_cast<unsigned>(Attribute::Volume)) == 0)
        return false;
    std::int64_t frames = c->volumeSlideLeft.load(std::memory_order_relaxed);
    target = c->volumeSlideTarget.load(std::memory_order_relaxed);
    if (frames <= 0) {
        // Asked for, not yet begun by the audio thread.
        const AttrRequest& rq = c->requests[0];
        frames = rq.frames.load(std::memory_order_relaxed);
        target = rq.target.load(std::memory_order_relaxed);
    }
    // Frames are converted at the engine rate, and a negative count shows as 0 seconds.
    secondsLeft = static_cast<double>(std::max<std::int64_t>(0, frames)) / kEngineRate;
    return true;
}

std::int64_t Engine::length(Handle channel) const {
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle), -1;
    // A negative length means the source's length is unknown.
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
    // The offset is converted to frames. A negative offset, or one past a known length, fails.
    const std::int64_t frame = bytesToFrames(bytes, c->channels);
    if (bytes < 0 || (c->lengthFrames >= 0 && frame > c->lengthFrames))
        return fail(AudioError::Position);
    if (tl_inAudio) {
        if (!c->source->canSeek())
            return fail(AudioError::Position);
        // From a mixing-time procedure: a jump the filler already made is a
        // no-op; anything else is done by the filler while the channel waits.
        if (c == tl_mixingChannel) {
            const std::int64_t r = c->readIdx.load();
            const std::int64_t w = c->writeIdx.load(std::memory_order_acquire);
            // The next frame in the ring already holds the asked source position, with flag bits
            // removed by kPosMask.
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
    // An armed cue's ring already starts at its start point: GO then costs
    // next to nothing, where a seek would reopen the decoder behind it.
    // A live stream cannot seek, but it stands where it stands.
    if (skipWithinRingLocked(*c, frame))
        return succeed(), true;
    // A refill after a seek puts at most 8192 frames, or the ring's capacity, into the ring at
    // once.
    if (!c->source->canSeek() ||
        !seekLocked(*c, frame,
                    std::min<std::int64_t>(static_cast<std::int64_t>(c->capacity), 8192)))
        return fail(AudioError::Position);
    succeed();
    return true;
}

// An unknown handle gives -1; channelCount() has already set the error.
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
    // Peaks are capped at 1 and read as 0 unless the mixer is playing.
    const bool playing = m->state.load() == static_cast<int>(PlayState::Playing);
    left = playing ? std::min(1.0f, m->peakL.load()) : 0.0f;
    right = playing ? std::min(1.0f, m->peakR.load()) : 0.0f;
    succeed();
    return true;
}

} // namespace tessaly::audio
