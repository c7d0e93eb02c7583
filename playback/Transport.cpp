// The operator's transport: pause (also freezing a running fade), resume,
// stop, rewind, fade one cue, fade all cues and stop everything at once.
#include "playback/Transport.h"

#include <cmath>
#include <QTimer>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Wait.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using show::Col;

namespace {
constexpr int kVolumeMask = static_cast<int>(audio::Attribute::Volume);
} // namespace

Player::TransportState& Player::transport() {
    if (!transport_)
        transport_ = std::make_shared<TransportState>();
    return *transport_;
}

// --- Pause and resume ---------------------------------------------------------

void Player::btnPauseMouseDown(bool rightButton) {
    state_.rightButton = rightButton;
}

void Player::btnPauseMouseUp(bool rightButton) {
    // A right click does not click.
    if (rightButton)
        btnPauseClick();
}

void Player::btnPauseClick() {
    TransportState& ts = transport();
    if (state_.videoFlag) {
        if (ts.video.pause)
            ts.video.pause();
        return;
    }
    const int row = state_.lastSoundRow;
    if (!table_.isRow(row))
        return;
    show::RowRuntime& rt = table_.runtime(row);
    if (!rt.mixer || engine().state(rt.mixer) != audio::PlayState::Playing)
        return;
    const audio::Handle source = rt.source;
    if (source && engine().isSliding(source, kVolumeMask)) {
        // A second pause of a frozen fade keeps the first pause position, so
        // the resumed fade still takes only the time that was left.
        if (!(ts.frozenSource == source && state_.pausePosition > 0)) {
            state_.pausePosition = engine().bytesToSeconds(source, engine().position(source));
            ts.frozenSource = source;
        }
        engine().slideAttribute(source, audio::Attribute::Volume, 0.0f, kFreezeSlideMs,
                                audio::SlideCurve::Logarithmic);
    } else {
        state_.pausePosition = 0;
        ts.frozenSource = 0;
    }
    if (!state_.rightButton) {
        engine().pause(rt.mixer);
        notifyObserver(ShowEvent::Kind::Pause, row);
    }
    engine().getAttribute(rt.mixer, audio::Attribute::Volume, state_.savedVolume);
    engine().getAttribute(rt.mixer, audio::Attribute::Pan, state_.savedPan);
    view_.setFadeEnabled(false);
    view_.setPlayEnabled(false);
}

void Player::btnNotClick() {
    TransportState& ts = transport();
    if (state_.videoFlag) {
        if (ts.video.resume)
            ts.video.resume();
        return;
    }
    const int row = state_.lastSoundRow;
    if (!table_.isRow(row))
        return;
    const show::RowRuntime& rt = table_.runtime(row);
    if (!state_.rightButton && !(rt.mixer && engine().state(rt.mixer) == audio::PlayState::Paused))
        return;
    ResumePlay(row);
    notifyObserver(ShowEvent::Kind::Resume, row);
    // The frozen fade runs again: a later pause starts afresh, and a pause
    // from the keyboard after a right-button one pauses the sound again.
    state_.pausePosition = 0;
    ts.frozenSource = 0;
    state_.rightButton = false;
}

// --- Stop and rewind ------------------------------------------------------------

void Player::btnStopClick() {
    const int row = state_.selectedRow;
    notifyObserver(ShowEvent::Kind::Stop, row);
    StopPlay(row);
    // The Stop of this one line (a secondary that does not know "stop n" is
    // sent nothing: to it "stop" is Stop All).
    if (links_.syncSend && table_.isRow(row))
        links_.syncSend(QStringLiteral("stop ") + QString::number(row + 1));
}

void Player::btnRewindClick() {
    if (!rowIsPlaying(state_.selectedRow))
        DoRewind();
}

// --- Fades -----------------------------------------------------------------------

bool Player::FadeRowOut(int row, int ms, int syncRow) {
    if (!table_.isRow(row))
        return false;
    show::RowRuntime& rt = table_.runtime(row);
    if (!rt.source || !rt.mixer)
        return false;
    const audio::PlayState st = engine().state(rt.mixer);
    if (st == audio::PlayState::Stopped)
        return false;
    const audio::Handle source = rt.source;
    TransportState& ts = transport();
    if (ts.frozenSource == source) {
        ts.frozenSource = 0;
        state_.pausePosition = 0;
    }
    // A fade out ends the cue, even one that was fading to a pause.
    rt.fadeToPause = false;
    show::RowRuntime& slot = table_.runtime(table_.isRow(syncRow) ? syncRow : row);
    removeSync(slot.fadeSync);
    if (ms <= 0 || st == audio::PlayState::Paused) {
        // Nothing to hear fade (no time, or a paused cue, whose slides do not
        // move): the fade ends at once.
        engine().setAttribute(source, audio::Attribute::Volume, 0.0f);
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, [this, alive, source] {
            if (alive.lock())
                EndIndependentFade(0, source);
        });
        return true;
    }
    slot.fadeSync = notifyFadeEnd(source);
    engine().slideAttribute(source, audio::Attribute::Volume, -1.0f, ms,
                            audio::SlideCurve::Logarithmic);
    return true;
}

bool Player::AutoFadeRow(int row) {
    if (!table_.isRow(row))
        return false;
    const int fadeTenths = std::abs(IntOf(table_.cell(Col::FadeTime, row)));
    return FadeRowOut(row, std::min(settings_.fadeDur, fadeTenths) * 100, row);
}

