/*
 * Holds the program-wide gate for peers: the listen address, the show lock and its allow list, the
 * live connections, and when each datagram refusal was last logged. Every address passes through
 * normalised, so setAllowed, isAllowed, admit and admitDatagram compare one form; setLocked,
 * joined and left call the change callback.
 */
#include "core/PeerGate.h"

#include <QRegularExpression>

#include "core/Log.h"

namespace tessaly {

namespace {
constexpr int kMaxConnectionsListed = 256;
constexpr qint64 kDatagramRefusalLogMs = 60000;
} // namespace

PeerGate& PeerGate::instance() {
    static PeerGate gate;
    return gate;
}

QString PeerGate::normalised(const QString& address) {
    QString a = address.trimmed().toLower();
    if (a.startsWith(QLatin1String("::ffff:")) && a.contains(QLatin1Char('.')))
        a = a.mid(7);
    return a;
}

void PeerGate::setLocked(bool locked) {
    if (locked == locked_)
        return;
    locked_ = locked;
    // The line names the allow list as it stands now, so the list should be set before the lock.
    Log(locked ? QStringLiteral("Show lock on: only ") + allowed_.join(QStringLiteral(", ")) +
                     QStringLiteral(" may connect")
               : QStringLiteral("Show lock off"));
    changed();
}

void PeerGate::setAllowed(const QString& list) {
    allowed_.clear();
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // Duplicates after normalising are dropped; this neither logs nor calls the change callback.
    for (const QString& a : list.split(separators, Qt::SkipEmptyParts))
        if (!allowed_.contains(normalised(a)))
            allowed_ << normalised(a);
}

bool PeerGate::isAllowed(const QString& address) const {
    return allowed_.contains(normalised(address));
}

bool PeerGate::admit(const QString& link, const QString& address) {
    if (!locked_ || isAllowed(address))
        return true;
    Log(QStringLiteral("Show lock: ") + link + QStringLiteral(" connection from ") +
        normalised(address) + QStringLiteral(" refused"));
    return false;
}

bool PeerGate::admitDatagram(const QString& link, const QString& address) {
    if (!locked_ || isAllowed(address))
        return true;
    const QString a = normalised(address);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto last = datagramRefusals_.constFind(a);
    if (last == datagramRefusals_.constEnd() || now - *last >= kDatagramRefusalLogMs) {
        // At 1024 remembered addresses the map is emptied, so an address may be logged again
        // within the minute.
        if (datagramRefusals_.size() >= 1024)
            datagramRefusals_.clear();
        datagramRefusals_.insert(a, now);
        Log(QStringLiteral("Show lock: ") + link + QStringLiteral(" datagrams from ") + a +
            QStringLiteral(" refused"));
    }
    return false;
}

int PeerGate::joined(const QString& link, const QString& address) {
    // The id is used up even when the list is full and the connection is not listed; left() with
    // that id then finds nothing and changes nothing.
    const int id = nextId_++;
    if (static_cast<int>(connections_.size()) < kMaxConnectionsListed) {
        connections_.push_back({id, link, normalised(address), QDateTime::currentDateTime()});
        changed();
    }
    return id;
}

void PeerGate::left(int id) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
        if (it->id == id) {
            connections_.erase(it);
            changed();
            return;
        }
}

void PeerGate::reset() {
    listenAddress_.clear();
    locked_ = false;
    allowed_.clear();
    connections_.clear();
    datagramRefusals_.clear();
    onChange_ = nullptr;
}

void PeerGate::changed() {
    if (onChange_)
        onChange_();
}

} // namespace tessaly
