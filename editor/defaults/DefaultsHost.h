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
    // What those two would change, for the question before them: the cues of
    // the open show, and how many of them hold another value now (for Set
    // Speakers, another than the selected cue, at `line`, 1-based).
    struct BulkChange {
        int cues = 0;
        int changing = 0;
        int line = 0;
    };
    virtual BulkChange deviceChange(int /*device*/) { return {}; }
    virtual BulkChange speakersChange() { return {}; }

    // The mixer's sender is up ("Connected to Mixer").
    virtual bool mixerConnected() { return false; }

    // The DMX interface. The choices act at once; without a DMX output in
    // the program they only change what Save stores.
    virtual bool hasDmxOutput() { return false; }
    // Finds and opens the USB interface; its description when it opened.
    virtual bool chooseUsbDmx(QString* description) { return description && false; }
    // Switches to Art-Net (no node yet); false when no socket could be made.
    virtual bool chooseArtNet() { return false; }
    // Blacks out and ends DMX output.
    virtual void chooseNoDmx() {}
    // A typed node address (three dots) opens the Art-Net output.
    virtual void setArtNetAddress(const QString& /*address*/) {}
    // Art-Net nodes that answer a poll (waits up to 5 s for the first).
    virtual QStringList pollArtNet() { return {}; }
};

} // namespace tessaly::editor
