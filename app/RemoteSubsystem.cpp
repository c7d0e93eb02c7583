/*
 * Connects the remote inputs and outputs to the program. start() reads the web port and start
 * flag, builds the host, UDP endpoints, WebSocket server, replies and command interpreter, wires
 * their signals, and opens the OSC listener. attach() then adds the indicator, the OSC mark and
 * the Options items, and gives the player its OSC and mixer outputs. The web remote itself starts
 * from the menu or from deferredStart(). close() clears the player links and stops everything,
 * once only, and the destructor calls it as well.
 */
#include "app/RemoteSubsystem.h"

#include <cstdio>
#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QPushButton>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/MainPlayerView.h"
#include "app/RemoteHost.h"
#include "app/RemoteNotice.h"
#include "app/Services.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/PeerGate.h"
#include "core/ProgramFiles.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "playback/Player.h"
#include "remote/CommandInterpreter.h"
#include "remote/mixer/MixerControl.h"
#include "remote/RemoteEndpoints.h"
#include "remote/StreamDeck.h"
#include "remote/UdpEndpoints.h"
#include "remote/WebRemoteProgram.h"
#include "remote/WebRemoteServer.h"
#include "show/Show.h"

namespace tessaly {

namespace {
// Takes the first non-loopback IPv4 address in the order Qt lists them, or the loopback address
// when there is none. It is used only in the indicator's tool tip.
QString firstLocalAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}
} // namespace

RemoteSubsystem::RemoteSubsystem(Services& services) : services_(services) {
    oscTimer_.setSingleShot(true);
    // Each datagram shows "OSC" and restarts this 2500 ms timer. The mark hides once datagrams
    // have stopped for that long.
    oscTimer_.setInterval(2500);
    connect(&oscTimer_, &QTimer::timeout, this, [this] {
        if (oscMark_)
            oscMark_->hide();
    });
}

RemoteSubsystem::~RemoteSubsystem() {
    // close() guards itself with closing_, so calling it from here after an explicit close does
    // nothing more.
    close();
}

