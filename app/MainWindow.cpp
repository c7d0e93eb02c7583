#include "app/MainWindow.h"

#include <cmath>
#include <cstdio>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/Colors.h"
#include "app/CueChecks.h"
#include "app/CueListDisplay.h"
#include "app/CueListEditing.h"
#include "app/CueListModel.h"
#include "app/DefaultsLink.h"
#include "app/FileCommands.h"
#include "app/FileToolsMenu.h"
#include "app/LightingSubsystem.h"
#include "app/MainPlayerView.h"
#include "app/OperatorKeys.h"
#include "app/OptionsMenu.h"
#include "app/OutputMeters.h"
#include "app/PlayRequests.h"
#include "app/PositionLink.h"
#include "app/RecentFiles.h"
#include "app/RemoteHost.h"
#include "app/RemoteNotice.h"
#include "app/RemoteSubsystem.h"
#include "app/Scale.h"
#include "app/ShowLock.h"
#include "app/ShowStatus.h"
#include "app/ShowTimer.h"
#include "app/SyncSubsystem.h"
#include "app/TransportBar.h"
#include "app/VideoSubsystem.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/Wait.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "playback/Playlist.h"
#include "playback/Transport.h"
#include "remote/CommandInterpreter.h"

namespace tessaly {
namespace {
const QString kCaptionPrefix = QStringLiteral("Tessaly Premium Plus - ");

// The clock setting is written in the program's own date-time notation
// ("nn" minutes, "ampm" the AM/PM marker); Qt spells these differently.
QString qtClockFormat(QString f) {
    const bool twelveHour = f.contains(QLatin1String("ampm"), Qt::CaseInsensitive) ||
                            f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    f.replace(QLatin1String("ampm"), QLatin1String("AP"), Qt::CaseInsensitive);
    f.replace(QLatin1String("am/pm"), QLatin1String("ap"), Qt::CaseInsensitive);
    f.replace(QLatin1String("nn"), QLatin1String("mm"));
    // With an AM/PM marker the hours count 1..12 whatever their letter case.
    if (twelveHour)
        f.replace(QLatin1String("HH"), QLatin1String("h"))
            .replace(QLatin1String("hh"), QLatin1String("h"));
    return f;
}

QString localAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}
} // namespace

MainWindow::MainWindow(AppSettings& settings, const CommandLine& commandLine, QString settingsPath)
    : settings_(settings), commandLine_(commandLine), settingsPath_(std::move(settingsPath)) {
    create();
}

MainWindow::~MainWindow() {
    // The playlist, the player and the editor's preview use the view: they
    // go first.
    if (cueListEditing_)
        cueListEditing_->detachPlayer();
    if (positionLink_) {
        positionLink_->setPlayer(nullptr, nullptr, nullptr);
        positionLink_->setVideo(nullptr);
    }
    services_.playlist.reset();
    services_.player.reset();
}

