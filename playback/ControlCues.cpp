// Control cues: cues whose file field is the number of another cue. They
// wait, go to a cue, pause, resume, fade, stop, release a vamp or a loop,
// play what "Adv at Load" armed, or move another cue's level.
#include <cmath>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Wait.h"
#include "playback/GuardedNotification.h"
#include "playback/Levels.h"
#include "playback/Player.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using show::Col;

// Runs the control cue at row. A file of "0" is a wait cue; any other file names a target cue, and
// the CueAction column picks what is done to it. It relies on state_.mixTime, advanceMode and
// loopFlag from arming, and actions not finished in the switch end in levelChange.
void Player::goControl(int row) {
    const QString file = table_.cell(Col::FileName, row).trimmed();
    show::RowRuntime& self = table_.runtime(row);
    if (file == QLatin1String("0")) {
        // A wait cue: the delay timer ends it; with mix time 0 it never ends by itself.
        self.delayRemaining = state_.mixTime / 10.0;
        delayTimer_.stop();
        if (state_.mixTime > 0) {
            delayTimer_.setInterval(state_.mixTime * 100);
            delayTimer_.start();
        }
        view_.setLineColor(row, show::LineColor::Lime);
        runTimerOn();
        self.active = true;
        state_.waitRow = row;
        return;
    }
    const int target = IntOf(file) - 1;
    // A cue that names itself is refused along with a row number the table does not have.
    if (!table_.isRow(target) || target == row) {
        // No row to act on: nothing is touched.
        if (logLevel() > 0)
            Log(QStringLiteral("Cue ") + QString::number(row + 1) + QStringLiteral(": no cue ") +
                file + QStringLiteral(" to act on"));
        return;
    }
    const int action = IntOf(table_.cell(Col::CueAction, row));
    show::RowRuntime& t = table_.runtime(target);

    // While looping, a Play action selects and arms the target, then waits up to 5000 ms for
    // cueReady. The loop timer restarts on the next line whatever that wait gave.
    if (state_.loopFlag && action == ActPlay) {
        setSelectedRow(target);
        state_.cueReady = false;
        CueListClicked();
        WaitUntil([this] { return state_.cueReady; }, 5000);
        loopTimer_.start();
        return;
    }
    // A target with no mixer counts as stopped.
    const audio::PlayState st = t.mixer ? engine().state(t.mixer) : audio::PlayState::Stopped;
    const bool adv12 = state_.advanceMode == 1 || state_.advanceMode == 2;
    // Only a playing target can be paused; in advance modes 1 and 2 the selection then moves on.
    if (action == ActPause && st == audio::PlayState::Playing) {
        engine().pause(t.mixer);
        view_.setLineColor(target, show::LineColor::Green);
        if (adv12)
            BumpRow(true);
        return;
    }
    // A paused target is resumed for any action, then falls through to the switch, so a fade
    // action on a paused cue resumes it and then fades it.
    if (st == audio::PlayState::Paused || action == ActResume) {
        ResumePlay(target);
        runTimerOn();
    } else if (st != audio::PlayState::Playing) {
        if (adv12)
            BumpRow(true);
        if (action != ActPlayLoaded)
            return;
    }

    switch (action) {
    case ActFadeOut:
    case ActFadeToPause: {
        // The fade time is the control cue's mix time, or the settings' fade duration when the mix
        // time is 0. The break leads to levelChange, which runs the fade.
        state_.fadeStartPosition = engine().bytesToSeconds(t.source, engine().position(t.source));
        state_.fadeOutTime = state_.mixTime > 0 ? state_.mixTime : settings_.fadeDur;
        view_.setLineColor(row, show::LineColor::Lime);
        break;
    }
    case ActStop:
        StopPlay(target);
        view_.resetLineColor(row);
        if (adv12)
            BumpRow(true);
        return;
    case ActWaitForEnd: {
        // The loop jump is the target's end sync: removing it ends the looping,
        // and the pass runs on to the stop point that arming this cue watches.
        // A vamp is released the same way.
        const QString loop = table_.cell(Col::LoopMode, target);
        if (loop == QLatin1String("1") || loop == QLatin1String("2")) {
            engine().setLooping(t.source, false);
            removeSync(t.endSync);
            // Only a loop, not a vamp, switches to advance mode 1.
            if (loop == QLatin1String("1"))
                state_.advanceMode = 1;
        }
        view_.setLineColor(row, show::LineColor::Lime);
        return;
    }
    case ActEndVamp:
        // The vamp's jump sync is replaced by a plain end notification, so the target plays on to
        // its end.
        removeSync(t.endSync);
        t.endSync = notifyEnd(t.source);
        view_.setLineColor(target, show::LineColor::Green);
        if (state_.advanceMode == 2)
            BumpRow(true);
        return;
    case ActPlayLoaded:
        // Every row marked loaded is played, in table order.
        for (int r = 0; r < table_.rowCount(); ++r)
            if (table_.runtime(r).loaded)
                LoadedPlay(r);
        return;
    default:
        break;
    }
    // Actions that reach here (fade out, fade to pause, resume and any other) set levels or fade
    // through levelChange.
    levelChange(row, target, action);
}

