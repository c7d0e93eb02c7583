// The Engine facade, continued: notifications, effects, sample procedures
// and offline rendering.
#include "audio/engine/Engine.h"
#include "audio/engine/EngineImpl.h"

#include <algorithm>

namespace tessaly::audio {

using namespace engine;

namespace {
// The parameters an effect slot publishes to the audio thread, which applies
// them when it sees the slot's version change.
void storeParams(EqSlot& s, const EqParams& p) {
    // Only the values are published here; setEq and setReverb raise the slot's version after
    // calling this, while addEq and addReverb configure the filter themselves and record the
    // current version as already applied.
    s.centerHz.store(p.centerHz);
    s.bandwidth.store(p.bandwidthSemitones);
    s.gainDb.store(p.gainDb);
}

void storeParams(ReverbSlot& s, const ReverbParams& p) {
    s.inGainDb.store(p.inGainDb);
    s.mixDb.store(p.reverbMixDb);
    s.timeMs.store(p.reverbTimeMs);
    s.hfRatio.store(p.highFreqRtRatio);
}
} // namespace

// Takes the first empty notification slot of the channel, or of a mixer's input channel, and
// publishes the new slot only after its handle and any loop jump are in place.
Handle Engine::addNotification(Handle channel, const Notification& n) {
    // Refused on the audio thread because this path allocates and takes the channel's fillMutex.
    if (tl_inAudio)
        return fail(AudioError::Busy), 0;
    ApiLock lock(*impl_);
    Channel* c = impl_->channelFor(channel);
    if (!c)
        return fail(AudioError::Handle), 0;
    // A linear scan, so with slots 0 and 1 taken and slot 2 empty the notification lands in slot
    // 2; when every one of the kMaxNotifications slots is taken the call fails with NotAvailable.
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
    // A negative byte position is treated as the start of the source.
    s->atFrame = bytesToFrames(std::max<std::int64_t>(0, n.bytePos), c->channels);
    // If no handle is left, the unique_ptr frees the unpublished slot on return.
    const Handle h = impl_->allocHandle(Kind::Notify, s.get());
    if (!h)
        return fail(AudioError::Memory), 0;
    s->handle = h;
    // A position notification with a jump target registers a loop under fillMutex so no filler is
    // mid-read, and applyJumpLocked cuts any frames already buffered past the loop point.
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
    // Published last with release order so the audio thread never sees a half-built slot.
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

// A non-empty dispatcher takes over everything queued so far; an empty one leaves the queue in
// place for runPendingNotifications.
void Engine::setDispatcher(Dispatcher dispatcher) {
    std::deque<std::function<void()>> waiting;
    {
        std::lock_guard<std::mutex> lock(impl_->dispatchMutex);
        impl_->dispatcher = std::move(dispatcher);
        if (impl_->dispatcher)
            waiting.swap(impl_->pending);
    }
    // Delivered outside dispatchMutex because deliver takes that mutex itself.
    for (auto& fn : waiting)
        impl_->deliver(std::move(fn));
}

int Engine::runPendingNotifications() {
    return impl_->runPending();
}

// Uses the first empty EQ slot; the band is configured and reset before publishing, so the audio
// thread starts from a clean filter state.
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
        storeParams(*s, p);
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

// Not refused on the audio thread: ApiLock skips the lock there, and the work is only atomic
// stores plus a version bump the audio thread picks up.
bool Engine::setEq(Handle effect, const EqParams& p) {
    ApiLock lock(*impl_);
    auto* s = static_cast<EqSlot*>(impl_->lookup(effect, Kind::Eq));
    if (!s)
        return fail(AudioError::Handle);
    storeParams(*s, p);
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
    // A channel holds at most one reverb; a second one fails with Already.
    if (c->reverb.load())
        return fail(AudioError::Already), 0;
    auto s = std::make_unique<ReverbSlot>();
    s->owner = c;
    storeParams(*s, p);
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
    storeParams(*s, p);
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

// The handle is tried as an EQ first, then as a reverb; anything else fails with Handle.
bool Engine::removeEffect(Handle effect) {
    if (tl_inAudio)
        return fail(AudioError::Busy);
    ApiLock lock(*impl_);
    if (auto* s = static_cast<EqSlot*>(impl_->lookup(effect, Kind::Eq))) {
        for (auto& slot : s->owner->eq) {
            if (slot.load() == s)
                slot.store(nullptr, std::memory_order_seq_cst);
        }
        // The slot is unlinked first and then the channel's busy flag is awaited, so the audio
        // thread can no longer hold the pointer when it is deleted.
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
    // A null procedure is reported with the same Handle error as a bad channel.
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

// Unlinks the slot, waits until the audio thread is out of the channel, then frees the handle and
// the slot, in that order.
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

// Unlike the update threads, which try_lock and fill at most 8192 frames, this blocks on each
// fillMutex and fills up to the whole ring capacity.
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

// Offline rendering is refused on a started device, since its own callback would mix the same
// state concurrently.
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
    // Mixing runs after the api lock is released, so procedures called while mixing are not
    // blocked by it.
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
    // The output is interleaved with O channels per frame, so frames * O floats are cleared before
    // mixing adds into them.
    const int O = m->outputs;
    std::fill(out, out + frames * static_cast<std::size_t>(O), 0.0f);
    DeviceState& d = *m->device;
    // Marking the thread as audio makes nested engine calls take their real-time paths; the old
    // value is restored so a nested call leaves its caller's state intact.
    const bool outer = tl_inAudio;
    tl_inAudio = true;
    // While inCallback is 1, freeMixerLocked waits, so the mixer cannot be freed during this
    // render.
    d.inCallback.store(1, std::memory_order_seq_cst);
    // With a chunk size of 256, for example, 600 frames are mixed as 256, 256 and 88.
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
