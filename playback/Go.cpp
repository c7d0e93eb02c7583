// GO: executing the selected cue. Sound cues start their armed cue mixer;
// command cues go to their links; video cues to the video link. Control
// cues are in ControlCues.cpp.
#include <cmath>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "playback/FileTypes.h"
#include "playback/GuardedNotification.h"
#include "playback/Levels.h"
#include "playback/Player.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using show::Col;

// Runs GO for the selected row. With no row selected it only shows a message. Otherwise it logs,
// sends "play" to the sync link when bremote is set and a sender exists, and tells the observer.
// It then resets the pause, reads the advance mode and records the last sound or video row before
// dispatching.
void Player::PlayaFile(const QString& trigger, bool bremote) {
    const int row = state_.selectedRow;
    if (!table_.isRow(row)) {
        tell(QStringLiteral("No Cue selected"),
             QStringLiteral("Please select or highlight a cue before trying to Play."),
             MsgKind::Error);
        return;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("Playing ") + QString::number(row + 1) + QStringLiteral(" Action ") +
            table_.cell(Col::CueAction, row) + QStringLiteral(" Adv ") +
            table_.cell(Col::Advance, row) + QStringLiteral(" Trigger ") + trigger);
    if (bremote && links_.syncSend)
        links_.syncSend(QStringLiteral("play"));
    notifyObserver(ShowEvent::Kind::Go, row, trigger);

    // A new GO clears the pause position, so a later ResumePlay does not compute a resume fade
    // from an earlier pause (it fades only when this is above 0).
    state_.pausePosition = 0;
    state_.advanceMode = IntOf(table_.cell(Col::Advance, row));
    const QString file = table_.cell(Col::FileName, row);
    // An ".m3u" playlist counts as the last sound row, as a sound file does.
    if (IsSound(file) || fileExtension(file) == QLatin1String(".m3u"))
        state_.lastSoundRow = row;
    if (IsVideo(file))
        state_.lastVideoRow = row;

    // The type comes from arming, not from the cell. Command types are tested first, then the
    // video and control flags, and anything else goes to goSound.
    const QString type = state_.cueType;
    if (type == show::CueCode::Dmx)
        goDmx(row);
    else if (type == show::CueCode::Midi)
        goMidi();
    else if (type == show::CueCode::Lighting)
        goLighting(row);
    else if (type == show::CueCode::Osc)
        goOsc(row);
    else if (type == show::CueCode::Mixer)
        goMixer(row);
    else if (state_.videoFlag)
        goVideo(row);
    else if (state_.controlFlag)
        goControl(row);
    else
        goSound(row);
}

// A cue the video link marked unplayable is only logged and gives false; any other cue is played
// and gives true.
bool Player::playArmed(const QString& trigger, bool bremote) {
    if (state_.unplayable) {
        if (logLevel() > 0)
            Log(QStringLiteral("Not played (") + trigger + QStringLiteral("): cue ") +
                QString::number(state_.selectedRow + 1) + QStringLiteral(" cannot be played"));
        return false;
    }
    PlayaFile(trigger, bremote);
    return true;
}

// --- Sound cues -------------------------------------------------------------

void Player::crossFade(int row) {
    // XFadeCue is 1-based: cue 3 is row 2. A row outside the table, or the playing cue itself, is
    // only logged.
    const int x = armed_.xfadeCue - 1;
    if (!table_.isRow(x) || x == row) {
        if (logLevel() > 0)
            Log(QStringLiteral("Cue ") + QString::number(row + 1) +
                QStringLiteral(": no cue to cross-fade from (XFadeCue ") +
                QString::number(armed_.xfadeCue) + QStringLiteral(")"));
        return;
    }
    show::RowRuntime& xr = table_.runtime(x);
    // With a mix, the old cue's volume slides to -1 over mixTime x 120 ms (20 tenths give 2400
    // ms), with a fade-end notification in place of any earlier one. Without a mix it stops at
    // once and its row goes blue.
    if (state_.mixFlag) {
        if (!xr.source)
            return;
        removeSync(xr.fadeSync);
        xr.fadeSync = notifyFadeEnd(xr.source);
        engine().slideAttribute(xr.source, audio::Attribute::Volume, -1.0f, state_.mixTime * 120);
    } else {
        removeSync(xr.endSync);
        if (xr.mixer)
            engine().stop(xr.mixer);
        xr.active = false;
        xr.playLength = 0;
        xr.fadeToPause = false;
        xr.loaded = false;
        view_.setLineColor(x, show::LineColor::Blue);
    }
}

