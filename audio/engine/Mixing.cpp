// The device callback's work: pull every playing cue mixer's channel from its
// ring, run the channel's chain (sample procedures, equaliser bands, reverb,
// volume and pan with their slides, start/stop ramp, routing matrix) and sum
// into the device buffer. A buffer is cut into segments at every frame where
// something happens (a notification, the end of a slide or ramp), so that
// notifications and the procedures they run act at the exact frame.
// Real-time rules: no locks, no allocation, no file access in this file's
// mixing functions (the optional inline fill is only used offline).
#include "audio/dsp/Denormals.h"
#include "audio/engine/Internals.h"

#include <chrono>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly::audio::engine {

thread_local constinit bool tl_inAudio = false;
thread_local constinit Channel* tl_mixingChannel = nullptr;

namespace {

constexpr unsigned attrBit(int index) {
    return 1u << index;
}

bool crosses(std::int64_t target, std::int64_t prev, std::int64_t raw) {
    if (raw & kJumpFlag)
        return target == prev + 1; // the source reached `target` and jumped
    const std::int64_t p = raw & kPosMask;
    return prev < target && target <= p;
}

void endMixer(Mixer& m);

// A stop at the frame being mixed: ramped like any stop, the ramp's frames
// being the first ones past this frame.
void stopHere(Mixer& m) {
    m.state.store(static_cast<int>(PlayState::Stopped), std::memory_order_release);
    if (m.running && m.ramp > 0) {
        m.rampDir = -1;
        m.afterRamp = 3;
    } else {
        m.running = false;
        m.rampDir = 0;
        endMixer(m);
    }
}

void fire(Channel& c, Mixer& m, NotifySlot& s, std::int64_t data) {
    if (s.dead.load(std::memory_order_acquire))
        return;
    if (s.spec.once && s.dead.exchange(true, std::memory_order_acq_rel))
        return;
    if (s.spec.stopsMixer && s.spec.event == NotifyEvent::Position)
        stopHere(m);
    DeviceState& d = *m.device;
    EngineEvent ev;
    ev.kind = EngineEvent::Notify;
    ev.object = &s;
    ev.handle = s.handle;
    ev.channel = c.handle;
    ev.data = data;
    if (s.spec.delivery == Delivery::MixingThread) {
        if (s.spec.proc)
            s.spec.proc(s.handle, c.handle, data);
        if (s.spec.once)
            d.events->push(ev); // lets the housekeeping retire the slot
    } else {
        d.events->push(ev);
    }
}

// Fires the position notifications due before a frame whose source position
// is `raw`, the frame before it having been at `prev`. At a loop's jump the
// source reached the loop point but played nothing past it: only the loop's
// own notification is due there, so a stop point on a looping sound is heard
// once the loop is released and the source really goes on to it. `ended`: the
// source has ended right after `prev`, and a position at its very end is due.
void firePositions(Channel& c, Mixer& m, std::int64_t prev, std::int64_t raw, bool ended = false) {
    const bool jumped = (raw & kJumpFlag) && !ended;
    for (auto& slot : c.notifications) {
        NotifySlot* s = slot.load(std::memory_order_acquire);
        if (!s || s->spec.event != NotifyEvent::Position)
            continue;
        if (jumped && s->spec.jumpToBytes < 0)
            continue; // a frame after a jump: nothing but the jump itself was reached
        if (ended ? s->atFrame == prev + 1 : crosses(s->atFrame, prev, raw))
            fire(c, m, *s, framesToBytes(s->atFrame, c.channels));
    }
}

void fireEvent(Channel& c, Mixer& m, NotifyEvent e, std::int64_t data) {
    for (auto& slot : c.notifications) {
        NotifySlot* s = slot.load(std::memory_order_acquire);
        if (s && s->spec.event == e)
            fire(c, m, *s, data);
    }
}

void endMixer(Mixer& m) {
    m.running = false;
    m.rampDir = 0;
    m.state.store(static_cast<int>(PlayState::Stopped), std::memory_order_release);
    if (m.autoFree && !m.freed.exchange(true, std::memory_order_acq_rel)) {
        EngineEvent ev;
        ev.kind = EngineEvent::FreeMixer;
        ev.object = &m;
        ev.handle = m.handle;
        m.device->events->push(ev);
    }
}

// What the API reads of the volume slide under way (see Channel).
void publishVolumeSlide(Channel& c) {
    const AttrState& vol = c.attrs[0];
    c.volumeSlideLeft.store(vol.slide.active() ? vol.slide.remainingFrames() : 0,
                            std::memory_order_relaxed);
    c.volumeSlideTarget.store(vol.stopAtEnd ? -1.0f : vol.slide.target(),
                              std::memory_order_relaxed);
}

void applyRequests(Channel& c, Mixer& m) {
    for (int a = 0; a < 3; ++a) {
        AttrRequest& rq = c.requests[a];
        const std::uint32_t s1 = rq.seq.load(std::memory_order_acquire);
        if (s1 == rq.applied || (s1 & 1u))
            continue;
        float target = rq.target.load(std::memory_order_relaxed);
        const float from = rq.from.load(std::memory_order_relaxed);
        const std::int64_t frames = rq.frames.load(std::memory_order_relaxed);
        const int slideCurve = rq.slideCurve.load(std::memory_order_relaxed);
        const int volumeCurve = rq.volumeCurve.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (rq.seq.load(std::memory_order_relaxed) != s1)
            continue;
        const bool missed = s1 - rq.applied > 2;
        rq.applied = s1;
        AttrState& st = c.attrs[a];
        if (missed)
            st.value = from;
        if (a == 0) {
            st.curve = static_cast<VolumeCurve>(volumeCurve);
            st.stopAtEnd = target < 0;
            if (target < 0)
                target = 0;
        }
        if (frames <= 0) {
            st.slide.stop();
            st.value = target;
            c.slidingMask.fetch_and(~attrBit(a), std::memory_order_acq_rel);
            if (a == 0 && st.stopAtEnd) {
                st.stopAtEnd = false;
                endMixer(m);
            }
        } else {
            st.slide.start(st.value, target, frames, static_cast<SlideCurve>(slideCurve));
        }
        c.current[a].store(st.value, std::memory_order_relaxed);
        if (a == 0)
            publishVolumeSlide(c);
        if (a == 2)
            c.tempoNow.store(st.value, std::memory_order_relaxed);
    }
}

// Effects, gains and routing of k frames in c.scratch, summed into dst.
void processSegment(Channel& c, Mixer& m, float* dst, std::size_t k, int outChannels, float& pkL,
                    float& pkR) {
    const int C = c.channels;
    float* s = c.scratch.data();
    for (auto& slot : c.procs) {
        ProcSlot* p = slot.load(std::memory_order_acquire);
        if (p && p->proc)
            p->proc(s, k, C, p->user);
    }
    for (auto& slot : c.eq) {
        EqSlot* e = slot.load(std::memory_order_acquire);
        if (!e)
            continue;
        const std::uint32_t v = e->version.load(std::memory_order_acquire);
        if (v != e->applied) {
            e->applied = v;
            e->band.set(e->centerHz.load(std::memory_order_relaxed),
                        e->bandwidth.load(std::memory_order_relaxed),
                        e->gainDb.load(std::memory_order_relaxed));
        }
        e->band.process(s, k, C);
    }
    if (ReverbSlot* r = c.reverb.load(std::memory_order_acquire)) {
        const std::uint32_t v = r->version.load(std::memory_order_acquire);
        if (v != r->applied) {
            r->applied = v;
            ReverbParams p;
            p.inGainDb = r->inGainDb.load(std::memory_order_relaxed);
            p.reverbMixDb = r->mixDb.load(std::memory_order_relaxed);
            p.reverbTimeMs = r->timeMs.load(std::memory_order_relaxed);
            p.highFreqRtRatio = r->hfRatio.load(std::memory_order_relaxed);
            r->reverb.set(p);
        }
        r->reverb.process(s, k, C);
    }

    AttrState& vol = c.attrs[0];
    AttrState& pan = c.attrs[1];
    AttrState& tempo = c.attrs[2];
    if (tempo.slide.active()) {
        tempo.value = tempo.slide.advance(static_cast<std::int64_t>(k));
        c.tempoNow.store(tempo.value, std::memory_order_relaxed);
    }

    const int a = m.active.load(std::memory_order_acquire);
    const float* M = m.matrix[a].data();
    const int rows = std::min(m.rows[a], outChannels);
    const int cols = m.cols[a];
    const bool down = m.downMix && C > 1;
    const int inputs = down ? 1 : C;

    const bool dynamic = vol.slide.active() || pan.slide.active() || m.rampDir != 0;
    float gain = gainForVolume(vol.value, vol.curve);
    PanGains pg = panGains(pan.value);
    float rampGain = static_cast<float>(m.ramp) / kRampFrames;
    float x[kMaxChannels];
    for (std::size_t f = 0; f < k; ++f) {
        if (dynamic) {
            if (vol.slide.active()) {
                vol.value = vol.slide.next();
                gain = gainForVolume(vol.value, vol.curve);
            }
            if (pan.slide.active()) {
                pan.value = pan.slide.next();
                pg = panGains(pan.value);
            }
            if (m.rampDir != 0) {
                m.ramp = std::clamp(m.ramp + m.rampDir, 0, kRampFrames);
                rampGain = static_cast<float>(m.ramp) / kRampFrames;
                if (m.rampDir > 0 && m.ramp == kRampFrames)
                    m.rampDir = 0;
            }
        }
        const float g = gain * rampGain;
        const float* in = s + f * C;
        if (C >= 2) {
            x[0] = in[0] * g * pg.left;
            x[1] = in[1] * g * pg.right;
            for (int i = 2; i < C; ++i)
                x[i] = in[i] * g;
        } else {
            x[0] = in[0] * g;
        }
        if (down) {
            float sum = 0;
            for (int i = 0; i < C; ++i)
                sum += x[i];
            x[0] = sum / static_cast<float>(C);
        }
        float* o = dst + f * outChannels;
        const int n = std::min(cols, inputs);
        for (int r = 0; r < rows; ++r) {
            const float* row = M + r * cols;
            float y = 0;
            for (int i = 0; i < n; ++i)
                y += row[i] * x[i];
            o[r] += y;
            if (r == 0)
                pkL = std::max(pkL, std::fabs(y));
            else if (r == 1)
                pkR = std::max(pkR, std::fabs(y));
        }
    }
    c.current[0].store(vol.value, std::memory_order_relaxed);
    if (vol.slide.active() || c.volumeSlideLeft.load(std::memory_order_relaxed) != 0)
        publishVolumeSlide(c);
    c.current[1].store(pan.value, std::memory_order_relaxed);
    c.current[2].store(tempo.value, std::memory_order_relaxed);
}

void applyCommand(Mixer& m) {
    const int rq = m.request.exchange(0, std::memory_order_acq_rel);
    if (rq == 1) {
        if (!m.running) {
            m.running = true;
            if (m.device)
                m.startedAt.store(m.device->chunkFrame, std::memory_order_release);
            m.ramp = m.rampIn ? 0 : kRampFrames;
            m.rampDir = m.rampIn ? 1 : 0;
        } else if (m.rampDir < 0) {
            m.rampDir = 1;
        }
        m.afterRamp = 0;
    } else if (rq == 2 || rq == 3) {
        if (m.running && m.ramp > 0) {
            m.rampDir = -1;
            m.afterRamp = rq;
        } else {
            m.running = false;
            m.rampDir = 0;
            if (rq == 3)
                endMixer(m);
        }
    }
}

} // namespace

