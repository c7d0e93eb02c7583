#pragma once
// Carries out tessaly's commands on the two media slots of the window and
// answers with the protocol's messages: acknowledgements, positions every
// 100 ms while a video plays, the end of media, pictures shown, fades and
// cross-fades finished, and errors.
//
// A file is always opened into the slot that is not showing, so that what
// is on screen stays there until the next play: "play" then cuts to it (and
// the play message fades it in), "xplay" cross-fades to it. Commands that
// prepare media (seek, placement, level, speed, loop) go to the slot being
// prepared while there is one; commands that act on what is showing (pause,
// resume, fades, volume now) go to the showing slot.
#include <array>
#include <functional>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include "lumenview/Layer.h"
#include "lumenview/Protocol.h"
#include "mediaslot/MediaSlot.h"

namespace tessaly::lumenview {

class PlayerControl : public QObject {
    Q_OBJECT
public:
    // `sound`: where the movies' sound goes (a file: one per media slot, the
    // second named with "-2" before its suffix).
    explicit PlayerControl(const mediaslot::SlotSound& sound = {}, QObject* parent = nullptr);
    ~PlayerControl() override;

    std::array<Layer*, 2> layers() { return {&layers_[0], &layers_[1]}; }
    int topLayer() const { return active_; }

    // The commands of one read from the socket, in order.
    void handle(const QList<QByteArray>& records);

signals:
    void send(const QByteArray& message);
    void redraw();       // a level, placement or the top layer changed
    void closeAsked();   // "close"
    void restoreAsked(); // "restore"

private:
    enum class AfterFade { Nothing, Stop, Pause, CrossFadeDone };
    struct Fade {
        bool running = false;
        double from = 0, to = 0;
        qint64 ms = 0;
        QElapsedTimer clock;
        AfterFade after = AfterFade::Nothing;
    };

    void execute(const Command& c);
    void fadeTo(int index, double to, qint64 ms, AfterFade after);
    void cancelFade(int index);
    void tickFades();
    void finishFade(int index, AfterFade after);
    void setLevel(int index, double level);
    void applyVolume(int index);
    void startPrepared(bool crossFade);
    void stopLayer(int index);
    void stopAll();
    void resetLayer(int index);
    void reportPosition();
    // A line for tessaly's log about how a video played (frames shown a
    // second, frames dropped), when it ends or is stopped.
    void reportPlayed(int index);
    void onLoaded(int index);
    void onFailed(int index, const QString& error);
    void onEnded(int index);
    int prepareTarget() const { return prepared_ >= 0 ? prepared_ : active_; }
    int spare() const { return 1 - active_; }

    std::array<MediaSlot*, 2> slots_{};
    std::array<Layer, 2> layers_;
    std::array<Fade, 2> fades_;
    std::array<double, 2> loopFrom_{0, 0};
    std::array<bool, 2> awaitingOpen_{false, false};
    std::array<bool, 2> playedReported_{false, false};
    int active_ = 0;
    int prepared_ = -1; // slot opened and not yet played, or -1
    int outgoing_ = -1; // slot fading out under a cross-fade, or -1
    qint64 crossFadeMs_ = 0;
    bool crossFadeNext_ = false;
    // Set by "play"/"resume" when the showing media is at black: unless a
    // fade follows in the same read, it is shown at once at the end of it.
    bool showAfterBatch_ = false;
    QTimer fadeTimer_;
    QTimer positionTimer_;
};

} // namespace tessaly::lumenview
