#pragma once
// The lighting links of the running show: the DMX output (USB interface or
// Art-Net, brought up at start-up), the lighting controller server (started
// when the window is shown, only with LightPort 5085) and its "LightingOK"
// indicator. DMX and lighting cues reach them through the player's links.
#include <memory>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/Subsystem.h"

class QBoxLayout;

namespace tessaly {

class RemoteSubsystem;
namespace lighting {
class DmxOutput;
class LightingController;
} // namespace lighting

class LightingSubsystem final : public QObject, public Subsystem {
    Q_OBJECT
public:
    explicit LightingSubsystem(Services& services);
    ~LightingSubsystem() override;

    void start(StartContext& context) override;
    void deferredStart() override;
    void closeQuery(AppSettings& settings) override;
    void close() override;

    // Wiring once the window has its widgets and its player: the indicator
    // goes into `indicators`; the controller's play requests run through the
    // remote command interpreter.
    void attach(QWidget* window, QBoxLayout* indicators, RemoteSubsystem* remote);

    // The DMX output, for the Defaults dialog (see lighting/DmxOutput.h).
    lighting::DmxOutput* dmx() { return dmx_.get(); }
    lighting::LightingController* controller() { return controller_.get(); }

private:
    Services& services_;
    std::unique_ptr<lighting::DmxOutput> dmx_;
    std::unique_ptr<lighting::LightingController> controller_;
    int lightPort_ = 0;
    int listenPort_ = 0;
    bool closed_ = false;
    QPointer<QWidget> indicator_; // "LightingOK"
};

} // namespace tessaly