// The options' volume curve chooses the fade: ExtendedFade runs two stages, and every other curve
// runs one.
void Player::fadeOut(int syncRow, int target, int tenths) {
    if (audio_.volumeCurve() == VolumeCurveChoice::ExtendedFade)
        extendedFade(syncRow, target, tenths);
    else
        oneStageFade(syncRow, target, tenths);
}

void Player::extendedFade(int syncRow, int target, int tenths) {
    const audio::Handle source = table_.runtime(target).source;
    show::RowRuntime& self = table_.runtime(syncRow);
    float volume = 0;
    engine().getAttribute(source, audio::Attribute::Volume, volume);
    // The first stage goes to 5% of the current volume: 0.8 becomes 0.04, over tenths × 70 ms, so
    // 20 tenths take 1400 ms.
    extendedFadeLevel_ = volume * 0.05f;
    removeSync(self.fadeSync);
    // The second stage starts from the event loop when the first one ends:
    // adding a notification is not a mixing-thread call.
    self.fadeSync = engine().addNotification(
        source,
        guardedNotification(audio::NotifyEvent::SlideEnd, alive_,
                            [this](audio::Handle sync, audio::Handle ch, std::int64_t slid) {
                                if (slid == static_cast<std::int64_t>(audio::Attribute::Volume))
                                    extendedFadeStage(sync, ch);
                            }));
    // With no time, the level is set at once and stage two is queued on the event loop; the alive_
    // weak pointer keeps it from running once the Player is gone.
    if (tenths <= 0) {
        engine().setAttribute(source, audio::Attribute::Volume, extendedFadeLevel_);
        const audio::Handle sync = self.fadeSync;
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, [this, alive, sync, source] {
            if (alive.lock())
                extendedFadeStage(sync, source);
        });
        return;
    }
    engine().slideAttribute(source, audio::Attribute::Volume, extendedFadeLevel_, tenths * 70);
}

void Player::extendedFadeStage(audio::Handle sync, audio::Handle channel) {
    // One time only.
    if (sync)
        engine().removeNotification(sync);
    // Clears this sync from every row holding it, so no row keeps a handle to the removed
    // notification.
    for (int r = 0; r < table_.rowCount(); ++r)
        if (sync && table_.runtime(r).fadeSync == sync)
            table_.runtime(r).fadeSync = 0;
    int row = -1;
    // Takes the highest row whose channel matches. A control cue shares its target's channel
    // (levelChange copies it), so this can be the control cue's row.
    for (int r = table_.rowCount() - 1; r >= 0 && row < 0; --r)
        if (table_.runtime(r).source == channel)
            row = r;
    if (row < 0 || !channel)
        return;
    // The second stage lasts the row's mix time × 30 ms: 20 tenths give a 600 ms logarithmic slide
    // to silence. A mix time of 0 cuts to silence and ends the fade directly.
    const int ms = IntOf(table_.cell(Col::MixTime, row)) * 30;
    show::RowRuntime& rt = table_.runtime(row);
    if (ms > 0) {
        rt.fadeSync = notifyFadeEnd(channel);
        engine().slideAttribute(channel, audio::Attribute::Volume, 0.0f, ms,
                                audio::SlideCurve::Logarithmic);
    } else {
        engine().setAttribute(channel, audio::Attribute::Volume, 0.0f);
        EndIndependentFade(0, channel);
    }
    if (logLevel() > 1)
        Log(QStringLiteral("Extended cue fade ") + QString::number(row + 1) +
            QStringLiteral(" for ") + QString::number(static_cast<int>(audio::Attribute::Volume)));
}

