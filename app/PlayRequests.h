#pragma once
// The window's ways to GO: the Play keys, the Play button and a double click
// on the list. Each waits, up to 5 s, for the selected cue to be ready, then
// executes it. The wait runs from the event loop, never inside the work it
// waits for: a GO that comes while a Stop All frees every cue and selects
// the cue again, or while a cue is being armed, is held until that work is
// over and then plays the cue it left selected.
#include <functional>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace tessaly::playback {
class Player;
}

namespace tessaly {

class PlayRequests : public QObject {
    Q_OBJECT
public:
    explicit PlayRequests(std::function<playback::Player*()> player, QObject* parent = nullptr);

    // Executes the selected cue with `trigger` (remote flag on) once it is
    // ready, then runs `after`. While one GO waits, another is ignored; so
    // is one that comes within the double-GO guard of the last accepted GO
    // (goIgnored tells it). Returns whether the GO was taken.
    bool go(const QString& trigger, std::function<void()> after = {});
    // The guard alone, for a GO that plays its own cue (a hot key): false,
    // with goIgnored, within the guard of the last GO; else it counts as one.
    bool guardAdmits(const QString& trigger);
    // The double-GO guard in milliseconds; 0 switches it off.
    void setGuardMs(int ms) { guardMs_ = ms; }
    int guardMs() const { return guardMs_; }
    bool waiting() const { return poll_.isActive(); }
    // A GO is being carried out (the player at work on it).
    bool executing() const { return executing_; }

    // The longest wait for the cue, as for every GO.
    static constexpr int kWaitMs = 5000;

signals:
    // A GO came `sinceMs` after the last one, within the guard: ignored.
    void goIgnored(int sinceMs, int guardMs);

private:
    bool ready() const;
    void tick();
    void execute();

    std::function<playback::Player*()> player_;
    QTimer poll_;
    QElapsedTimer waited_;
    QString trigger_;
    std::function<void()> after_;
    bool executing_ = false;
    int guardMs_ = 0;
    QElapsedTimer lastGo_; // since the last GO taken
};

} // namespace tessaly