// A second GO while the mixer is playing returns before anything changes, so the end notification,
// the slides and the position stay as they were.
void Player::goSound(int row) {
    show::RowRuntime& rt = table_.runtime(row);
    if (rt.mixer && engine().state(rt.mixer) == audio::PlayState::Playing)
        return; // a second GO on a playing sound is ignored
    const audio::Handle source = rt.source;
    // Both offsets are converted from the armed seconds before any branch, so the loop jump and
    // the stop notification use the same values.
    const std::int64_t stopBytes = engine().secondsToBytes(source, state_.stopTime);
    const std::int64_t startBytes = engine().secondsToBytes(source, state_.startTime);

    if (state_.cueType == show::CueCode::Sound) {
        state_.fadingRow = row;
        if (source) {
            // Any earlier end notification goes first; with a CD loaded, no new one replaces it.
            removeSync(rt.endSync);
            // With a playlist loaded, the end goes to the playlist handler if one is set, else to
            // EndIndependent. The guard drops the call once alive_ has gone.
            if (loader_.playlistLoaded()) {
                rt.endSync = engine().addNotification(
                    source,
                    guardedNotification(audio::NotifyEvent::End, alive_,
                                        [this](audio::Handle, audio::Handle ch, std::int64_t) {
                                            if (endPlaylist_)
                                                endPlaylist_(ch);
                                            else
                                                EndIndependent(ch);
                                        }));
                rt.active = true;
            } else if (state_.loopFlag || state_.vampFlag) {
                // Loop and vamp: back to StartTime at the stop point, on the mixing thread.
                audio::Notification n;
                n.event = audio::NotifyEvent::Position;
                n.bytePos = stopBytes;
                n.delivery = audio::Delivery::MixingThread;
                // The jump target is clamped at 0, so a negative start offset jumps to the file
                // start.
                n.jumpToBytes = std::max<std::int64_t>(0, startBytes);
                rt.endSync = engine().addNotification(source, n);
            } else if (!loader_.cdLoaded()) {
                // A stop point at or before the start point would never be
                // reached: such a cue plays to the end of its file instead of
                // staying active for ever.
                if (state_.stopTime < fixfilelength(engine(), source) &&
                    state_.stopTime > state_.startTime) {
                    // Example: start 5 s, stop 12 s, 60 s file: the cue ends at 12 s. Stop 3 s
                    // plays to the end and is logged; stop 70 s plays to the end without a log.
                    rt.endSync = notifyPosition(source, stopBytes);
                } else {
                    if (state_.stopTime <= state_.startTime && logLevel() > 0)
                        Log(QStringLiteral(
                                "Stop time before start time at cue %1: playing to the end")
                                .arg(row + 1));
                    rt.endSync = notifyEnd(source);
                }
            }
        }
    }

    // The pan and volume slides to the armed end levels take mixTime x 100 ms (15 tenths give 1500
    // ms). They begin before the cross-fade and the play.
    if (state_.mixFlag) {
        const PanVolume pv = CalcPanAndVolume(armed_.endLeftLevel, armed_.endRightLevel);
        engine().slideAttribute(source, audio::Attribute::Pan, static_cast<float>(pv.pan),
                                state_.mixTime * 100);
        engine().slideAttribute(source, audio::Attribute::Volume, static_cast<float>(pv.volume),
                                state_.mixTime * 100);
    }
    if (armed_.xfade)
        crossFade(row);

    // Vamp cues are not repositioned. A Position error stops GO with a message. A Handle error (no
    // channel) goes on so the play step reports it. Any other error ends GO silently.
    if (!state_.vampFlag && !engine().setPosition(source, startBytes)) {
        const audio::AudioError e = engine().lastError();
        if (e == audio::AudioError::Position) {
            tell(QStringLiteral("Cue Start time error"),
                 QStringLiteral("The requested position is invalid."), MsgKind::Error);
            return;
        }
        // A cue without a channel goes on to the start, which reports it.
        if (e != audio::AudioError::Handle)
            return;
    }

    // On success the row turns lime and the run timer starts. Advance mode 2 moves on at once
    // unless a cue check is walking the list.
    if (engine().play(rt.mixer, true)) {
        notifyObserver(ShowEvent::Kind::SoundStarted, row, {}, rt.mixer);
        if (logLevel() > 0)
            Log(QStringLiteral("Playing"));
        runTimerOn();
        view_.setLineColor(row, show::LineColor::Lime);
        rt.active = true;
        if (state_.advanceMode == 2 && !state_.cueCheck)
            BumpRow(true);
        return;
    }
    // Only Handle and Start errors get a message; any other failure is only logged.
    const auto code = static_cast<int>(engine().lastError());
    if (logLevel() > 0)
        Log(QStringLiteral("Play error: ") + QString::number(code));
    if (code == static_cast<int>(audio::AudioError::Handle))
        tell(QStringLiteral("No Cue selected"),
             QStringLiteral("Please select or highlight a cue before trying to Play."),
             MsgKind::Error);
    else if (code == static_cast<int>(audio::AudioError::Start))
        tell(QStringLiteral("Restart needed"),
             QStringLiteral("Somehow the program was disabled. Please restart."), MsgKind::Error);
}