// Main window creation, in the order the program's start-up needs.
void MainWindow::create() {
    // 1. The number format is fixed by the helpers ("." decimal); nothing here
    // reads the system's regional settings.
    // 6. Settings were read by main(); apply what belongs to the window.
    setLogLevel(settings_.logging);
    resize(settings_.width, settings_.height);
    move(settings_.left, settings_.top);

    // The window: the cue list grid inside its group, the clock above it.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    clockLabel_ = new QLabel(central);
    clockLabel_->setObjectName(QStringLiteral("Clock"));
    QFont clockFont = clockLabel_->font();
    clockFont.setPointSize(20);
    clockFont.setBold(true);
    clockLabel_->setFont(clockFont);
    QPalette pal = clockLabel_->palette();
    pal.setColor(QPalette::WindowText, colorOf(settings_.clkColor, pal));
    clockLabel_->setPalette(pal);
    // The machine's master volume ("Windows Volume").
    auto* mVolCaption = new QLabel(QStringLiteral("Master Volume"), central);
    mVol_ = new QSlider(Qt::Horizontal, central);
    mVol_->setObjectName(QStringLiteral("MVol"));
    mVol_->setRange(0, 100);
    mVol_->setFixedWidth(160);
    mVolLabel_ = new QLabel(central);
    mVolLabel_->setMinimumWidth(32);
    top->addWidget(mVolCaption);
    top->addWidget(mVol_);
    top->addWidget(mVolLabel_);
    top->addStretch(1);
    top->addWidget(clockLabel_);
    showTimer_ = new ShowTimer(clockLabel_, central);
    top->addWidget(showTimer_->timerLabel());
    top->addWidget(showTimer_->cpuIndicator());
    top->addWidget(showTimer_->focusIndicator());
    layout->addLayout(top);

    cueGroup_ = new QGroupBox(central);
    cueGroup_->setObjectName(QStringLiteral("CueListGroup"));
    auto* groupLayout = new QVBoxLayout(cueGroup_);
    cueList_ = new CueListView(listSelection_, cueGroup_);
    model_ = new CueListModel(show_.table(), this);
    cueList_->setCueModel(model_);
    groupLayout->addWidget(cueList_);
    layout->addWidget(cueGroup_, 1);
    transport_ = new TransportBar(central);
    layout->addWidget(transport_);
    setCentralWidget(central);

    // 8. Cue list font and row height; 10. the column widths of the run mode.
    cueList_->setListFont(fontOfSpec(settings_.font));
    cueList_->followRunMode(&settings_.runMode);
    cueListDisplay_ = new CueListDisplay(
        {central, cueList_, cueGroup_, clockLabel_, transport_}, settings_,
        [this] {
            if (!show_.path().isEmpty())
                ReadCues();
        },
        [this](int color) {
            if (playerView_)
                playerView_->setClockFontColor(color);
        },
        this);
    connect(cueList_, &CueListView::editRequested, this, [this] { EditClick(); });
    connect(cueList_, &CueListView::deleteRequested, this, [this] { DeleteClick(); });

    // 11. Caption, recent files.
    setWindowTitle(kCaptionPrefix + QStringLiteral("Please Open your Cue file"));
    // Every port the subsystems open listens where the settings say and lets
    // in whom the show lock allows.
    ShowLock::applySettings(settings_);
    buildMenus();
    // The "Cue List " group's commands, the edit dialog and dropped files.
    cueListEditing_ = std::make_unique<CueListEditing>(*this, settings_, settingsPath_);
    layout->insertWidget(layout->indexOf(transport_), cueListEditing_->group());

    // 7. The current cue file: the last one, or the one named on the command line.
    show_.setProgramFolder(QCoreApplication::applicationDirPath());
    QString current = settings_.lastCueFile;
    if (!commandLine_.cueFile.isEmpty())
        current = resolveCueArgument(commandLine_.cueFile, QCoreApplication::applicationDirPath());
    if (current == QLatin1String("No File"))
        current.clear();
    show_.setPath(current);

    // 12.-21. The subsystems, in their start-up order.
    subsystems_ = createSubsystems(services_);
    StartContext context{settings_, commandLine_, show_, services_, settingsPath_};
    for (auto& s : subsystems_)
        s->start(context);
    // 13. The master volume slider shows what start-up chose.
    mVol_->setValue(services_.audio ? services_.audio->masterSlider() : settings_.masterLevel);
    mVolLabel_->setText(QString::number(mVol_->value()));
    connect(mVol_, &QSlider::valueChanged, this, &MainWindow::MVolChange);
    if (services_.audio)
        curveActions_[static_cast<int>(services_.audio->volumeCurve())]->setChecked(true);
    createPlayer();
    createOperatorControls();
    // The "Next" and "Playing" panels above the transport.
    showStatus_ = new ShowStatus(
        show_.table(), [this] { return selectedRow(); }, *model_, central);
    if (services_.audio)
        showStatus_->setEngine(&services_.audio->engine());
    showStatus_->setListFont([this] { return cueList_->font(); });
    layout->insertWidget(layout->indexOf(transport_), showStatus_);
    // The output meters beside the master volume.
    // (Options > "Output Meters" shows them.)
    auto* meters = meters_ = new OutputMeters(central);
    meters->setVisible(settings_.outputMeters);
    if (services_.audio)
        meters->setEngine(&services_.audio->engine());
    top->insertWidget(top->indexOf(mVolLabel_) + 1, meters);
    // The remote endpoints' indicator, "OSC" mark, menu items and messages;
    // what a remote sent that could not be done shows beside the master volume.
    auto* remoteNotice = notice_ = new RemoteNotice(central);
    top->insertWidget(top->indexOf(mVolLabel_) + 1, remoteNotice, 20);
    // The running show's own notices (a playlist entry passed over) show there too.
    if (playerView_)
        playerView_->onNotice = [remoteNotice](const QString& title, const QString& text) {
            remoteNotice->showNotice(title, text);
        };
    for (auto& sub : subsystems_)
        if (auto* r = dynamic_cast<RemoteSubsystem*>(sub.get()))
            (remote_ = r)->attach(this, top, playerView_.get(), remoteNotice);
    // Remote commands wait until the show is read and its first cue armed
    // (the first activation); one taken earlier would be undone by that arming.
    if (remote_)
        remote_->interpreter().holdCommands();
    // Notices of the links (a video player's error, a player gone silent)
    // go the same way as the remote's: the notice line, and standard error
    // in batch mode.
    if (playerView_ && remote_)
        playerView_->onNotice = [r = remote_](const QString& title, const QString& text) {
            r->showNotice(title, text);
        };
    for (auto& sub : subsystems_)
        if (auto* v = dynamic_cast<VideoSubsystem*>(sub.get()); v && playerView_) {
            (video_ = v)->attach(*playerView_, remote_ ? &remote_->host() : nullptr, this);
            if (positionLink_)
                positionLink_->setVideo(v->link());
            if (fileCommands_)
                fileCommands_->closeVideoPlayers = [v] { v->leaveShow(); };
        }
    // The DMX output and lighting controller reach the player; "LightingOK".
    for (auto& sub : subsystems_)
        if (auto* l = dynamic_cast<LightingSubsystem*>(sub.get()))
            l->attach(this, top, remote_);
    for (auto& sub : subsystems_)
        sub->windowReady(this, top);

    // 18. The clock.
    clockFormat_ = qtClockFormat(settings_.clock);
    clockTimer_.setInterval(250);
    connect(&clockTimer_, &QTimer::timeout, this, &MainWindow::tickClock);
    clockTimer_.start();
    tickClock();

    cueListDisplay_->SetColor();

    if (logLevel() > 0)
        Log(QStringLiteral("Main loaded."));
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* newFile = file->addAction(QStringLiteral("&New Cue File"));
    file->addAction(QStringLiteral("&Open Cue File"), this, &MainWindow::OpenCueFileClick);
    QMenu* recent = file->addMenu(QStringLiteral("&Most Recent files"));
    recent->setObjectName(QStringLiteral("MostRecentFiles"));
    file->addAction(QStringLiteral("&Backup/Save as ..."), this, &MainWindow::BackupSaveAsClick);
    file->addSeparator();
    fileTools_ = new FileToolsMenu(*this);
    fileTools_->addTo(file);
    file->addSeparator();
    QAction* quickCheck = file->addAction(QStringLiteral("&Quick Cue Check"));
    QAction* slowCheck = file->addAction(QStringLiteral("&Slow Cue Check"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Exit"), this, &QWidget::close);
    buildOperatorMenus(newFile, recent, quickCheck, slowCheck);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    autoOpenAction_ = options->addAction(QStringLiteral("Auto Open Cue File"));
    autoOpenAction_->setCheckable(true);
    autoOpenAction_->setChecked(settings_.autoOpen);
    connect(autoOpenAction_, &QAction::toggled, this, [this](bool on) { settings_.autoOpen = on; });
    showLock_ = new ShowLock(settings_, this);
    showLock_->addTo(options);
    if (remote_)
        connect(showLock_, &ShowLock::lockChanged, remote_, &RemoteSubsystem::showLockChanged);

    QMenu* master = options->addMenu(QStringLiteral("Set Master Volume"));
    auto* masterGroup = new QActionGroup(this);
    QAction* fromCueFile = master->addAction(QStringLiteral("From Cue File"));
    fromCueFile->setToolTip(QStringLiteral("Master Volume set by last cue"));
    QAction* fromStart = master->addAction(QStringLiteral("From Program Start"));
    fromStart->setToolTip(QStringLiteral("Master Volume set by last use"));
    for (QAction* a : {fromCueFile, fromStart}) {
        a->setCheckable(true);
        masterGroup->addAction(a);
    }
    (settings_.setMVol ? fromStart : fromCueFile)->setChecked(true);
    connect(fromCueFile, &QAction::triggered, this, [this] { settings_.setMVol = false; });
    connect(fromStart, &QAction::triggered, this, [this] { settings_.setMVol = true; });

    QMenu* curve = options->addMenu(QStringLiteral("Set Volume Curve"));
    auto* curveGroup = new QActionGroup(this);
    const char* curveNames[3] = {"Linear", "Logarithmic", "Extended Fade"};
    for (int i = 0; i < 3; ++i) {
        curveActions_[i] = curve->addAction(QString::fromLatin1(curveNames[i]));
        curveActions_[i]->setCheckable(true);
        curveGroup->addAction(curveActions_[i]);
        connect(curveActions_[i], &QAction::triggered, this, [this, i] { setVolumeCurve(i); });
    }
    curveActions_[std::clamp(settings_.volumeCurve, 0, 2)]->setChecked(true);
    cueListDisplay_->buildMenus(options);
    buildOptionMenus(options);
    defaults_ = new DefaultsLink(*this, settings_, settingsPath_);
}

// Arming and GO: the player acts on the grid's selection; the Play button,
// the Play key, double clicks and hot keys reach it here.
void MainWindow::createPlayer() {
    if (!services_.audio)
        return;
    playerView_ = std::make_unique<MainPlayerView>(
        *model_, *transport_,
        [this](int row) {
            selectingFromPlayer_ = true;
            selectRow(row);
            selectingFromPlayer_ = false;
            cueList_->Scroll();
        },
        [this] { cueList_->setFocus(); });
    services_.player =
        std::make_unique<playback::Player>(*services_.audio, show_.table(), *playerView_);
    playback::PlayerSettings& ps = services_.player->settings();
    ps.playCaption = settings_.playCaption;
    ps.buildStatic = settings_.runMode == 3;
    ps.bumpWait = settings_.bumpWait;
    ps.fadeDur = settings_.fadeDur;
    ps.oscHost = settings_.oscHost;
    ps.oscSendPort = settings_.oscSend;

    connect(cueList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { CuelistRowChanged(current.row()); });
    connect(cueList_, &QAbstractItemView::doubleClicked, this, [this] { CuelistDblClick(); });
    connect(cueList_, &CueListView::rowClicked, this, [this](int row) {
        // Play-button sync: the secondary follows the operator's click.
        if (const auto& sync = services_.player->links().syncSend)
            sync(QStringLiteral("goto ") + QString::number(row + 1));
        services_.player->setSelectedRow(row);
        services_.player->ClickCueList();
    });
    playback::Player* p = services_.player.get();
    cueListEditing_->attachPlayer(*p, *services_.audio, *playerView_);
    positionLink_ = std::make_unique<PositionLink>(*transport_->cueTimeLabel(), *cueList_,
                                                   transport_->timeLeftLabel());
    positionLink_->setPlayer(p, services_.audio.get(), &show_.table());
    playerView_->onResetPositionWindow = [this] { positionLink_->reset(); };
    services_.playlist =
        std::make_unique<playback::Playlist>(*p, *services_.audio, show_.table(), *playerView_);
    playRequests_ = new PlayRequests([this] { return services_.player.get(); }, this);
    connect(transport_->playButton(), &QPushButton::clicked, this, [this] {
        if (logLevel() > 0)
            Log(QStringLiteral("Play click"));
        playRequests_->go(QStringLiteral("button"), [this] { playerView_->focusMain(); });
    });
    const std::pair<QPushButton*, void (playback::Player::*)()> buttons[] = {
        {transport_->pauseButton(), &playback::Player::btnPauseClick},
        {transport_->resumeButton(), &playback::Player::btnResumeClick},
        {transport_->stopButton(), &playback::Player::btnStopClick},
        {transport_->rewindButton(), &playback::Player::btnRewindClick},
        {transport_->fadeButton(), &playback::Player::btnFadeClick},
        {transport_->fadeAllButton(), &playback::Player::FadeAllClick},
        {transport_->stopAllButton(), &playback::Player::btnStopAllClick}};
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [p, handler = handler] { (p->*handler)(); });
    connect(transport_->leftSlider(), &QSlider::valueChanged, this, [p] { p->RxSlider1Change(); });
    connect(transport_->rightSlider(), &QSlider::valueChanged, this, [p] { p->RxSlider2Change(); });
    connect(transport_->panSlider(), &QSlider::valueChanged, this,
            [p](int v) { p->Pan1Change(v); });
    p->setStopAll([p] { p->btnStopAllClick(); });
    p->transport().cueFile = &show_.file();
    p->transport().theatreRunMode = settings_.runMode == 1 || settings_.runMode == 5;
    playerView_->setClockFontColor(settings_.clkColor);
    p->setTimerCountsDown(settings_.timerDir);
    p->startMinuteWatch();
    transport_->linkedBox()->setChecked(settings_.linked);
    connect(transport_->linkedBox(), &QCheckBox::toggled, this,
            [this](bool on) { settings_.linked = on; });
    // The right button on Pause freezes a fade; on a level slider it saves the level.
    for (QObject* o : {static_cast<QObject*>(transport_->pauseButton()),
                       static_cast<QObject*>(transport_->leftSlider()),
                       static_cast<QObject*>(transport_->rightSlider())})
        o->installEventFilter(this);
    cueList_->installEventFilter(this);
}

void MainWindow::CuelistRowChanged(int row) {
    // A click arms through the list's rowClicked, with its wait.
    if (selectingFromPlayer_ || cueList_->selectingByMouse() || !services_.player ||
        !show_.table().isRow(row))
        return;
    services_.player->setSelectedRow(row);
    services_.player->CueListClicked();
}

void MainWindow::CuelistDblClick() {
    if (playRequests_)
        playRequests_->go(QStringLiteral("Dbl click"));
    if (playerView_)
        playerView_->setBusyCursor(false);
}

// Every key of the window passes the operator's key map first (the window
// sees keys before its controls); see OperatorKeys.
bool MainWindow::handlePlayKeys(QKeyEvent* key) {
    return operatorKeys_ && operatorKeys_->keyDown(key);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this || QApplication::activePopupWidget())
            return QMainWindow::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyRelease) {
            if (operatorKeys_)
                operatorKeys_->keyUp(key);
            return QMainWindow::eventFilter(watched, event);
        }
        struct Depth {
            int& n;
            explicit Depth(int& d) : n(++d) {}
            ~Depth() { --n; }
        } inKey(keyDepth_);
        if (handlePlayKeys(key))
            return true;
    }
    // The wheel over a level slider moves it by the wheel step, one notch at a time.
    if (services_.player && event->type() == QEvent::Wheel &&
        (watched == transport_->leftSlider() || watched == transport_->rightSlider())) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0)
            services_.player->RxSliderMouseWheel(watched == transport_->leftSlider() ? 1 : 2,
                                                 delta > 0);
        return true;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (services_.player && (press || release)) {
        const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        if (watched == transport_->pauseButton()) {
            if (press)
                services_.player->btnPauseMouseDown(right);
            else
                services_.player->btnPauseMouseUp(right);
        } else if (release && right &&
                   (watched == transport_->leftSlider() || watched == transport_->rightSlider())) {
            const show::ShowChange change(show_, QStringLiteral("Volume change"));
            services_.player->RxSliderMouseUp(true);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The cue list commands (app/CueListEditing).
void MainWindow::AddClick() {
    cueListEditing_->add();
}
void MainWindow::InsertClick() {
    cueListEditing_->insert();
}
void MainWindow::EditClick() {
    cueListEditing_->edit();
}
void MainWindow::DeleteClick() {
    cueListEditing_->deleteSelected();
}
void MainWindow::CopyClick() {
    cueListEditing_->copy();
}
void MainWindow::PasteClick() {
    cueListEditing_->paste();
}

int MainWindow::masterLevel() const {
    return mVol_ ? mVol_->value() : 0;
}

void MainWindow::MVolChange(int value) {
    mVolLabel_->setText(QString::number(value));
    if (services_.audio)
        services_.audio->setMasterSlider(value);
    settings_.masterLevel = value;
}

// LinearClick, Logarithmic1Click and ExtFade1Click.
void MainWindow::setVolumeCurve(int curve) {
    settings_.volumeCurve = curve;
    if (services_.audio)
        services_.audio->setVolumeCurve(static_cast<playback::VolumeCurveChoice>(curve));
}

void MainWindow::tickClock() {
    clockLabel_->setText(QTime::currentTime().toString(clockFormat_));
}

show::ReadHooks MainWindow::readHooks() {
    show::ReadHooks h;
    h.beginTableChange = [this] {
        // A re-read of the show that is running: the cues' runtime slots
        // (channels, mixers, what plays) are kept through the rebuild.
        rereading_ = !readPath_.isEmpty() && readPath_ == show_.path();
        runtimeBeforeRead_.clear();
        if (rereading_)
            for (int r = 0; r < show_.table().rowCount(); ++r)
                runtimeBeforeRead_.push_back(show_.table().runtime(r));
        model_->beginTableChange();
    };
    h.endTableChange = [this] {
        // Rows that moved (insert, delete, paste) were stopped before: only a
        // table of the same length gets its slots back.
        show::CueTable& t = show_.table();
        if (rereading_ && static_cast<int>(runtimeBeforeRead_.size()) == t.rowCount())
            for (int r = 0; r < t.rowCount(); ++r)
                t.runtime(r) = runtimeBeforeRead_[static_cast<std::size_t>(r)];
        runtimeBeforeRead_.clear();
        model_->endTableChange();
        // At once: the read still waits a moment, and a list without a
        // current line takes the first one when it gets the keyboard.
        if (rereading_ && services_.player)
            restoreSelectionAfterRead();
    };
    h.offerMasterLevel = [this](int level) {
        // "From Cue File": the slider rises to the largest level stored in the show.
        if (!settings_.setMVol && level > mVol_->value())
            mVol_->setValue(std::min(level, 100));
    };
    h.captionChanged = [this] { updateCaption(); };
    h.startVideoPlayers = [this](const show::ShowFacts& facts) {
        if (video_)
            video_->showRead(facts, show_.path());
    };
    h.disableWebRemote = [this] {
        if (remote_)
            remote_->disableWebRemote();
    };
    h.finished = [this] {
        auto* p = services_.player.get();
        const bool sameShow = !readPath_.isEmpty() && readPath_ == show_.path();
        readPath_ = show_.path();
        if (!p)
            return;
        p->setCueFolder(show_.folder());
        if (sameShow)
            return;
        // A new show: no cue is current any more, and the first arming stops
        // whatever still plays.
        playback::EngineState& st = p->state();
        st.lastSoundRow = st.lastVideoRow = st.displayedRow = st.fadingRow = st.lastEndedRow = -1;
        st.stopAllPending = true;
    };
    return h;
}

// The grid lost its current line with the rebuild: it goes back to the
// player's selection without arming anything (the cue armed there is still
// the one armed, and a cue playing there plays on).
void MainWindow::restoreSelectionAfterRead() {
    playback::EngineState& st = services_.player->state();
    if (show_.table().rowCount() == 0)
        return;
    if (!show_.table().isRow(st.selectedRow))
        st.selectedRow = std::clamp(st.selectedRow, 0, show_.table().lastRow());
    selectingFromPlayer_ = true;
    selectRow(st.selectedRow);
    selectingFromPlayer_ = false;
}

bool MainWindow::cuesRunning() const {
    const show::CueTable& t = show_.table();
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.runtime(r).active || t.runtime(r).fadeToPause)
            return true;
    return false;
}

bool MainWindow::inCommand() const {
    return keyDepth_ > 0 || (playRequests_ && playRequests_->executing());
}

void MainWindow::armAfresh(int row) {
    playback::Player* p = services_.player.get();
    if (!p || !show_.table().isRow(row))
        return;
    selectingFromPlayer_ = true;
    p->setSelectedRow(row);
    selectingFromPlayer_ = false;
    const show::RowRuntime& rt = show_.table().runtime(row);
    if (rt.active || rt.fadeToPause)
        return;
    playback::EngineState& st = p->state();
    const bool quiet = st.quietArming;
    st.quietArming = true;
    p->ClickCueList();
    st.quietArming = quiet;
}

void MainWindow::ReadCues() {
    show_.readCues(readHooks());
}

void MainWindow::updateCaption() {
    const QString path = show_.path();
    const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
    setWindowTitle(kCaptionPrefix + QStringLiteral("using ") +
                   (exists ? path : QStringLiteral("No File")));
    cueGroup_->setEnabled(exists);
}

void MainWindow::writeLastCueFile() {
    settings_.lastCueFile = show_.path();
    IniFile ini(settingsPath_);
    ini.writeString(QStringLiteral("CueFile"), QStringLiteral("Last"), settings_.lastCueFile);
    QString error;
    if (!ini.save(&error))
        Log(QStringLiteral("Cannot write the settings: ") + error);
}

void MainWindow::openCurrentCueFile() {
    // Remote commands wait while another show is read and its first cue armed.
    remote::CommandInterpreter* interpreter = remote_ ? &remote_->interpreter() : nullptr;
    const bool hold = interpreter && !interpreter->holding();
    if (hold)
        interpreter->holdCommands();
    struct Release {
        remote::CommandInterpreter* interpreter;
        ~Release() {
            if (interpreter)
                interpreter->releaseCommands();
        }
    } release{hold ? interpreter : nullptr};
    cueGroup_->setEnabled(false);
    ReadCues();
    if (!show_.loadFinished() || show_.path().isEmpty())
        return;
    cueGroup_->setEnabled(true);
    updateCaption();
    writeLastCueFile();
    addRecentFile(show_.path());
    if (show_.table().rowCount() > 0)
        selectRow(0);
    if (auto* sync = subsystem<SyncSubsystem>())
        sync->showOpened();
    emit showOpened(show_.path());
}

void MainWindow::openCueFile(const QString& path) {
    if (!show_.path().isEmpty())
        show_.backups().request(show_, true, false);
    show_.setPath(path);
    openCurrentCueFile();
}

void MainWindow::requestBackup(bool force) {
    // The copy closes the cue file; it is read again through the window's
    // own hooks, so that the list and the running cues follow.
    show_.backups().request(show_, force, false);
    if (!show_.path().isEmpty() && !show_.file().isOpen())
        ReadCues();
}

int MainWindow::selectedRow() const {
    const QModelIndex i = cueList_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void MainWindow::selectRow(int row) {
    if (!show_.table().isRow(row))
        return;
    cueList_->setCurrentIndex(model_->index(row, CueListModel::Description));
    cueList_->scrollTo(model_->index(row, 0));
}

void MainWindow::addRecentFile(const QString& path) {
    recentFiles_->add(path);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!deferredPosted_) {
        deferredPosted_ = true;
        QMetaObject::invokeMethod(this, &MainWindow::deferredStart, Qt::QueuedConnection);
        cueList_->setFocus();
    }
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && deferredPosted_)
        QMetaObject::invokeMethod(this, &MainWindow::activation, Qt::QueuedConnection);
    return QMainWindow::event(event);
}

