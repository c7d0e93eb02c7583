/*
 * Drives the two media slots from parsed commands: handle parses each record, execute dispatches
 * it, and replies leave through the send signal. Opening always targets the slot that is not on
 * top, remembered in prepared_ until play or xplay makes it active_. During a cross-fade the old
 * slot is kept in outgoing_ until the incoming fade ends. One shared 15 ms timer advances fades by
 * elapsed time, and every level change recomputes the sound volume and asks for a redraw, while a
 * 100 ms timer reports the active slot's position.
 */
#include "lumenview/PlayerControl.h"

#include <algorithm>
#include <cstdio>
#include <QFileInfo>

#include "mediaslot/MediaSlot.h"

namespace tessaly::lumenview {

namespace {
constexpr int kFadeTickMs = 15;
constexpr int kPositionMs = 100;
} // namespace

PlayerControl::PlayerControl(const mediaslot::SlotSound& sound, QObject* parent) : QObject(parent) {
    for (int i = 0; i < 2; ++i) {
        mediaslot::SlotSound own = sound;
        // With sound going to a file, the second slot gets its own file, so /tmp/show.wav becomes
        // /tmp/show-2.wav for slot 1 and the two slots never write into one file.
        if (i == 1 && own.out == mediaslot::SlotSound::Out::File) {
            const QFileInfo file(own.file);
            own.file = file.path() + QLatin1Char('/') + file.completeBaseName() +
                       QStringLiteral("-2.") + file.suffix();
        }
        slots_[size_t(i)] = new MediaSlot(this, own);
        layers_[size_t(i)].slot = slots_[size_t(i)];
        MediaSlot* slot = slots_[size_t(i)];
        // Each slot's signals carry its index i into the handlers, so onLoaded, onFailed and
        // onEnded know which slot spoke.
        connect(slot, &MediaSlot::loaded, this, [this, i] { onLoaded(i); });
        connect(slot, &MediaSlot::failed, this,
                [this, i](const QString& error) { onFailed(i, error); });
        connect(slot, &MediaSlot::ended, this, [this, i] { onEnded(i); });
    }
    fadeTimer_.setInterval(kFadeTickMs);
    fadeTimer_.setTimerType(Qt::PreciseTimer);
    connect(&fadeTimer_, &QTimer::timeout, this, &PlayerControl::tickFades);
    positionTimer_.setInterval(kPositionMs);
    positionTimer_.setTimerType(Qt::PreciseTimer);
    connect(&positionTimer_, &QTimer::timeout, this, &PlayerControl::reportPosition);
    // The position timer runs for the object's whole life; reportPosition decides on each tick
    // whether there is anything to send.
    positionTimer_.start();
}

PlayerControl::~PlayerControl() = default;

void PlayerControl::handle(const QList<QByteArray>& records) {
    // Cleared before and after the batch, so a play or resume only affects the read it arrived in.
    showAfterBatch_ = false;
    for (const QByteArray& record : records) {
        const ParseResult parsed = parseCommand(record);
        if (!parsed.command) {
            if (parsed.unknownCommand) {
                // Not this player's: noted in tessaly's log, no error box.
                emit send(message("debug " + parsed.error.toUtf8()));
            } else {
                emit send(errorMessage(parsed.error));
            }
            continue;
        }
        execute(*parsed.command);
        // Open and XOpen get no OK here because they are answered later by onLoaded's "open" or
        // onFailed's error; Close gets no OK either.
        const Verb v = parsed.command->verb;
        if (v != Verb::Open && v != Verb::XOpen && v != Verb::Close)
            emit send(message("OK"));
    }
    // After the whole batch, the active slot is cut straight to full level only if play or resume
    // asked for it, it has media, no fade runs on it and it is still at black. A fade command
    // later in the same read starts a fade and so keeps the level from being forced up.
    const int a = active_;
    if (showAfterBatch_ && slots_[size_t(a)]->hasMedia() && !fades_[size_t(a)].running &&
        layers_[size_t(a)].level <= 0.0)
        setLevel(a, 1.0);
    showAfterBatch_ = false;
}

void PlayerControl::execute(const Command& c) {
    // Preparing commands act on the slot opened but not yet played, or on the active slot when
    // none is prepared.
    const int target = prepareTarget();
    Layer& prepared = layers_[size_t(target)];
    MediaSlot* showing = slots_[size_t(active_)];
    switch (c.verb) {
    case Verb::Open:
    case Verb::XOpen:
    case Verb::LiveFeed: {
        // New media always goes into the slot that is not active. If that slot is still fading out
        // under a cross-fade, the cross-fade is finished first, which stops it and clears
        // outgoing_ before it is reused.
        const int into = spare();
        if (outgoing_ == into)
            finishFade(active_, AfterFade::CrossFadeDone); // a new file ends the cross-fade
        stopLayer(into);
        resetLayer(into);
        // Cleared so the statistics line can be sent once for the new media.
        playedReported_[size_t(into)] = false;
        prepared_ = into;
        if (c.verb == Verb::LiveFeed) {
            slots_[size_t(into)]->openLiveFeed();
        } else {
            // Only Open and XOpen wait for an "open" answer; a live feed leaves awaitingOpen_
            // false, so onLoaded stays silent for it.
            awaitingOpen_[size_t(into)] = true;
            slots_[size_t(into)]->open(c.path);
        }
        break;
    }
    case Verb::Goto:
        // The number is in tenths of a second, so 125 seeks to 12.5 s; the position is also kept
        // as the start of any loop set afterwards.
        loopFrom_[size_t(target)] = c.number / 10.0;
        slots_[size_t(target)]->seek(c.number / 10.0);
        break;
    case Verb::Bright:
        prepared.bright = c.number;
        emit redraw();
        break;
    case Verb::Volume:
        prepared.volume = c.number;
        applyVolume(target);
        break;
    case Verb::Size:
    case Verb::Mask:
        prepared.placement = c.placement;
        prepared.mask = c.verb == Verb::Mask;
        emit redraw();
        break;
    case Verb::Speed:
        // A percent change: 50 gives 1.5 times speed and -50 gives 0.5; the parser's range
        // -99..900 keeps the factor between 0.01 and 10.
        slots_[size_t(target)]->setSpeed(1.0 + c.number / 100.0);
        break;
    case Verb::Loop:
        // The loop runs from the last Goto position (0 after a reset or a new open) up to this
        // one, both in seconds.
        slots_[size_t(target)]->setLoop(loopFrom_[size_t(target)], c.number / 10.0);
        break;
    case Verb::Play:
        startPrepared(false);
        break;
    case Verb::XPlay:
        startPrepared(true);
        break;
    case Verb::XFade:
        crossFadeMs_ = c.number;
        break;
    case Verb::InFade:
        // InFade starts from black whatever the current level; UpFade starts from wherever the
        // level stands.
        setLevel(active_, 0.0);
        fadeTo(active_, 1.0, c.number, AfterFade::Nothing);
        break;
    case Verb::UpFade:
        fadeTo(active_, 1.0, c.number, AfterFade::Nothing);
        break;
    case Verb::OutFade:
        if (showing->hasMedia())
            fadeTo(active_, 0.0, c.number, AfterFade::Stop);
        break;
    case Verb::PauseFade:
        if (showing->hasMedia())
            fadeTo(active_, 0.0, c.number, AfterFade::Pause);
        break;
    case Verb::Pause:
    case Verb::CPause:
        if (showing->hasMedia()) {
            showing->pause();
            emit send(message("paused"));
        }
        break;
    case Verb::Resume:
        showing->play();
        showAfterBatch_ = true;
        break;
    case Verb::Stop:
        stopAll();
        break;
    case Verb::SetVol:
        // Unlike Volume, this changes the showing slot even while another slot is prepared.
        layers_[size_t(active_)].volume = c.number;
        applyVolume(active_);
        break;
    case Verb::Close:
        stopAll();
        emit closeAsked();
        break;
    case Verb::Reset:
        stopAll();
        resetLayer(0);
        resetLayer(1);
        crossFadeMs_ = 0;
        break;
    case Verb::Restore:
        emit restoreAsked();
        break;
    }
}

// Without a prepared slot, play goes on with the active slot; with one, that slot becomes active.
// A cross-fade needs the old slot to hold media; otherwise, as for a plain play, the old slot is
// stopped and the new one cut in.
void PlayerControl::startPrepared(bool crossFade) {
    // "showing": every position and end sent after it is of what shows now;
    // tessaly leaves alone what was on its way before.
    if (prepared_ < 0) {
        // Go on with the media that is showing.
        MediaSlot* slot = slots_[size_t(active_)];
        emit send(message("showing"));
        if (!slot->hasMedia())
            return;
        slot->play();
        showAfterBatch_ = true;
        if (slot->isPicture())
            emit send(message(crossFade ? "pictXF" : "pict"));
        return;
    }
    const int old = active_;
    const int next = prepared_;
    prepared_ = -1;
    MediaSlot* slot = slots_[size_t(next)];
    // For xplay the old slot keeps playing as outgoing_ while the new one fades up from 0 over
    // crossFadeMs_; with crossFadeMs_ at 0 fadeTo finishes the cross-fade at once.
    if (crossFade && slots_[size_t(old)]->hasMedia()) {
        cancelFade(old);
        outgoing_ = old;
        active_ = next;
        emit send(message("showing"));
        emit redraw();
        slot->play();
        setLevel(next, 0.0);
        fadeTo(next, 1.0, crossFadeMs_, AfterFade::CrossFadeDone);
        return;
    }
    // A plain play leaves the new slot at level 0 but sets showAfterBatch_, so handle shows it at
    // full level after the batch unless a fade in the same read drives the level.
    stopLayer(old);
    active_ = next;
    emit send(message("showing"));
    emit redraw();
    slot->play();
    showAfterBatch_ = true;
    if (slot->isPicture())
        emit send(message("pict"));
}

// The fade starts from the current level, so one that interrupts another continues where the level
// stands. Negative durations become 0, and a zero-length fade sets the final level and runs its
// after-action at once without the timer.
void PlayerControl::fadeTo(int index, double to, qint64 ms, AfterFade after) {
    Fade& f = fades_[size_t(index)];
    f.from = layers_[size_t(index)].level;
    f.to = to;
    f.ms = std::max<qint64>(0, ms);
    f.after = after;
    f.running = true;
    f.clock.start();
    if (f.ms == 0) {
        f.running = false;
        setLevel(index, to);
        finishFade(index, after);
        return;
    }
    // One timer serves both slots; it is started only when idle, so a fade already running on the
    // other slot keeps its rhythm.
    if (!fadeTimer_.isActive())
        fadeTimer_.start();
}

void PlayerControl::cancelFade(int index) {
    fades_[size_t(index)].running = false;
}

void PlayerControl::tickFades() {
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        Fade& f = fades_[size_t(i)];
        if (!f.running)
            continue;
        // Progress is elapsed time over fade length, capped at 1: with from 0, to 1 and ms 1000, a
        // tick at 300 ms sets the level to 0.3. Late ticks therefore do not stretch the fade.
        const double t = std::min(1.0, double(f.clock.elapsed()) / double(f.ms));
        setLevel(i, f.from + (f.to - f.from) * t);
        // The outgoing slot's volume depends on the incoming level, so it is recomputed on every
        // tick of the incoming fade.
        if (outgoing_ >= 0 && f.after == AfterFade::CrossFadeDone)
            applyVolume(outgoing_);
        if (t >= 1.0) {
            f.running = false;
            finishFade(i, f.after);
        } else {
            any = true;
        }
    }
    // The timer stops only when no fade is left running, including one that an after-action of
    // finishFade may have started.
    if (!any && !fades_[0].running && !fades_[1].running)
        fadeTimer_.stop();
}

