#pragma once
// The video players as the running show sees them: the protocol state
// (connections, acknowledgements, positions, the watchdog), the preparation
// and execution of video and picture cues, and the video branches of the
// operator's pause, fade and stop. Everything runs on the event loop; the
// waits for an open acknowledgement keep it running and end at once when
// the player goes away.
#include <array>
#include <functional>
#include <memory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "core/PeerLog.h"
#include "playback/Links.h"
#include "video/FileField.h"
#include "video/PlayerServers.h"

namespace tessaly::show {
class CueTable;
}
namespace tessaly::playback {
class Player;
class PlayerView;
} // namespace tessaly::playback

namespace tessaly::video {

// Status column colours (colour values, 0x00BBGGRR).
constexpr int kMainDoneColor = 0x800080;
constexpr int kSecondDoneColor = 0xB000B0;
constexpr int kNetDoneColor = 0xFF75BA;
constexpr int kShowingColor = 0x008000; // green: a picture shown, a video running

struct VideoTimes {
    int openWaitMs = 4000;    // main and secondary open acknowledgement
    int netOpenWaitMs = 1000; // network players
    int watchdogMs = 45000;   // silence after a "ping"
};

class VideoLink final : public QObject, public playback::VideoLink {
    Q_OBJECT
public:
    VideoLink(playback::Player& player, show::CueTable& table, playback::PlayerView& view,
              PlayerServers& servers, VideoTimes times = {});
    ~VideoLink() override;

    // Plugs the link into the player: its Links, the transport's video
    // hooks and the file each player shows.
    void attach();
    // Takes it out again (before the player or the link goes).
    void detach();

    // playback::VideoLink
    bool ParseDVD(int row) override;
    void selected(int row) override;
    bool pausedAtStopPoint(int row) const override;
    void dvdresume() override;
    void markLoaded(int row) override;
    void go(int row) override;
    void stop(int row) override;
    int mainVideoRow() const override { return main_.videoRow; }
    int secondaryVideoRow() const override { return second_.videoRow; }

    // Sending.
    void SendHostMsg(const QString& msg);
    void SendSlaveMsg(const QString& msg);
    void SendMsg(const QString& msg);
    void SendNetVideo(const QString& netcmd, int connection);
    // "goto" to the player of the current video cue (position window).
    void gotoPosition(int tenths);
    // Remote "move+" and "move-": "goto" `tenths` from the position that
    // player last reported, which is taken as its position from then on.
    void moveBy(int tenths);
    // "restore" to the main and secondary players that are connected (the
    // screens were rearranged).
    void restoreWindows();
    // "setvol" (no separator) from the level slider on a video cue of type 4 or 5.
    void setVolume(int type, int level);

    // Handling one message of a player.
    void HandlePlayerResponse(const QString& s);
    void HandleSlaveResponse(const QString& str);
    void HandleNetPlayerResponse(const QString& s, int p);

    // "Is the main player connected"; reports "Video Player NOT found!" when not.
    bool GetVHandle();
    bool mainConnected() const { return servers_.connected(MainSlot); }
    // Whether the player of a slot (PlayerSlot, networkSlot) is connected.
    bool connected(int slot) const { return servers_.connected(slot); }

    // Operator controls on a video cue.
    void clickPause();
    void cuePause();
    void quickFade(int row);
    void fadeAll();
    void stopAll();
    void clearPaused();

    // Leaving a show with video cues (another cue file, shutdown): the
    // watchdog stops, "close" to the main and secondary players, "stop" to
    // every network player.
    void leaveShow();
    QTimer& watchdog() { return watchdog_; }