void MainWindow::appendMidiOutputType() {
    if (!typeList_.items.isEmpty() && !typeList_.items.contains(QStringLiteral("Midi Output"))) {
        typeList_.items << QStringLiteral("Midi Output");
        typeList_.codes.push_back(show::CueCode::Midi);
    }
}

void MainWindow::deferredStart() {
    if (logLevel() > 0) {
        Log(QStringLiteral(" I am \"") + QHostInfo::localHostName() + QStringLiteral("\""));
        Log(QStringLiteral(" IP: ") + localAddress());
    }
    for (auto& s : subsystems_)
        s->deferredStart();
    // Windows on a display without a window manager (or offscreen) may never
    // be activated; the first activation's work must still happen.
    if (!firstActivationRun_)
        activation();
}

void MainWindow::activation() {
    if (closed_)
        return;
    const bool first = !firstActivationRun_;
    firstActivationRun_ = true;
    if (typeList_.items.isEmpty()) {
        typeList_ = show::buildTypeList(!settings_.midiOutPort.isEmpty() &&
                                            settings_.midiOutPort != QLatin1String("None"),
                                        settings_.lightPort == 5085);
        advanceList_ = show::advanceModes();
    }
    const bool wanted = settings_.autoOpen || !commandLine_.cueFile.isEmpty();
    if (first && wanted && !show_.path().isEmpty()) {
        if (!show_.reading() && !show_.loadFinished())
            ReadCues();
        Wait(100);
        if (show_.loadFinished() && !show_.path().isEmpty()) {
            cueGroup_->setEnabled(true);
            updateCaption();
            writeLastCueFile();
            addRecentFile(show_.path());
            selectRow(0);
            if (auto* sync = subsystem<SyncSubsystem>())
                sync->showOpened();
            emit showOpened(show_.path());
        }
    }
    if (first) {
        if (remote_)
            remote_->interpreter().releaseCommands();
        emit firstActivationDone();
    }
}