// Stop and Pause act only if the faded slot is still the active one, so a fade overtaken by a play
// into the other slot does nothing more. CrossFadeDone pins the incoming level at 1 and stops the
// outgoing slot.
void PlayerControl::finishFade(int index, AfterFade after) {
    fades_[size_t(index)].running = false;
    switch (after) {
    case AfterFade::Nothing:
        break;
    case AfterFade::Stop:
        if (index == active_) {
            stopLayer(index);
            emit send(message("done"));
        }
        break;
    case AfterFade::Pause:
        if (index == active_) {
            slots_[size_t(index)]->pause();
            emit send(message("donePF"));
        }
        break;
    case AfterFade::CrossFadeDone:
        setLevel(index, 1.0);
        if (outgoing_ >= 0)
            stopLayer(outgoing_);
        outgoing_ = -1;
        // A picture's cross-fade is reported as "pictXF", a video's as "doneXF".
        emit send(message(slots_[size_t(index)]->isPicture() ? "pictXF" : "doneXF"));
        break;
    }
}

void PlayerControl::setLevel(int index, double level) {
    // Clamping to 0..1 keeps fade arithmetic from pushing opacity or volume out of range.
    layers_[size_t(index)].level = std::clamp(level, 0.0, 1.0);
    applyVolume(index);
    emit redraw();
}