    // The file each player shows (main: true), for the player's AdvAtend.
    QString fileOf(bool main) const { return main ? main_.file : second_.file; }
    int lastPosition(bool main) const { return main ? main_.lastPos : second_.lastPos; }
    bool okFlag() const { return ok_; }
    int networkAcknowledged() const { return ackTotal_; }
    bool doneFlag(bool main) const { return main ? main_.done : second_.done; }
    // The player of a video cue (type 4 or 5): its last reported position and
    // the length of what it shows, in seconds (0 when not known).
    double positionSeconds(int row) const;
    double lengthSeconds(int row);
    bool isVideoCue(int row) const;
    // The countdown of a video fade in the time column (row -1: none runs).
    int fadeDisplayRow() const { return fadeRow_; }

signals:
    // The watchdog expired and "reset" went out.
    void watchdogFired();

private:
    struct Side {
        bool secondary = false;
        QString file;
        int videoRow = -1;
        int prevRow = -1;
        int start = 0;
        std::array<int, 3> stops{kNoStop, kNoStop, kNoStop};
        int end = 0;
        bool loop = false;
        bool paused = false; // at a stop point
        bool done = true;
        bool opened = false;
        int lastPos = 0;
        int lastResumed = -1;
        int doneColor = kMainDoneColor;
        // The media's own length, read when first asked for.
        QString measuredFile;
        double fileSeconds = 0;
        // The preparation of the cue last armed on this side ("open",
        // "goto"): a player that comes later (started with the show, or
        // restarted) is given it.
        QStringList prepared;
        int preparedRow = -1;
        // The player holds that preparation: not yet played, and no "stop",
        // "reset" or restart since it was sent.
        bool holding = false;
        // A player that says "showing" once it shows the media a play
        // message started: until it has said so for every play message
        // sent, its reports and end messages are of the media before.
        bool saysShowing = false;
        int showingOwed = 0;
    };
    Side& sideOf(int row);
    Side& sideOfType(const QString& type) { return type == QLatin1String("5") ? second_ : main_; }
    const Side& sideOfType(const QString& type) const {
        return type == QLatin1String("5") ? second_ : main_;
    }
    QString typeOf(int row) const;
    bool isNetwork(int row) const { return typeOf(row) == QLatin1String("8"); }
    int maskOf(int row) const;
    int connectedMask() const;
    bool& playing(int row);
    int& rowStop(int row);
    void sendTo(int slot, const QByteArray& bytes, const QString& logPrefix, const QString& msg);
    void onMessage(int slot, const QString& message);
    // The log line of one message from a player (bounded per player).
    void logMessage(int slot, const QString& line);
    void onDisconnected(int slot);
    void onConnected(int slot);
    // SendMsg for the preparation of a cue, remembered for a later player.
    void prepare(Side& side, const QString& msg);
    // Sends the preparation again when the player lost it (a "stop", or its
    // media played and ended) while its cue is still the armed one, so that
    // the next GO shows it.
    void reprepare(Side& side);
    // Commands to the side's own player (not to the current cue's).
    void sendToSide(Side& side, const QString& msg);
    void handleSideMessage(Side& side, const QString& s);
    // A play message that starts media went to the side's player.
    void playSent(Side& side);
    // The player is new on its port, or gone: nothing it was told holds.
    void playerChanged(Side& side);
    void positionReport(Side& side, int p);
    void LoadedVPlay(int mrow);
    void sideDone(Side& side, bool afterFade);
    void recolor(int row);
    QString resolve(const QString& file) const;
    double mediaSeconds(Side& side) const;
    void runTimerFor(int speed);
    void startFadeDisplay(int row, int fadeMs);
    void fadeDisplayTick();

    playback::Player& player_;
    show::CueTable& table_;
    playback::PlayerView& view_;
    PlayerServers& servers_;
    VideoTimes times_;

    Side main_;
    Side second_;
    bool ok_ = false;
    bool secondaryCue_ = false; // the current video cue is a secondary one (SendMsg)
    bool crossFade_ = false;
    bool autoFade_ = false;
    int fadeAtEnd_ = 0; // tenths
    int fadeMs_ = 0;
    bool live_ = false;
    // Network players.
    int netRow_ = -1;
    int lastNetRow_ = -1;
    int netMask_ = 0; // the stored mask of the last network cue
    int ackTotal_ = 0;
    int netEnd_ = 0;
    std::array<int, 4> portPlayingRow_{-1, -1, -1, -1};
    // Per row.
    std::vector<char> playing_;
    std::vector<int> rowStops_;
    QTimer watchdog_;
    std::array<std::unique_ptr<PeerLog>, SlotCount> peerLog_;
    // The fade countdown: one tick a second.
    QTimer fadeDisplay_;
    int fadeRow_ = -1;
    int fadeSeconds_ = 0;
    int fadeCounter_ = 0;
};

} // namespace tessaly::video
