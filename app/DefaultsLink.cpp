/*
 * Links the defaults dialog to the running program. It gathers current values from the stored
 * settings, the player and the DMX output for the dialog, and it carries the dialog's choices back
 * to the settings, the player, the DMX output, the UDP endpoints and the settings file. Cue
 * defaults and network settings are applied separately: the cue side updates memory and the file
 * in two calls, while restartNetwork stops the endpoints, stores and writes everything, then
 * restarts the listener. The bulk helpers count or change a column across every cue of the open
 * show and then rebuild the list with ReadCues.
 */
#include "app/DefaultsLink.h"

#include <QAction>
#include <QCoreApplication>

#include "app/AppSettings.h"
#include "app/LightingSubsystem.h"
#include "app/MainWindow.h"
#include "app/RemoteSubsystem.h"
#include "core/Helpers.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "editor/defaults/DefaultsDialog.h"
#include "lighting/DmxOutput.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "remote/UdpEndpoints.h"
#include "show/CueColumns.h"
#include "show/tools/BulkSet.h"

namespace tessaly {

DefaultsLink::DefaultsLink(MainWindow& window, AppSettings& settings, QString settingsPath)
    : QObject(&window), window_(window), settings_(settings),
      settingsPath_(std::move(settingsPath)) {
    dialog_ = new editor::DefaultsDialog(*this, &window);
    // The SetDefaults action is enabled and wired only when the window has one; otherwise the
    // dialog exists but nothing opens it.
    if (auto* action = window.findChild<QAction*>(QStringLiteral("SetDefaults"))) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, &DefaultsLink::showDialog);
    }
}

DefaultsLink::~DefaultsLink() = default;

void DefaultsLink::showDialog() {
    // The dialog is refilled before every showing, so it always starts from the live values.
    dialog_->load();
    dialog_->exec();
}

editor::DefaultsValues DefaultsLink::current() {
    editor::DefaultsValues v;
    const AppSettings& s = settings_;
    v.fadeDur = s.fadeDur;
    v.cueVolume = s.cueVolume;
    // The advance wait comes from the running player when there is one, since the player is what
    // applyCueDefaults updates.
    if (playback::Player* p = window_.services().player.get())
        v.advWait = p->settings().bumpWait;
    else
        v.advWait = s.bumpWait;
    // Any stored cue type other than 2 is shown as 0.
    v.cueType = s.cueType == 2 ? 2 : 0;
    v.advance = s.advance;
    v.device = s.device;
    v.deviceName = s.deviceName;
    v.textColor = s.textColor;
    v.bgndColor = s.bgndColor;
    v.addControl = s.addControl;
    v.autoColor = s.autoColor;
    v.speakers = s.speakers;
    v.oscHost = s.oscHost;
    v.oscSend = s.oscSend;
    v.oscListen = s.oscListen;
    v.oscAddress = s.oscAddress;
    v.mixerIp = s.mixerIp;
    v.mixerPort = s.mixerPort;
    v.mixerStart = s.mixerStart;
    v.mixerEnd = s.mixerEnd;
    v.dmxUsb = s.dmxUsb;
    v.artPort = s.artPort;
    if (lighting::DmxOutput* dmx = dmxOutput()) {
        // What the output in use says, when there is one.
        v.dmxUsb = dmx->usbChosen();
        // An output that is not open reports an empty Art-Net address, whatever the settings hold.
        v.artPort = dmx->isOpen() ? dmx->interfaceText() : QString();
    }
    return v;
}

bool DefaultsLink::mixerConnected() {
    RemoteSubsystem* remote = window_.remote();
    if (!remote)
        return false;
    // The endpoints come up after this link is made: their changes are
    // followed from the dialog's first filling on.
    if (!mixerWatched_) {
        // The connection is made once; without this guard every dialog filling would add another
        // connection.
        mixerWatched_ = true;
        connect(&remote->udp(), &remote::UdpEndpoints::mixerConnectedChanged, dialog_,
                &editor::DefaultsDialog::setMixerConnected);
    }
    return remote->udp().mixerConnected();
}

lighting::DmxOutput* DefaultsLink::dmxOutput() const {
    LightingSubsystem* l = window_.subsystem<LightingSubsystem>();
    return l ? l->dmx() : nullptr;
}

bool DefaultsLink::hasDmxOutput() {
    return dmxOutput() != nullptr;
}

