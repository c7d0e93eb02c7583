#pragma once
// The TCP line link of play-button sync ("SyncServer", "SyncClient"): lines
// of text ended by CR LF on the sync port (see SyncProtocol.h for what two
// programs of this kind say besides the commands).
//
// The main listens on every local address and keeps every secondary that
// connects (a booth may run a backup and a second room), up to kMaxPeers;
// what it sends goes to all of them. Each one, on connecting and again when
// it is heard after a silence, is first told the main's line ("goto n"), so
// that "Sync OK" means in step. A connection that says nothing is kept; only
// when the table is full does the longest-silent one that never spoke the
// protocol make room.
//
// The secondary connects to the main and, until told to stop, tries again
// every kRetryMs after a lost or failed connection, so a cable pulled for a
// moment does not end sync for the rest of the show.
//
// The link is up ("Sync OK") while a peer is connected and none that speaks
// the protocol has been silent for the silence limit.
#include <functional>
#include <memory>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <vector>

namespace tessaly::remote {

class SyncPeer;

class SyncLink : public QObject {
    Q_OBJECT
public:
    explicit SyncLink(QObject* parent = nullptr);
    ~SyncLink() override;

    // Main.
    bool listen(quint16 port, QString* error);
    void stopListening();
    bool listening() const { return server_.isListening(); }
    quint16 serverPort() const { return server_.serverPort(); }
    // The line each secondary is told when it (re)joins: "goto n", or empty
    // for nothing.
    void setGreeting(std::function<QString()> greeting) { greeting_ = std::move(greeting); }

    // Secondary: connects to host:port, and keeps trying (see above).
    void connectTo(const QString& host, quint16 port);

    // Closes every connection and the listener; no more attempts.
    void closeAll();
    // Some peer is connected.
    bool connected() const;
    // Connected, and no peer that speaks the protocol has gone silent.
    bool up() const { return up_; }
    int peerCount() const;

    // Secondary: asks the main for its line again (after this show was
    // opened, say); only a main that speaks the protocol is asked.
    void askForLine();

    enum class To { Everyone, SyncPeers };
    // Sends text + CR LF to every connected peer (or only to those that
    // speak the protocol); false when it went to none.
    bool sendLine(const QString& text, To to = To::Everyone);

    static constexpr int kRetryMs = 2000;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kMaxPeers = 16;
    static constexpr int kCheckMs = 100;

    // Why a secondary's first attempt failed.
    enum class Failure { None, Refused, Other };

signals:
    // A command from a peer, without its CR LF.
    void lineReceived(const QString& line);
    // The link is up (true) or down (false).
    void statusChanged(bool up);
    // Main: a secondary connected from `address`.
    void peerConnected(const QString& address);
    // Secondary: the first attempt after connectTo() finished.
    void firstAttemptFinished(Failure failure, const QString& error);
    // Secondary: connected again after a loss.
    void reconnected();
    void dataSent();

private:
    void acceptPending();
    SyncPeer* adopt(QTcpSocket* socket);
    bool makeRoom();
    void removePeer(SyncPeer* peer);
    void greet(SyncPeer* peer);
    void attempt();
    void attemptFailed(QAbstractSocket::SocketError error, const QString& text);
    void check();
    void updateStatus();

    QTcpServer server_;
    std::vector<SyncPeer*> peers_; // children of this link
    std::vector<SyncPeer*> outOfStep_;
    QPointer<QTcpSocket> connecting_; // the secondary's attempt
    std::function<QString()> greeting_;
    QString host_;
    quint16 port_ = 0;
    bool keepTrying_ = false;
    bool firstAttempt_ = false;
    bool up_ = false;
    QTimer retry_;
    QTimer connectTimeout_;
    QTimer check_;
    // The secondaries connected to this main, in the list of connections.
    QHash<SyncPeer*, int> gateIds_;
};

} // namespace tessaly::remote
