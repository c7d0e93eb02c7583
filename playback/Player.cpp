// Arming: parsing the selected row into the engine state, loading a Sound
// cue, and the entries that arm and then play (Play button, hot keys), plus
// moving the selection on.
#include "playback/Player.h"

#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/TimeText.h"
#include "core/Wait.h"
#include "playback/FileTypes.h"
#include "playback/GuardedNotification.h"
#include "playback/Levels.h"
#include "show/CueTypes.h"
#include "show/MediaPath.h"

namespace tessaly::playback {

using show::Col;

namespace {
// A cue armed and never started holds its file and its buffers. Once another
// cue is armed it lets them go (it is armed afresh when it is selected
// again), so a show run through for hours holds no more than the cues that
// sound. A cue loaded on purpose ("Adv at Load", for a later Play Loaded), or
// one that plays, is paused or fades, keeps them.
void releaseUnplayed(show::CueTable& table, audio::Engine& engine, SoundLoader& loader, int row) {
    // A row outside the table, such as a negative previous row, has nothing to free.
    if (!table.isRow(row))
        return;
    const show::RowRuntime& rt = table.runtime(row);
    // A row is kept when it was loaded on purpose, is running, is fading to pause, or has neither
    // a mixer nor a source to free.
    if (rt.loaded || rt.active || rt.fadeToPause || (!rt.mixer && !rt.source))
        return;
    // A mixer that is playing or paused still sounds; only a stopped one lets its file and buffers
    // go.
    if (rt.mixer && engine.state(rt.mixer) != audio::PlayState::Stopped)
        return;
    loader.freeRow(row);
}
} // namespace

// The loader is built on the devices' engine and the same table the player arms from, so both see
// one set of row runtimes.
Player::Player(AudioDevices& audio, show::CueTable& table, PlayerView& view, Links links)
    : audio_(audio), table_(table), view_(view), links_(std::move(links)),
      loader_(audio.engine(), table) {
    // Precise timers keep wait cues and loop restarts close to the millisecond, not the coarse
    // default timing.
    delayTimer_.setTimerType(Qt::PreciseTimer);
    delayTimer_.setSingleShot(true);
    QObject::connect(&delayTimer_, &QTimer::timeout, [this] { TDelayTimer(); });
    loopTimer_.setTimerType(Qt::PreciseTimer);
    loopTimer_.setSingleShot(true);
    // Once started, the loop timer fires after 10 ms and plays the armed cue again through
    // LoopTimerTimer.
    loopTimer_.setInterval(10);
    QObject::connect(&loopTimer_, &QTimer::timeout, [this] { LoopTimerTimer(); });
    // The pan slider follows every cue the loader sets up.
    loader_.setPanSliderHandler([this](int value) { view_.setPanSlider(value); });
}

// soundFileMissing resolves names against settings_.cueFolder, and the loader resolves its own, so
// both are set together to agree.
void Player::setCueFolder(const QString& folder) {
    settings_.cueFolder = folder;
    loader_.setCueFolder(folder);
}

// Deferred notifications and the zero-time bump in ParseCue hold alive_ or a weak pointer to it;
// clearing it makes them do nothing once the player is gone.
Player::~Player() {
    *alive_ = false;
}

// Only the selection moves; CueListClicked arms the row.
void Player::setSelectedRow(int row) {
    state_.selectedRow = row;
    view_.selectRow(row);
}

// Rows outside the table count as not control, rather than being read.
bool Player::isControlRow(int row) const {
    return table_.isRow(row) && fromRow(table_, row).isControl();
}

// Reads the table's cell, not the armed cue, so it works for any row, such as a wait-for-end
// target.
double Player::stopTimeOf(int row) const {
    return FloatOf(table_.cell(Col::StopTime, row));
}

// A paused or stopped mixer, or no mixer at all, counts as not playing.
bool Player::rowIsPlaying(int row) {
    return table_.isRow(row) && table_.runtime(row).mixer &&
           engine().state(table_.runtime(row).mixer) == audio::PlayState::Playing;
}

// --- Notifications ---------------------------------------------------------

audio::Handle Player::notifyEnd(audio::Handle channel) {
    // The guarded wrapper checks alive_ before EndIndependent runs with the channel that ended.
    return engine().addNotification(
        channel, guardedNotification(audio::NotifyEvent::End, alive_,
                                     [this](audio::Handle, audio::Handle ch, std::int64_t) {
                                         EndIndependent(ch);
                                     }));
}

// Fires when the channel reaches `bytes`; ParseCue converts a target's stop time to bytes for it.
audio::Handle Player::notifyPosition(audio::Handle channel, std::int64_t bytes) {
    audio::Notification n = guardedNotification(
        audio::NotifyEvent::Position, alive_,
        [this](audio::Handle, audio::Handle ch, std::int64_t) { EndIndependent(ch); });
    n.bytePos = bytes;
    // The sound stops at its stop point itself; EndIndependent tidies up after it.
    n.stopsMixer = true;
    return engine().addNotification(channel, n);
}

audio::Handle Player::notifyFadeEnd(audio::Handle channel) {
    // Fades slide the volume; a pan slide still running from the cue's start
    // must not end the fade.
    return engine().addNotification(
        channel,
        guardedNotification(audio::NotifyEvent::SlideEnd, alive_,
                            [this](audio::Handle sync, audio::Handle ch, std::int64_t slid) {
                                // `slid` carries the attribute whose slide finished; only the
                                // volume slide counts.
                                if (slid == static_cast<std::int64_t>(audio::Attribute::Volume))
                                    EndIndependentFade(sync, ch);
                            }));
}

// Unlike notifyFadeEnd, any finished slide is passed on with its attribute, and
// EndIndependentCueFade chooses.
audio::Handle Player::notifyCueFadeEnd(audio::Handle channel) {
    return engine().addNotification(
        channel,
        guardedNotification(audio::NotifyEvent::SlideEnd, alive_,
                            [this](audio::Handle sync, audio::Handle ch, std::int64_t slid) {
                                EndIndependentCueFade(sync, ch, static_cast<int>(slid));
                            }));
}

// Zero marks an empty slot; resetting it makes a second call do nothing.
void Player::removeSync(std::uint32_t& slot) {
    if (slot)
        engine().removeNotification(slot);
    slot = 0;
}

// --- Arming ----------------------------------------------------------------

void Player::setPlayCaption(int row) {
    // A playCaption of 1 shows the cue call in capitals; any other value shows the 1-based line,
    // so row 4 reads "#5".
    if (settings_.playCaption == 1)
        view_.setPlayCaption(QStringLiteral("&Play\r\n") + table_.cueCall(row).toUpper());
    else
        view_.setPlayCaption(QStringLiteral("&Play\r\n#") + QString::number(row + 1));
}

void Player::CueListClicked() {
    if (table_.rowCount() == 0 || !table_.isRow(state_.selectedRow))
        return;
    // Stop All run from here (after a cue file read) leaves the re-arming to
    // this arming: the cue is armed, and its problems told, once.
    ++armingDepth_;
    // The guard lowers the depth on every return, the early ones included, so arming() stays right
    // while auto-play or advance arms the next row inside this call.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{armingDepth_};
    // Callers such as ClickCueList and btnPlayClick wait for this flag to come back true.
    state_.cueReady = false;
    view_.setBusyCursor(true);
    const int row = state_.selectedRow;
    view_.webRemoteNext(row);
    view_.clearCueTimes();
    // A deferred Stop All runs before parsing, so its re-arming is this arming and problems are
    // told once.
    if (state_.stopAllPending) {
        state_.stopAllPending = false;
        if (stopAll_)
            stopAll_();
    }

    ParseCue(row);

    // The flag is raised again before returning so waiting callers do not sit out their timeouts;
    // nothing plays.
    if (state_.unplayable) {
        tell(QStringLiteral("Cue content problem"),
             QStringLiteral("Somehow this cue is unplayable. Please Edit it."), MsgKind::Error);
        view_.setBusyCursor(false);
        view_.updateStreamDeck();
        state_.cueReady = true;
        return;
    }
    // Video cues return here, before finishArming, so no clock trigger is set up for them.
    if (state_.videoFlag) {
        setPlayCaption(row);
        view_.setPlayEnabled(true);
        if (links_.video)
            links_.video->selected(row);
        const bool network = state_.cueType == show::CueCode::NetworkVideo;
        // Stop All arms the cue again without playing it.
        if (armed_.autoPlay && !state_.quietArming && !settings_.buildStatic && !state_.stopping) {
            // A video held at its stop point resumes instead of restarting; a network video always
            // plays afresh.
            if (links_.video && links_.video->pausedAtStopPoint(row) && !network)
                links_.video->dvdresume();
            else if (!state_.unplayable)
                PlayaFile(QStringLiteral("DVD auto"), false);
        }
        // These advance modes mark the row as loaded, which keeps releaseUnplayed from freeing it,
        // and move the selection on.
        if ((state_.advanceMode == 5 || state_.advanceMode == 11) && !state_.quietArming &&
            table_.isRow(row)) {
            table_.runtime(row).loaded = true;
            if (links_.video)
                links_.video->markLoaded(row);
            BumpRow(false);
        }
        view_.setBusyCursor(false);
        view_.updateStreamDeck();
        state_.cueReady = true;
        return;
    }
    // Control cues, the listed codes and mixer cues have no file to load: only the caption, the
    // Play button and auto-play apply.
    if (state_.controlFlag || show::codeIn(state_.cueType, QStringLiteral("3679")) ||
        state_.cueType == show::CueCode::Mixer) {
        setPlayCaption(row);
        view_.setPlayEnabled(true);
        view_.recolorLines();
        if (armed_.autoPlay && !state_.quietArming && !settings_.buildStatic && !state_.unplayable)
            PlayaFile(QStringLiteral("Cue auto"), false);
    } else {
        armSound(row);
    }
    finishArming();
}

// A name containing ".com" in any case counts as present; otherwise the file is missing when it
// resolves neither in the cue folder nor as given.
bool Player::soundFileMissing(const QString& file) const {
    return !file.toLower().contains(QLatin1String(".com")) &&
           show::resolveMediaFile(file, settings_.cueFolder).isEmpty() && !QFileInfo::exists(file);
}

void Player::armSound(int row) {
    // Read before displayedRow is updated at the end, so the release below applies to the row
    // shown before this one.
    const int previous = state_.displayedRow;
    const QString file = armed_.fileName;
    // Parsing may have loaded the cue already (to read its length): once per arming.
    const bool loaded = loadedRow_ == row;
    loadedRow_ = -1;
    // Cue check reports the problem even during quiet arming; the caller still runs finishArming
    // after this return.
    if (soundFileMissing(file)) {
        if (!state_.quietArming || state_.cueCheck)
            tell(QStringLiteral("Missing Sound File"),
                 QStringLiteral("Could not find the associated sound file. Please edit the Cue."),
                 MsgKind::Error);
        if (logLevel() > 0)
            Log(QStringLiteral("Dir=") + QDir::currentPath());
        view_.setPlayCaption(QStringLiteral("&Play"));
        view_.setPlayEnabled(false);
        view_.recolorLines();
        return;
    }
    show::RowRuntime& rt = table_.runtime(row);
    // Auto-play may move the selection on and arm the next row: what follows
    // reads this row's own values.
    const int advance = state_.advanceMode;
    const bool autoPlay = armed_.autoPlay;
    // Only Sound cues are loaded here, and never over this row's own playing mixer, since a reload
    // would cut it.
    if (state_.cueType == show::CueCode::Sound && !loaded &&
        !(rt.mixer && engine().state(rt.mixer) == audio::PlayState::Playing)) {
        loader_.setCue(armed_);
        loader_.LoadBass(file);
    }
    // The previous row is freed only after the new cue has been loaded.
    if (previous != row)
        releaseUnplayed(table_, engine(), loader_, previous);
    setPlayCaption(row);
    view_.setPlayEnabled(true);
    view_.recolorLines();

    // Only the row's own channel gives its length: a load that failed leaves
    // another row's channel current.
    const audio::Handle current = loader_.currentChannel();
    const bool own = current != 0 && current == rt.source;
    const double length = own ? fixfilelength(engine(), current) : 0;
    const QString stopText = table_.cell(Col::StopTime, row);
    // A stop time of "0", "-1" or past the file's end is replaced by the measured length: a stop
    // of 200 on a 185.4 s file becomes 185.4.
    if (own && (stopText == QLatin1String("0") || stopText == QLatin1String("-1") ||
                FloatOf(stopText) > length)) {
        table_.setCell(Col::StopTime, row, FormatFixed(length, 2));
        armed_.stopTime = table_.cell(Col::StopTime, row);
        loader_.setCue(armed_);
        loader_.setPlayLength(row, rt.source);
    }
    state_.stopTime = FloatOf(armed_.stopTime);
    view_.showArmedCue(armed_);
    // The cue's length, as its time left at its start shows it.
    view_.setCueTimeLabel(leftText(std::max(0.0, state_.stopTime - state_.startTime)));
    view_.resetPositionWindow();
    state_.displayedRow = row;

    if (autoPlay && !state_.quietArming && !settings_.buildStatic && !state_.unplayable &&
        !state_.stopping)
        PlayaFile(QStringLiteral("Norm auto"), false);
    // Only when the selection is still on this row; auto-play may already have moved it.
    if (advance == 5 && !state_.quietArming && state_.selectedRow == row) {
        table_.runtime(row).loaded = true;
        BumpRow(false);
    }
}

void Player::finishArming() {
    view_.setBusyCursor(false);
    view_.updateStreamDeck();
    state_.cueReady = true;
    const int row = state_.selectedRow;
    // A trigger of "21:30" gives 1290 minutes; at 22:00 (1320) the wait is -30, so 1410 minutes,
    // the next day.
    if (state_.clockTrigger && table_.isRow(row)) {
        const QString trigger = table_.cell(Col::TriggerTime, row);
        view_.setTimeCell(row, 3, trigger);
        const int target = IntOf(TextBefore(QStringLiteral(":"), trigger)) * 60 +
                           IntOf(TextAfter(QStringLiteral(":"), trigger));
        // Quiet arming and Stop All keep the old wait, but the counter is still reset and the
        // watch restarted.
        if (!state_.quietArming && !state_.stopping) {
            const QTime now = clockNow();
            int wait = target - (now.hour() * 60 + now.minute());
            if (wait < 0)
                wait += 1440;
            state_.minutesToWait = wait;
        }
        state_.minuteCounter = 0;
        startMinuteWatch();
    }
}

// Three sources, in order: the row's own playing channel, the sliders while the run timer runs,
// and the cue's stored levels.
void Player::setLevelSliders(int row) {
    const show::RowRuntime& rt = table_.runtime(row);
    PanVolume pv;
    if (rt.mixer && engine().state(rt.mixer) == audio::PlayState::Playing) {
        // The playing channel becomes the loader's current channel, so later slider moves ride
        // this sound.
        loader_.setCurrentChannel(rt.source);
        float pan = 0;
        float volume = 0;
        engine().getAttribute(rt.source, audio::Attribute::Pan, pan);
        engine().getAttribute(rt.source, audio::Attribute::Volume, volume);
        const LeftRight lr = SlidersOfPlayingChannel(pan, volume);
        view_.setLevelSliders(lr.left, lr.right);
        pv.pan = pan;
    } else if (runTimerRunning()) {
        pv = CalcPanAndVolume(view_.leftSlider(), view_.rightSlider());
    } else {
        view_.setLevelSliders(armed_.leftLevel, armed_.rightLevel);
        // When both start levels are zero, or for a control cue, the pan comes from the end
        // levels.
        if ((armed_.leftLevel == 0 && armed_.rightLevel == 0) || state_.controlFlag)
            pv = CalcPanAndVolume(armed_.endLeftLevel, armed_.endRightLevel);
        else
            pv = CalcPanAndVolume(armed_.leftLevel, armed_.rightLevel);
    }
    // A pan of 0.25 sets the slider to 25.
    view_.setPanSlider(static_cast<int>(std::lround(pv.pan * 100)));
}

void Player::ParseCue(int row) {
    if (!table_.isRow(row))
        return;
    // Each flag is reset on every parse so nothing from the previous cue carries over.
    armed_ = fromRow(table_, row);
    state_.unplayable = false;
    state_.videoFlag = false;
    state_.controlFlag = false;
    state_.clockTrigger = false;
    state_.cueType = armed_.cueType;
    if (logLevel() > 0)
        Log(QStringLiteral("Parsing Cue ") + QString::number(row + 1) + QStringLiteral(", Bkgd= ") +
            state_.cueType);
    if (show::isVideoCode(state_.cueType)) {
        state_.videoFlag = true;
        state_.videoType = IntOf(state_.cueType);
        // A video the link cannot parse is marked unplayable; arming then reports it.
        if (links_.video && !links_.video->ParseDVD(row))
            state_.unplayable = true;
    }
    if (show::isCommandCode(state_.cueType)) {
        state_.controlFlag = false;
        if (state_.cueType == show::CueCode::Midi && links_.midi)
            links_.midi->ParseMidi(armed_.fileName, midiBytes_);
        else if (state_.cueType == show::CueCode::Mixer && links_.mixer)
            links_.mixer->ParseMutes(armed_.fileName);
    } else {
        // A non-command cue with a numeric file field is a control cue acting on another cue, as
        // the wait-for-end log shows.
        state_.controlFlag = IsNumeric(armed_.fileName);
    }
    // Fade time is in tenths: 25 gives 2500 ms and 2.5 s; a negative value raises the auto fade
    // flag with its absolute value. Video cues keep the previous fade values.
    if (!state_.videoFlag)
        state_.fadeTimeMs = std::abs(armed_.fadeTime) * 100;
    setLevelSliders(row);

    state_.loopFlag = armed_.isLoop();
    state_.vampFlag = armed_.isVamp();
    state_.waitForEndFlag = armed_.cueAction == QLatin1String("5");
    state_.endVampFlag = armed_.cueAction == QLatin1String("6");
    if (!state_.videoFlag)
        state_.fadeSeconds = state_.fadeTimeMs / 1000.0;
    state_.autoFadeFlag = armed_.fadeTime < 0;
    state_.advanceMode = armed_.advance;
    state_.autoPlay = armed_.autoPlay;
    view_.setLoopingIndicator(state_.loopFlag);
    state_.mixTime = armed_.mixTime;
    state_.fadeOutTime = armed_.outTime;

    // The length is measured by loading the file, unless the cue is sounding
    // (playing or paused): a reload would cut it. A missing file is left to
    // arming, which reports it.
    const show::RowRuntime& own = table_.runtime(row);
    bool deviceSelected = false;
    const bool sounding = own.mixer && engine().state(own.mixer) != audio::PlayState::Stopped;
    // The length is measured only for a stop time of 0, a numeric code below 3, a non-control cue,
    // one not sounding, and one whose file is found.
    if (FloatOf(armed_.stopTime) == 0 && IntOf(state_.cueType) < 3 && !state_.controlFlag &&
        !sounding && !soundFileMissing(armed_.fileName)) {
        // Loaded on the cue's own device, as arming would load it.
        loader_.setRouting(armed_.speakers);
        loader_.setCue(armed_);
        // The device is selected before the load so the file opens on the cue's device;
        // deviceSelected stops the selection at the end from repeating.
        audio_.selectForCue(armed_.device);
        deviceSelected = true;
        // Set even when the load fails, so armSound does not load again in this arming.
        loadedRow_ = row;
        // The stop time is written only when the load succeeded and produced this row's own
        // source.
        if (loader_.LoadBass(armed_.fileName) &&
            loader_.currentChannel() == table_.runtime(row).source) {
            table_.setCell(Col::StopTime, row,
                           FormatFixed(fixfilelength(engine(), loader_.currentChannel()), 2));
            armed_.stopTime = table_.cell(Col::StopTime, row);
            loader_.setCue(armed_);
            loader_.setPlayLength(row, loader_.currentChannel());
        }
    }
    state_.stopTime = FloatOf(armed_.stopTime);
    state_.startTime = FloatOf(armed_.startTime);

    // A wait-for-end control cue: a missing or self target is only logged; a running target gets a
    // position notification at its stop time; otherwise the show moves on.
    if (state_.controlFlag && state_.waitForEndFlag && !state_.quietArming) {
        const int target = armed_.targetRow();
        if (!table_.isRow(target) || target == row) {
            if (logLevel() > 0)
                Log(QStringLiteral("Cue ") + QString::number(row + 1) +
                    QStringLiteral(": no cue ") + armed_.fileName + QStringLiteral(" to wait for"));
        } else if (table_.runtime(target).active) {
            const audio::Handle source = table_.runtime(target).source;
            // Any earlier notification in this row's slot is removed before the new one takes it.
            removeSync(table_.runtime(row).endSync);
            table_.runtime(row).endSync =
                notifyPosition(source, engine().secondsToBytes(source, stopTimeOf(target)));
        } else {
            // Moves on once this arming is complete, so that the next row's
            // arming does not run inside this one.
            std::weak_ptr<bool> alive = alive_;
            // The bump runs only if the player still exists and the selection has not moved off
            // this row.
            QTimer::singleShot(0, [this, alive, row] {
                if (alive.lock() && state_.selectedRow == row)
                    BumpRow(true);
            });
        }
    }

    // Mix time is in tenths: 15 gives 1500 ms.
    state_.mixFlag = state_.mixTime >= 1;
    if (state_.mixFlag) {
        state_.liveLevelCounter = 2;
        state_.mixTimeMs = state_.mixTime * 100;
    }
    // A timeline cue with a trigger cue watches that cue (1-based, so cue 4 is row 3) reach the
    // trigger time; a trigger cue of "0" uses the wall clock instead.
    if (armed_.timeLine) {
        if (table_.cell(Col::TriggerCue, row) != QLatin1String("0")) {
            state_.triggerWatchRow = armed_.triggerCue - 1;
            state_.triggerPosition = FloatOf(armed_.triggerTime);
            state_.triggerCueRow = row;
        } else {
            state_.clockTrigger = true;
        }
    } else {
        state_.triggerPosition = 9999999;
    }

    view_.showArmedCue(armed_);
    if (state_.cueType == show::CueCode::Lighting && !state_.quietArming &&
        !(links_.lighting && links_.lighting->isConnected()))
        tell(QStringLiteral("Not Connected"), QStringLiteral("No connection to ZU Revodiro!"),
             MsgKind::Error);
    // Routing and cue go to the loader again since the stop time above may have changed.
    loader_.setRouting(armed_.speakers);
    loader_.setCue(armed_);
    if (!deviceSelected)
        audio_.selectForCue(armed_.device);
    if (logLevel() > 1)
        Log(QStringLiteral("Cue parsed."));
}

// Waits up to 1 s for arming, then forces the flag up so a timeout never leaves it down; the
// result is always true.
bool Player::ClickCueList() {
    CueListClicked();
    WaitUntil([this] { return state_.cueReady; }, 1000);
    state_.cueReady = true;
    return true;
}

void Player::btnPlayClick() {
    if (logLevel() > 0)
        Log(QStringLiteral("Play click"));
    // Up to 5 s; WaitUntil runs nested handlers, so arming can finish meanwhile.
    WaitUntil([this] { return state_.cueReady; }, 5000);
    state_.cueReady = true;
    if (!state_.unplayable)
        PlayaFile(QStringLiteral("button"), true);
    view_.focusMain();
}

void Player::PlayFkey(int mkey) {
    // A selection of -1 is remembered as row 0.
    const int remembered = std::max(0, state_.selectedRow);
    const int row = table_.hotKeyRow(mkey);
    if (table_.isRow(row)) {
        setSelectedRow(row);
        ClickCueList();
        WaitUntil([this] { return state_.cueReady; }, 2000);
        state_.cueReady = true;
        if (!state_.unplayable)
            PlayaFile(QStringLiteral("F key"), true);
    }
    setSelectedRow(remembered);
    // The remembered row is not armed again when it is the row a video player shows.
    const bool videoRunning = links_.video && (remembered == links_.video->mainVideoRow() ||
                                               remembered == links_.video->secondaryVideoRow());
    if (!videoRunning)
        CueListClicked();
}

void Player::BumpRow(bool bwait) {
    // Nothing moves during a cue check or from the last row.
    if (state_.cueCheck || state_.selectedRow >= table_.lastRow())
        return;
    state_.selectedRow += 1;
    const int row = state_.selectedRow;
    // Before a row that does not auto-play, a waited bump pauses bumpWait ms and then resets the
    // colours of rows neither running nor fading to pause.
    if (table_.cell(Col::AutoPlay, row) != QLatin1String("1") && bwait && settings_.bumpWait > 0) {
        Wait(settings_.bumpWait);
        for (int r = 0; r < table_.rowCount(); ++r) {
            const show::RowRuntime& rt = table_.runtime(r);
            if (!rt.active && !rt.fadeToPause)
                view_.resetLineColor(r);
        }
    }
    view_.selectRow(row);
    // Arming the new row may bump again through auto-play or advance, nesting inside this call.
    ClickCueList();
}

void Player::TDelayTimer() {
    delayTimer_.stop();
    // The wait cue that started the timer ends, even when the operator has
    // moved the selection meanwhile; the show moves on from the selection.
    const int row = table_.isRow(state_.waitRow) ? state_.waitRow : state_.selectedRow;
    // Cleared before bumping so a later timeout does not end the same wait cue again.
    state_.waitRow = -1;
    if (table_.isRow(row)) {
        view_.setLineColor(row, show::LineColor::Orange);
        table_.runtime(row).active = false;
    }
    BumpRow(true);
}

void Player::LoopTimerTimer() {
    loopTimer_.stop();
    // Not a remote GO; the armed cue plays again with the trigger "loop".
    PlayaFile(QStringLiteral("loop"), false);
}

} // namespace tessaly::playback
