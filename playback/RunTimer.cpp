// The run timer: elapsed and remaining time of every running cue, time-line
// triggers, the auto fade near a cue's end and the live-level display; the
// advance after an end and the advance timer.
#include <cmath>
#include <QCoreApplication>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/TimeText.h"
#include "playback/CueTimes.h"
#include "playback/Levels.h"
#include "playback/RunTimer.h"
#include "show/CueTypes.h"

namespace tessaly::playback {

using show::Col;

namespace {

constexpr int kRunInterval = 100; // ms
constexpr int kWaitColor = 3117311;

bool IsVideoType(const QString& type) {
    return !type.isEmpty() && QStringLiteral("458").contains(type);
}

} // namespace

Player::RunTimer& Player::runTimer() {
    if (!runTimer_) {
        runTimer_ = std::make_shared<RunTimer>();
        RunTimer& rt = *runTimer_;
        rt.run.setTimerType(Qt::PreciseTimer);
        rt.run.setInterval(kRunInterval);
        QObject::connect(&rt.run, &QTimer::timeout, [this] { RunTimerTimer(); });
        rt.adv.setTimerType(Qt::PreciseTimer);
        rt.adv.setSingleShot(true);
        rt.adv.setInterval(settings_.bumpWait);
        QObject::connect(&rt.adv, &QTimer::timeout, [this] { ADVTimer1Timer(); });
        rt.trigger.setTimerType(Qt::PreciseTimer);
        rt.trigger.setSingleShot(true);
        QObject::connect(&rt.trigger, &QTimer::timeout, [this] { RunTimerTimer(); });
        rt.minute.setInterval(250);
        QObject::connect(&rt.minute, &QTimer::timeout, [this] {
            const int m = clockNow().minute();
            RunTimer& r = runTimer();
            if (r.lastMinute >= 0 && m != r.lastMinute) {
                r.lastMinute = m;
                Clock1MinuteChange();
            }
            r.lastMinute = m;
            if (!state_.clockTrigger)
                r.minute.stop();
        });
    }
    return *runTimer_;
}

void Player::runTimerOn() {
    RunTimer& rt = runTimer();
    if (!rt.run.isActive())
        rt.run.start(); // a new period: the first tick comes one interval later
    view_.runTimerOn();
}

void Player::runTimerOff() {
    RunTimer& rt = runTimer();
    rt.run.stop();
    rt.trigger.stop();
    view_.runTimerOff();
}

bool Player::runTimerRunning() {
    return runTimer().run.isActive() || view_.runTimerRunning();
}

QTimer& Player::runTimerTimer() {
    return runTimer().run;
}

void Player::setTimerCountsDown(bool down) {
    RunTimer& rt = runTimer();
    rt.countsDown = down;
    rt.shownColumn3.clear(); // the next tick rewrites the cells
}

bool Player::timerCountsDown() {
    return runTimer().countsDown;
}

void Player::RunTimerTimer() {
    RunTimer& rt = runTimer();
    const int interval = rt.run.interval();
    bool running = false;
    for (int i = 0; i < table_.rowCount(); ++i) {
        show::RowRuntime& row = table_.runtime(i);
        const QString type = table_.cell(Col::CueType, i).trimmed();
        if (!row.active || IsVideoType(type)) {
            // A row that starts again writes its cells afresh.
            rt.shownColumn3.erase(i);
            rt.autoFaded.erase(i);
            continue;
        }
        view_.setTimeCellColor(i, 3, view_.clockFontColor());
        if (table_.cell(Col::FileName, i).trimmed() == QLatin1String("0")) {
            // A wait cue counts down its delay.
            row.delayRemaining -= interval / 1000.0;
            view_.setTimeCell(i, 4, leftText(std::max(0.0, row.delayRemaining)));
            view_.setTimeCellColor(i, 4, kWaitColor);
            view_.setTimeCell(i, 3, QString());
            rt.shownColumn3.erase(i);
            running = true;
            continue;
        }
        if (IntOf(type) > 2) {
            view_.setTimeCell(i, 3, QString());
            rt.shownColumn3.erase(i);
            running = true;
            continue;
        }
        const CueTimes times = cueTimes(table_, engine(), i);
        if (!times.known) {
            // No channel to read (between a playlist's entries, or gone):
            // nothing to show, and it does not keep the run timer on.
            continue;
        }
        running = true;
        const double p = times.position;
        const double elapsed = times.elapsed;
        const double remaining = times.remaining;
        // Time played rounds down and time left up (core/TimeText.h); a
        // loop shows its place in the pass, and "Loop" where its time left
        // would be: it has no end.
        QString c3;
        QString c4;
        if (rt.countsDown) {
            c3 = leftText(remaining);
            c4 = times.looping ? QStringLiteral("Loop") : playedText(elapsed);
        } else {
            c3 = playedText(elapsed);
            c4 = times.looping ? QStringLiteral("Loop") : leftText(std::max(0.0, remaining));
        }
        // Written when either text changes: the two round at different moments.
        const QString shownNow = c3 + QLatin1Char('|') + c4;
        auto shown = rt.shownColumn3.find(i);
        if (shown == rt.shownColumn3.end() || shown->second != shownNow) {
            rt.shownColumn3[i] = shownNow;
            view_.setTimeCell(i, 3, c3);
            view_.setTimeCell(i, 4, c4);
            if (i == state_.displayedRow)
                view_.setTimeLeft(c3);
        }

        if (i == state_.triggerWatchRow) {
            if (p >= state_.triggerPosition) {
                state_.triggerWatchRow = -1;
                rt.trigger.stop();
                PlayaFile(QStringLiteral("timeline"), false);
                if (logLevel() > 0)
                    Log(QStringLiteral("Time ") + QString::number(state_.triggerWatchRow) +
                        QStringLiteral(" ") + QString::number(elapsed));
            } else if (state_.triggerPosition - p < interval / 1000.0 && !rt.trigger.isActive()) {
                // Due before the next tick: look again when it is due.
                rt.trigger.start(
                    static_cast<int>(std::ceil((state_.triggerPosition - p) * 1000.0)));
            }
        }

        const int fadeTime = IntOf(table_.cell(Col::FadeTime, i));
        // Once per start: a fade that has ended but whose end is still on its
        // way is not started again.
        const auto faded = rt.autoFaded.find(i);
        const bool fadedAlready = faded != rt.autoFaded.end() && faded->second == row.source;
        if (fadeTime < 0 && std::abs(fadeTime) / 10.0 >= remaining && !fadedAlready &&
            !engine().isSliding(row.source, static_cast<int>(audio::Attribute::Volume))) {
            rt.autoFaded[i] = row.source;
            AutoFadeRow(i);
            if (state_.advanceMode == 3 && !state_.cueCheck && i == state_.selectedRow)
                BumpRow(true);
            break;
        }
    }
    if (!running)
        runTimerOff();

    // Live levels: the sliders follow the current channel while it slides
    // and for two ticks after.
    const audio::Handle channel = loader_.currentChannel();
    if (channel && (engine().isSliding(channel) || state_.liveLevelCounter < 2)) {
        showLiveLevels(channel);
        if (engine().isSliding(channel, static_cast<int>(audio::Attribute::Volume)))
            state_.liveLevelCounter = 0;
        else
            state_.liveLevelCounter += 1;
    }
}

void Player::showLiveLevels(audio::Handle channel) {
    float volume = 0;
    float pan = 0;
    if (!engine().getAttribute(channel, audio::Attribute::Volume, volume) ||
        !engine().getAttribute(channel, audio::Attribute::Pan, pan))
        return;
    const LeftRight lr = CalcLRFromPanAndVolume(pan, volume);
    view_.setLevelSliders(lr.left, lr.right);
    const int balance = static_cast<int>(std::lround(pan * 100));
    if (table_.isRow(state_.displayedRow))
        table_.runtime(state_.displayedRow).balance = balance;
    view_.setPanSlider(balance);
}

void Player::ADVTimer1Timer() {
    advTimer().stop();
    Advance();
    if (logLevel() > 0)
        Log(QStringLiteral("Adv Timer tripped"));
}

QTimer& Player::advTimer() {
    RunTimer& rt = runTimer();
    rt.adv.setInterval(settings_.bumpWait);
    return rt.adv;
}

void Player::setVideoFileOf(std::function<QString(bool)> f) {
    runTimer().videoFileOf = std::move(f);
}

void Player::AdvAtend(bool master) {
    const int sel = state_.selectedRow;
    const int mainRow = links_.video ? links_.video->mainVideoRow() : -1;
    const int secondRow = links_.video ? links_.video->secondaryVideoRow() : -1;
    if (logLevel() > 0)
        Log(QStringLiteral("Bumprow: ") +
            (master ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(" ") +
            QString::number(sel) + QStringLiteral(" ") + QString::number(mainRow) +
            QStringLiteral(" ") + QString::number(secondRow));
    if (!state_.videoFlag || state_.quietArming || !table_.isRow(sel))
        return;
    RunTimer& rt = runTimer();
    const QString playing = rt.videoFileOf ? rt.videoFileOf(master) : QString();
    const QString advance = table_.cell(Col::Advance, sel).trimmed();
    const bool differs = table_.cell(Col::FileName, sel) != playing;
    if (master && advance == QLatin1String("1") && (differs || sel == mainRow)) {
        if (logLevel() > 0)
            Log(QStringLiteral("Bumprow Master"));
        BumpRow(true);
    } else if (!master && advance == QLatin1String("7") && (differs || sel == secondRow)) {
        if (logLevel() > 0)
            Log(QStringLiteral("Bumprow Slave"));
        BumpRow(true);
    }
}

void Player::SetCueTime() {
    QCoreApplication::processEvents();
    const double length = fixfilelength(engine(), loader_.currentChannel());
    if (leftSeconds(length) <= 0)
        return;
    view_.setCueTimeLabel(leftText(length));
    view_.resetPositionWindow();
    view_.setCueEditorTimes(QStringLiteral("0"), QString::asprintf("%4.2f", length));
}

void Player::timedisplay(int which) {
    if (which == 0 || which == 126 || which == 127 || which == 128 || which == 255)
        view_.timedisplay(which);
}

} // namespace tessaly::playback
