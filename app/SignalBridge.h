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
    // Catches SIGTERM and SIGINT from now on (the first thing the program
    // does): a signal that comes before the bridge exists waits in the pipe
    // and reaches the bridge once it is made.
    static void catchSignals();

    explicit SignalBridge(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalBridge() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tessaly