void Player::btnQFadeClick() {
    TransportState& ts = transport();
    const int sel = state_.selectedRow;
    if (!table_.isRow(sel))
        return;
    if (show::isVideoCode(table_.cell(Col::CueType, sel).trimmed())) {
        if (ts.video.fade)
            ts.video.fade(sel);
        return;
    }
    int row = sel;
    const QString file = table_.cell(Col::FileName, sel).trimmed();
    if (IsNumeric(file) && file != QLatin1String("0"))
        row = IntOf(file) - 1;
    if (!table_.isRow(row)) {
        // A cue number beyond the list: no cue to fade, nothing is touched.
        if (logLevel() > 0)
            Log(QStringLiteral("Fade: no cue ") + file);
        return;
    }
    show::RowRuntime& rt = table_.runtime(row);
    const audio::PlayState st = rt.mixer ? engine().state(rt.mixer) : audio::PlayState::Stopped;
    if (st == audio::PlayState::Playing || st == audio::PlayState::Paused) {
        state_.mixFlag = false;
        const int tenths = std::abs(IntOf(table_.cell(Col::FadeTime, row)));
        // A pause during this fade resumes it over the time it had left.
        state_.fadeStartPosition = engine().bytesToSeconds(rt.source, engine().position(rt.source));
        state_.fadeOutTime = tenths;
        notifyObserver(ShowEvent::Kind::Fade, row);
        FadeRowOut(row, tenths * 100, sel);
    }
    if (state_.advanceMode == 3)
        BumpRow(true);
}

void Player::ResetIndependentFade() {
    view_.setFadePressed(false);
    view_.setFadeEnabled(true);
}

void Player::FadeAllClick() {
    notifyObserver(ShowEvent::Kind::FadeAll, -1);
    TransportState& ts = transport();
    state_.mixFlag = false;
    delayTimer_.stop();
    // The wait cue whose timer stopped is over: not left running for ever.
    if (table_.isRow(state_.waitRow)) {
        show::RowRuntime& w = table_.runtime(state_.waitRow);
        w.active = false;
        w.delayRemaining = 0;
        view_.resetLineColor(state_.waitRow);
    }
    state_.waitRow = -1;
    for (int r = 0; r < table_.rowCount(); ++r) {
        const show::RowRuntime& rt = table_.runtime(r);
        if (!rt.mixer)
            continue;
        const audio::PlayState st = engine().state(rt.mixer);
        if (st == audio::PlayState::Playing || st == audio::PlayState::Paused)
            FadeRowOut(r, settings_.fadeDur * 100, r);
    }
    if (ts.video.fadeAll)
        ts.video.fadeAll();
    Wait(settings_.fadeDur * 100);
    view_.focusCueList();
}

// --- Stop All ---------------------------------------------------------------------

void Player::btnStopAllClick() {
    // A Stop All from inside its own re-arming (a cue file read) has nothing left to do.
    if (state_.stopping)
        return;
    // The Stop All of the first arming of a show is the program's, not the operator's.
    if (!arming())
        notifyObserver(ShowEvent::Kind::StopAll, -1);
    TransportState& ts = transport();
    audio_.stopAllDevices();
    if (links_.syncSend)
        links_.syncSend(QStringLiteral("stop"));
    if (state_.cueCheck) {
        // Stop All during a cue check only ends the check; the output comes
        // back so that the next cue can play.
        state_.cueCheck = false;
        audio_.restartStartupDevice();
        return;
    }
    state_.stopping = true;
    runTimerOff();
    view_.setLoopingIndicator(false);
    delayTimer_.stop();
    loopTimer_.stop();
    state_.waitRow = -1;
    state_.pausePosition = 0;
    ts.frozenSource = 0;

    const int sel = state_.selectedRow;
    if (table_.rowCount() > 0) {
        if (table_.isRow(sel))
            view_.resetSelectedCellColors(sel);
        view_.setPlayEnabled(false);
        if (ts.video.stopAll)
            ts.video.stopAll();
    }
    // Every cue mixer is freed with its channel: a stopped device keeps its
    // mixers, which would play on when it starts again. Control cues hold
    // their target's channel and only let go of it.
    for (int r = 0; r < table_.rowCount(); ++r) {
        show::RowRuntime& rt = table_.runtime(r);
        removeSync(rt.endSync);
        removeSync(rt.fadeSync);
        if (rt.mixer)
            loader_.freeRow(r);
    }
    for (int r = 0; r < table_.rowCount(); ++r) {
        show::RowRuntime& rt = table_.runtime(r);
        if (rt.source && engine().channelCount(rt.source) > 0 && !engine().mixerOf(rt.source))
            loader_.freeRow(r); // a channel of its own that never reached a mixer
        rt.source = 0;
        rt.mixer = 0;
        view_.resetLineColor(r);
        view_.clearTimeCells(r);
        rt.active = false;
        rt.playLength = 0;
        rt.fadeToPause = false;
        rt.loaded = false;
        rt.delayRemaining = 0;
    }

    if (ts.video.clearPaused)
        ts.video.clearPaused();
    audio_.restartStartupDevice();
    view_.setBusyCursor(false);
    try {
        // From inside an arming (a cue file was read) that arming re-arms.
        if (table_.isRow(sel) && !arming()) {
            view_.selectRow(sel);
            Wait(100);
            state_.selectedRow = sel;
            ClickCueList();
            // The video players were stopped above, before the cue was armed
            // again: a "stop" now would unload the media its arming opened,
            // and the next GO would show nothing.
            if (state_.videoFlag)
                view_.setPlayEnabled(false);
            else
                StopPlay(sel);
        }
    } catch (...) {
        // Re-arming after Stop All is best effort.
    }
    state_.stopping = false;
}

} // namespace tessaly::playback