void RemoteSubsystem::start(StartContext& c) {
    // The show and the settings are kept as pointers and read later by the mixer range, the Stream
    // Deck and the menu, so both must outlive this subsystem.
    show_ = &c.show;
    settings_ = &c.settings;
    const AppSettings& s = c.settings;
    // Without a settings file, the web port and the start flag keep the values they had.
    if (!c.settingsPath.isEmpty()) {
        const IniFile ini(c.settingsPath);
        webPort_ = ini.readInteger(QStringLiteral("Settings"), QStringLiteral("WebSocketPort"),
                                   kWebSocketPort);
        serverAtStart_ = ini.readBool(QStringLiteral("Settings"),
                                      QStringLiteral("WebRemoteServerAtStart"), false);
    }

    host_ = std::make_unique<RemoteHost>(c.show, services_);
    udp_ = std::make_unique<remote::UdpEndpoints>();
    web_ = std::make_unique<remote::WebRemoteServer>();
    // Order matters here: the replies need both servers, and the interpreter needs the host and
    // the replies.
    replies_ = std::make_unique<remote::EndpointReplies>(*web_, *udp_);
    interpreter_ = std::make_unique<remote::CommandInterpreter>(*host_, *replies_);
    interpreter_->setReplyTarget(s.x32Host, s.x32Port);
    // In batch mode, notices are also printed to stderr (see showNotice).
    batch_ = c.commandLine.batch;
    interpreter_->setNoticeSink(
        [this](const QString& title, const QString& text) { showNotice(title, text); });
    program_ = std::make_unique<remote::WebRemoteProgram>(
        remote::WebRemoteProgram::defaultProgramPath(), remote::WebRemoteProgram::defaultPidFile());

    // WebSocket text and UDP packets both end in the interpreter, through runCommand and
    // runPacket. A newly connected web client is greeted by the interpreter.
    connect(web_.get(), &remote::WebRemoteServer::commandReceived, this,
            [this](const QString& text) { interpreter_->runCommand(text); });
    connect(web_.get(), &remote::WebRemoteServer::indicatorChanged, this,
            &RemoteSubsystem::setIndicatorCaption);
    connect(web_.get(), &remote::WebRemoteServer::clientConnected, this,
            [this](int client) { interpreter_->greetWebClient(client); });
    connect(udp_.get(), &remote::UdpEndpoints::packetReceived, this,
            [this](const QString& text) { interpreter_->runPacket(text); });
    // A datagram of any kind only lights the OSC mark here.
    connect(udp_.get(), &remote::UdpEndpoints::datagramArrived, this,
            &RemoteSubsystem::showOscMark);

    // The senders, then the listener. A port in use leaves UDP input off and
    // the show running.
    udp_->setOscAddress(s.oscAddress);
    // The senders are set up before the listener. The mixer range lambda reads settings_ each
    // time, so range changes after start still apply.
    udp_->setMixerTarget(s.mixerIp, s.mixerPort);
    // Mixer cues: the range as the settings hold it when a cue is prepared.
    mixer_ = std::make_unique<remote::MixerControl>(
        [this](const QString& text) { udp_->sendMixerText(text); },
        [this] { return std::pair<int, int>(settings_->mixerStart, settings_->mixerEnd); });
    QString error;
    // The port is narrowed to 16 bits. A failure is logged only at a log level above 0, then shown
    // as an OK-only warning, and start() carries on without UDP input.
    if (!udp_->startListener(static_cast<quint16>(s.oscListen), &error)) {
        if (logLevel() > 0)
            Log(QStringLiteral("OSC receive port ") + QString::number(s.oscListen) +
                QStringLiteral(" not available: ") + error);
        ask(QStringLiteral("OSC Network problem"),
            QStringLiteral("The OSC receive port ") + QString::number(s.oscListen) +
                QStringLiteral(" is already in use."),
            MsgKind::Warning, BtnOk, BtnOk);
    }
}

void RemoteSubsystem::attach(QMainWindow* window, QBoxLayout* indicators, MainPlayerView* view,
                             RemoteNotice* notice) {
    // attach() does nothing unless start() has built the interpreter.
    if (!interpreter_)
        return;
    notice_ = notice;
    QMenu* options = nullptr;
    // The Options menu is found by its exact caption. Without it, the web remote and Stream Deck
    // items are never created.
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->text() == QLatin1String("&Options"))
            options = a->menu();
    indicator_ = new QPushButton(window);
    indicator_->setObjectName(QStringLiteral("vxpremote"));
    indicator_->setFixedWidth(24);
    indicator_->setFocusPolicy(Qt::NoFocus);
    indicator_->setToolTip(indicatorHint());
    // The indicator stays hidden until the WebSocket server listens.
    indicator_->hide();
    oscMark_ = new QLabel(QStringLiteral("OSC"), window);
    oscMark_->setObjectName(QStringLiteral("OSCLabel"));
    oscMark_->hide();
    // Without an indicator layout, both widgets exist but sit in no layout.
    if (indicators) {
        indicators->addWidget(oscMark_);
        indicators->addWidget(indicator_);
    }

    if (options) {
        webRemoteAction_ = options->addAction(QStringLiteral("Enable Web Remote"));
        webRemoteAction_->setObjectName(QStringLiteral("EnableWebRemote1"));
        webRemoteAction_->setCheckable(true);
        webRemoteAction_->setChecked(false);
        connect(webRemoteAction_, &QAction::triggered, this,
                &RemoteSubsystem::EnableWebRemote1Click);

        streamDeckMenu_ = options->addMenu(QStringLiteral("Enable Stream Deck"));
        // The submenu's own action is checked whenever a mode other than "Not Used" is chosen.
        streamDeckMenu_->menuAction()->setCheckable(true);
        auto* group = new QActionGroup(streamDeckMenu_);
        const char* names[3] = {"Not Used", "Show Row #", "Show Cue Call"};
        for (int mode = 0; mode < 3; ++mode) {
            QAction* a = streamDeckMenu_->addAction(QString::fromLatin1(names[mode]));
            a->setCheckable(true);
            group->addAction(a);
            streamDeckActions_[mode] = a;
            connect(a, &QAction::triggered, this, [this, mode] {
                // Choosing a mode changes settings_->streamDeck at once and sends the selected row
                // under that mode; mode 0 sends nothing.
                settings_->streamDeck = mode;
                streamDeckMenu_->menuAction()->setChecked(mode != 0);
                SendStreamDeck();
            });
        }
        // Stored values out of range are clamped for display only: 5 checks "Show Cue Call" and -1
        // checks "Not Used", while the setting itself keeps its value.
        const int mode = settings_ ? std::clamp(settings_->streamDeck, 0, 2) : 0;
        streamDeckActions_[mode]->setChecked(true);
        streamDeckMenu_->menuAction()->setChecked(mode != 0);
    }

    if (view) {
        // The view's "web remote next" and Stream Deck requests are routed to the interpreter and
        // to SendStreamDeck.
        view->onWebRemoteNext = [this](int row) { interpreter_->webRemoteNext(row); };
        view->onUpdateStreamDeck = [this] { SendStreamDeck(); };
    }
    // OSC command cues go out over the OSC sender, mixer cues over the mixer's.
    if (services_.player) {
        // The player's links point at objects owned here; close() resets them, but only while they
        // still point here.
        services_.player->links().osc = udp_.get();
        services_.player->links().mixer = mixer_.get();
    }
}

