#pragma once
// The check made at start-up that the default output device is still where
// it was at the last run. When the device list has changed and the
// operator agrees, the default follows the device by name and every cue in
// the cue file is re-pointed at its device's new number.
#include <functional>
#include <QString>
#include <QStringList>

namespace tessaly::playback {

struct DeviceCheckInput {
    QStringList available; // device names now, in device order (device n at n - 1)
    QStringList previous;  // names stored at the last shutdown
    int defaultDevice = 1; // the "Device" setting
    QString defaultName;   // the "DeviceName" setting
    QString cueFile;       // the cue file to re-point; empty or missing: none
};

struct DeviceCheckResult {
    int defaultDevice = 1;       // possibly changed
    int selectedIndex = 0;       // entry the device lists select (0-based)
    bool settingChanged = false; // "Device" must be written at once
    int cuesChanged = 0;
};

struct DeviceCheckActions {
    std::function<bool(int device)> setCurrent; // make a device current
    std::function<bool(int device)> init;       // initialise a device
};

DeviceCheckResult checkDevices(const DeviceCheckInput& in, const DeviceCheckActions& act);

} // namespace tessaly::playback
