// The main window's operator controls, run modes, file commands and option
// menus: where the window creates and wires them. The behaviour lives in
// the objects named here; these members only connect them.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>

#include "app/CueChecks.h"
#include "app/CueListView.h"
#include "app/FileCommands.h"
#include "app/MainWindow.h"
#include "app/NextPanel.h"
#include "app/OperatorKeys.h"
#include "app/OptionsMenu.h"
#include "app/OutputMeters.h"
#include "app/PlayRequests.h"
#include "app/RecentFiles.h"
#include "app/RunModes.h"
#include "app/ShowStatus.h"
#include "app/ShowTimer.h"
#include "app/TransportBar.h"
#include "playback/Player.h"
#include "playback/Transport.h"

namespace tessaly {

// FileCommands takes the recent-files menu, so it is created second. Opening a recent file sets
// the show's path first, because openCurrentCueFile reads that path.
void MainWindow::buildOperatorMenus(QAction* newFile, QMenu* recent, QAction* quickCheck,
                                    QAction* slowCheck) {
    recentFiles_ = new RecentFilesMenu(
        recent, settings_.recentFiles, settings_.mruMax, [this] { return show_.path(); },
        [this](const QString& path) {
            show_.setPath(path);
            openCurrentCueFile();
        },
        this);
    fileCommands_ = new FileCommands(*this, *recentFiles_);
    connect(newFile, &QAction::triggered, fileCommands_, &FileCommands::newCueFile);
    // cueChecks_ is looked up when the action fires, because it is created later, in
    // createOperatorControls, and only when a player exists; until then the checks do nothing.
    connect(quickCheck, &QAction::triggered, this, [this] {
        if (cueChecks_)
            cueChecks_->quickCheck();
    });
    connect(slowCheck, &QAction::triggered, this, [this] {
        if (cueChecks_)
            cueChecks_->slowCheck();
    });
}

void MainWindow::buildOptionMenus(QMenu* options) {
    // optionsMenu_ must exist before the hooks run, since several of them dereference it.
    optionsMenu_ = new OptionsMenu(settings_, settingsPath_, this);
    options->addSeparator();
    RunModes::Hooks hooks;
    hooks.setListRunMode = [this](int mode) { cueList_->setRunMode(mode); };
    hooks.setCueListGroupVisible = [this](bool visible) {
        if (auto* g = findChild<QGroupBox*>(QStringLiteral("cueListGroup")))
            g->setVisible(visible);
    };
    hooks.setPlayKeyMenuEnabled = [this](bool on) { optionsMenu_->setPlayKeyMenuEnabled(on); };
    hooks.setPlayKey = [this](int code) { optionsMenu_->setPlayKey(code); };
    // Without a player the run mode's layout reaches only the window; the player is updated when
    // applyLayout runs again.
    hooks.applyToPlayer = [this](const RunModeLayout& l) {
        if (auto* p = services_.player.get()) {
            p->settings().buildStatic = l.noAutoPlay;
            p->transport().theatreRunMode = l.theatre;
        }
    };
    // Rereads the cue file only when a show has a path.
    hooks.rereadCueFile = [this] {
        if (!show_.path().isEmpty())
            ReadCues();
    };
    runModes_ = new RunModes(settings_.runMode, std::move(hooks), this);
    runModes_->buildMenu(options->addMenu(QStringLiteral("&Run Mode")));
    optionsMenu_->buildPlayKeyMenus(options);
    // Each option callback copies the new setting into its live object and skips it when that
    // object is absent.
    optionsMenu_->doubleGoGuardChanged = [this] {
        if (playRequests_)
            playRequests_->setGuardMs(settings_.doubleGoGuardMs);
    };
    optionsMenu_->outputMetersChanged = [this] {
        if (meters_)
            meters_->setVisible(settings_.outputMeters);
    };
    optionsMenu_->playCaptionChanged = [this] {
        if (auto* p = services_.player.get())
            p->settings().playCaption = settings_.playCaption;
    };
    options->addSeparator();
    optionsMenu_->buildSwitches(options);
    optionsMenu_->buildStyleMenu(options);
    optionsMenu_->buildVideoPortMenus(options);
    options->addSeparator();
    optionsMenu_->buildTools(options);
    optionsMenu_->buildHelp(menuBar()->addMenu(QStringLiteral("&Help")));
}

// After the player: the key handler, the cue checks, the timer direction and
// the run mode's layout.
void MainWindow::createOperatorControls() {
    operatorKeys_ = new OperatorKeys(*this);
    operatorKeys_->setToggleTimerDirection([this] { showTimer_->toggleTimerDirection(); });
    // showTimer_ is used here, so it must already be created; direction changes go back into the
    // settings and into the player.
    showTimer_->setTimerCountsDown(settings_.timerDir);
    showTimer_->onTimerDirectionChanged([this](bool down) {
        settings_.timerDir = down;
        if (auto* p = services_.player.get())
            p->setTimerCountsDown(down);
    });
    // The double-GO guard: a GO it ignores is marked in the Next panel.
    if (playRequests_) {
        playRequests_->setGuardMs(settings_.doubleGoGuardMs);
        // since and guard arrive in milliseconds and are shown in seconds: 180 and 400 read "0.18
        // s … 0.40 s". The notice stays for at least 2500 ms.
        connect(playRequests_, &PlayRequests::goIgnored, this, [this](int since, int guard) {
            if (showStatus_)
                showStatus_->nextPanel()->showNotice(
                    QStringLiteral("GO ignored: %1 s after the last (double-GO guard %2 s)")
                        .arg(since / 1000.0, 0, 'f', 2)
                        .arg(guard / 1000.0, 0, 'f', 2),
                    2500);
        });
    }
    if (services_.player)
        cueChecks_ = std::make_unique<CueChecks>(*services_.player, show_.table(),
                                                 [this](int row) { selectRow(row); });
    // The layout is applied here, after the player exists, so the applyToPlayer hook reaches it.
    runModes_->applyLayout();
    // Back in the program, the show's folder is the current one again (the
    // log file and relative media names follow it).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && !show_.folder().isEmpty())
            QDir::setCurrent(show_.folder());
    });
    // The window sees every key before its controls.
    qApp->installEventFilter(this);
}

} // namespace tessaly