void PlayerControl::applyVolume(int index) {
    const Layer& layer = layers_[size_t(index)];
    // Volume 0..100 scaled by the fade level; for the outgoing slot also by what the incoming slot
    // still lacks, so volume 100, outgoing level 1 and incoming level 0.25 give 75.
    double volume = layer.volume * layer.level;
    // The sound of the outgoing side goes down as the incoming side comes up.
    if (index == outgoing_)
        volume *= 1.0 - layers_[size_t(active_)].level;
    slots_[size_t(index)]->setVolume(volume);
}

void PlayerControl::reportPlayed(int index) {
    MediaSlot* slot = slots_[size_t(index)];
    // Sent at most once per opened media and never for pictures; with fewer than two frames shown
    // there is no rate, so nothing is sent.
    if (playedReported_[size_t(index)] || slot->isPicture())
        return;
    const MediaSlot::PlayStats s = slot->playStats();
    if (s.framesShown < 2)
        return;
    playedReported_[size_t(index)] = true;
    const QString line =
        QStringLiteral("debug played %1: %2 frames in %3 s, %4 a second; dropped %5 at the "
                       "output, %6 in the decoder")
            .arg(QFileInfo(slot->media()).fileName())
            .arg(s.framesShown)
            .arg(s.seconds, 0, 'f', 1)
            .arg(s.seconds > 0 ? double(s.framesShown - 1) / s.seconds : 0.0, 0, 'f', 1)
            .arg(s.droppedByOutput)
            .arg(s.droppedByDecoder);
    emit send(message(line.toUtf8()));
}