// Plays a cue that loading left ready. The slides use this row's end levels but the selected cue's
// mixTime. The selected row turns lime and the loaded row green.
void Player::LoadedPlay(int mrow) {
    if (!table_.isRow(mrow))
        return;
    show::RowRuntime& rt = table_.runtime(mrow);
    const PanVolume pv = CalcPanAndVolume(IntOf(table_.cell(Col::EndLeftLevel, mrow)),
                                          IntOf(table_.cell(Col::EndRightLevel, mrow)));
    // The end procedures compare against this channel when they decide whether to show live
    // levels.
    loader_.setCurrentChannel(rt.source);
    removeSync(rt.endSync);
    // The loaded cue plays from where loading left it to the end of its file.
    rt.endSync = notifyEnd(rt.source);
    engine().slideAttribute(rt.source, audio::Attribute::Pan, static_cast<float>(pv.pan),
                            state_.mixTime * 100);
    engine().slideAttribute(rt.source, audio::Attribute::Volume, static_cast<float>(pv.volume),
                            state_.mixTime * 100);
    if (engine().play(rt.mixer, false))
        notifyObserver(ShowEvent::Kind::SoundStarted, mrow, {}, rt.mixer);
    view_.setLineColor(state_.selectedRow, show::LineColor::Lime);
    view_.setLineColor(mrow, show::LineColor::Green);
    rt.active = true;
    rt.fadeToPause = false;
    rt.loaded = false;
}

// --- Command cues -----------------------------------------------------------

void Player::goDmx(int row) {
    // FileName holds comma-separated "channel@level" items, e.g. "1@255,2@128". Channel 0 passes
    // its level to the time display instead.
    const QStringList items = table_.cell(Col::FileName, row).split(QLatin1Char(','));
    auto channelOf = [](const QString& item) {
        return IntOf(TextBefore(QStringLiteral("@"), item).trimmed());
    };
    const bool open = links_.dmx && links_.dmx->isOpen();
    // Only the first item's channel triggers the no-device message. A list starting with channel 0
    // goes on without output and logs each item that is not sent.
    if (!items.isEmpty() && channelOf(items.first()) != 0 && !open) {
        tell(QStringLiteral("DMX interface problem"),
             QStringLiteral("You have not yet selected a DMX output device.\r\nPlease go to "
                            "Options > Set Defaults to do so."),
             MsgKind::Error);
        return;
    }
    for (const QString& item : items) {
        const int channel = channelOf(item);
        const QString levelText = TextAfter(QStringLiteral("@"), item).trimmed();
        const int level = IntOf(levelText);
        // Levels outside 0..255 are sent as their low byte: 300 goes out as 44. The log records
        // the change.
        if (channel != 0 && logLevel() > 0 && (!IsNumeric(levelText) || level < 0 || level > 255))
            Log(QStringLiteral("DMX level ") + levelText + QStringLiteral(" sent as ") +
                QString::number(level & 0xFF) + QStringLiteral(": ") + item);
        if (channel == 0) {
            view_.timedisplay(level);
        } else if (channel >= 1 && channel <= 513) {
            // Channel n is stored at index n-1. The whole universe is sent after each item, so
            // later items add to earlier ones.
            universe_[static_cast<std::size_t>(channel - 1)] =
                static_cast<std::uint8_t>(level & 0xFF);
            if (open)
                links_.dmx->sendUniverse(universe_.data());
            else if (logLevel() > 0)
                Log(QStringLiteral("DMX not sent (no output): ") + item);
        } else if (logLevel() > 0) {
            Log(QStringLiteral("DMX channel out of range: ") + item);
        }
    }
    if (state_.advanceMode > 0)
        BumpRow(true);
}

