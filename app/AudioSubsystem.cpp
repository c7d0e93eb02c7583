#include "app/AudioSubsystem.h"

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/Services.h"
#include "core/IniFile.h"
#include "playback/AudioDevices.h"
#include "show/Show.h"

namespace tessaly {

void AudioSubsystem::start(StartContext& c) {
    services_.audio = std::make_unique<playback::AudioDevices>(c.commandLine.audio.toStdString());
    playback::AudioDevices& audio = *services_.audio;
    AppSettings& s = c.settings;
    audio.startup({s.device, s.bufferLen, s.volumeCurve, s.allSpeakers, s.bassLevel, s.setMVol,
                   s.masterLevel});
    // The device list and the check against the names of the last run. A
    // show whose devices it moves keeps that change as a step of its history.
    const show::ShowChange change(c.show, QStringLiteral("Sound devices of the cues"));
    const playback::DeviceCheckResult r =
        audio.checkDevices(s.speakerNames, s.deviceName, c.show.path());
    s.device = r.defaultDevice;
    if (r.settingChanged && !c.settingsPath.isEmpty()) {
        IniFile ini(c.settingsPath);
        ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("Device"), r.defaultDevice);
        ini.save();
    }
}

void AudioSubsystem::closeQuery(AppSettings& settings) {
    if (!services_.audio)
        return;
    settings.speakerNames = services_.audio->deviceNames();
    settings.masterLevel = services_.audio->masterSlider();
    settings.volumeCurve = static_cast<int>(services_.audio->volumeCurve());
}

void AudioSubsystem::close() {
    if (services_.audio)
        services_.audio->shutdown();
}

} // namespace tessaly
