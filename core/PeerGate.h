#pragma once
// Who may connect to the program's listening ports, where they listen, and
// who is connected on each link.
//
// - The listen address ("ListenAddress"): the one address every listening
//   port is bound to, so that a booth can keep the show network apart from
//   the venue's; empty for every interface.
// - The show lock ("Show lock", off by default): while it is on, a peer whose
//   address is not in the allow list ("ShowLockAllow") is refused as it
//   connects, with one log line for that connection (a datagram sender: one
//   line per address and minute).
// - The list of connections (link, address, since), for the window.
//
// One gate serves the whole program; every endpoint asks it. Addresses are
// compared as text, IPv4 peers of a dual-stack port in their IPv4 form.
#include <functional>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace tessaly {

class PeerGate {
public:
    static PeerGate& instance();

    // "::ffff:10.0.0.5" is 10.0.0.5; anything else as it is, lower case.
    static QString normalised(const QString& address);

    void setListenAddress(const QString& address) { listenAddress_ = address.trimmed(); }
    // Empty: every interface.
    const QString& listenAddress() const { return listenAddress_; }

    void setLocked(bool locked);
    bool locked() const { return locked_; }
    // Addresses separated by commas, semicolons or blanks.
    void setAllowed(const QString& list);
    const QStringList& allowed() const { return allowed_; }
    bool isAllowed(const QString& address) const;

    // A peer connecting to `link`: true when it may. A refusal is logged.
    bool admit(const QString& link, const QString& address);
    // The same for one datagram: a refusal is logged once per address a minute.
    bool admitDatagram(const QString& link, const QString& address);

    // A connection that was let in, until it goes; the number is for left().
    int joined(const QString& link, const QString& address);
    void left(int id);

    struct Connection {
        int id = 0;
        QString link;
        QString address;
        QDateTime since;
    };
    const std::vector<Connection>& connections() const { return connections_; }
    // Called whenever the list or the lock changes (the window's list).
    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

    // Back to the start (tests).
    void reset();

private:
    void changed();

    QString listenAddress_;
    bool locked_ = false;
    QStringList allowed_;
    std::vector<Connection> connections_;
    int nextId_ = 1;
    QHash<QString, qint64> datagramRefusals_; // address -> last logged (ms)
    std::function<void()> onChange_;
};

} // namespace tessaly