// Statistics are taken before the slot is stopped. Clearing prepared_ and outgoing_ keeps them
// from naming a slot that no longer plays.
void PlayerControl::stopLayer(int index) {
    if (slots_[size_t(index)]->hasMedia())
        reportPlayed(index);
    cancelFade(index);
    slots_[size_t(index)]->stop();
    layers_[size_t(index)].level = 0.0;
    awaitingOpen_[size_t(index)] = false;
    if (prepared_ == index)
        prepared_ = -1;
    if (outgoing_ == index)
        outgoing_ = -1;
    emit redraw();
}

void PlayerControl::stopAll() {
    stopLayer(0);
    stopLayer(1);
}

// Restores a slot's drawing values (full brightness and volume, whole window, no mask), its loop
// start and its speed; the media it holds is left alone.
void PlayerControl::resetLayer(int index) {
    Layer& layer = layers_[size_t(index)];
    layer.level = 0.0;
    layer.bright = 100.0;
    layer.volume = 100.0;
    layer.placement = Placement{};
    layer.mask = false;
    loopFrom_[size_t(index)] = 0.0;
    slots_[size_t(index)]->setSpeed(1.0);
    emit redraw();
}

void PlayerControl::reportPosition() {
    MediaSlot* slot = slots_[size_t(active_)];
    // Positions go out only for a loaded, playing video in the active slot; a paused slot or a
    // picture sends nothing.
    if (slot->isLoaded() && slot->isPlaying() && !slot->isPicture())
        emit send(positionMessage(slot->position()));
}

void PlayerControl::onLoaded(int index) {
    // Loads not started by Open or XOpen, such as a live feed, get no "open" answer.
    if (!awaitingOpen_[size_t(index)])
        return;
    awaitingOpen_[size_t(index)] = false;
    emit send(message("open"));
}

// The failing slot is dropped as prepared and set to black, and the error goes both to stderr and
// to tessaly.
void PlayerControl::onFailed(int index, const QString& error) {
    std::fprintf(stderr, "lumenview: %s\n", qPrintable(error));
    awaitingOpen_[size_t(index)] = false;
    if (prepared_ == index)
        prepared_ = -1;
    layers_[size_t(index)].level = 0.0;
    emit redraw();
    emit send(errorMessage(error));
}

void PlayerControl::onEnded(int index) {
    // An end in a slot that is not active, such as the outgoing side of a cross-fade, is not
    // reported.
    if (index != active_)
        return;
    // The final position goes out before "done" so tessaly sees where the media ended.
    emit send(positionMessage(slots_[size_t(index)]->position()));
    reportPlayed(index);
    emit send(message("done"));
}

} // namespace tessaly::lumenview
