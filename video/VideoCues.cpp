// Video and picture cues: preparing a cue when the selection reaches it,
// the play message, the cue actions on GO, resuming after a stop point and
// the player's position reports (stop points, the fade at the end, time-line
// triggers).
#include <cmath>
#include <QFileInfo>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/TimeText.h"
#include "core/Wait.h"
#include "playback/FileTypes.h"
#include "playback/Player.h"
#include "playback/PlayerView.h"
#include "show/CueTable.h"
#include "show/CueTypes.h"
#include "show/MediaPath.h"
#include "video/PlayMessage.h"
#include "video/VideoLink.h"

namespace tessaly::video {

using show::Col;

namespace {

void cueDesignBox(const QString& title, const QString& text) {
    // The answer from ask is not used; the prompt only tells the operator about the design
    // problem.
    ask(title, text, MsgKind::Error, BtnCancel, BtnCancel);
}

// A position (time played) in tenths of a second, as every time is shown.
QString tenthsText(int tenths) {
    // A negative position shows as zero; 125 tenths are passed on as playedText(12.5).
    return playedText(std::max(0, tenths) / 10.0);
}

} // namespace

QString VideoLink::resolve(const QString& file) const {
    const QString found = show::resolveMediaFile(file, player_.settings().cueFolder);
    // The folder lookup's result is used when it finds the file; otherwise mediaPathOf's path is
    // returned, so a path comes back even for a file that is not there, which ParseDVD then checks
    // on disk.
    return found.isEmpty() ? show::mediaPathOf(file, player_.settings().cueFolder) : found;
}

void VideoLink::runTimerFor(int speed) {
    // A timer that is already running keeps its interval; only a stopped one takes the interval
    // for this speed.
    if (player_.runTimerRunning())
        return;
    player_.runTimerTimer().setInterval(videoRunTimerInterval(speed));
    player_.runTimerOn();
}

// --- Preparation --------------------------------------------------------------------

bool VideoLink::ParseDVD(int row) {
    if (!table_.isRow(row))
        return false;
    const QString type = typeOf(row);
    // Type "8" marks a network cue, which has no Side state of its own to reset below.
    const bool network = type == QLatin1String("8");
    Side& side = sideOfType(type);
    // Mix time is in tenths and its sign is ignored: 15 and -15 both give fadeMs_ 1500.
    fadeMs_ = std::abs(IntOf(table_.cell(Col::MixTime, row))) * 100;
    const int fadeTime = IntOf(table_.cell(Col::FadeTime, row));
    // A negative fade time turns on the automatic fade. Its size, in tenths, is how close to the
    // current stop point positionReport starts it: -30 fades once the player is within 3 seconds
    // of the stop.
    autoFade_ = fadeTime < 0;
    fadeAtEnd_ = std::abs(fadeTime);
    crossFade_ = table_.cell(Col::XFade, row).trimmed() == QLatin1String("1");
    // The loop flag is read only for a non-network cue whose action is "0"; for any other cue
    // side.loop keeps its earlier value.
    if (!network && table_.cell(Col::CueAction, row).trimmed() == QLatin1String("0"))
        side.loop = table_.cell(Col::LoopMode, row).trimmed() == QLatin1String("1");
    const QString verb = crossFade_ ? QStringLiteral("xopen") : QStringLiteral("open");
    const FileField field = splitFileField(table_.cell(Col::FileName, row));
    if (!network) {
        // This cue's preparation replaces an earlier one.
        side.prepared.clear();
        side.preparedRow = row;
        side.holding = false;
    }

    // A live network cue sends "livefeed" to its players and needs no positions, so it returns at
    // once.
    if (field.live && network) {
        netMask_ = maskOf(row);
        netRow_ = row;
        live_ = true;
        SendNetVideo(QStringLiteral("livefeed"), netMask_);
        return true;
    }
    if (field.live) {
        prepare(side, QStringLiteral("livefeed"));
        live_ = true;
        side.file = QStringLiteral("LIVE");
        side.opened = false;
        side.paused = false;
        return true;
    }
    // Any cue with a file or with positions only clears live_, so the play message treats it as a
    // file again.
    live_ = false;

    if (network && field.hasFile) {
        netMask_ = maskOf(row);
        netRow_ = row;
        // Reset so the wait below counts only acknowledgements of this open.
        ackTotal_ = 0;
        const QString path = show::mediaPathOf(field.file, player_.settings().cueFolder);
        SendNetVideo(verb + path, netMask_);
        // Ports that are not connected (or go away meanwhile) will not answer.
        WaitUntil(
            [this] {
                // Masked players that are not connected drop out of both sides, so the wait ends
                // once every connected one has answered, or after netOpenWaitMs.
                return (ackTotal_ & netMask_ & connectedMask()) == (netMask_ & connectedMask());
            },
            times_.netOpenWaitMs);
        const NetworkPositions np = parseNetworkPositions(field.positions);
        // The jump is sent only for a video whose start is not "0"; pictures and starts at 0 skip
        // it.
        if (np.hasStart && playback::IsVideo(field.file) && np.startText != QLatin1String("0"))
            SendNetVideo(QStringLiteral("goto") + np.startText, netMask_);
        netEnd_ = np.end;
        return true;
    }

    if (field.hasFile) {
        side.file = field.file;
        const QString path = resolve(field.file);
        // A name containing ".com" is taken as a web address: it is sent as written and not
        // checked on disk.
        const bool web = field.file.toLower().contains(QLatin1String(".com"));
        if (!web && !QFileInfo(path).isFile()) {
            cueDesignBox(QStringLiteral("Video Cue Error"),
                         QStringLiteral("Cue design problem. The Video file cannot be found!"));
            side.start = 0;
            // Playing it would show whatever the player still holds.
            return false;
        }
        side.opened = false;
        side.paused = false;
        // The cue that last showed on this side is marked as not playing, since its media is about
        // to be replaced.
        if (table_.isRow(side.prevRow))
            playing(side.prevRow) = false;
        prepare(side, verb + (web ? field.file : path));
        const int slot = side.secondary ? SecondarySlot : MainSlot;
        // Waits for the player's open report or for the slot to lose its connection. A timeout is
        // only logged, and preparation goes on.
        if (!WaitUntil([this, &side, slot] { return side.opened || !servers_.connected(slot); },
                       times_.openWaitMs))
            Log(side.secondary ? QStringLiteral("Slave Timed out!")
                               : QStringLiteral("Main Timed out!"));
    }

    bool playable = true;
    // Positions are parsed for file cues and for positions-only cues alike; a positions-only cue
    // keeps the side's file.
    const Positions p = parsePositions(field.positions);
    if (!p.hasStops) {
        // Without stop points only the start is kept. A non-numeric field still sets the start but
        // makes the cue unplayable.
        if (p.error == Positions::Error::NotNumeric) {
            cueDesignBox(QStringLiteral("DVD/Video Cue Error"),
                         QStringLiteral("Cue design problem. The DVD track or Video cue is not "
                                        "numeric!"));
            playable = false;
        }
        side.start = p.start;
    } else {
        side.start = p.start;
        // A network cue never sets side.file, so its file name is read from the cell before ";".
        const QString file =
            network ? TextBefore(QStringLiteral(";"), table_.cell(Col::FileName, row)) : side.file;
        if (playback::IsVideo(file)) {
            const QString go = QStringLiteral("goto") + p.startText;
            if (network)
                SendNetVideo(go, maskOf(row));
            else
                prepare(side, go);
        }
        side.stops = p.stops;
        side.end = p.end;
        // The main side's watched stop is one tenth early: stop 250 stores 249, and positionReport
        // pauses the main player at 249 and the secondary at 250.
        rowStop(row) = side.secondary ? p.stops[0] : p.stops[0] - 1;
        // Only three stop points fit in the side's stops, which positionReport shifts along one at
        // a time.
        if (p.ignoredStops > 0)
            Log(QStringLiteral("Cue ") + QString::number(row + 1) + QStringLiteral(": ") +
                QString::number(p.ignoredStops) +
                QStringLiteral(" stop points past the third left out"));
        if (p.error == Positions::Error::MissingTime) {
            cueDesignBox(QStringLiteral("Video Cue Error"),
                         QStringLiteral("Cue design problem. There is a missing time value."));
            playable = false;
        }
    }
    if (logLevel() > 0)
        Log(QStringLiteral("DVD ") + field.positions);
    return playable;
}

void VideoLink::selected(int row) {
    if (!table_.isRow(row))
        return;
    Side& side = sideOf(row);
    const QString file = TextBefore(QStringLiteral(";"), table_.cell(Col::FileName, row));
    // Only video shows its prepared start: a start of 125 shows 12.5 seconds.
    if (playback::IsVideo(file))
        view_.setCueTimeLabel(tenthsText(side.start));
    // A network cue with action "0" becomes netRow_, the row the next network play recolors.
    if (isNetwork(row) && table_.cell(Col::CueAction, row).trimmed() == QLatin1String("0"))
        netRow_ = row;
    view_.recolorLines();
}

bool VideoLink::pausedAtStopPoint(int row) const {
    const QString type = typeOf(row);
    // Network players send no positions, so a network cue is never paused at a stop point; type
    // "5" reads the secondary side.
    if (type == QLatin1String("8"))
        return false;
    return type == QLatin1String("5") ? second_.paused : main_.paused;
}

void VideoLink::markLoaded(int row) {
    if (!table_.isRow(row) || isNetwork(row))
        return;
    // With videoRow already set to this row, LoadedVPlay sees the same cue and does not recolor,
    // clear times or reset lastPos.
    sideOf(row).videoRow = row;
}

// --- The play message ---------------------------------------------------------------

void VideoLink::LoadedVPlay(int mrow) {
    if (!table_.isRow(mrow))
        return;
    const QString type = typeOf(mrow);
    const bool network = type == QLatin1String("8");
    Side& side = sideOfType(type);
    // Read before videoRow changes below, so it tells whether the cue that showed before is still
    // playing.
    const bool mediaPlaying = !network && table_.isRow(side.videoRow) && playing(side.videoRow);
    if (network) {
        recolor(netRow_);
    } else if (side.videoRow != mrow) {
        if (table_.isRow(side.videoRow)) {
            recolor(side.videoRow);
            view_.clearTimeCells(side.videoRow);
        }
        side.prevRow = side.videoRow;
        side.videoRow = mrow;
        side.lastPos = 0;
    }
    const QString fileField = table_.cell(Col::FileName, mrow);
    const FileField field = splitFileField(fileField);
    // A positions-only cue plays the file the side already holds.
    const QString file = network || field.hasFile ? field.file : side.file;

    PlayRequest r;
    r.network = network;
    // Neither video nor live counts as a picture; pictures do not start the run timer.
    r.picture = !playback::IsVideo(file) && !live_;
    r.crossFade = crossFade_;
    r.useMask = table_.flag(Col::Mask, mrow);
    r.loop = side.loop;
    r.networkLoop = table_.cell(Col::LoopMode, mrow).trimmed() == QLatin1String("1");
    r.pausedAtStop = side.paused;
    // Positions alone continue the media on the player; when it still plays,
    // only its level and brightness change and it fades back up.
    r.continuing = !network && !field.hasFile && !field.live && mediaPlaying;
    r.brightness = IntOf(table_.cell(Col::EndLeftLevel, mrow));
    r.volume = IntOf(table_.cell(Col::EndRightLevel, mrow));
    // Four fields joined by '|', for example "10|20|90|80" for top, left, bottom and right.
    r.placement = table_.cell(Col::VideoTop, mrow).trimmed() + QLatin1Char('|') +
                  table_.cell(Col::VideoLeft, mrow).trimmed() + QLatin1Char('|') +
                  table_.cell(Col::VideoBottom, mrow).trimmed() + QLatin1Char('|') +
                  table_.cell(Col::VideoRight, mrow).trimmed();
    r.speed = IntOf(table_.cell(Col::Speed, mrow));
    r.fadeMs = fadeMs_;
    r.loopEnd = side.end;
    r.networkEnd = netEnd_;
    const QString message = QString::fromUtf8(buildPlayMessage(r));
    if (!r.picture)
        runTimerFor(r.speed);
    if (network) {
        SendNetVideo(message, maskOf(mrow));
        netRow_ = mrow;
        lastNetRow_ = mrow;
    } else {
        ok_ = false;
        sendToSide(side, message);
        // New media: the player shows what was prepared, which is no longer
        // waiting for a GO; what it reports until it says so is of the media
        // it showed before.
        if (!r.continuing) {
            side.holding = false;
            playSent(side);
        }
    }
    // The loaded flag is cleared, so a later play-loaded action does not play this cue again.
    playing(mrow) = true;
    table_.runtime(mrow).loaded = false;
}

// --- Cue actions on GO -----------------------------------------------------------------

void VideoLink::go(int row) {
    if (!table_.isRow(row))
        return;
    playback::EngineState& st = player_.state();
    const bool network = isNetwork(row);
    Side& side = sideOf(row);
    const int action = IntOf(table_.cell(Col::CueAction, row));
    // After an outfade or pausefade clears side.done, only play and play-loaded actions pass on
    // this side.
    if (!network && !side.done && action != playback::ActPlay &&
        action != playback::ActPlayLoaded) {
        Log(QStringLiteral("Video action ignored on cue ") + QString::number(row + 1) +
            QStringLiteral(": a fade is still running on the player"));
        return;
    }
    const QString fade = QString::number(fadeMs_);
    switch (action) {
    case playback::ActPlay:
        if (network) {
            LoadedVPlay(row);
            view_.setLineColor(row, kShowingColor);
            view_.setLineColor(st.selectedRow, show::LineColor::Lime);
        } else if (!playing(row)) {
            // The player lost this cue's media since it was armed: it gets
            // it again before the play message.
            reprepare(side);
            LoadedVPlay(row);
            const QString field = table_.cell(Col::FileName, row).trimmed();
            int n = 0;
            // A FileName field holding a number n that names a row clears that row's loaded flag:
            // "12" clears row index 11.
            if (TryIntOf(field, n) && table_.isRow(n - 1))
                table_.runtime(n - 1).loaded = false;
            side.videoRow = row;
            view_.setLineColor(row, kShowingColor);
            view_.setLineColor(st.selectedRow, show::LineColor::Lime);
        }
        break;
    case playback::ActPause:
        if (network)
            SendNetVideo(QStringLiteral("pause"), netMask_);
        else
            cuePause();
        break;
    case playback::ActResume:
        dvdresume();
        break;
    case playback::ActFadeOut:
        if (network) {
            SendNetVideo(QStringLiteral("outfade") + fade, netMask_);
        } else {
            side.done = false;
            SendMsg(QStringLiteral("outfade") + fade);
            // The fade is shown only when the mix time is at least 1 ms.
            if (fadeMs_ >= 1) {
                playing(row) = true;
                startFadeDisplay(row, fadeMs_);
            }
        }
        break;
    case playback::ActStop:
        // A network stop goes to this cue's own players, while pause and fades go to netMask_ from
        // the last network preparation.
        if (network)
            SendNetVideo(QStringLiteral("stop"), maskOf(row));
        else if (table_.isRow(side.videoRow))
            stop(side.videoRow);
        break;
    case playback::ActFadeToPause:
        if (network) {
            SendNetVideo(QStringLiteral("pausefade") + fade, netMask_);
        } else {
            SendMsg(QStringLiteral("pausefade") + fade);
            side.done = false;
            // Remembered, so dvdresume appends "infade" to the message for this cue.
            side.lastResumed = row;
            table_.runtime(row).fadeToPause = true;
            if (fadeMs_ >= 1)
                startFadeDisplay(row, fadeMs_);
        }
        break;
    case playback::ActPlayLoaded:
        // Plays every row flagged loaded, in table order; each play clears its flag. The row that
        // carries this action is marked as not playing.
        for (int r = 0; r < table_.rowCount(); ++r) {
            if (!table_.runtime(r).loaded)
                continue;
            LoadedVPlay(r);
            if (!isNetwork(r))
                sideOf(r).videoRow = r;
            view_.setLineColor(r, kShowingColor);
        }
        playing(row) = false;
        break;
    default:
        Log(QStringLiteral("Cue ") + QString::number(row + 1) +
            QStringLiteral(": no video action ") + QString::number(action));
        break;
    }
    // "Adv at Start" (and its secondary form) moves on right after the action.
    if ((st.advanceMode == 2 || st.advanceMode == 8) && !st.quietArming && !st.cueCheck)
        player_.BumpRow(true);
}

// --- Resume -------------------------------------------------------------------------------

void VideoLink::dvdresume() {
    playback::EngineState& st = player_.state();
    const int sel = st.selectedRow;
    if (!table_.isRow(sel))
        return;
    const int action = IntOf(table_.cell(Col::CueAction, sel));
    const QString fade = QString::number(fadeMs_);
    if (isNetwork(sel)) {
        netRow_ = sel;
        QString msg;
        // A network resume sends "play" for play or resume and "outfade" for fade out. Any other
        // action leaves the text empty unless a fade-to-pause adds "infade".
        if (action == playback::ActPlay || action == playback::ActResume)
            msg = QStringLiteral("play");
        else if (action == playback::ActFadeOut)
            msg = QStringLiteral("outfade") + fade;
        if (table_.runtime(sel).fadeToPause) {
            // A fade of 1500 gives "play", the record separator, then "infade1500"; the flag is
            // cleared so the fade-in happens once.
            msg += QChar(kRecordSeparator) + QStringLiteral("infade") + fade;
            table_.runtime(sel).fadeToPause = false;
        }
        SendNetVideo(msg, maskOf(sel));
        return;
    }
    Side& side = sideOf(sel);
    // A resume action goes out even when the side is not known to be paused; other actions need a
    // pause.
    if (!side.paused && action != playback::ActResume) {
        Log(QStringLiteral("Resume: the video player is not paused"));
        return;
    }
    QString msg;
    if (action == playback::ActPlay || action == playback::ActResume)
        msg = QStringLiteral("resume");
    else if (action == playback::ActFadeOut)
        msg = QStringLiteral("outfade") + fade;
    if (table_.isRow(side.lastResumed) && table_.runtime(side.lastResumed).fadeToPause) {
        msg += QChar(kRecordSeparator) + QStringLiteral("infade") + fade;
        table_.runtime(side.lastResumed).fadeToPause = false;
    }
    SendMsg(msg);
    // The resuming cue now watches the player's next stop point.
    if (side.videoRow != sel && side.stops[0] != kNoStop)
        rowStop(sel) = side.secondary ? side.stops[0] : side.stops[0] - 1;
    side.videoRow = sel;
    side.paused = false;
    // The cue resumed before is recolored, then this cue takes its place.
    recolor(side.lastResumed);
    side.lastResumed = sel;
}

// --- Position reports ---------------------------------------------------------------------

void VideoLink::positionReport(Side& side, int p) {
    playback::EngineState& st = player_.state();
    const int sel = st.selectedRow;
    const int row = side.videoRow;
    // A time-line trigger watching this player's video counts in tenths.
    if (st.triggerWatchRow >= 0 && st.triggerWatchRow == row && p >= st.triggerPosition) {
        st.triggerWatchRow = -1;
        player_.PlayaFile(QStringLiteral("timeline"), false);
    }
    if (table_.isRow(row)) {
        const QString text = tenthsText(p);
        view_.setTimeCell(row, 3, text);
        if (side.secondary)
            view_.setCueTimeLabel(text);
        else
            view_.setTimeLeft(text);
    }
    const int current = side.stops[0];
    // With fadeAtEnd_ 30 and stop point 600, the one-second outfade goes out at the first report
    // of 570 or more. The flag is cleared, and this report does no stop handling.
    if (autoFade_ && fadeAtEnd_ >= current - p) {
        autoFade_ = false;
        if (side.secondary)
            SendSlaveMsg(QStringLiteral("outfade1000"));
        else
            SendHostMsg(QStringLiteral("outfade1000"));
        side.paused = false;
        return;
    }
    // A looping cue loops on the player (its "loop" to the end position)
    // until it is stopped or faded: its stop points stop nothing.
    if (table_.isRow(row) && table_.cell(Col::LoopMode, row).trimmed() == QLatin1String("1"))
        return;
    // The main side compares with rowStop, set one tenth before the stop; the secondary compares
    // with the stop itself.
    const int target = side.secondary ? current : (table_.isRow(row) ? rowStop(row) : kNoStop);
    // A cue's own stop counts only while it is the selected row. During a cross-fade the previous
    // cue's stop is also watched, whatever is selected.
    const bool atOwnStop = sel == row && p >= target;
    const bool atCrossFadeStop =
        crossFade_ && table_.isRow(side.prevRow) && p >= rowStop(side.prevRow);
    // A report of 0 never stops anything.
    if (!(p > 0 && (atOwnStop || atCrossFadeStop)))
        return;
    if (side.secondary && table_.isRow(row))
        view_.clearTimeCells(row);
    if (side.secondary)
        SendSlaveMsg(QStringLiteral("pause"));
    else
        SendHostMsg(QStringLiteral("pause"));
    // Stops {250, 400, none} become {400, none, none}, and the row watches 400 (399 on the main
    // side).
    side.stops = {side.stops[1], side.stops[2], kNoStop};
    if (table_.isRow(row))
        rowStop(row) = side.secondary ? side.stops[0] : side.stops[0] - 1;
    // The last stop was reached: both rows take the done color. Without a cross-fade the player is
    // stopped and, 50 ms later, given the side's preparation again.
    if (side.stops[0] == kNoStop) {
        for (const int r : {side.prevRow, row})
            if (table_.isRow(r))
                view_.setLineColor(r, side.doneColor);
        side.paused = false;
        if (table_.isRow(side.prevRow))
            view_.clearTimeCells(side.prevRow);
        if (!crossFade_) {
            sendToSide(side, QStringLiteral("stop"));
            // The cue has ended: a GO on it plays it again.
            if (table_.isRow(row))
                playing(row) = false;
            side.holding = false;
            Wait(50);
            reprepare(side);
        }
        return;
    }
    // An intermediate stop leaves the player paused. Advance "4" on the main side, or "10" on the
    // secondary, starts the advance timer.
    side.paused = true;
    if (table_.isRow(row))
        view_.setLineColor(row, kShowingColor);
    const QString advance = table_.cell(Col::Advance, sel).trimmed();
    if ((!side.secondary && advance == QLatin1String("4")) ||
        (side.secondary && advance == QLatin1String("10")))
        player_.advTimer().start();
}

} // namespace tessaly::video
