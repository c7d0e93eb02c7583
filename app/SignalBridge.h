#pragma once
// SIGTERM and SIGINT close the main window the orderly way, as closing it by
// hand would: the signal handler only writes a byte to a pipe, and the event
// loop turns that into a call.
#include <functional>
#include <QObject>

class QSocketNotifier;

namespace tessaly {

class SignalBridge : public QObject {
    Q_OBJECT
public:
    explicit SignalBridge(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalBridge() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tessaly
