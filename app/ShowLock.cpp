/*
 * Ties the options menu's lock item and the connections window to the single PeerGate, which holds
 * the state while this class only reflects it. Operator toggles go to both the settings and the
 * gate. Changes the gate reports, possibly from inside a socket handler, are queued through a
 * zero-delay timer, and refresh redraws them on the event loop.
 */
#include "app/ShowLock.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "core/PeerGate.h"

namespace tessaly {

// Copies the listen address, the allow list and the lock flag into the gate. It is static and
// needs no ShowLock, so it can run before any instance exists.
void ShowLock::applySettings(const AppSettings& s) {
    PeerGate& gate = PeerGate::instance();
    gate.setListenAddress(s.listenAddress);
    gate.setAllowed(s.showLockAllow);
    gate.setLocked(s.showLock);
}

ShowLock::ShowLock(AppSettings& settings, QWidget* window) : settings_(settings), window_(window) {
    // The gate may change inside a socket's handler: the list is redrawn
    // from the event loop.
    refreshSoon_.setSingleShot(true);
    refreshSoon_.setInterval(0);
    connect(&refreshSoon_, &QTimer::timeout, this, &ShowLock::refresh);
    PeerGate::instance().setOnChange([this] { refreshSoon_.start(); });
}

ShowLock::~ShowLock() {
    // Clears the gate's callback so that a later change cannot start the timer of a destroyed
    // object.
    PeerGate::instance().setOnChange(nullptr);
}

void ShowLock::addTo(QMenu* options) {
    lock_ = options->addAction(QStringLiteral("Show lock"));
    lock_->setObjectName(QStringLiteral("ShowLock"));
    lock_->setCheckable(true);
    lock_->setChecked(PeerGate::instance().locked());
    // The tooltip's list is read once, here; later changes to the allow list do not update it.
    lock_->setToolTip(QStringLiteral("Only the addresses of the allow list may connect: ") +
                      PeerGate::instance().allowed().join(QStringLiteral(", ")));
    // Updates the settings first, then the gate, then emits the signal. refresh also calls
    // setChecked when the gate changes elsewhere, and that runs this handler too.
    connect(lock_, &QAction::toggled, this, [this](bool on) {
        settings_.showLock = on;
        PeerGate::instance().setLocked(on);
        emit lockChanged(on);
    });
    QAction* list = options->addAction(QStringLiteral("Connections"));
    list->setObjectName(QStringLiteral("Connections"));
    connect(list, &QAction::triggered, this, [this] {
        QWidget* w = connectionsWindow();
        w->show();
        w->raise();
    });
}

QWidget* ShowLock::connectionsWindow() {
    // The window is made once and kept. list_ is a QPointer, so it reads null again if the parent
    // deletes the window, and the next call then builds a new one.
    if (list_)
        return list_;
    auto* w = new QWidget(window_, Qt::Tool);
    w->setObjectName(QStringLiteral("ConnectionsWindow"));
    // Closing only hides the window, so later calls show the same one.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(w);
    tree_ = new QTreeWidget(w);
    tree_->setHeaderLabels(
        {QStringLiteral("Link"), QStringLiteral("Address"), QStringLiteral("Since")});
    tree_->setRootIsDecorated(false);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tree_);
    w->resize(420, 220);
    list_ = w;
    refresh();
    return w;
}

void ShowLock::refresh() {
    // Brings the menu item in line with the gate. setChecked fires the toggled handler above, so
    // the settings follow as well.
    if (lock_ && lock_->isChecked() != PeerGate::instance().locked())
        lock_->setChecked(PeerGate::instance().locked());
    // Before the window exists, only the menu item needs updating.
    if (!list_ || !tree_)
        return;
    list_->setWindowTitle(PeerGate::instance().locked()
                              ? QStringLiteral("Connections (show lock on)")
                              : QStringLiteral("Connections"));
    // Rebuilds every row from the gate's current list instead of patching existing rows.
    tree_->clear();
    for (const PeerGate::Connection& c : PeerGate::instance().connections())
        tree_->addTopLevelItem(
            new QTreeWidgetItem({c.link, c.address, c.since.toString(QStringLiteral("HH:mm:ss"))}));
}

} // namespace tessaly
