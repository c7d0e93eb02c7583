#pragma once
// The video players: their servers open when a show with video cues of
// their kind is read (or in the deferred start, when the settings ask for
// players to connect beforehand), the link
// plugs into the player once the window has one, a show with video cues
// starts the player programs, and leaving the show closes them.
#include <memory>
#include <QObject>
#include <QString>

#include "app/Subsystem.h"

class QMainWindow;
class QMenu;

namespace tessaly {

namespace playback {
class Player;
class PlayerView;
} // namespace playback
namespace remote {
class PlayerRemoteHost;
}
namespace show {
class CueTable;
struct ShowFacts;
} // namespace show
namespace video {
class PlayerServers;
class VideoLink;
} // namespace video

class VideoSubsystem final : public QObject, public Subsystem {
    Q_OBJECT
public:
    explicit VideoSubsystem(Services& services);
    ~VideoSubsystem() override;

    void start(StartContext& context) override;
    void deferredStart() override;
    void closeQuery(AppSettings& settings) override;
    void close() override;

    // Once the window has its player and view: the link plugs into the
    // player, and the remote "move" goes to the current video cue's player.
    // "Reset Main Video" and "Reset Second Video" go into the window's
    // "&Options" menu.
    void attach(playback::PlayerView& view, remote::PlayerRemoteHost* host,
                QMainWindow* window = nullptr);
    // "Reset Main Video" (secondary false) and "Reset Second Video": the
    // player is closed and started again.
    void resetPlayer(bool secondary);
    // A cue file has been read: its video cues need their players.
    void showRead(const show::ShowFacts& facts, const QString& path);
    // Another show is made current.
    void leaveShow();

    video::VideoLink* link() { return link_.get(); }
    video::PlayerServers& servers() { return *servers_; }

private:
    // The link while the program runs; null once it is closing down.
    video::VideoLink* live() { return closed_ ? nullptr : link_.get(); }
    void watchScreens();
    // Options > "Video Sound": the players' own output or none, for the
    // players started from then on.
    void addSoundMenu(QMenu* options);
    // The screen (counted from 1) the main or the secondary player takes.
    int playerScreen(bool secondary) const;
    // The slots whose cues the show has (bit per slot).
    unsigned slotsNeeded(const show::CueTable& table) const;
    // Listens on the wanted slots and stops taking connections on the others.
    void listenFor(unsigned wanted);
    static constexpr unsigned kAllSlots = (1u << 6) - 1;
    void startPlayers(const show::ShowFacts& facts, bool newShow);

    Services& services_;
    show::Show* show_ = nullptr;
    std::unique_ptr<video::PlayerServers> servers_;
    std::unique_ptr<video::VideoLink> link_;
    playback::Player* attachedTo_ = nullptr; // the player the link is plugged into
    bool mainNet_ = true;
    bool secondNet_ = true;
    int netPort_ = 5065;
    int netVideo_ = 5900;
    int findPlayerMs_ = 5000;
    QString playerProgram_; // empty: lumenview beside this program
    int mainScreen_ = 0;    // "MainVideoScreen", from 1; 0: chosen
    int secondScreen_ = 0;  // "SecondVideoScreen"
    // "VideoSound": "Player" (the players' own output) or "None".
    bool movieSound_ = true;
    QString settingsPath_;
    QMainWindow* window_ = nullptr;
    bool closed_ = false;
    bool started_ = false; // the deferred start has run
    bool portsAlways_ = false;
    QString readPath_;
};

} // namespace tessaly
