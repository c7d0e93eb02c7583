#include "app/VideoSubsystem.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "app/AppSettings.h"
#include "app/Services.h"
#include "core/Helpers.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/PlayerScreens.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "playback/Player.h"
#include "remote/PlayerRemoteHost.h"
#include "show/CueColumns.h"
#include "show/Show.h"
#include "video/PlayerProgram.h"
#include "video/PlayerServers.h"
#include "video/VideoLink.h"

namespace tessaly {

using video::PlayerServers;

VideoSubsystem::VideoSubsystem(Services& services)
    : services_(services), servers_(std::make_unique<PlayerServers>()) {}

VideoSubsystem::~VideoSubsystem() {
    close();
}

void VideoSubsystem::start(StartContext& c) {
    show_ = &c.show;
    const AppSettings& s = c.settings;
    const QString port = s.videoPort.toUpper();
    if (port == QLatin1String("WINDOWS"))
        Log(QStringLiteral("VideoPort \"WINDOWS\" has no meaning on this system; the main video "
                           "player is reached over the network"));
    mainNet_ = true;
    secondNet_ = s.secondVideo.toUpper() == QLatin1String("NET");
    netPort_ = s.netPort;
    netVideo_ = s.netVideo;
    if (!c.settingsPath.isEmpty()) {
        // How long a started player may take to connect before it counts as missing.
        const IniFile ini(c.settingsPath);
        findPlayerMs_ = ini.readInteger(QStringLiteral("Settings"),
                                        QStringLiteral("VideoPlayerWaitMs"), findPlayerMs_);
        // Every video port listens from the start, show or no show, for
        // players that connect before a show with video is opened.
        portsAlways_ = ini.readBool(QStringLiteral("Settings"), QStringLiteral("VideoPortsAlways"),
                                    portsAlways_);
        // The player program to start: lumenview beside this program unless
        // another is named; "NONE" when the players are started by hand.
        playerProgram_ =
            ini.readString(QStringLiteral("Settings"), QStringLiteral("VideoPlayer"), QString())
                .trimmed();
        // The screen of each player, counted from 1; 0 (or a screen that is
        // not there) lets the program choose one of its own for each.
        mainScreen_ =
            ini.readInteger(QStringLiteral("Settings"), QStringLiteral("MainVideoScreen"), 0);
        secondScreen_ =
            ini.readInteger(QStringLiteral("Settings"), QStringLiteral("SecondVideoScreen"), 0);
        // The movies' sound: through the players' own output (the default)
        // or none; it does not go through the show's sound devices.
        movieSound_ = ini.readString(QStringLiteral("Settings"), QStringLiteral("VideoSound"),
                                     QStringLiteral("Player"))
                          .trimmed()
                          .compare(QLatin1String("None"), Qt::CaseInsensitive) != 0;
        settingsPath_ = c.settingsPath;
    }
}

void VideoSubsystem::attach(playback::PlayerView& view, remote::PlayerRemoteHost* host,
                            QMainWindow* window) {
    playback::Player* p = services_.player.get();
    if (!p || !show_ || link_)
        return;
    link_ = std::make_unique<video::VideoLink>(*p, show_->table(), view, *servers_);
    link_->attach();
    attachedTo_ = p;
    if (host)
        host->setVideoMover([this](int tenths) {
            if (video::VideoLink* l = live())
                l->moveBy(tenths);
        });
    watchScreens();
    window_ = window;
    if (!window)
        return;
    for (QAction* a : window->menuBar()->actions()) {
        if (!a->menu() || a->text() != QLatin1String("&Options"))
            continue;
        addSoundMenu(a->menu());
        a->menu()->addAction(QStringLiteral("Reset Main Video"), this,
                             [this] { resetPlayer(false); });
        a->menu()->addAction(QStringLiteral("Reset Second Video"), this,
                             [this] { resetPlayer(true); });
    }
}

void VideoSubsystem::resetPlayer(bool secondary) {
    if (!link_)
        return;
    if (secondary)
        link_->SendSlaveMsg(QStringLiteral("close"));
    else
        link_->SendHostMsg(QStringLiteral("close"));
    tell(secondary ? QStringLiteral("Secondary Player Reset")
                   : QStringLiteral("Video Player Reset"),
         secondary ? QStringLiteral("Secondary Video player is being Reset.")
                   : QStringLiteral("Video player is being Reset."),
         MsgKind::Information);
    Wait(100);
    const int slot = secondary ? video::SecondarySlot : video::MainSlot;
    if (!servers_->isListening(slot)) {
        const int port = netPort_ == 0 ? 0 : netPort_ + (secondary ? 1 : 0);
        servers_->listen(slot, static_cast<quint16>(port));
    }
    video::PlayerProgram().start(secondary, servers_->port(slot), playerScreen(secondary),
                                 movieSound_);
}

void VideoSubsystem::addSoundMenu(QMenu* options) {
    QMenu* sound = options->addMenu(QStringLiteral("Video Sound"));
    auto* group = new QActionGroup(sound);
    const auto choice = [&](const QString& text, bool on) {
        QAction* a = sound->addAction(text);
        a->setCheckable(true);
        a->setChecked(movieSound_ == on);
        a->setStatusTip(QStringLiteral("For the video players started from now on (Reset Main "
                                       "Video starts the main one again)"));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, on] {
            movieSound_ = on;
            if (settingsPath_.isEmpty())
                return;
            IniFile ini(settingsPath_);
            ini.writeString(QStringLiteral("Settings"), QStringLiteral("VideoSound"),
                            on ? QStringLiteral("Player") : QStringLiteral("None"));
            if (!ini.save())
                Log(QStringLiteral("The video sound setting could not be saved: ") + settingsPath_);
        });
    };
    choice(QStringLiteral("Video Player's Own Output"), true);
    choice(QStringLiteral("None"), false);
}

