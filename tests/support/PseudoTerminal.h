#pragma once
// A pseudo-terminal pair standing for the USB DMX interface: the program
// opens the terminal's device (slaveName()); this side reads what it wrote
// and can answer as the interface would.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <unistd.h>

#include "core/Wait.h"

namespace tessaly::test {

class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        // A program the test starts must not keep the interface plugged in.
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        if (const char* name = ::ptsname(master_))
            slave_ = QString::fromLocal8Bit(name);
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readMaster(); });
    }
    ~PseudoTerminal() { closeMaster(); }

    bool ok() const { return master_ >= 0 && !slave_.isEmpty(); }
    QString slaveName() const { return slave_; }

    // Everything the program wrote so far.
    QByteArray received;
    // Called with what arrived; may answer with write().
    std::function<void(const QByteArray&)> onData;

    void write(const QByteArray& b) {
        if (master_ >= 0)
            (void)!::write(master_, b.constData(), static_cast<size_t>(b.size()));
    }
    // Waits (event loop running) until at least n bytes have arrived.
    bool waitForBytes(qsizetype n, int timeoutMs = 3000) {
        return WaitUntil([&] { return received.size() >= n; }, timeoutMs);
    }
    QByteArray take(qsizetype n) {
        const QByteArray head = received.left(n);
        received.remove(0, n);
        return head;
    }
    // The interface stops taking data for a while (its buffer full): what the
    // program writes piles up in the terminal until reading goes on.
    void pauseReading(bool paused) {
        paused_ = paused;
        if (notifier_)
            notifier_->setEnabled(!paused);
        if (!paused && master_ >= 0)
            readMaster();
    }
    // The interface is pulled out.
    void closeMaster() {
        notifier_.reset();
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    void readMaster() {
        if (paused_)
            return;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) {
                // The program has not opened its side yet (or closed it).
                if (n < 0 && errno == EIO && notifier_) {
                    notifier_->setEnabled(false);
                    reenable();
                }
                return;
            }
            const QByteArray got(buf, static_cast<qsizetype>(n));
            received.append(got);
            if (onData)
                onData(got);
        }
    }
    // With no one on the other side the master reads EIO at once; look again
    // a little later instead of spinning.
    void reenable() {
        QSocketNotifier* n = notifier_.get();
        QTimer::singleShot(20, n, [this, n] { n->setEnabled(!paused_); });
    }

    int master_ = -1;
    bool paused_ = false;
    QString slave_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tessaly::test