void mixMixer(Mixer& m, float* out, std::size_t frames, int outChannels, bool fillInline) {
    applyCommand(m);
    if (!m.running)
        return;
    Channel* cp = m.input.load(std::memory_order_acquire);
    if (!cp) {
        // Nothing to ramp: a pause or stop of an empty mixer takes effect at once.
        if (m.rampDir < 0) {
            m.running = false;
            m.rampDir = 0;
            if (m.afterRamp == 3)
                endMixer(m);
            m.afterRamp = 0;
        }
        return;
    }
    Channel& c = *cp;
    if (fillInline) {
        std::lock_guard<std::mutex> lock(c.fillMutex);
        fillChannel(c, static_cast<std::int64_t>(c.capacity));
    }
    c.busy.store(1, std::memory_order_seq_cst);
    if (c.flushing.load(std::memory_order_seq_cst)) {
        c.busy.store(0, std::memory_order_release);
        return;
    }
    Channel* const outer = tl_mixingChannel;
    tl_mixingChannel = &c;

    const std::size_t cap = c.capacity;
    const int C = c.channels;
    std::size_t done = 0;
    float pkL = 0, pkR = 0;
    std::int64_t r = c.readIdx.load(std::memory_order_relaxed);
    std::int64_t w = c.writeIdx.load(std::memory_order_acquire);
    while (done < frames && m.running && !c.seekWait) {
        w = c.writeIdx.load(std::memory_order_acquire);
        if (w > r && r != c.checkedIdx) {
            c.checkedIdx = r;
            const std::int64_t raw = c.pos[static_cast<std::size_t>(r) % cap];
            firePositions(c, m, c.lastPos, raw);
            // A looping source wrapped: its end was reached.
            if (c.lengthFrames > 0 && crosses(c.lengthFrames, c.lastPos, raw) &&
                c.looping.load(std::memory_order_relaxed))
                fireEvent(c, m, NotifyEvent::End, 0);
            if (c.seekWait || !m.running)
                break;
        }
        applyRequests(c, m);
        if (!m.running)
            break;
        if (w <= r) {
            const std::int64_t e = c.endIdx.load(std::memory_order_acquire);
            if (e >= 0 && e == r) {
                // The source has ended: a position at its very end is reached now.
                firePositions(c, m, c.lastPos, c.lastPos + 1, true);
                fireEvent(c, m, NotifyEvent::End, 0);
                endMixer(m);
            }
            break; // ended, or the filler is late: the rest stays silent
        }
        std::size_t n =
            std::min<std::size_t>({frames - done, static_cast<std::size_t>(w - r), kMaxChunk});
        unsigned sliding = 0;
        for (int a = 0; a < 3; ++a) {
            if (c.attrs[a].slide.active()) {
                sliding |= attrBit(a);
                n = std::min<std::size_t>(
                    n, static_cast<std::size_t>(c.attrs[a].slide.remainingFrames()));
            }
        }
        if (m.rampDir < 0)
            n = std::min<std::size_t>(n, static_cast<std::size_t>(m.ramp));
        // Stop before the next frame that has a notification due.
        std::int64_t targets[kMaxNotifications + 1];
        int nt = 0;
        if (c.lengthFrames > 0 && c.looping.load(std::memory_order_relaxed))
            targets[nt++] = c.lengthFrames;
        for (auto& slot : c.notifications) {
            NotifySlot* s = slot.load(std::memory_order_acquire);
            if (s && s->spec.event == NotifyEvent::Position &&
                !s->dead.load(std::memory_order_relaxed))
                targets[nt++] = s->atFrame;
        }
        std::size_t k = n;
        if (nt > 0) {
            std::int64_t prev = c.pos[static_cast<std::size_t>(r) % cap] & kPosMask;
            for (std::size_t i = 1; i < n && k == n; ++i) {
                const std::int64_t raw = c.pos[static_cast<std::size_t>(r + i) % cap];
                for (int t = 0; t < nt; ++t) {
                    if (crosses(targets[t], prev, raw)) {
                        k = i;
                        break;
                    }
                }
                prev = raw & kPosMask;
            }
        }
        // Copy k frames out of the ring (two pieces at the wrap).
        const std::size_t slot0 = static_cast<std::size_t>(r) % cap;
        const std::size_t first = std::min(k, cap - slot0);
        std::memcpy(c.scratch.data(), &c.ring[slot0 * C], first * C * sizeof(float));
        if (first < k)
            std::memcpy(c.scratch.data() + first * C, &c.ring[0], (k - first) * C * sizeof(float));
        c.lastPos = c.pos[static_cast<std::size_t>(r + k - 1) % cap] & kPosMask;
        r += static_cast<std::int64_t>(k);
        c.readIdx.store(r, std::memory_order_release);
        processSegment(c, m, out + done * outChannels, k, outChannels, pkL, pkR);
        done += k;

        for (int a = 0; a < 3; ++a) {
            if ((sliding & attrBit(a)) && !c.attrs[a].slide.active()) {
                c.slidingMask.fetch_and(~attrBit(a), std::memory_order_acq_rel);
                const bool stop = a == 0 && c.attrs[0].stopAtEnd;
                fireEvent(c, m, NotifyEvent::SlideEnd, static_cast<std::int64_t>(attrBit(a)));
                if (stop) {
                    c.attrs[0].stopAtEnd = false;
                    endMixer(m);
                }
            }
        }
        if (m.rampDir < 0 && m.ramp == 0) {
            m.running = false;
            m.rampDir = 0;
            if (m.afterRamp == 3)
                endMixer(m);
            m.afterRamp = 0;
        }
    }
    w = c.writeIdx.load(std::memory_order_acquire);
    c.playPos.store(w > r ? (c.pos[static_cast<std::size_t>(r) % cap] & kPosMask) : c.lastPos + 1,
                    std::memory_order_release);
    m.peakL.store(pkL, std::memory_order_relaxed);
    m.peakR.store(m.outputs > 1 ? pkR : pkL, std::memory_order_relaxed);
    tl_mixingChannel = outer;
    c.busy.store(0, std::memory_order_release);
}

