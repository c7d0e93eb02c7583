#pragma once
// A part of the program that the main window brings up at start-up and takes
// down at shutdown: the sound engine, the network endpoints, play-button
// sync, DMX, MIDI, the video and lighting links. The main window calls them
// in the order of createSubsystems(); each link plugs itself in there.
#include <memory>
#include <QString>
#include <vector>

class QBoxLayout;
class QMainWindow;

namespace tessaly {

struct AppSettings;
struct CommandLine;
namespace show {
class Show;
}

struct Services;

struct StartContext {
    AppSettings& settings;
    const CommandLine& commandLine;
    show::Show& show;
    Services& services;
    QString settingsPath; // for settings that are written at once
};

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Main window creation, in order.
    virtual void start(StartContext&) {}
    // Once the window has its menus, its status row (`indicators`) and its
    // player: menu items, status panels and the links the player calls.
    virtual void windowReady(QMainWindow* /*window*/, QBoxLayout* /*indicators*/) {}
    // After the window is shown (network servers).
    virtual void deferredStart() {}
    // Shutdown, close query: tell peers and devices the show is ending.
    virtual void closeQuery(AppSettings&) {}
    // Shutdown, close: stop and free.
    virtual void close() {}
};

// The subsystems in start-up order: sound engine and default device, master
// volume, OSC and UDP endpoints, play-button sync, DMX, MIDI.
std::vector<std::unique_ptr<Subsystem>> createSubsystems(Services& services);

} // namespace tessaly
