#pragma once
// The show lock and the list of connections in the main window. Options >
// "Show lock" lets only the peers of the allow list (setting
// "ShowLockAllow": the video players, the phones, the lighting controller,
// the sync partner) connect to any listening port; Options > "Connections"
// shows who is connected on each link (link, address, since). Both follow
// the program's one PeerGate, which the settings fill at start-up.
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAction;
class QMenu;
class QTreeWidget;
class QWidget;

namespace tessaly {

struct AppSettings;

class ShowLock : public QObject {
    Q_OBJECT
public:
    // The listen address, the lock and its allow list from the settings, to
    // the gate (before any port listens).
    static void applySettings(const AppSettings& settings);

    ShowLock(AppSettings& settings, QWidget* window);
    ~ShowLock() override;
    // "Show lock" and "Connections" into the options menu.
    void addTo(QMenu* options);
    QAction* lockAction() const { return lock_; }
    // The list of connections (made on first use).
    QWidget* connectionsWindow();

signals:
    // The operator switched the lock.
    void lockChanged(bool on);

private:
    void refresh();

    AppSettings& settings_;
    QWidget* window_;
    QAction* lock_ = nullptr;
    QPointer<QWidget> list_;
    QTreeWidget* tree_ = nullptr;
    QTimer refreshSoon_;
};

} // namespace tessaly
