#pragma once
// The remote host on top of the player: remote commands act on the same
// selection, arming and transport as the operator's buttons. The player and
// the devices are looked up at each call, since they are made after the
// endpoints at start-up.
#include <functional>

#include "remote/RemoteHost.h"

namespace tessaly::playback {
class AudioDevices;
class Player;
} // namespace tessaly::playback

namespace tessaly::remote {

class PlayerRemoteHost : public RemoteHost {
public:
    PlayerRemoteHost(const show::CueTable& table, std::function<QString()> cueFilePath,
                     std::function<playback::Player*()> player,
                     std::function<playback::AudioDevices*()> audio);

    // The video link's "goto" for the main video player (tenths of a second).
    void setVideoMover(std::function<void(int)> mover) { videoMover_ = std::move(mover); }

    const show::CueTable& table() const override;
    int selectedRow() const override;
    bool selectRow(int row) override;
    void ClickCueList() override;
    void PlayaFile(const QString& trigger, bool bremote) override;
    void PlayFkey(int key) override;
    void btnStopAllClick() override;
    void btnPauseClick() override;
    void btnNotClick() override;
    void FadeAllClick() override;
    QString cueFilePath() const override;
    bool selectedIsVideo() const override;
    void moveVideo(int tenths) override;
    void moveSound(int seconds) override;

private:
    const show::CueTable& table_;
    std::function<QString()> cueFilePath_;
    std::function<playback::Player*()> player_;
    std::function<playback::AudioDevices*()> audio_;
    std::function<void(int)> videoMover_;
};

} // namespace tessaly::remote