// deferredStart() starts only the WebSocket server; the page program is started only from the
// menu.
void RemoteSubsystem::deferredStart() {
    // Tests and headless shows: the server without the companion program.
    if (serverAtStart_ && web_)
        startWebServer();
}

void RemoteSubsystem::startWebServer() {
    QString error;
    // On success the indicator shows the address and port hint given in attach().
    if (web_->listen(static_cast<quint16>(webPort_), &error)) {
        webEnabled_ = true;
        if (logLevel() > 0)
            Log(QStringLiteral("Web remote listening on port ") + QString::number(webPort_));
        if (indicator_)
            indicator_->show();
        return;
    }
    // On failure the menu item is unchecked again, so it matches the server state.
    webEnabled_ = false;
    if (logLevel() > 0)
        Log(QStringLiteral("Web remote port ") + QString::number(webPort_) +
            QStringLiteral(" not available: ") + error);
    ask(QStringLiteral("Web Remote problem"),
        QStringLiteral("The web remote port ") + QString::number(webPort_) +
            QStringLiteral(" is already in use."),
        MsgKind::Warning, BtnOk, BtnOk);
    if (webRemoteAction_)
        webRemoteAction_->setChecked(false);
}

void RemoteSubsystem::startPageServer() {
    // The page is served where the show listens, and, while the show lock is
    // on, only to the allowed peers.
    QStringList arguments;
    const PeerGate& gate = PeerGate::instance();
    // The listen address is passed on only when the gate has one.
    if (!gate.listenAddress().isEmpty())
        arguments << QStringLiteral("--listen") << gate.listenAddress();
    // A locked gate passes its allowed peers joined with commas, or "-" when the list is empty.
    if (gate.locked())
        arguments << QStringLiteral("--allow")
                  << (gate.allowed().isEmpty() ? QStringLiteral("-") // nobody
                                               : gate.allowed().join(QLatin1Char(',')));
    QString error;
    // A failed page program is reported, but the caller still starts the WebSocket server
    // afterwards.
    if (!program_->start(&error, arguments)) {
        if (logLevel() > 0)
            Log(QStringLiteral("VXPremote not started: ") + error);
        // The WebSocket server still serves other clients; the operator
        // learns why the phone page will not load.
        tell(QStringLiteral("Web Remote problem"),
             QStringLiteral("The web remote page server (VXPremote) could not be started.\n") +
                 error,
             MsgKind::Warning);
    }
}

