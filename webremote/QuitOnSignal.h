#pragma once
// SIGTERM and SIGINT (tessaly ends the server this way) quit the event loop
// in order: the handler only writes a byte to a socket pair and the event
// loop turns it into QCoreApplication::quit().
#include <QObject>

class QSocketNotifier;

namespace tessaly::webremote {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

    // The number of the signal that asked to quit, 0 before one came.
    int receivedSignal() const { return received_; }

private:
    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};

} // namespace tessaly::webremote