void mixDevice(DeviceState& d, float* out, std::size_t frames, bool fillInline) {
    DenormalGuard denormals;
    const bool outerAudio = tl_inAudio;
    tl_inAudio = true;
    const int C = d.spec.channels;
    // The device's clock for readers on other threads: frame and time as a
    // pair, under a sequence count that is odd while they change.
    const std::uint32_t seq = d.clockSeq.load(std::memory_order_relaxed);
    d.clockSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    d.bufferNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count(),
                     std::memory_order_relaxed);
    d.bufferFrame.store(d.framesOut.load(std::memory_order_relaxed), std::memory_order_relaxed);
    d.clockSeq.store(seq + 2, std::memory_order_release);
    std::fill(out, out + frames * C, 0.0f);
    d.inCallback.store(1, std::memory_order_seq_cst);
    for (std::size_t off = 0; off < frames; off += kMaxChunk) {
        const std::size_t n = std::min(kMaxChunk, frames - off);
        d.chunkFrame = d.framesOut.load(std::memory_order_relaxed) + off;
        const int used = d.mixerSlots.load(std::memory_order_acquire);
        for (int i = 0; i < used; ++i) {
            Mixer* m = d.mixers[i].load(std::memory_order_acquire);
            if (m)
                mixMixer(*m, out + off * C, n, C, fillInline);
        }
    }
    const float level = d.level.load(std::memory_order_relaxed);
    if (level != 1.0f) {
        for (std::size_t i = 0; i < frames * C; ++i)
            out[i] *= level;
    }
    d.meter.feed(out, frames, C, kEngineRate);
    if (SampleProc tap = d.tap.load(std::memory_order_acquire))
        tap(out, frames, C, d.tapUser.load(std::memory_order_relaxed));
    d.inCallback.store(0, std::memory_order_release);
    d.framesOut.fetch_add(frames, std::memory_order_acq_rel);
    tl_inAudio = outerAudio;
}

} // namespace tessaly::audio::engine
