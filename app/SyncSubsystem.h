#pragma once
// Play-button sync: the "Play Button Sync" menu, the "syncstatus" panel, and
// the operator's GO, Stop All, Stop of the selected line and moves of the
// selection (clicks, arrow keys) sent on as "play", "stop", "stop n" and
// "goto n" to the secondaries (OSC "/vxsound" over UDP, or lines over TCP); a
// secondary hands what it receives to the remote command interpreter, and
// stops the one line of a "stop n" itself.
#include <memory>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/Subsystem.h"

class QAction;
class QLabel;
class QMenu;

namespace tessaly {

class RemoteSubsystem;
namespace remote {
class SyncLink;
}

class SyncSubsystem final : public QObject, public Subsystem {
    Q_OBJECT
public:
    SyncSubsystem(Services& services, RemoteSubsystem& remote);
    ~SyncSubsystem() override;

    void start(StartContext& context) override;
    void windowReady(QMainWindow* window, QBoxLayout* indicators) override;
    void closeQuery(AppSettings& settings) override;
    void close() override;

    // The player's sync hook: sends `text` when this computer is the main
    // and the operator at this console did it. "stop n" (the Stop of one
    // line) goes only to secondaries that know it: to others "stop" is Stop
    // All, so they are sent nothing.
    void send(const QString& text);
    // This computer's show was opened: a secondary asks its main for the
    // main's line.
    void showOpened();

    // The menu items.
    void NodontClick();
    void byUDPClick();
    void byTCPClick();
    void ReceivePlay1Click();
    void Receiveplay2Click();

    remote::SyncLink& link() { return *link_; }

private:
    void SaveSync();
    void showStatus(bool visible);
    void setStatus(bool up);
    void checkMenu();
    void startListening();
    void received(const QString& line);
    quint16 port() const;

    Services& services_;
    RemoteSubsystem& remote_;
    AppSettings* settings_ = nullptr;
    show::Show* show_ = nullptr;
    QString settingsPath_;
    bool batch_ = false;
    std::unique_ptr<remote::SyncLink> link_;
    QMainWindow* window_ = nullptr;
    QPointer<QLabel> status_; // "syncstatus"
    QPointer<QMenu> menu_;
    QAction* items_[5] = {};
    bool closing_ = false;
    // The next first-attempt answer is for the operator who asked for it.
    bool operatorAsked_ = false;
};

} // namespace tessaly
