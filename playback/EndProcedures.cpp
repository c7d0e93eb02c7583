// Stopping, resuming and re-arming a cue, and the procedures the engine's end
// and slide-end notifications run: they tidy the rows that played the
// channel and decide whether the show moves on.
#include <cmath>

#include "core/Helpers.h"
#include "core/Log.h"
#include "playback/Levels.h"
#include "playback/Player.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using show::Col;

void Player::StopPlay(int mrow) {
    if (show::isVideoCode(table_.cell(Col::CueType, mrow).trimmed())) {
        if (links_.video)
            links_.video->stop(mrow);
        view_.setPlayEnabled(false);
        return;
    }
    if (table_.isRow(mrow)) {
        show::RowRuntime& rt = table_.runtime(mrow);
        if (table_.cell(Col::FileName, mrow).trimmed() == QLatin1String("0")) {
            // A wait cue has no mixer: stopping it ends its wait and clears it.
            if (state_.waitRow == mrow || state_.waitRow < 0) {
                delayTimer_.stop();
                state_.waitRow = -1;
            }
            rt.active = false;
            rt.delayRemaining = 0;
            view_.resetLineColor(mrow);
            view_.setPlayEnabled(false);
            return;
        }
        if (!rt.mixer || engine().state(rt.mixer) == audio::PlayState::Stopped)
            return;
        engine().stop(rt.mixer);
        rt.active = false;
        rt.playLength = 0;
        rt.fadeToPause = false;
        rt.loaded = false;
        if (table_.cell(Col::CueType, mrow).trimmed() == show::CueCode::Sound) {
            view_.setLineColor(mrow, show::LineColor::Blue);
            removeSync(rt.endSync);
        }
    }
    view_.setPlayEnabled(false);
}

void Player::ResumePlay(int mrow) {
    if (!table_.isRow(mrow))
        return;
    show::RowRuntime& rt = table_.runtime(mrow);
    state_.resumeFadeTime = IntOf(table_.cell(Col::MixTime, state_.selectedRow));
    if (state_.pausePosition > 0) {
        state_.resumeFadeTime =
            state_.fadeOutTime -
            static_cast<int>(std::trunc(state_.pausePosition * 10 - state_.fadeStartPosition * 10));
        engine().setAttribute(rt.mixer, audio::Attribute::Volume, state_.savedVolume);
        engine().setAttribute(rt.mixer, audio::Attribute::Pan, state_.savedPan);
        fadeOut(table_.isRow(state_.selectedRow) ? state_.selectedRow : mrow, mrow,
                state_.resumeFadeTime);
    }
    const QString loop = table_.cell(Col::LoopMode, mrow);
    // A loop or vamp keeps its jump and loops on: it ends only when it is
    // stopped, faded or released. A plain cue gets its end at its stop time.
    if (loop != QLatin1String("1") && loop != QLatin1String("2")) {
        removeSync(rt.endSync);
        const double stop = stopTimeOf(mrow);
        if (stop < fixfilelength(engine(), rt.source))
            rt.endSync = notifyPosition(rt.source, engine().secondsToBytes(rt.source, stop));
        else
            rt.endSync = notifyEnd(rt.source);
    }
    // A cue whose mixer is gone (it ended, or never loaded) stays as it was.
    if (!engine().play(rt.mixer, false))
        return;
    rt.active = true;
    rt.fadeToPause = false;
    rt.loaded = false;
    view_.setLineColor(mrow, show::LineColor::Lime);
    view_.setPlayEnabled(true);
    view_.setFadeEnabled(true);
}

void Player::DoRewind() {
    view_.clearTimeLeft();
    state_.quietArming = true;
    ClickCueList();
    state_.quietArming = false;
    view_.setPlayEnabled(true);
    view_.setFadeEnabled(true);
}

void Player::Advance() {
    if (state_.quietArming)
        return;
    const int row = state_.selectedRow;
    const int mode = state_.advanceMode;
    bool advance = false;
    if (!state_.videoFlag) {
        advance = mode == 1;
    } else {
        const int mainRow = links_.video ? links_.video->mainVideoRow() : -1;
        const int secondRow = links_.video ? links_.video->secondaryVideoRow() : -1;
        advance = (mode == 1 && row >= mainRow) || (mode == 7 && row >= secondRow) ||
                  (mode == 4 && row == mainRow) || (mode == 10 && row == secondRow);
    }
    if (!table_.flag(Col::TimeLine, row) && !advance)
        DoRewind();
    if (advance)
        BumpRow(false);
}

