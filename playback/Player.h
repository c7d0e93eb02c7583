#pragma once
// Arming and executing cues: the selected row is parsed into the engine state
// and, for a Sound cue, loaded into a cue mixer (arming); GO starts it, acts
// on another cue, sends a command or hands the cue to the video link; the end
// procedures tidy rows when the engine reports a sound's end or a fade's end
// and decide whether the show moves on.
//
// Everything runs on the event loop. Engine notifications are registered as
// deferred ones (delivered on the event loop); loop and vamp jumps run on the
// mixing thread as position notifications with a jump. Waits go through
// core's WaitUntil, so nested handlers run inside them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <QString>
#include <QTime>
#include <QTimer>

#include "audio/engine/Engine.h"
#include "playback/ArmedCue.h"
#include "playback/AudioDevices.h"
#include "playback/EngineState.h"
#include "playback/Links.h"
#include "playback/PlayerView.h"
#include "playback/ShowEvents.h"
#include "playback/SoundLoader.h"
#include "show/CueTable.h"

namespace tessaly::playback {

// Settings the player reads (settings store, options menus).
struct PlayerSettings {
    int playCaption = 0;      // 0 cue line number, 1 cue call
    bool buildStatic = false; // run mode "Build/Static": no auto-play
    int bumpWait = 16;        // ms
    int fadeDur = 30;         // tenths of a second
    QString oscHost = QStringLiteral("127.0.0.1");
    int oscSendPort = 50550;
    QString cueFolder; // folder of the open cue file (also given to the loader)
};

// Cue actions (CueAction column).
enum CueActionCode {
    ActPlay = 0,
    ActPause = 1,
    ActResume = 2,
    ActFadeOut = 3,
    ActStop = 4,
    ActWaitForEnd = 5,
    ActEndVamp = 6,
    ActFadeToPause = 7,
    ActPlayLoaded = 8,
};

class Player {
public:
    Player(AudioDevices& audio, show::CueTable& table, PlayerView& view, Links links = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    EngineState& state() { return state_; }
    const EngineState& state() const { return state_; }
    PlayerSettings& settings() { return settings_; }
    SoundLoader& loader() { return loader_; }
    const ArmedCue& armed() const { return armed_; }
    Links& links() { return links_; }
    const std::array<std::uint8_t, 513>& universe() const { return universe_; }
    // A blackout of the DMX output (the program's end, "None") zeroes the levels.
    void clearUniverse() { universe_.fill(0); }

    // Folder of the open cue file: media names resolve there.
    void setCueFolder(const QString& folder);

    // Moves the selection (the grid's row) without arming.
    void setSelectedRow(int row);

    // Handlers of the main window, kept under their names.
    void CueListClicked();
    bool ClickCueList();
    void ParseCue(int row);
    void PlayaFile(const QString& trigger, bool bremote);
    // GO on the armed cue from a remote (OSC, web remote, MIDI), refused as
    // the Play key refuses it when its arming found it unplayable.
    bool playArmed(const QString& trigger, bool bremote);
    void btnPlayClick();
    void PlayFkey(int mkey);
    void LoadedPlay(int mrow);
    void BumpRow(bool bwait);

    // Fades, pause, resume and stop as GO and the end notifications need them.
    void StopPlay(int mrow);
    void ResumePlay(int mrow);
    void DoRewind();
    void Advance();
    void EndIndependent(audio::Handle channel);
    void EndIndependentFade(audio::Handle sync, audio::Handle channel);
    void EndIndependentCueFade(audio::Handle sync, audio::Handle channel, int slid);
    // Volume the first stage of an extended fade slides to (5% of the start).
    float extendedFadeLevel() const { return extendedFadeLevel_; }

    // True while a cue is being armed.
    bool arming() const { return armingDepth_ > 0; }
    // Hooks for parts built elsewhere (Stop All, playlists).
    void setStopAll(std::function<void()> f) { stopAll_ = std::move(f); }
    void setEndPlaylist(std::function<void(audio::Handle)> f) { endPlaylist_ = std::move(f); }
    // Told of every GO, sound start, stop, fade and pause (performance report).
    void setEventObserver(ShowEventObserver f) { observer_ = std::move(f); }

    // Timers, exposed for the main window and tests.
    QTimer& delayTimer() { return delayTimer_; }
    QTimer& loopTimer() { return loopTimer_; }
    void TDelayTimer();
    void LoopTimerTimer();

    // --- Operator transport and level riding (Transport.cpp, LevelRiding.cpp) ---
    // Their own state and hooks; defined in playback/Transport.h.
    struct TransportState;
    TransportState& transport();
    // "P&ause": a press records the button; a right-button release clicks,
    // since a right click does not. The right button freezes a running fade
    // without pausing the sound.
    void btnPauseMouseDown(bool rightButton);
    void btnPauseMouseUp(bool rightButton);
    void btnPauseClick();
    // "R&esume": resumes the last sound row, finishing a frozen fade over its
    // remaining time.
    void btnNotClick();
    void btnResumeClick() { btnNotClick(); }
    void btnStopClick();
    void btnRewindClick();
    // "&Fade", "Fa&de All", "S&top All".
    void btnQFadeClick();
    void btnFadeClick() { btnQFadeClick(); }
    void FadeAllClick();
    void btnStopAllClick();
    // Releases the "&Fade" button: not pressed, enabled.
    void ResetIndependentFade();
    // A logarithmic fade of the row's volume to silence over `ms`, ended by
    // EndIndependentFade; the notification goes to syncRow's fade-sync slot.
    // The "&Fade", "Fa&de All" and auto fade starters.
    bool FadeRowOut(int row, int ms, int syncRow);
    // The auto fade near a cue's end: min("FadeDur", abs(FadeTime)) tenths.
    bool AutoFadeRow(int row);
    // Level and pan sliders; the handlers read the sliders from the view.
    void NewVol(bool left);
    void RxSlider1Change();
    void RxSlider2Change();
    void Pan1Change(int value);
    // A wheel notch over level slider 1 or 2.
    void RxSliderMouseWheel(int slider, bool up);
    // A mouse release on a level slider: the right button saves the level.
    void RxSliderMouseUp(bool rightButton);
    // Stores the ridden levels in the cue (record of the open cue file and table).
    void SaveVol();
    // The ridden volume on the current channel (LevelRiding.cpp).
    void rideVolume(audio::Handle channel, float volume);
    std::shared_ptr<TransportState> transport_;

    // --- Run timer, advance timer and clock trigger (RunTimer.cpp, Clock.cpp) ---
    // Their own state; defined in playback/RunTimer.h.
    class RunTimer;
    RunTimer& runTimer();
    // The 100 ms run timer: on at every start and resume, off on the first
    // tick with nothing running and at Stop All. The view is told as well.
    void runTimerOn();
    void runTimerOff();
    bool runTimerRunning();
    QTimer& runTimerTimer();
    void RunTimerTimer();
    // The level sliders and the pan slider show the channel's live volume and pan.
    void showLiveLevels(audio::Handle channel);
    // "Timer Counts Down": column 3 shows the time left, column 4 the time played.
    void setTimerCountsDown(bool down);
    bool timerCountsDown();
    // One-shot advance ("BumpWait" ms) after a playlist's last entry or a
    // video's pause point.
    QTimer& advTimer();
    void ADVTimer1Timer();
    // The end of a video reported by the video player link.
    void AdvAtend(bool master);
    // The file each video player is showing (main: true), for AdvAtend.
    void setVideoFileOf(std::function<QString(bool)> f);
    // Shows the length of the current channel.
    void SetCueTime();
    // DMX channel 0 display commands: 0, 126, 127, 128 and 255 reach the view.
    void timedisplay(int which);
    // Clock trigger: the minute change of the wall clock.
    void Clock1MinuteChange();
    // The wall clock; tests set their own.
    void setClock(std::function<QTime()> clock);
    QTime clockNow();
    // Polls the wall clock and calls Clock1MinuteChange at each minute change.
    void startMinuteWatch();
    std::shared_ptr<RunTimer> runTimer_;

private:
    audio::Engine& engine() { return audio_.engine(); }
    void armSound(int row);
    void finishArming();
    void setPlayCaption(int row);
    void setLevelSliders(int row);
    void goSound(int row);
    void goControl(int row);
    void goDmx(int row);
    void goMidi();
    void goLighting(int row);
    void goOsc(int row);
    void goMixer(int row);
    void goVideo(int row);
    void levelChange(int row, int target, int action);
    // A control cue's fade of the target's volume to 0 over `tenths`: one
    // slide, or the two stages of "Extended Fade".
    void fadeOut(int syncRow, int target, int tenths);
    void oneStageFade(int syncRow, int target, int tenths);
    void extendedFade(int syncRow, int target, int tenths);
    void extendedFadeStage(audio::Handle sync, audio::Handle channel);
    void crossFade(int row);
    bool endFadeOnce(audio::Handle sync, audio::Handle channel);

    // Notifications delivered on the event loop.
    audio::Handle notifyEnd(audio::Handle channel);
    audio::Handle notifyPosition(audio::Handle channel, std::int64_t bytes);
    audio::Handle notifyFadeEnd(audio::Handle channel);
    audio::Handle notifyCueFadeEnd(audio::Handle channel);
    void removeSync(std::uint32_t& slot);

    bool isControlRow(int row) const;
    // Neither a file nor a network address: arming reports it.
    bool soundFileMissing(const QString& file) const;
    double stopTimeOf(int row) const;
    bool rowIsPlaying(int row);
    void notifyObserver(ShowEvent::Kind kind, int row, const QString& trigger = {},
                        audio::Handle mixer = 0) {
        if (observer_)
            observer_({kind, row, trigger, mixer});
    }

    AudioDevices& audio_;
    show::CueTable& table_;
    PlayerView& view_;
    Links links_;
    SoundLoader loader_;
    EngineState state_;
    PlayerSettings settings_;
    ArmedCue armed_;
    MidiBytes midiBytes_{};
    float extendedFadeLevel_ = 0;
    int armingDepth_ = 0; // CueListClicked running (nested ones counted)
    int loadedRow_ = -1;  // the row parsing loaded in the arming under way
    std::array<std::uint8_t, 513> universe_{};
    QTimer delayTimer_;
    QTimer loopTimer_;
    std::function<void()> stopAll_;
    std::function<void(audio::Handle)> endPlaylist_;
    ShowEventObserver observer_;
    // Deferred notifications check this before calling back into the player.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tessaly::playback