void MainWindow::OpenCueFileClick() {
    fileCommands_->openCueFile();
}

void MainWindow::BackupSaveAsClick() {
    if (show_.path().isEmpty())
        return;
    const bool media =
        ask(QStringLiteral("Include Sound & Video Files?"),
            QStringLiteral("Would you like to copy all the sound and video files as well?\rThe "
                           "backup Cue File will be changed accordingly."),
            MsgKind::Question, BtnYes | BtnNo, BtnNo) == BtnYes;
    QString target = QFileDialog::getSaveFileName(
        this,
        QStringLiteral("Backup File Location and Name (start with \"\\newdirname\\\" for a new "
                       "directory too)"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Shows")),
        QStringLiteral("Cue Files (*.cue *.CUE);;All Files (*)"));
    if (target.isEmpty())
        return;
    target = target.section(QLatin1Char('\r'), 0, 0);
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(show_.path()).absoluteFilePath()) {
        tell(QStringLiteral("File Name Error"),
             QStringLiteral("To be a backup, the new file must either have a different name or "
                            "location."),
             MsgKind::Error);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    if (!show::backupSaveAs(show_, target, media, &error))
        tell(QStringLiteral("Backup problem"), error, MsgKind::Error);
    ReadCues();
    QApplication::restoreOverrideCursor();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        closeQuery();
        shutdownClose();
    }
    event->accept();
}

