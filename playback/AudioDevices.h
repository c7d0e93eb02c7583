#pragma once
// Everything about the sound engine's output devices that the show needs:
// the checks and settings made at start-up, the device list, the check that
// the default device is still where it was, the choice of device for each
// cue, the volume curve, the machine's master volume, Stop All's device step
// and the shutdown. The engine itself knows nothing of cues or settings.
#include <algorithm>
#include <memory>
#include <QString>
#include <QStringList>

#include "audio/engine/Engine.h"
#include "audio/system/MasterVolume.h"
#include "playback/DeviceCheck.h"

namespace tessaly::playback {

// Volume curve choices of the options menu.
enum class VolumeCurveChoice { Linear = 0, Logarithmic = 1, ExtendedFade = 2 };

struct AudioStartSettings {
    int device = 1;
    int bufferLen = 500;
    int volumeCurve = 0;
    bool allSpeakers = false;
    int bassLevel = 1;
    bool setMVol = true;
    int masterLevel = 80;
};

class AudioDevices {
public:
    // devices: "" for the machine's outputs, or "null" / "wav:FILE.wav[,CH]".
    explicit AudioDevices(const std::string& devices = {}, int updateThreads = 4);
    ~AudioDevices();

    audio::Engine& engine() { return *engine_; }

    // Start-up: opens the default device, applies the buffer length, volume
    // curve and output level, and sets the master volume slider's value.
    void startup(const AudioStartSettings& s);

    QStringList deviceNames() const;
    int deviceCount() const { return deviceCount_; }
    int defaultDevice() const { return defaultDevice_; }
    int startupDevice() const { return startupDevice_; }
    // Output channels of the current device (sizes cue mixers and matrices).
    int speakers() const { return speakers_; }
    bool allSpeakers() const { return allSpeakers_; }

    // The device list and the check against the names saved at the last run.
    DeviceCheckResult checkDevices(const QStringList& previousNames, const QString& defaultName,
                                   const QString& cueFile);

    // Makes a cue's device current (its Device column text; empty = device 1),
    // initialising and starting it when needed. Returns the device number used.
    int selectForCue(const QString& deviceText);

    // The audition output: the device on which the cue edit dialog's Test,
    // its start/stop plot and its preview play, so that a cue can be heard on
    // headphones while the show plays on. 0: none (the cue's own device).
    void setAuditionDevice(int device) { auditionDevice_ = std::max(0, device); }
    int auditionDevice() const { return auditionDevice_; }
    // The audition device is there and started; false (told to the operator)
    // when it cannot play. True with no audition device.
    bool prepareAudition();
    // While one lives, arming a cue makes the audition device current in
    // place of the cue's device.
    class AuditionRoute {
    public:
        explicit AuditionRoute(AudioDevices& devices)
            : devices_(devices), was_(devices.auditioning_) {
            devices_.auditioning_ = devices_.auditionDevice_ > 0;
        }
        ~AuditionRoute() { devices_.auditioning_ = was_; }
        AuditionRoute(const AuditionRoute&) = delete;
        AuditionRoute& operator=(const AuditionRoute&) = delete;

    private:
        AudioDevices& devices_;
        bool was_;
    };

    void setVolumeCurve(VolumeCurveChoice c);
    VolumeCurveChoice volumeCurve() const { return curve_; }

    // The "Windows Volume" slider, 0..100: the machine's master volume.
    int masterSlider() const { return masterSlider_; }
    void setMasterSlider(int value);
    // The machine's master volume scaled to the slider (0..100).
    int systemMasterScaled() const;
    bool hasSystemMaster() const { return master_.available(); }

    // Stop All: every device stops, then the start-up device starts again.
    void stopAllDevices();
    void restartStartupDevice();

    // Shutdown: every device stops and the engine is freed.
    void shutdown();

private:
    bool ensureStarted(int device, const QString& failureText);
    void refreshSpeakers();

    std::unique_ptr<audio::Engine> engine_;
    audio::MasterVolume master_;
    int deviceCount_ = 0;
    int defaultDevice_ = 1;
    int startupDevice_ = 1;
    int speakers_ = 2;
    bool allSpeakers_ = false;
    int masterSlider_ = 80;
    int auditionDevice_ = 0;
    bool auditioning_ = false;
    VolumeCurveChoice curve_ = VolumeCurveChoice::Linear;
};

} // namespace tessaly::playback