bool DefaultsLink::chooseUsbDmx(QString* description) {
    lighting::DmxOutput* dmx = dmxOutput();
    if (!dmx || !dmx->chooseUsb())
        return false;
    // The description is written only on success, and a null pointer is allowed.
    if (description)
        *description = dmx->interfaceText();
    return true;
}

bool DefaultsLink::chooseArtNet() {
    lighting::DmxOutput* dmx = dmxOutput();
    return dmx && dmx->chooseArtNet();
}

void DefaultsLink::chooseNoDmx() {
    if (lighting::DmxOutput* dmx = dmxOutput())
        dmx->chooseNone();
}

void DefaultsLink::setArtNetAddress(const QString& address) {
    if (lighting::DmxOutput* dmx = dmxOutput())
        dmx->setArtNetAddress(address);
}

QStringList DefaultsLink::pollArtNet() {
    QStringList out;
    if (lighting::DmxOutput* dmx = dmxOutput())
        for (const lighting::ArtNode& node : dmx->poll())
            out << node.address;
    return out;
}

QStringList DefaultsLink::reloadDevices() {
    if (playback::AudioDevices* audio = window_.services().audio.get()) {
        const QStringList names = audio->deviceNames();
        if (!names.isEmpty())
            return names;
    }
    // The dialog always gets at least one entry: a single "Device 1" when there is no audio
    // service or it lists no devices.
    return {QStringLiteral("Device 1")};
}

void DefaultsLink::applyCueDefaults(const editor::DefaultsValues& v) {
    // This changes memory only; writeCueDefaults stores the same fields. The advance wait goes
    // only to the player, not to these settings.
    settings_.fadeDur = v.fadeDur;
    settings_.cueVolume = v.cueVolume;
    settings_.cueType = v.cueType;
    settings_.advance = v.advance;
    settings_.device = v.device;
    settings_.deviceName = v.deviceName;
    settings_.textColor = v.textColor;
    settings_.bgndColor = v.bgndColor;
    settings_.addControl = v.addControl;
    settings_.autoColor = v.autoColor;
    settings_.speakers = v.speakers;
    if (playback::Player* p = window_.services().player.get()) {
        p->settings().fadeDur = v.fadeDur;
        p->settings().bumpWait = v.advWait;
    }
}

bool DefaultsLink::writeCueDefaults(const editor::DefaultsValues& v, QString* error) {
    IniFile ini(settingsPath_);
    const QString S = QStringLiteral("Settings");
    // Every key goes into the Settings section; failures are left to IniFile::save and reported
    // through error.
    ini.writeInteger(S, QStringLiteral("CueType"), v.cueType);
    ini.writeInteger(S, QStringLiteral("Advance"), v.advance);
    ini.writeInteger(S, QStringLiteral("FadeDur"), v.fadeDur);
    ini.writeInteger(S, QStringLiteral("CueVolume"), v.cueVolume);
    ini.writeInteger(S, QStringLiteral("Device"), v.device);
    ini.writeString(S, QStringLiteral("DeviceName"), v.deviceName);
    ini.writeInteger(S, QStringLiteral("TextColor"), v.textColor);
    ini.writeInteger(S, QStringLiteral("BgndColor"), v.bgndColor);
    ini.writeInteger(S, QStringLiteral("Speakers"), v.speakers);
    ini.writeBool(S, QStringLiteral("AddControl"), v.addControl);
    ini.writeBool(S, QStringLiteral("Autocolor"), v.autoColor);
    return ini.save(error);
}