int VideoSubsystem::playerScreen(bool secondary) const {
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << s->geometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QPoint operatorAt = window_   ? window_->frameGeometry().center()
                              : primary ? primary->geometry().center()
                                        : QPoint();
    return videoPlayerScreen(screens, operatorAt, secondary,
                             secondary ? secondScreen_ : mainScreen_) +
           1;
}

void VideoSubsystem::watchScreens() {
    // A screen added, taken away or rearranged can leave the players' windows
    // somewhere else: with one or two screens they are told to restore theirs.
    auto changed = [this] {
        QTimer::singleShot(100, this, [this] {
            if (video::VideoLink* l = live(); l && QGuiApplication::screens().size() <= 2)
                l->restoreWindows();
        });
    };
    auto watch = [this, changed](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
}

void VideoSubsystem::deferredStart() {
    // The ports open once a show needs them (or at once when the settings
    // ask for players to connect beforehand): a show without video has no
    // video port for anyone on the network to talk to.
    started_ = true;
    listenFor(portsAlways_ ? kAllSlots : (show_ ? slotsNeeded(show_->table()) : 0));
}

unsigned VideoSubsystem::slotsNeeded(const show::CueTable& table) const {
    unsigned wanted = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QString type = table.cell(show::Col::CueType, row).trimmed();
        if (type == QLatin1String("4") && mainNet_)
            wanted |= 1u << video::MainSlot;
        else if (type == QLatin1String("5") && secondNet_)
            wanted |= 1u << video::SecondarySlot;
        else if (type == QLatin1String("8"))
            for (int n = 1; n <= 4; ++n)
                if (IntOf(table.cell(show::Col::NetVideoPorts, row)) & (1 << (n - 1)))
                    wanted |= 1u << video::networkSlot(n);
    }
    return wanted;
}