void MainWindow::closeQuery() {
    clockTimer_.stop();
    // A dialog left open closes first, with no questions.
    if (cueListEditing_)
        cueListEditing_->dialog().closeForShutdown();
    if (!show_.path().isEmpty())
        show_.backups().request(show_, true, false);
    for (auto& s : subsystems_)
        s->closeQuery(settings_);
}

void MainWindow::shutdownClose() {
    for (auto it = subsystems_.rbegin(); it != subsystems_.rend(); ++it)
        (*it)->close();
    // A new cue file that never received a cue is removed; a file that holds
    // records is never deleted here.
    show_.file().close();
    if (!show_.path().isEmpty() && show_.table().rowCount() == 0 &&
        QFileInfo(show_.path()).isFile() && QFileInfo(show_.path()).size() == 0) {
        QFile::remove(show_.path());
        show_.setPath(QString());
    }
    const bool normal =
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    if (normal) {
        settings_.top = y();
        settings_.left = x();
        settings_.width = width();
        settings_.height = height();
    }
    if (!show_.path().isEmpty())
        settings_.lastCueFile = show_.path();
    IniFile ini(settingsPath_);
    settings_.saveAtShutdown(ini, normal);
    optionsMenu_->writeAtShutdown(ini);
    QString error;
    if (!ini.save(&error))
        std::fprintf(stderr, "Cannot write the settings %s: %s\n", qPrintable(settingsPath_),
                     qPrintable(error));
}

} // namespace tessaly