bool DefaultsLink::restartNetwork(const editor::DefaultsValues& v) {
    RemoteSubsystem* remote = window_.remote();
    remote::UdpEndpoints* udp = remote ? &remote->udp() : nullptr;
    if (udp) {
        udp->stop();
        // The endpoints are stopped and pending events handled before the settings change and the
        // listener starts again.
        QCoreApplication::processEvents();
    }
    settings_.oscSend = v.oscSend;
    settings_.oscListen = v.oscListen;
    settings_.oscHost = v.oscHost;
    settings_.mixerPort = v.mixerPort;
    settings_.mixerIp = v.mixerIp;
    settings_.mixerStart = v.mixerStart;
    settings_.mixerEnd = v.mixerEnd;
    settings_.dmxUsb = v.dmxUsb;
    settings_.artPort = v.artPort;
    // A typed node address that the output has not taken yet.
    if (lighting::DmxOutput* dmx = dmxOutput();
        dmx && !v.dmxUsb && !v.artPort.isEmpty() && v.artPort != dmx->interfaceText())
        dmx->setArtNetAddress(v.artPort);
    IniFile ini(settingsPath_);
    const QString S = QStringLiteral("Settings");
    ini.writeInteger(S, QStringLiteral("OSCSend"), v.oscSend);
    ini.writeInteger(S, QStringLiteral("OSCListen"), v.oscListen);
    ini.writeString(S, QStringLiteral("OSCHost"), v.oscHost);
    ini.writeInteger(S, QStringLiteral("Mixer Port"), v.mixerPort);
    ini.writeString(S, QStringLiteral("Mixer IP"), v.mixerIp);
    ini.writeInteger(S, QStringLiteral("Mixer Start"), v.mixerStart);
    ini.writeInteger(S, QStringLiteral("Mixer End"), v.mixerEnd);
    ini.writeBool(QStringLiteral("DMX"), QStringLiteral("USB"), v.dmxUsb);
    ini.writeString(QStringLiteral("DMX"), QStringLiteral("ArtPort"), v.artPort);
    QString error;
    // A failed write is only logged; the return value reports the listener alone.
    if (!ini.save(&error) && logLevel() > 0)
        Log(QStringLiteral("Cannot write the settings: ") + error);
    // OSC command cues send to the new host and port.
    if (playback::Player* p = window_.services().player.get()) {
        p->settings().oscHost = v.oscHost;
        p->settings().oscSendPort = v.oscSend;
    }
    if (!udp)
        return true;
    udp->setMixerTarget(v.mixerIp, v.mixerPort);
    // Only a listener that cannot open the receive port makes this return false, after the mixer
    // target is already set.
    if (!udp->startListener(static_cast<quint16>(v.oscListen), &error)) {
        if (logLevel() > 0)
            Log(QStringLiteral("OSC receive port ") + QString::number(v.oscListen) +
                QStringLiteral(" not available: ") + error);
        return false;
    }
    return true;
}

bool DefaultsLink::setDeviceOfAllCues(int device, QString* error) {
    show::Show& s = window_.currentShow();
    if (!s.file().isOpen())
        return true; // no show: only the default changes
    // The change object is labelled with the device and spans the bulk edit, which works on the
    // cue file; ReadCues then rebuilds the list from it.
    show::ShowChange change(s, QStringLiteral("Set Cues to device %1").arg(device));
    if (!show::tools::setDeviceOfAllCues(s.file(), device, error))
        return false;
    window_.ReadCues();
    return true;
}

editor::DefaultsHost::BulkChange DefaultsLink::deviceChange(int device) {
    show::Show& s = window_.currentShow();
    BulkChange change;
    if (!s.file().isOpen())
        return change;
    change.cues = s.table().rowCount();
    for (int row = 0; row < change.cues; ++row)
        change.changing += s.table().cell(show::Col::Device, row) != QString::number(device);
    return change;
}

editor::DefaultsHost::BulkChange DefaultsLink::speakersChange() {
    show::Show& s = window_.currentShow();
    BulkChange change;
    if (!s.file().isOpen() || s.table().rowCount() < 1)
        return change;
    change.cues = s.table().rowCount();
    // The selected row is clamped into the table, so no selection (-1) uses row 0; line is 1-based
    // for display.
    const int row = std::clamp(window_.selectedRow(), 0, change.cues - 1);
    change.line = row + 1;
    const int value = IntOf(s.table().cell(show::Col::Speakers, row));
    for (int r = 0; r < change.cues; ++r)
        change.changing += IntOf(s.table().cell(show::Col::Speakers, r)) != value;
    return change;
}

bool DefaultsLink::setSpeakersOfAllCues(int* speakers, QString* error) {
    show::Show& s = window_.currentShow();
    // Unlike setDeviceOfAllCues, having no show or no cues here counts as failure.
    if (!s.file().isOpen() || s.file().count() < 1 || s.table().rowCount() < 1)
        return false;
    const int row = std::clamp(window_.selectedRow(), 0, s.table().rowCount() - 1);
    // The selected cue's speakers value is the one spread to every cue; the speakers argument only
    // receives it.
    const int value = IntOf(s.table().cell(show::Col::Speakers, row));
    show::ShowChange change(s, QStringLiteral("Set Speakers"));
    if (!show::tools::setSpeakersOfAllCues(s.file(), value, error))
        return false;
    settings_.speakers = value;
    if (speakers)
        *speakers = value;
    window_.ReadCues();
    return true;
}

} // namespace tessaly
