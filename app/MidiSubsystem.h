#pragma once
// MIDI in and out: the device lists and menus ("Set Midi Input Port", "Set
// Midi Output Port"), the chosen devices opened at start-up, MIDI output
// cues through the player, MIDI input acting on the player.
#include <memory>
#include <QObject>
#include <QPointer>

#include "app/Subsystem.h"
#include "remote/midi/MidiPorts.h"

class QMenu;

namespace tessaly {

namespace remote {
class MidiHost;
class MidiLink;
} // namespace remote

class MidiSubsystem final : public QObject, public Subsystem {
    Q_OBJECT
public:
    // `ports` replaces the system's devices (tests); null: the real ones.
    explicit MidiSubsystem(Services& services, std::unique_ptr<remote::MidiPorts> ports = {});
    ~MidiSubsystem() override;

    void start(StartContext& context) override;
    void windowReady(QMainWindow* window, QBoxLayout* indicators) override;
    void closeQuery(AppSettings& settings) override;
    void close() override;

    remote::MidiLink* link() { return link_.get(); }

private:
    void buildMenus();

    Services& services_;
    AppSettings* settings_ = nullptr;
    std::unique_ptr<remote::MidiPorts> ports_;
    std::unique_ptr<remote::MidiHost> host_;
    std::unique_ptr<remote::MidiLink> link_;
    QPointer<QMenu> inMenu_, outMenu_;
    QMainWindow* window_ = nullptr;
};

} // namespace tessaly