void Player::EndIndependent(audio::Handle channel) {
    if (!channel)
        return;
    for (int row = 0; row < table_.rowCount(); ++row) {
        show::RowRuntime& rt = table_.runtime(row);
        if (rt.source != channel)
            continue;
        if (rt.mixer)
            engine().stop(rt.mixer);
        rt.source = 0;
        rt.fadeToPause = false;
        rt.loaded = false;
        state_.lastEndedRow = row;
        rt.active = false;
        view_.clearTimeCells(row);
        view_.setLineColor(row, show::LineColor::Blue);
        if (state_.cueCheck) {
            state_.cueCheck = false;
            return;
        }
        const int sel = state_.selectedRow;
        if (sel != row && isControlRow(sel)) {
            const ArmedCue c = fromRow(table_, sel);
            const int action = IntOf(c.cueAction);
            if ((action == ActWaitForEnd || action == ActEndVamp || action == ActFadeOut) &&
                c.targetRow() == row) {
                view_.setLineColor(row, show::LineColor::Blue);
                view_.setLineColor(sel, show::LineColor::Blue);
                Advance();
                return;
            }
        }
        if (row == sel && !state_.quietArming)
            Advance();
    }
}

void Player::EndIndependentFade(audio::Handle sync, audio::Handle channel) {
    // This fade has ended: its notification goes, so that a later slide on
    // the same channel (a resumed cue's level change) does not end it again.
    if (sync) {
        engine().removeNotification(sync);
        for (int r = 0; r < table_.rowCount(); ++r)
            if (table_.runtime(r).fadeSync == sync)
                table_.runtime(r).fadeSync = 0;
    }
    // The control cue's row holds its target's channel: the first pass tidies
    // the first of the two rows in list order, the second pass the other.
    if (endFadeOnce(sync, channel))
        endFadeOnce(sync, channel);
}

bool Player::endFadeOnce(audio::Handle sync, audio::Handle channel) {
    if (!channel)
        return false;
    int row = -1;
    for (int r = 0; r < table_.rowCount() && row < 0; ++r)
        if (table_.runtime(r).source == channel)
            row = r;
    if (row < 0)
        return false;
    show::RowRuntime& rt = table_.runtime(row);
    const bool wasActive = rt.active;
    bool again = false;
    if (rt.fadeToPause) {
        if (rt.mixer)
            engine().pause(rt.mixer);
        if (table_.isRow(state_.fadingRow))
            view_.setLineColor(state_.fadingRow, show::LineColor::Blue);
    } else {
        if (rt.mixer)
            engine().stop(rt.mixer);
        state_.lastEndedRow = row;
        rt.active = false;
        view_.clearTimeCells(row);
        view_.setLineColor(row, show::LineColor::Blue);
        if (!armed_.xfade && table_.isRow(state_.fadingRow))
            view_.setLineColor(state_.fadingRow, show::LineColor::Blue);
        rt.source = 0;
        again = true;
        if (row == state_.selectedRow)
            DoRewind();
    }
    if (!state_.quietArming) {
        const int sel = state_.selectedRow;
        if (wasActive && row == sel)
            Advance();
        else if (isControlRow(sel) && fromRow(table_, sel).targetRow() == row)
            Advance();
    }
    if (logLevel() > 1)
        Log(QStringLiteral("End fade ") + QString::number(row + 1) + QStringLiteral(" for ") +
            QString::number(sync));
    return again;
}

void Player::EndIndependentCueFade(audio::Handle sync, audio::Handle channel, int slid) {
    if (slid != static_cast<int>(audio::Attribute::Volume) || !channel)
        return;
    // The level display ends at the levels the change reached, whatever the
    // run timer last showed: re-arming keeps the sliders as they are.
    if (channel == loader_.currentChannel())
        showLiveLevels(channel);
    for (int row = table_.rowCount() - 1; row >= 0; --row) {
        show::RowRuntime& rt = table_.runtime(row);
        if (rt.source != channel)
            continue;
        // The level change has ended: its notification goes with it, so a
        // later slide on the same channel does not end it again.
        if (sync && rt.fadeSync == sync)
            removeSync(rt.fadeSync);
        else if (sync)
            engine().removeNotification(sync);
        view_.setLineColor(row, show::LineColor::Blue);
        rt.fadeToPause = false;
        rt.loaded = false;
        rt.active = false;
        view_.clearTimeCells(row);
        if (row == state_.selectedRow && !state_.quietArming)
            Advance();
        if (logLevel() > 1)
            Log(QStringLiteral("End cue fade ") + QString::number(row + 1) +
                QStringLiteral(" for ") + QString::number(slid));
        return;
    }
}

} // namespace tessaly::playback
