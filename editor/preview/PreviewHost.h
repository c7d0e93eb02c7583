#pragma once
// What the cue edit dialog's audio preview needs from the window that runs
// the show: the player and its devices, the cue list's selection path, the
// main window's Stop, and the video players for raw commands.
// PlayerPreviewHost does all of it on a Player directly; the main window may
// override the steps that have their own handlers there.
#include <functional>
#include <QString>

namespace tessaly::playback {
class AudioDevices;
class Player;
class PlayerView;
} // namespace tessaly::playback

namespace tessaly::show {
class CueTable;
}

namespace tessaly::editor::preview {

class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    virtual playback::Player& player() = 0;
    virtual playback::AudioDevices& audioDevices() = 0;
    // The main window's level and pan sliders (ShowVol shows the channel there).
    virtual playback::PlayerView& playerView() = 0;
    // The cue list selects `row` and the main window's CueListClicked arms it.
    virtual void selectAndLoad(int row) = 0;
    // PlayaFile on the selected row with `callerTag` as its trigger.
    virtual void playSelected(const QString& callerTag) = 0;
    // The main window's Stop.
    virtual void stop() = 0;
    // A raw command for the video player (`network`: the network players in
    // `portMask`). No video player is linked yet: the command is logged.
    virtual void sendVideoCommand(const QString& text, bool network, int portMask);
};

// The preview on a Player: select + CueListClicked, PlayaFile, btnStopClick.
class PlayerPreviewHost : public PreviewHost {
public:
    PlayerPreviewHost(playback::Player& player, playback::AudioDevices& audio,
                      playback::PlayerView& view)
        : player_(player), audio_(audio), view_(view) {}
    playback::Player& player() override { return player_; }
    playback::AudioDevices& audioDevices() override { return audio_; }
    playback::PlayerView& playerView() override { return view_; }
    void selectAndLoad(int row) override;
    void playSelected(const QString& callerTag) override;
    void stop() override;

    // While this says so (running cues play on while a cue is edited), the
    // preview leaves the show alone: its cue is armed without an automatic
    // start or a move on, plays without a cross-fade or a move on at its
    // start, and a control cue (which would act on another cue) does not play.
    // A cue tested on the audition output always leaves the show alone.
    void setLeaveShowAlone(show::CueTable& table, std::function<bool()> f) {
        table_ = &table;
        leaveShowAlone_ = std::move(f);
    }

private:
    bool leaveShowAlone() const;
    show::CueTable* table_ = nullptr;
    std::function<bool()> leaveShowAlone_;
    playback::Player& player_;
    playback::AudioDevices& audio_;
    playback::PlayerView& view_;
};

} // namespace tessaly::editor::preview
