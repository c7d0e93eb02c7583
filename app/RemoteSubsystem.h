#pragma once
// The remote endpoints of the running show: the UDP listener and senders
// (brought up at start-up), the web remote's WebSocket server and the
// VXPremote program (with "Enable Web Remote"), the remote indicator and the
// "OSC" mark, the Stream Deck status file, and the command interpreter they
// all feed.
#include <memory>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include "app/Subsystem.h"

class QAction;
class QBoxLayout;
class QMainWindow;
class QMenu;
class QWidget;

namespace tessaly {

class MainPlayerView;
class RemoteHost;
class RemoteNotice;
namespace remote {
class CommandInterpreter;
class EndpointReplies;
class MixerControl;
class UdpEndpoints;
class WebRemoteProgram;
class WebRemoteServer;
} // namespace remote

class RemoteSubsystem final : public QObject, public Subsystem {
    Q_OBJECT
public:
    explicit RemoteSubsystem(Services& services);
    ~RemoteSubsystem() override;

    void start(StartContext& context) override;
    void deferredStart() override;
    void closeQuery(AppSettings& settings) override;
    void close() override;

    // Wiring once the window has its widgets and its player: the indicator
    // and the "OSC" mark go into `indicators`, the menu items into the
    // window's "&Options" menu; remote errors go to `notice` (placed by the
    // window), and in batch mode to standard error as well.
    void attach(QMainWindow* window, QBoxLayout* indicators, MainPlayerView* view,
                RemoteNotice* notice = nullptr);

    // A notice of what arrived from the network: the window's notice line,
    // and in batch mode standard error ("Notice: title: text").
    void showNotice(const QString& title, const QString& text);

    // "Enable Web Remote" (checked: start; unchecked: end).
    void EnableWebRemote1Click(bool checked);
    // Options > "Show lock" was switched: the phone page follows it.
    void showLockChanged();
    // Reading a cue file ends the web remote when it is on.
    void disableWebRemote();
    bool webRemoteEnabled() const { return webEnabled_; }
    // Rewrites the Stream Deck file for the selected cue.
    void SendStreamDeck();

    // The links that act on remote commands: play-button sync and the
    // lighting controller pass theirs to interpreter().runCommand(); the
    // video link gives the host its "goto" for "move" (setVideoMover).
    remote::CommandInterpreter& interpreter() { return *interpreter_; }
    RemoteHost& host() { return *host_; }
    remote::UdpEndpoints& udp() { return *udp_; }
    remote::WebRemoteServer& webServer() { return *web_; }

    // The web remote's port. Fixed for the program; the settings key
    // "WebSocketPort" moves it for tests that run side by side, and
    // "WebRemoteServerAtStart=1" starts the server (without VXPremote) when
    // the window is shown, for tests and shows run without an operator.
    static constexpr int kWebSocketPort = 62002;

private:
    // Starts VXPremote with the listen address and the show lock of now.
    void startPageServer();
    void startWebServer();
    void setIndicatorCaption(const QString& caption);
    void showOscMark();
    QString indicatorHint() const;

    Services& services_;
    show::Show* show_ = nullptr;
    AppSettings* settings_ = nullptr;
    std::unique_ptr<RemoteHost> host_;
    std::unique_ptr<remote::UdpEndpoints> udp_;
    std::unique_ptr<remote::WebRemoteServer> web_;
    std::unique_ptr<remote::EndpointReplies> replies_;
    std::unique_ptr<remote::CommandInterpreter> interpreter_;
    std::unique_ptr<remote::WebRemoteProgram> program_;
    std::unique_ptr<remote::MixerControl> mixer_;
    int webPort_ = kWebSocketPort;
    bool serverAtStart_ = false;
    bool webEnabled_ = false;
    bool closing_ = false;

    bool batch_ = false;
    QPointer<RemoteNotice> notice_;
    QPointer<QPushButton> indicator_; // "vxpremote"
    QPointer<QLabel> oscMark_;
    QTimer oscTimer_;
    QAction* webRemoteAction_ = nullptr;
    QAction* streamDeckActions_[3] = {};
    QMenu* streamDeckMenu_ = nullptr;
};

} // namespace tessaly