// Sends the stored midiBytes_. A missing, closed or failing output gives the same message and no
// advance; success always advances.
void Player::goMidi() {
    if (!(links_.midi && links_.midi->isOpen() && links_.midi->sendShort(midiBytes_))) {
        tell(QStringLiteral("MIDI interface problem"),
             QStringLiteral("You have not yet selected a MIDI output device.\r\nPlease go to "
                            "Options > Set MIDI Output Port to do so."),
             MsgKind::Error);
        return;
    }
    BumpRow(true);
}

void Player::goLighting(int row) {
    const QString text = table_.cell(Col::FileName, row);
    if (links_.lighting) {
        links_.lighting->sendCue(text);
        // Advance mode 1 waits up to five minutes (300000 ms) for the controller to report done,
        // then sets done and advances.
        if (state_.advanceMode == 1) {
            // The link may go while this waits (the program closing frees
            // it): the wait then ends, and nothing more is asked of it.
            WaitUntil([this] { return !links_.lighting || links_.lighting->done(); },
                      5 * 60 * 1000);
            if (!links_.lighting || applicationTerminating())
                return;
            links_.lighting->setDone(true);
        }
    } else if (logLevel() > 0) {
        Log(QStringLiteral("Lighting cue not sent (no controller): ") + text);
    }
    if (state_.advanceMode > 0)
        BumpRow(true);
}

void Player::goOsc(int row) {
    const QString text = table_.cell(Col::FileName, row);
    // The text up to the first blank is the address and the rest the argument: "/cue/go 12" gives
    // "/cue/go" and "12". With no blank the argument is empty.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString address = blank < 0 ? text : text.left(blank);
    const QString argument = blank < 0 ? QString() : text.mid(blank + 1);
    if (!links_.osc) {
        tell(QStringLiteral("OSC interface problem"),
             QStringLiteral("OSC output is not available.\r\nPlease check the OSC settings in "
                            "Options > Set Defaults."),
             MsgKind::Error);
        return;
    }
    links_.osc->send(address, argument, settings_.oscHost, settings_.oscSendPort);
    if (state_.advanceMode > 0)
        BumpRow(true);
}

void Player::goMixer(int row) {
    // A range end of 0 is treated as no mixer range chosen, as for a missing link.
    if (!links_.mixer || links_.mixer->rangeEnd() == 0) {
        tell(QStringLiteral("Mixer Channel problem"),
             QStringLiteral("You have not yet selected a mixer range.\r\nPlease go to Options > "
                            "Set Defaults to do so."),
             MsgKind::Error);
        return;
    }
    links_.mixer->sendCue(table_.cell(Col::FileName, row));
    if (state_.advanceMode > 0)
        BumpRow(true);
}

// The whole video cue goes to the video link; no advance is made here.
void Player::goVideo(int row) {
    if (!links_.video) {
        tell(QStringLiteral("Video player problem"),
             QStringLiteral("No video player is linked. The video cue was not played."),
             MsgKind::Error);
        return;
    }
    links_.video->go(row);
}

} // namespace tessaly::playback
