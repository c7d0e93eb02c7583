/*
 * Runs a show check off the GUI thread and lists the problems it finds. gatherSurroundings() reads
 * the state of the audio devices, the player's links, video slots and remote ports from the
 * window; runCheck() copies the table, the folder and that state into a worker thread that calls
 * playback::checkShow, and the result returns to showResults() through a call queued to the
 * dialog's thread. checking_ keeps a second check from starting while one runs, and openProblem()
 * selects and edits the cue of an activated line.
 */
#include "app/ShowCheckWindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/CueListEditing.h"
#include "app/MainWindow.h"
#include "app/RemoteSubsystem.h"
#include "app/VideoSubsystem.h"
#include "core/Log.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "remote/UdpEndpoints.h"
#include "remote/WebRemoteServer.h"
#include "video/PlayerServers.h"
#include "video/VideoLink.h"

namespace tessaly {

namespace {
// Why a UDP port cannot be taken now; empty when it can.
QString udpPortProblem(int port) {
    // Binding succeeds only when nothing holds the port, so success means the program is not
    // listening there; on failure the socket's error text says why. The probe closes when it
    // leaves scope.
    QUdpSocket probe;
    if (probe.bind(QHostAddress::AnyIPv4, static_cast<quint16>(port)))
        return QStringLiteral("the program is not listening on it");
    return probe.errorString();
}
} // namespace

playback::CheckSurroundings gatherSurroundings(MainWindow& window) {
    playback::CheckSurroundings a;
    const AppSettings& s = window.settings();
    a.defaultDevice = s.device;
    if (playback::AudioDevices* audio = window.services().audio.get()) {
        a.deviceNames = audio->deviceNames();
        a.auditionDevice = audio->auditionDevice();
    }
    if (playback::Player* p = window.services().player.get()) {
        const playback::Links& l = p->links();
        a.midiOut = l.midi && l.midi->isOpen();
        a.mixerRange = l.mixer && l.mixer->rangeEnd() > 0;
        a.dmxOut = l.dmx && l.dmx->isOpen();
        a.lightingController = l.lighting && l.lighting->isConnected();
    }
    if (VideoSubsystem* v = window.subsystem<VideoSubsystem>(); v && v->link()) {
        const video::VideoLink& link = *v->link();
        a.mainVideo = link.connected(video::MainSlot);
        a.secondaryVideo = link.connected(video::SecondarySlot);
        // Each network slot sets one bit: slots 1 and 3 connected give mask 5.
        for (int n = 1; n <= 4; ++n)
            if (link.connected(video::networkSlot(n)))
                a.networkVideoMask |= 1 << (n - 1);
    }
    if (RemoteSubsystem* r = window.remote()) {
        // A port is reported only when it should be open but is not: OSC when a listen port is
        // set, the web remote when it is enabled.
        if (s.oscListen > 0 && !r->udp().listening())
            a.ports.push_back({QStringLiteral("OSC and remote commands"), s.oscListen,
                               udpPortProblem(s.oscListen)});
        if (r->webRemoteEnabled() && !r->webServer().isListening())
            a.ports.push_back({QStringLiteral("web remote"), RemoteSubsystem::kWebSocketPort,
                               QStringLiteral("the web remote's server is not listening")});
    }
    return a;
}

ShowCheckWindow::ShowCheckWindow(MainWindow& window) : QDialog(&window), window_(window) {
    setObjectName(QStringLiteral("ShowCheck"));
    setWindowTitle(QStringLiteral("Check show"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("ShowCheckSummary"));
    layout->addWidget(summary_);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ShowCheckList"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Cue"), QStringLiteral("Problem")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    list_->setToolTip(QStringLiteral("Double click a line to open its cue"));
    layout->addWidget(list_, 1);
    // A double click on a line, or Enter on it, opens its cue.
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { openProblem(list_->indexOfTopLevelItem(item)); });
    auto* buttons = new QHBoxLayout;
    auto* again = again_ = new QPushButton(QStringLiteral("Check &again"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    // Enter belongs to the list's lines, not to a default button.
    for (QPushButton* b : {again, close})
        b->setAutoDefault(false);
    connect(again, &QPushButton::clicked, this, &ShowCheckWindow::runCheck);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addStretch(1);
    buttons->addWidget(again);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(720, 360);
}

ShowCheckWindow::~ShowCheckWindow() {
    // The worker captured this, so it must end before the dialog does.
    if (worker_.joinable())
        worker_.join();
}

void ShowCheckWindow::runCheck() {
    // A second request while checking only brings the window forward.
    if (checking_) {
        show();
        raise();
        return;
    }
    // A finished thread must still be joined before worker_ is assigned again; assigning to a
    // joinable std::thread terminates the program.
    if (worker_.joinable())
        worker_.join();
    show::Show& s = window_.currentShow();
    const QString name =
        s.path().isEmpty() ? QStringLiteral("no show is open") : QFileInfo(s.path()).fileName();
    list_->clear();
    summary_->setText(QStringLiteral("Checking %1 ...").arg(name));
    show();
    raise();
    // With no show open, empty results are shown at once, with no thread.
    if (s.path().isEmpty()) {
        showResults({}, name);
        return;
    }
    checking_ = true;
    again_->setEnabled(false);
    // The thread works on copies: the show may be read again meanwhile.
    worker_ = std::thread(
        [this, table = s.table(), folder = s.folder(), around = gatherSurroundings(window_), name] {
            std::vector<playback::ShowProblem> found =
                playback::checkShow(table, folder, around, playback::probeMedia);
            // The result is moved into a call queued to the dialog's thread, since widgets may
            // only be touched there.
            QMetaObject::invokeMethod(
                this,
                [this, found = std::move(found), name]() mutable {
                    showResults(std::move(found), name);
                },
                Qt::QueuedConnection);
        });
}

void ShowCheckWindow::showResults(std::vector<playback::ShowProblem> problems,
                                  const QString& name) {
    checking_ = false;
    again_->setEnabled(true);
    problems_ = std::move(problems);
    list_->clear();
    for (const playback::ShowProblem& p : problems_) {
        auto* item =
            new QTreeWidgetItem({p.row >= 0 ? QString::number(p.row + 1) : QString(), p.text});
        item->setToolTip(1, p.text);
        list_->addTopLevelItem(item);
    }
    // Example: 3 problems give "3 problems found in name:", one gives "1 problem found in name:".
    summary_->setText(problems_.empty()
                          ? QStringLiteral("No problems found in %1.").arg(name)
                          : QStringLiteral("%1 found in %2:")
                                .arg(problems_.size() == 1
                                         ? QStringLiteral("1 problem")
                                         : QStringLiteral("%1 problems").arg(problems_.size()),
                                     name));
    if (logLevel() > 0) {
        Log(QStringLiteral("Show check: %1 problem(s)").arg(problems_.size()));
        for (const playback::ShowProblem& p : problems_)
            Log(QStringLiteral("Show check: cue %1: %2")
                    .arg(p.row >= 0 ? QString::number(p.row + 1) : QStringLiteral("-"), p.text));
    }
    // With the first line current and the list focused, Enter opens it at once.
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    list_->setFocus();
}

void ShowCheckWindow::openProblem(int index) {
    // index is a list line; showResults adds one line per problem, in problems_ order.
    if (index < 0 || index >= static_cast<int>(problems_.size()))
        return;
    const int row = problems_[static_cast<std::size_t>(index)].row;
    // Skips problems without a row, or whose row the table no longer has after the show was read
    // again.
    if (!window_.currentShow().table().isRow(row))
        return;
    window_.listSelection().rangeSelected = false;
    window_.selectRow(row);
    window_.EditClick();
}

} // namespace tessaly
