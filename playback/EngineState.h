#pragma once
// The playback engine's state: what arming found out about the selected cue
// and what GO, the end procedures and the timers read back. One instance,
// owned by the Player; plain data, no behaviour.
#include <QString>

namespace tessaly::playback {

struct EngineState {
    int selectedRow = -1; // the row being armed and executed
    QString cueType;      // trimmed CueType code
    bool videoFlag = false;
    bool controlFlag = false;    // FileName numeric, type not a command type
    bool unplayable = false;     // blocks GO (set by the video link)
    bool cueReady = true;        // cleared at the start of arming, set at its end
    int advanceMode = 0;         // 0..5, 6..11 for secondary video cues
    bool autoPlay = false;       // AutoPlay "1"
    bool loopFlag = false;       // LoopMode "1"
    bool vampFlag = false;       // LoopMode "2"
    bool waitForEndFlag = false; // CueAction "5"
    bool endVampFlag = false;    // CueAction "6"
    int fadeTimeMs = 0;          // abs(FadeTime) x 100
    double fadeSeconds = 0;
    bool autoFadeFlag = false; // FadeTime < 0
    int mixTime = 0;           // tenths of a second
    int mixTimeMs = 0;
    bool mixFlag = false; // mix time >= 1: levels move to the end levels at the start
    int fadeOutTime = 0;  // tenths; replaced at GO by a fade action
    double stopTime = 0;  // seconds
    double startTime = 0; // seconds
    int videoType = 0;    // the video cue type number

    // Time-line and clock triggers.
    int triggerWatchRow = -1;
    double triggerPosition = 9999999;
    int triggerCueRow = -1;
    bool clockTrigger = false;
    int minutesToWait = 0;
    int minuteCounter = 0;
    int liveLevelCounter = 0;

    bool quietArming = false;    // re-arming: no auto-play, no auto-advance
    bool cueCheck = false;       // a cue check walks the list
    bool stopAllPending = false; // a cue file was just read
    bool stopping = false;       // Stop All is running

    int lastSoundRow = -1;
    int lastVideoRow = -1;
    int displayedRow = -1;
    int fadingRow = -1;
    int lastEndedRow = -1;
    int waitRow = -1; // the wait cue whose delay timer runs

    // Pause and fades.
    double pausePosition = 0;     // seconds; a pause froze a running fade
    double fadeStartPosition = 0; // seconds; the target's position when a fade out started
    float savedVolume = 0;
    float savedPan = 0;
    bool rightButton = false;
    int resumeFadeTime = 0; // tenths
};

} // namespace tessaly::playback