void VideoSubsystem::listenFor(unsigned wanted) {
    if (portsAlways_)
        wanted = kAllSlots;
    bool localOk = true;
    bool remoteOk = true;
    for (int slot = 0; slot < video::SlotCount; ++slot) {
        const bool want = wanted & (1u << slot);
        if (!want) {
            // No longer needed: no new connections (a player there stays).
            if (servers_->isListening(slot)) {
                servers_->stopListening(slot);
                if (logLevel() > 0)
                    Log(QStringLiteral("Video port ") + QString::number(servers_->port(slot)) +
                        QStringLiteral(" closed: the show has no cue for the ") +
                        video::slotName(slot));
            }
            continue;
        }
        if (servers_->isListening(slot))
            continue;
        // Port 0 (tests run side by side): each server on a free port.
        int port = 0;
        if (slot == video::MainSlot && netPort_ != 0)
            port = netPort_;
        else if (slot == video::SecondarySlot && netPort_ != 0)
            port = netPort_ + 1;
        else if (slot >= video::NetSlot1 && netVideo_ != 0)
            port = netVideo_ + slot - video::NetSlot1;
        QString error;
        if (!servers_->listen(slot, static_cast<quint16>(port), &error)) {
            Log(QStringLiteral("Video port ") + QString::number(port) +
                QStringLiteral(" for the ") + video::slotName(slot) +
                QStringLiteral(" not available: ") + error);
            (slot < video::NetSlot1 ? localOk : remoteOk) = false;
            continue;
        }
        if (logLevel() > 0) {
            if (slot == video::MainSlot)
                Log(QStringLiteral("Main Waiting for clients..."));
            else if (slot == video::SecondarySlot)
                Log(QStringLiteral("Secondary Waiting for clients..."));
            Log(QStringLiteral("Video port ") + QString::number(servers_->port(slot)) +
                QStringLiteral(" for the ") + video::slotName(slot));
        }
    }
    if (!localOk)
        ask(QStringLiteral("Network Settings problem"),
            QStringLiteral("There is a conflict in local network communication addresses."),
            MsgKind::Error, BtnOk, BtnOk);
    if (!remoteOk)
        ask(QStringLiteral("Network Settings problem"),
            QStringLiteral("There is a conflict in remote video network communication addresses."),
            MsgKind::Error, BtnOk, BtnOk);
}

void VideoSubsystem::showRead(const show::ShowFacts& facts, const QString& path) {
    const bool newShow = path != readPath_;
    readPath_ = path;
    if (show_)
        listenFor(slotsNeeded(show_->table()));
    startPlayers(facts, newShow);
}

void VideoSubsystem::startPlayers(const show::ShowFacts& facts, bool newShow) {
    if (!link_)
        return;
    const bool byHand = playerProgram_.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0;
    const video::PlayerProgram program(playerProgram_.isEmpty() || byHand
                                           ? video::PlayerProgram::defaultProgram()
                                           : playerProgram_);
    struct Output {
        bool wanted;
        int slot;
        bool secondary;
        int port;
    };
    const Output outputs[] = {
        {facts.hasVideoCues && mainNet_, video::MainSlot, false, servers_->port(video::MainSlot)},
        {facts.hasSecondaryVideoCues && secondNet_, video::SecondarySlot, true,
         servers_->port(video::SecondarySlot)}};
    for (const Output& o : outputs) {
        if (!o.wanted)
            continue;
        if (servers_->connected(o.slot)) {
            // A player already there goes back to idle for a new show; the
            // show that was only read again after an edit keeps its picture.
            if (newShow) {
                if (o.secondary)
                    link_->SendSlaveMsg(QStringLiteral("reset"));
                else
                    link_->SendHostMsg(QStringLiteral("reset"));
            }
            continue;
        }
        if (!byHand)
            program.start(o.secondary, o.port, playerScreen(o.secondary), movieSound_);
    }
    if (facts.hasVideoCues && mainNet_ && !servers_->connected(video::MainSlot)) {
        // The player is found by its connection; one that has not connected
        // in time is reported once.
        QTimer::singleShot(findPlayerMs_, this, [this] {
            if (video::VideoLink* l = live(); l && !servers_->connected(video::MainSlot))
                l->GetVHandle();
        });
    }
}

void VideoSubsystem::leaveShow() {
    if (link_)
        link_->leaveShow();
}

void VideoSubsystem::closeQuery(AppSettings&) {
    if (!link_ || !show_)
        return;
    const show::ShowFacts& facts = show_->table().facts();
    if (facts.hasVideoCues || facts.hasSecondaryVideoCues)
        link_->leaveShow();
    else
        link_->watchdog().stop();
}

void VideoSubsystem::close() {
    if (link_) {
        link_->watchdog().stop();
        // The window may have let its player go first.
        if (services_.player && services_.player.get() == attachedTo_)
            link_->detach();
    }
    attachedTo_ = nullptr;
    // The link itself stays until the end: the close can come from inside
    // one of its own waits (a signal while a player is being waited for),
    // which then returns into it.
    closed_ = true;
    if (servers_)
        servers_->closeAll();
}

} // namespace tessaly
