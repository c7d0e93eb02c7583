/*
 * Wraps one sound engine so the show can choose, start and stop output devices by number, counting
 * from 1. The constructor builds the engine from the device string and routes its notifications
 * onto the Qt event loop. startup then opens the start-up device and applies the settings,
 * checkDevices compares the live list with the saved names, and selectForCue makes a cue's device
 * current, or the audition device while an AuditionRoute lives. deviceCount_ bounds every
 * per-device loop and is set only in the constructor and checkDevices; speakers_ is re-read from
 * the current device on each refreshSpeakers.
 */
#include "playback/AudioDevices.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Prompter.h"

namespace tessaly::playback {
namespace {
const QString kHardwareTitle = QStringLiteral("Hardware Initialize problem");

// Only the device string and the update thread count are set; every other engine setting keeps its
// default.
audio::EngineConfig configFor(const std::string& devices, int updateThreads) {
    audio::EngineConfig c;
    c.devices = devices;
    c.updateThreads = updateThreads;
    return c;
}
} // namespace

AudioDevices::AudioDevices(const std::string& devices, int updateThreads)
    : engine_(std::make_unique<audio::Engine>(configFor(devices, updateThreads))) {
    // Engine notifications reach the program on its event loop.
    engine_->setDispatcher([](std::function<void()> work) {
        // Work is posted queued to the application object, so it runs on the event loop's thread;
        // with no QCoreApplication the work is dropped and never runs.
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    });
    // A failed device is only reported to the operator; no cue is stopped or moved here.
    engine_->setDeviceFailureHandler([this](int device) {
        audio::DeviceInfo info;
        engine_->deviceInfo(device, info);
        tell(QStringLiteral("Audio device problem"),
             QStringLiteral("The sound device \"%1\" has stopped working. Cues playing on it are "
                            "not heard; other devices play on.")
                 .arg(QString::fromStdString(info.name)),
             MsgKind::Error);
    });
    // Counted once here; startup's per-device output level loop uses this count.
    deviceCount_ = engine_->deviceCount();
}

AudioDevices::~AudioDevices() {
    shutdown();
}

void AudioDevices::startup(const AudioStartSettings& s) {
    // Both start as the setting; checkDevices may later move the default, while the start-up
    // device stays put for Stop All's restart.
    defaultDevice_ = startupDevice_ = s.device;
    // The checks short-circuit: a failed init skips making the device current and starting it. The
    // failure is only warned about, and the rest of startup still runs.
    if (!engine_->initDevice(s.device) || !engine_->setCurrentDevice(s.device) ||
        !engine_->startDevice(s.device))
        tell(kHardwareTitle,
             QStringLiteral("Can't initialize the default sound card!\n\rPlease check the device "
                            "order in Set Defaults menu item."),
             MsgKind::Warning);
    refreshSpeakers();
    // A buffer length of 0 or less leaves the engine's own buffer length.
    if (s.bufferLen > 0)
        engine_->setBufferMs(s.bufferLen);
    // An out-of-range setting is clamped: 5 becomes ExtendedFade, and -1 becomes Linear.
    setVolumeCurve(static_cast<VolumeCurveChoice>(std::clamp(s.volumeCurve, 0, 2)));
    allSpeakers_ = s.allSpeakers;
    for (int n = 1; n <= deviceCount_; ++n)
        engine_->setOutputLevel(n, static_cast<float>(s.bassLevel));
    // The slider follows the setting or the machine; moving it sets the machine's volume.
    if (s.setMVol)
        setMasterSlider(s.masterLevel);
    else
        masterSlider_ = systemMasterScaled();
}

QStringList AudioDevices::deviceNames() const {
    QStringList names;
    audio::DeviceInfo info;
    // Stops at the first number deviceInfo refuses, so entry n-1 of the list is device n.
    for (int n = 1; engine_->deviceInfo(n, info); ++n)
        names << QString::fromStdString(info.name);
    return names;
}

DeviceCheckResult AudioDevices::checkDevices(const QStringList& previousNames,
                                             const QString& defaultName, const QString& cueFile) {
    const QStringList names = deviceNames();
    // The count is refreshed from the live list, so later loops cover devices added or removed
    // since construction.
    deviceCount_ = static_cast<int>(names.size());
    DeviceCheckActions act;
    act.setCurrent = [this](int n) { return engine_->setCurrentDevice(n); };
    // This callback initialises the device and makes it current, but does not start it.
    act.init = [this](int n) { return engine_->initDevice(n) && engine_->setCurrentDevice(n); };
    const DeviceCheckResult r =
        playback::checkDevices({names, previousNames, defaultDevice_, defaultName, cueFile}, act);
    // The default moves only when checkDevices says so, as happens when the operator follows the
    // saved name to its new position.
    defaultDevice_ = r.defaultDevice;
    refreshSpeakers();
    return r;
}

bool AudioDevices::ensureStarted(int device, const QString& failureText) {
    // A device that can already be made current counts as initialised; only otherwise is it
    // initialised. Either way it is then started.
    if (!engine_->setCurrentDevice(device)) {
        if (!engine_->initDevice(device) || !engine_->setCurrentDevice(device)) {
            tell(kHardwareTitle, failureText, MsgKind::Error);
            return false;
        }
    }
    if (!engine_->startDevice(device)) {
        tell(kHardwareTitle, failureText, MsgKind::Error);
        return false;
    }
    return true;
}

bool AudioDevices::prepareAudition() {
    // With no audition device chosen there is nothing to prepare, so the cue's own device is used.
    if (auditionDevice_ <= 0)
        return true;
    audio::DeviceInfo info;
    if (auditionDevice_ > deviceCount_ || !engine_->deviceInfo(auditionDevice_, info)) {
        tell(QStringLiteral("Audition output"),
             QStringLiteral("The audition output (device %1) is not there. Nothing was played; "
                            "please choose another under Options > Audition output.")
                 .arg(auditionDevice_),
             MsgKind::Error);
        return false;
    }
    // The current device is put back afterwards, so preparing the audition output does not move
    // the show's current device; 0 or less means there was none to restore.
    const int current = engine_->currentDevice();
    const bool ok =
        ensureStarted(auditionDevice_, QStringLiteral("Can't initialize ") +
                                           QString::fromStdString(info.name) + QStringLiteral("!"));
    if (current > 0)
        engine_->setCurrentDevice(current);
    return ok;
}

int AudioDevices::selectForCue(const QString& deviceText) {
    // auditioning_ is set only by an AuditionRoute, and only when an audition device is chosen.
    if (auditioning_ && auditionDevice_ > 0) {
        // Heard on the audition output only; never on the show's.
        if (!prepareAudition())
            return 0;
        engine_->setCurrentDevice(auditionDevice_);
        refreshSpeakers();
        return auditionDevice_;
    }
    int device = 1;
    if (!deviceText.isEmpty()) {
        device = IntOf(deviceText);
        // A number outside 1..deviceCount_, such as "7" with 4 devices, is reported, and the cue
        // falls back to device 1.
        if (device < 1 || device > deviceCount_) {
            tell(QStringLiteral("Missing Audio Device"),
                 QStringLiteral("Unable to set the output device. Please check the Cue and the "
                                "Device list."),
                 MsgKind::Error);
            device = 1;
        }
    }
    audio::DeviceInfo info;
    engine_->deviceInfo(device, info);
    // A start failure is reported, but the device number is still returned and speakers refreshed.
    ensureStarted(device, QStringLiteral("Can't initialize ") + QString::fromStdString(info.name) +
                              QStringLiteral("!"));
    refreshSpeakers();
    return device;
}

void AudioDevices::refreshSpeakers() {
    audio::DeviceInfo info;
    const int current = engine_->currentDevice();
    // A device that reports no channels leaves speakers_ at its previous value.
    if (current > 0 && engine_->deviceInfo(current, info) && info.channels > 0)
        speakers_ = info.channels;
}

void AudioDevices::setVolumeCurve(VolumeCurveChoice c) {
    curve_ = c;
    // The extended fade shapes its fades itself over a linear curve.
    engine_->setVolumeCurve(c == VolumeCurveChoice::Logarithmic ? audio::VolumeCurve::Logarithmic
                                                                : audio::VolumeCurve::Linear);
}

void AudioDevices::setMasterSlider(int value) {
    // Slider 50 gives 0.5 × 65535 = 32767.5, which truncates to 32767.
    masterSlider_ = std::clamp(value, 0, 100);
    master_.set(static_cast<int>(masterSlider_ / 100.0 * 65535));
}

int AudioDevices::systemMasterScaled() const {
    // Integer division: 32767 × 100 / 65535 gives 49, so a slider set to 50 reads back as 49.
    return master_.get() * 100 / 65535;
}

void AudioDevices::stopAllDevices() {
    for (int n = 1; n <= deviceCount_; ++n)
        engine_->stopDevice(n);
}

void AudioDevices::restartStartupDevice() {
    // The results are not checked; a failed restart is not reported.
    engine_->setCurrentDevice(startupDevice_);
    engine_->startDevice(startupDevice_);
}

void AudioDevices::shutdown() {
    // Each device is stopped first, then each is freed.
    if (!engine_)
        return;
    stopAllDevices();
    for (int n = 1; n <= deviceCount_; ++n)
        engine_->freeDevice(n);
}

} // namespace tessaly::playback
