#pragma once
// What the Defaults dialog asks of the program: the values in force, the
// device list, and the steps of Save and of the two bulk commands. The main
// window implements it; tests give their own.
#include <QString>
#include <QStringList>

#include "editor/defaults/DefaultsValues.h"

namespace tessaly::editor {

class DefaultsHost {
public:
    virtual ~DefaultsHost() = default;
    virtual DefaultsValues current() = 0;
    // The output devices, filled afresh (also the cue edit dialog's lists).
    virtual QStringList reloadDevices() = 0;
    // The cue defaults take effect for the next new cue.
    virtual void applyCueDefaults(const DefaultsValues& values) = 0;
    // Writes the cue defaults to the settings store.
    virtual bool writeCueDefaults(const DefaultsValues& values, QString* error) = 0;
    // Stops the three UDP endpoints, writes the network and DMX settings and
    // starts the endpoints on the new addresses: the senders, then the
    // listener. False when the listener's port cannot be taken (the
    // listener then stays off).
    virtual bool restartNetwork(const DefaultsValues& values) = 0;
    // Rewrites every cue of the open show: its Device, or its Speakers (the
    // speakers of the selected cue); false with a message on failure.
    virtual bool setDeviceOfAllCues(int device, QString* error) = 0;
    virtual bool setSpeakersOfAllCues(int* speakers, QString* error) = 0;
};

} // namespace tessaly::editor