void Player::oneStageFade(int syncRow, int target, int tenths) {
    const audio::Handle source = table_.runtime(target).source;
    show::RowRuntime& self = table_.runtime(syncRow);
    // One notification stands for the engine's two: EndIndependentFade tidies
    // the target and this control cue, which holds the same channel.
    removeSync(self.fadeSync);
    if (tenths <= 0) {
        // A slide of no time reports no end: the fade ends at once.
        engine().setAttribute(source, audio::Attribute::Volume, 0.0f);
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, [this, alive, source] {
            if (alive.lock())
                EndIndependentFade(0, source);
        });
        return;
    }
    self.fadeSync = notifyFadeEnd(source);
    // Tenths × 100 ms: 15 tenths give a 1.5 second slide to silence.
    engine().slideAttribute(source, audio::Attribute::Volume, 0.0f, tenths * 100);
}

void Player::levelChange(int row, int target, int action) {
    show::RowRuntime& t = table_.runtime(target);
    if (!t.source) {
        // The target has no channel (never loaded, or ended): nothing to change.
        if (logLevel() > 0)
            Log(QStringLiteral("Cue ") + QString::number(row + 1) + QStringLiteral(": cue ") +
                QString::number(target + 1) + QStringLiteral(" has no sound to change"));
        return;
    }
    state_.mixFlag = false;
    // The armed cue's end levels give the target pan and volume; a volume of 0 is handled as a
    // fade out.
    const PanVolume pv = CalcPanAndVolume(armed_.endLeftLevel, armed_.endRightLevel);
    loader_.setCurrentChannel(t.source);
    // The control cue's row takes the target's channel, so fade-end handling can find both rows by
    // channel.
    table_.runtime(row).source = t.source;
    state_.fadingRow = row;

    if (pv.volume == 0 || action == ActFadeOut || action == ActFadeToPause) {
        if (action == ActFadeToPause)
            t.fadeToPause = true;
        fadeOut(row, target, state_.fadeOutTime);
    } else {
        show::RowRuntime& self = table_.runtime(row);
        removeSync(self.fadeSync);
        loader_.setCue(armed_);
        // If the parameters cannot be set, it returns before any slide, color change or advance.
        if (!loader_.SetParams(t.source))
            return;
        // With a mix time of 0 the slides are instant and report no end, so the end handler is
        // queued on the event loop instead.
        const int ms = state_.mixTime * 100;
        if (ms > 0) {
            self.fadeSync = notifyCueFadeEnd(t.source);
        } else {
            const audio::Handle source = t.source;
            std::weak_ptr<bool> alive = alive_;
            QTimer::singleShot(0, [this, alive, source] {
                if (alive.lock())
                    EndIndependentCueFade(0, source, static_cast<int>(audio::Attribute::Volume));
            });
        }
        engine().slideAttribute(t.source, audio::Attribute::Pan, static_cast<float>(pv.pan), ms);
        engine().slideAttribute(t.source, audio::Attribute::Volume, static_cast<float>(pv.volume),
                                ms);
        view_.setLineColor(row, show::LineColor::Lime);
        view_.setLineColor(target, show::LineColor::Green);
    }
    // In advance mode 2 the selection moves on, except during a cue check or quiet arming.
    if (state_.advanceMode == 2 && !state_.cueCheck && !state_.quietArming)
        BumpRow(true);
}

} // namespace tessaly::playback
