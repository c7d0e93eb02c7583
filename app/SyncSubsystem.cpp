/*
 * Carries the operator's play-button actions from a main computer to its secondaries, and applies
 * on a secondary what arrives. start() takes the settings, the show and the command line, builds
 * the TCP link and, from the stored settings, either listens as a main or connects to the main's
 * address. windowReady() then adds the status panel, the menu and the player's syncSend hook; the
 * player reaches send() through that hook. The five menu handlers rewrite the sendPlay, getPlay
 * and syncUdp flags, close every link, save the flags and redraw the check marks from them.
 * Incoming lines go to received(), and closeQuery() and close() set closing_ so nothing more is
 * sent.
 */
#include "app/SyncSubsystem.h"

#include <cstdio>
#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/RemoteSubsystem.h"
#include "app/Services.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "playback/PerformanceRecorder.h"
#include "playback/Player.h"
#include "remote/CommandInterpreter.h"
#include "remote/sync/OutsideCommand.h"
#include "remote/sync/SyncLink.h"
#include "remote/UdpEndpoints.h"
#include "show/Show.h"

namespace tessaly {

namespace {
// OSC address of the sync messages sent by UDP; the TCP link sends the bare line instead.
const QString kSyncAddress = QStringLiteral("/vxsound");
// Indices of the five menu items: items_, and the names and handlers arrays in windowReady(), all
// follow this order, so they must change together.
enum Item { DontSend, SendUdp, SendTcp, ReceiveUdp, ReceiveTcp };
} // namespace

SyncSubsystem::SyncSubsystem(Services& services, RemoteSubsystem& remote)
    : services_(services), remote_(remote) {}

SyncSubsystem::~SyncSubsystem() {
    close();
}

// Falls back to 6100 when there are no settings, the text is not a number, or it lies outside
// 1..65535: " 7000 " trims to 7000, while "0", "70000" or "abc" give 6100.
quint16 SyncSubsystem::port() const {
    const int p = settings_ ? settings_->syncPort.trimmed().toInt() : 0;
    return static_cast<quint16>(p > 0 && p < 65536 ? p : 6100);
}

void SyncSubsystem::start(StartContext& c) {
    settings_ = &c.settings;
    show_ = &c.show;
    settingsPath_ = c.settingsPath;
    batch_ = c.commandLine.batch;
    // The link exists from here on; windowReady() does nothing without it and link() dereferences
    // it, so start() must run before both.
    link_ = std::make_unique<remote::SyncLink>();
    connect(link_.get(), &remote::SyncLink::statusChanged, this, &SyncSubsystem::setStatus);
    connect(link_.get(), &remote::SyncLink::lineReceived, this, &SyncSubsystem::received);
    // Each secondary that (re)joins is told the line the main stands on, so
    // that its next GO plays the same cue.
    link_->setGreeting([this] {
        const playback::Player* p = services_.player.get();
        // Only a main sending by TCP, with a selected row that is in the table, greets; otherwise
        // the greeting is empty. The row is counted from 0 and the line from 1, so selected row 4
        // greets with "goto 5".
        if (!settings_ || !settings_->sendPlay || settings_->getPlay || !p || !show_ ||
            !show_->table().isRow(p->state().selectedRow))
            return QString();
        return QStringLiteral("goto ") + QString::number(p->state().selectedRow + 1);
    });
    connect(link_.get(), &remote::SyncLink::dataSent, this, [] {
        if (logLevel() > 0)
            Log(QStringLiteral("Sync msg sent"));
    });
    connect(link_.get(), &remote::SyncLink::firstAttemptFinished, this,
            [this](remote::SyncLink::Failure failure, const QString& error) {
                const QString title = QStringLiteral("Remote Sync Connection");
                QString text;
                MsgKind kind = MsgKind::Error;
                // Refused and Other are failures shown as errors; any other outcome counts as a
                // made connection and is shown as information.
                if (failure == remote::SyncLink::Failure::Refused) {
                    text = QStringLiteral("No remote Tessaly is available.");
                } else if (failure == remote::SyncLink::Failure::Other) {
                    text = QStringLiteral("Connection to a remote Tessaly failed. ") + error;
                } else {
                    if (logLevel() > 0)
                        Log(QStringLiteral("Sync Connect"));
                    text = QStringLiteral("Connection to a remote Tessaly is active.");
                    kind = MsgKind::Information;
                }
                // The operator who has just typed the main's address waits for
                // the answer; the connection made at start-up from the stored
                // settings is the network's news and never stops the show.
                if (operatorAsked_) {
                    operatorAsked_ = false;
                    tell(title, text, kind);
                } else {
                    if (logLevel() > 0)
                        Log(title + QStringLiteral(": ") + text);
                    remote_.showNotice(title, text);
                }
            });
    connect(link_.get(), &remote::SyncLink::reconnected, this, [] {
        if (logLevel() > 0)
            Log(QStringLiteral("Sync Connect"));
    });

    const AppSettings& s = c.settings;
    if (s.sendPlay && !s.syncUdp)
        startListening();
    else if (s.getPlay && !s.syncUdp && s.syncIp.trimmed().size() > 7)
        link_->connectTo(s.syncIp.trimmed(), port());
}

void SyncSubsystem::startListening() {
    QString error;
    // A port that cannot be taken is logged with the link's error text and reported to the
    // operator as a warning; the link then does not listen.
    if (link_->listen(port(), &error))
        return;
    if (logLevel() > 0)
        Log(QStringLiteral("Sync port ") + QString::number(port()) +
            QStringLiteral(" not available: ") + error);
    tell(QStringLiteral("Network Connection problem"),
         QStringLiteral("The sync port ") + QString::number(port()) +
             QStringLiteral(" is already in use."),
         MsgKind::Warning);
}

void SyncSubsystem::windowReady(QMainWindow* window, QBoxLayout* indicators) {
    window_ = window;
    // Without start() there is no link, so no panel, menu or player hook is made.
    if (!link_)
        return;
    status_ = new QLabel(window);
    status_->setObjectName(QStringLiteral("syncstatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setMinimumWidth(70);
    if (indicators)
        indicators->addWidget(status_);
    // The panel takes the link's present state and starts hidden; it is shown only for TCP sync.
    setStatus(link_->up());
    showStatus(false);
    // The panel reports the TCP link; UDP has no connection to report.
    if ((settings_->sendPlay || settings_->getPlay) && !settings_->syncUdp)
        showStatus(true);

    // The submenu goes under the menu whose text is exactly "&Options"; if none matches, menu_
    // stays null and no items or check marks are made.
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->text() == QLatin1String("&Options"))
            menu_ = a->menu()->addMenu(QStringLiteral("Play Button Sync"));
    if (menu_) {
        menu_->menuAction()->setCheckable(true);
        auto* group = new QActionGroup(menu_);
        const char* names[5] = {"Don't Send", "Send by UDP", "Send by TCP", "Receive by UDP",
                                "Receive by TCP"};
        // Member function pointers in Item order, so items_[i] runs handlers[i] when triggered.
        void (SyncSubsystem::*handlers[5])() = {
            &SyncSubsystem::NodontClick, &SyncSubsystem::byUDPClick, &SyncSubsystem::byTCPClick,
            &SyncSubsystem::ReceivePlay1Click, &SyncSubsystem::Receiveplay2Click};
        menu_->setToolTipsVisible(true);
        for (int i = 0; i < 5; ++i) {
            items_[i] = menu_->addAction(QString::fromLatin1(names[i]));
            items_[i]->setCheckable(true);
            // The action group makes the five items exclusive: checking one unchecks the rest.
            group->addAction(items_[i]);
            if (i == SendUdp || i == ReceiveUdp)
                items_[i]->setToolTip(QStringLiteral("Uses OSC settings"));
            connect(items_[i], &QAction::triggered, this,
                    [this, h = handlers[i]] { (this->*h)(); });
        }
        checkMenu();
    }
    // The player calls send() through this hook; close() clears it again.
    if (services_.player)
        services_.player->links().syncSend = [this](const QString& text) { send(text); };
}

// Draws the check marks from the settings alone: getPlay wins over sendPlay, syncUdp picks UDP or
// TCP, and the submenu's own check shows that some sync mode is on.
void SyncSubsystem::checkMenu() {
    if (!menu_ || !settings_)
        return;
    const AppSettings& s = *settings_;
    int item = DontSend;
    if (s.getPlay)
        item = s.syncUdp ? ReceiveUdp : ReceiveTcp;
    else if (s.sendPlay)
        item = s.syncUdp ? SendUdp : SendTcp;
    items_[item]->setChecked(true);
    menu_->menuAction()->setChecked(item != DontSend);
}

namespace {
// "stop n": the Stop of line n. Sent and understood only between programs
// that speak the sync protocol (to any other receiver "stop" is Stop All).
int stopOfLine(const QString& text) {
    // Returns n only for exactly two words, "stop" and a positive number: "stop 3" gives 3;
    // "stop", "stop 0", "stop x" and "stop 3 4" give 0. The match is case-sensitive, so received()
    // lowercases first.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const int line =
        parts.size() == 2 && parts[0] == QLatin1String("stop") ? parts[1].toInt(&ok) : 0;
    return ok && line > 0 ? line : 0;
}
} // namespace

void SyncSubsystem::send(const QString& text) {
    // Only a main that is not also receiving sends, and nothing goes out during shutdown or while
    // an OutsideCommand is active, as it is while received() stops a line.
    if (!settings_ || !settings_->sendPlay || settings_->getPlay || closing_ ||
        remote::OutsideCommand::active())
        return;
    const bool oneLine = stopOfLine(text) > 0;
    if (settings_->syncUdp) {
        // Over UDP nothing tells whether the secondary knows "stop n".
        if (oneLine) {
            if (logLevel() > 0)
                Log(QStringLiteral("Sync: ") + text +
                    QStringLiteral(" not sent (by UDP a secondary would stop everything)"));
            return;
        }
        remote_.udp().SendOSCMessage(kSyncAddress, text, settings_->oscHost, settings_->oscSend);
        return;
    }
    // Nothing goes out, and nothing is reported, while no secondary is connected.
    if (link_ && link_->connected()) {
        if (logLevel() > 0)
            Log(QStringLiteral("Sync ") + text);
        // "stop n" goes only to the peers the link counts as sync peers; every other line goes to
        // everyone connected.
        link_->sendLine(text,
                        oneLine ? remote::SyncLink::To::SyncPeers : remote::SyncLink::To::Everyone);
    }
}

void SyncSubsystem::received(const QString& line) {
    if (logLevel() > 0)
        Log(QStringLiteral("Sync In ") + line);
    // Held for the whole handling of the line, so whatever the line starts here is marked as
    // coming from the sync partner.
    const playback::FromSyncPartner fromSync; // the performance report's trigger
    // Trimmed and lowercased first, so " STOP 2 " stops row 1; a number beyond the table is
    // dropped without a message.
    if (const int stopLine = stopOfLine(line.trimmed().toLower())) {
        // The main's operator stopped that line alone: the same here.
        playback::Player* p = services_.player.get();
        if (p && show_ && show_->table().isRow(stopLine - 1)) {
            // Active during StopPlay, so send() does not pass this stop on.
            const remote::OutsideCommand outside;
            p->StopPlay(stopLine - 1);
        }
        return;
    }
    // Every other line, "play", "stop" and "goto n" among them, is run as a remote command.
    remote_.interpreter().runCommand(line);
}

void SyncSubsystem::showOpened() {
    if (link_ && settings_ && settings_->getPlay && !settings_->syncUdp)
        link_->askForLine();
}

// Writes just the three mode flags to the Settings section; without a settings path nothing is
// written, and a failed save is only logged.
void SyncSubsystem::SaveSync() {
    if (settingsPath_.isEmpty() || !settings_)
        return;
    IniFile ini(settingsPath_);
    const QString S = QStringLiteral("Settings");
    ini.writeBool(S, QStringLiteral("SendPlay"), settings_->sendPlay);
    ini.writeBool(S, QStringLiteral("SyncUDP"), settings_->syncUdp);
    ini.writeBool(S, QStringLiteral("GetPlay"), settings_->getPlay);
    QString error;
    if (!ini.save(&error) && logLevel() > 0)
        Log(QStringLiteral("Sync settings not saved: ") + error);
}

void SyncSubsystem::showStatus(bool visible) {
    if (status_)
        status_->setVisible(visible);
}

void SyncSubsystem::setStatus(bool up) {
    if (!status_)
        return;
    status_->setText(up ? QStringLiteral("Sync OK") : QStringLiteral("No Sync"));
    status_->setStyleSheet(up ? QStringLiteral("background-color: lime; color: black;")
                              : QStringLiteral("background-color: red; color: white;"));
}

// Each handler sets the flags first, then closes the link, saves and redraws, so checkMenu() reads
// the new state. They dereference settings_ and link_, which start() sets, and the menu that calls
// them exists only after windowReady() found a link.
void SyncSubsystem::NodontClick() {
    settings_->sendPlay = false;
    settings_->getPlay = false;
    link_->closeAll();
    SaveSync();
    showStatus(false);
    checkMenu();
}

void SyncSubsystem::byUDPClick() {
    settings_->syncUdp = true;
    settings_->sendPlay = true;
    settings_->getPlay = false;
    link_->closeAll();
    Wait(10);
    SaveSync();
    showStatus(false);
    checkMenu();
}

void SyncSubsystem::byTCPClick() {
    settings_->syncUdp = false;
    settings_->sendPlay = true;
    settings_->getPlay = false;
    link_->closeAll();
    // Listening starts at once; the panel reads No Sync until the link's statusChanged reports
    // otherwise.
    startListening();
    SaveSync();
    setStatus(false);
    showStatus(true);
    checkMenu();
}

// Receiving by UDP needs no connection, so only the flags change and the panel is hidden.
void SyncSubsystem::ReceivePlay1Click() {
    settings_->sendPlay = false;
    settings_->getPlay = true;
    settings_->syncUdp = true;
    link_->closeAll();
    SaveSync();
    showStatus(false);
    checkMenu();
}

void SyncSubsystem::Receiveplay2Click() {
    // In batch mode the stored address is taken as it is and echoed to stderr; in the dialog a
    // cancel clears the answer.
    QString answer = settings_->syncIp;
    if (batch_) {
        std::fprintf(stderr, "Input: Synced Tessaly: %s\n", qPrintable(answer));
    } else {
        bool ok = false;
        answer = QInputDialog::getText(window_, QStringLiteral("Synced Tessaly"),
                                       QStringLiteral("Please enter the IP address of the Main "
                                                      "computer:"),
                                       QLineEdit::Normal, settings_->syncIp, &ok);
        if (!ok)
            answer.clear();
    }
    answer = answer.trimmed();
    // Seven characters or fewer changes nothing; checkMenu() only moves the check back, since
    // triggering the item already checked it in the group.
    if (answer.size() <= 7) {
        checkMenu(); // nothing changes
        return;
    }
    // The address is written to the settings file at once, on its own; the result of that save is
    // not checked.
    settings_->syncIp = answer;
    if (!settingsPath_.isEmpty()) {
        IniFile ini(settingsPath_);
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("SyncIP"), answer);
        ini.save();
    }
    settings_->sendPlay = false;
    settings_->getPlay = true;
    settings_->syncUdp = false;
    setStatus(false);
    // Set before connecting, so the first-attempt answer is shown to the operator instead of going
    // to the notice.
    operatorAsked_ = true;
    link_->connectTo(answer, port());
    SaveSync();
    showStatus(true);
    checkMenu();
}

void SyncSubsystem::closeQuery(AppSettings&) {
    // SendPlay, GetPlay and SyncUDP are in the settings the window saves.
    closing_ = true;
}

void SyncSubsystem::close() {
    // The destructor calls close() as well, so it may run twice; each step stands a repeat.
    closing_ = true;
    if (services_.player)
        services_.player->links().syncSend = nullptr;
    if (link_)
        link_->closeAll();
}

} // namespace tessaly
