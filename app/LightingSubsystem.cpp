/*
 * Brings up the show's DMX output and lighting controller server and ties them to the player and
 * the remote command interpreter. start reads optional INI overrides (serial device, Art-Net
 * ports, server port), opens the DMX output and creates the controller. attach, which needs start
 * to have run, places the indicator, routes the controller's commands and notices through the
 * remote subsystem, and publishes both objects in the player's links. deferredStart opens the
 * listening port, closeQuery blacks the rig out, and close unhooks everything once, so the
 * destructor's call after an explicit close does nothing.
 */
#include "app/LightingSubsystem.h"

#include <QBoxLayout>
#include <QLabel>

#include "app/AppSettings.h"
#include "app/RemoteSubsystem.h"
#include "app/Services.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "lighting/DmxOutput.h"
#include "lighting/LightingController.h"
#include "playback/Player.h"
#include "remote/CommandInterpreter.h"

namespace tessaly {

LightingSubsystem::LightingSubsystem(Services& services) : services_(services) {}

LightingSubsystem::~LightingSubsystem() {
    close();
}

void LightingSubsystem::start(StartContext& c) {
    const AppSettings& s = c.settings;
    QString devicePath;
    lighting::DmxOutput::Ports ports;
    // Two ports are kept apart: listenPort_ is where the server listens (INI may move it), while
    // lightPort_ from the settings decides whether it listens at all.
    listenPort_ = lighting::LightingController::kPort;
    // Without a settings file the Ports defaults and kPort stand; each readInteger falls back to
    // the current value, so a missing key changes nothing.
    if (!c.settingsPath.isEmpty()) {
        const IniFile ini(c.settingsPath);
        const QString dmx = QStringLiteral("DMX");
        // A serial device to use instead of the FTDI interfaces found.
        devicePath = ini.readString(dmx, QStringLiteral("DmxPort"), QString());
        // Move Art-Net off its port for tests run side by side (0: a free one).
        ports.artNetBind = static_cast<quint16>(
            ini.readInteger(dmx, QStringLiteral("ArtNetBind"), ports.artNetBind));
        ports.artNetDest = static_cast<quint16>(
            ini.readInteger(dmx, QStringLiteral("ArtNetDest"), ports.artNetDest));
        // Moves the lighting controller server for tests run side by side;
        // LightPort 5085 still decides whether it starts.
        listenPort_ = ini.readInteger(QStringLiteral("Settings"), QStringLiteral("LightServerPort"),
                                      listenPort_);
    }
    lightPort_ = s.lightPort;
    // The output is built with the Art-Net ports before start opens it, so the overrides are in
    // place when it binds.
    dmx_ = std::make_unique<lighting::DmxOutput>(ports);
    dmx_->start(s.dmxUsb, s.artPort, devicePath);
    // Logged only when an interface actually opened.
    if (logLevel() > 0 && dmx_->isOpen())
        Log(QStringLiteral("DMX output: ") +
            (dmx_->usbChosen() ? QStringLiteral("USB ") : QStringLiteral("ArtNet ")) +
            dmx_->interfaceText());
    controller_ = std::make_unique<lighting::LightingController>();
}

void LightingSubsystem::attach(QWidget* window, QBoxLayout* indicators, RemoteSubsystem* remote) {
    // Without a controller (attach before start) there is nothing to wire, and no indicator is
    // made.
    if (!controller_)
        return;
    // Hidden until the controller reports a connection; the window owns the label, and the
    // QPointer lets the handler skip it once the label is destroyed.
    auto* light = new QLabel(QStringLiteral("LX"), window);
    light->setObjectName(QStringLiteral("LightingOK"));
    light->setToolTip(QStringLiteral("ZU Revodiro is connected"));
    light->hide();
    indicator_ = light;
    // Example: indicators holding [volume, OSCLabel] gives at = 1, so the label lands before the
    // OSC mark; with no OSCLabel, at stays -1 and insertWidget appends at the end.
    if (indicators) {
        // Left of the OSC mark and the remote indicator.
        int at = -1;
        for (int i = 0; i < indicators->count(); ++i)
            if (QWidget* w = indicators->itemAt(i)->widget();
                w && w->objectName() == QLatin1String("OSCLabel"))
                at = i;
        indicators->insertWidget(at, light);
    }
    connect(controller_.get(), &lighting::LightingController::connectedChanged, this,
            [this](bool connected) {
                if (indicator_)
                    indicator_->setVisible(connected);
            });
    // Without a remote subsystem the controller gets no command runner and no notice sink.
    if (remote) {
        controller_->setCommandRunner(
            [remote](const QString& command) { remote->interpreter().runCommand(command); });
        controller_->setNoticeSink([remote](const QString& title, const QString& text) {
            remote->showNotice(title, text);
        });
    }
    // The links point at objects owned here; close clears them before these objects go.
    if (services_.player) {
        playback::Links& links = services_.player->links();
        links.dmx = dmx_.get();
        links.lighting = controller_.get();
        playback::Player* player = services_.player.get();
        dmx_->setOnBlackout([player] { player->clearUniverse(); });
    }
}

void LightingSubsystem::deferredStart() {
    // Example: a LightPort other than kPort (such as 0) means no server and no error; otherwise it
    // listens on listenPort_.
    if (!controller_ || lightPort_ != lighting::LightingController::kPort)
        return;
    QString error;
    // Success only logs; a failure logs the error and shows an OK-only error dialog.
    if (controller_->listen(static_cast<quint16>(listenPort_), &error)) {
        if (logLevel() > 0)
            Log(QStringLiteral("Waiting for ZU Revodiro..."));
        return;
    }
    if (logLevel() > 0)
        Log(QStringLiteral("ZU Revodiro port ") + QString::number(listenPort_) +
            QStringLiteral(" not available: ") + error);
    ask(QStringLiteral("Network Settings problem"),
        QStringLiteral("There is a conflict in local network communication addresses."),
        MsgKind::Error, BtnOk, BtnOk);
}

// Runs before close(), while the output is still open.
void LightingSubsystem::closeQuery(AppSettings&) {
    // The rig goes dark with the program.
    if (dmx_ && dmx_->isOpen())
        dmx_->blackout();
}

void LightingSubsystem::close() {
    // Called explicitly at shutdown and again from the destructor.
    if (closed_)
        return;
    closed_ = true;
    if (services_.player) {
        playback::Links& links = services_.player->links();
        // Cleared only if the links still point at this subsystem's objects, leaving any others in
        // place.
        if (links.dmx == dmx_.get())
            links.dmx = nullptr;
        if (links.lighting == controller_.get())
            links.lighting = nullptr;
    }
    if (controller_)
        controller_->shutdown();
    if (dmx_) {
        // The player is no longer called back once the output closes.
        dmx_->setOnBlackout(nullptr);
        dmx_->close();
    }
}

} // namespace tessaly
