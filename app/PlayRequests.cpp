#include "app/PlayRequests.h"

#include "core/Log.h"
#include "playback/Player.h"

namespace tessaly {

PlayRequests::PlayRequests(std::function<playback::Player*()> player, QObject* parent)
    : QObject(parent), player_(std::move(player)) {
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, &PlayRequests::tick);
}

// Ready: no arming under way and no Stop All still freeing and re-selecting.
bool PlayRequests::ready() const {
    const playback::Player* p = player_();
    return !p || (p->state().cueReady && !p->state().stopping);
}

bool PlayRequests::guardAdmits(const QString& trigger) {
    // A second GO hard behind the last (a nervous double press, a bounce) would
    // skip a cue: within the guard it is ignored, and the window says so.
    if (guardMs_ > 0 && lastGo_.isValid() && lastGo_.elapsed() < guardMs_) {
        const int since = static_cast<int>(lastGo_.elapsed());
        if (logLevel() > 0)
            Log(QStringLiteral("GO ignored (%1): %2 ms after the last, within the double-GO "
                               "guard of %3 ms")
                    .arg(trigger)
                    .arg(since)
                    .arg(guardMs_));
        emit goIgnored(since, guardMs_);
        return false;
    }
    lastGo_.start();
    return true;
}

bool PlayRequests::go(const QString& trigger, std::function<void()> after) {
    if (waiting() || !player_())
        return false;
    if (!guardAdmits(trigger)) {
        if (after)
            after();
        return false;
    }
    trigger_ = trigger;
    after_ = std::move(after);
    if (ready()) {
        execute();
        return true;
    }
    if (logLevel() > 1)
        Log(QStringLiteral("GO waits for the cue (") + trigger + QStringLiteral(")"));
    waited_.start();
    poll_.start();
    return true;
}

void PlayRequests::tick() {
    if (!ready() && waited_.elapsed() < kWaitMs)
        return;
    poll_.stop();
    execute();
}

void PlayRequests::execute() {
    playback::Player* p = player_();
    if (!p)
        return;
    p->state().cueReady = true;
    if (!p->state().unplayable) {
        struct Executing {
            bool& flag;
            explicit Executing(bool& f) : flag(f) { flag = true; }
            ~Executing() { flag = false; }
        } executing(executing_);
        p->PlayaFile(trigger_, true);
    }
    if (const auto after = std::exchange(after_, {}))
        after();
}

} // namespace tessaly
