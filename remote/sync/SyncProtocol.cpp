#include "remote/sync/SyncProtocol.h"

#include <algorithm>
#include <QElapsedTimer>

namespace tessaly::remote::sync {

namespace {
const QString kPrefix = QStringLiteral("loadsync ");
// How fast the least delay may creep up: 4 ms a second, far more than two
// quartz clocks drift apart and far less than any stall of the link.
constexpr qint64 kCreepPerSecond = 4;
} // namespace

QString helloLine() {
    return kPrefix + QStringLiteral("hello");
}

QString tickLine(qint64 clock) {
    return kPrefix + QStringLiteral("tick ") + QString::number(clock);
}

QString resyncLine() {
    return kPrefix + QStringLiteral("resync");
}

std::optional<ProtocolLine> parseProtocolLine(const QString& line) {
    if (!line.startsWith(kPrefix))
        return std::nullopt;
    const QString rest = line.mid(kPrefix.size()).trimmed();
    ProtocolLine p;
    if (rest == QLatin1String("hello")) {
        p.kind = ProtocolLine::Kind::Hello;
    } else if (rest == QLatin1String("resync")) {
        p.kind = ProtocolLine::Kind::Resync;
    } else if (rest.startsWith(QLatin1String("tick "))) {
        bool ok = false;
        p.clockMs = rest.mid(5).trimmed().toLongLong(&ok);
        p.kind = ok ? ProtocolLine::Kind::Tick : ProtocolLine::Kind::Unknown;
    }
    return p;
}

qint64 clockMs() {
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

void Lateness::tick(qint64 peerClock, qint64 localClock) {
    lastDelay_ = localClock - peerClock;
    if (!haveBest_) {
        haveBest_ = true;
        best_ = lastDelay_;
        bestAt_ = localClock;
        return;
    }
    const qint64 crept = best_ + (localClock - bestAt_) * kCreepPerSecond / 1000;
    if (lastDelay_ <= crept) {
        best_ = lastDelay_;
        bestAt_ = localClock;
    } else if (crept > best_ + 50) {
        // The least delay moved up by the creep allowed so far.
        best_ = crept;
        bestAt_ = localClock;
    }
}

} // namespace tessaly::remote::sync