void RemoteSubsystem::showLockChanged() {
    // The page server takes the lock and its allow list when it starts: while
    // the web remote is on, it starts again under the new rule (the phones
    // keep their WebSocket; a page already loaded needs nothing more).
    if (!web_ || !webRemoteAction_ || !webRemoteAction_->isChecked() || !program_->isRunning())
        return;
    // The running page program is stopped, with closeAndWait given a limit of 2000, and started
    // again under the current gate.
    program_->closeAndWait(2000);
    startPageServer();
}

void RemoteSubsystem::EnableWebRemote1Click(bool checked) {
    if (!web_)
        return;
    // The item is set here too, so calls from disableWebRemote and other code keep it in step.
    if (webRemoteAction_)
        webRemoteAction_->setChecked(checked);
    if (checked) {
        startPageServer();
        // Turning on starts the page server first, then the WebSocket server.
        startWebServer();
    } else {
        // Turning off closes the WebSocket server first, then, after a short wait, the page
        // program.
        web_->close();
        webEnabled_ = false;
        Wait(10);
        program_->close();
        if (indicator_)
            indicator_->hide();
    }
    Wait(100);
}

void RemoteSubsystem::showNotice(const QString& title, const QString& text) {
    if (notice_)
        notice_->showNotice(title, text);
    if (batch_) {
        // The text is simplified as on the label, and stderr is flushed so each notice appears at
        // once.
        std::fprintf(stderr, "Notice: %s: %s\n", qPrintable(title), qPrintable(text.simplified()));
        std::fflush(stderr);
    }
}

void RemoteSubsystem::disableWebRemote() {
    // When the item is unchecked, or missing, nothing happens.
    if (webRemoteAction_ && webRemoteAction_->isChecked())
        EnableWebRemote1Click(false);
}

void RemoteSubsystem::SendStreamDeck() {
    if (!settings_ || !show_ || settings_->streamDeck == 0 || !services_.player)
        return;
    const int row = services_.player->state().selectedRow;
    // An invalid selected row, such as -1, sends nothing to the deck.
    if (!show_->table().isRow(row))
        return;
    remote::SendStreamDeck(settingsFolder(), settings_->streamDeck, row,
                           show_->table().cueCall(row));
}

void RemoteSubsystem::setIndicatorCaption(const QString& caption) {
    if (indicator_)
        indicator_->setText(caption);
}

void RemoteSubsystem::showOscMark() {
    if (oscMark_)
        oscMark_->show();
    oscTimer_.start();
}

QString RemoteSubsystem::indicatorHint() const {
    // The port shown comes from VXPremote.ini, with 8880 when the key is absent.
    const IniFile ini(settingsFile(QStringLiteral("VXPremote.ini")));
    return firstLocalAddress() + QLatin1Char(':') +
           QString::number(
               ini.readInteger(QStringLiteral("Settings"), QStringLiteral("Port"), 8880));
}

void RemoteSubsystem::closeQuery(AppSettings&) {
    // The Stream Deck mode is in the settings the window saves at shutdown.
}

void RemoteSubsystem::close() {
    if (closing_)
        return;
    closing_ = true;
    // Each link is cleared only if it still points here, so a link set later by another owner is
    // kept.
    if (services_.player && udp_ && services_.player->links().osc == udp_.get())
        services_.player->links().osc = nullptr;
    if (services_.player && mixer_ && services_.player->links().mixer == mixer_.get())
        services_.player->links().mixer = nullptr;
    // What waits for the done flag or in the queue ends now, unrun.
    if (interpreter_)
        interpreter_->endPending();
    if (web_)
        web_->close();
    webEnabled_ = false;
    if (program_)
        program_->closeAndWait(2000);
    if (udp_)
        udp_->stop();
}

} // namespace tessaly
