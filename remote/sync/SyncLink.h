#pragma once
// The TCP line link of play-button sync ("SyncServer", "SyncClient"): lines
// of text ended by CR LF on the sync port.
//
// The main listens on every local address; the secondary that connects last
// carries the messages (an earlier one is closed). The secondary connects to
// the main and, until told to stop, tries again every kRetryMs after a lost
// or failed connection, so a cable pulled for a moment does not end sync for
// the rest of the show. Received lines are checked before they go on: a line
// longer than kMaxLine or holding control characters is dropped with a log
// line, and at most kMaxWaitingLines wait for the event loop.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tessaly::remote {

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

    // Secondary: connects to host:port, and keeps trying (see above).
    void connectTo(const QString& host, quint16 port);

    // Closes the connection and the listener; no more attempts.
    void closeAll();
    bool connected() const;
    // Sends text + CR LF on the connection; false when there is none.
    bool sendLine(const QString& text);

    static constexpr int kRetryMs = 2000;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kMaxLine = 1024;
    static constexpr int kMaxWaitingLines = 64;

    // Why a secondary's first attempt failed.
    enum class Failure { None, Refused, Other };

signals:
    // Secondary: a line from the main, without its CR LF.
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
    void adopt(QTcpSocket* socket);
    void attempt();
    void attemptFailed(QAbstractSocket::SocketError error, const QString& text);
    void readLines();
    void dropSocket();

    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QString host_;
    quint16 port_ = 0;
    bool keepTrying_ = false;
    bool firstAttempt_ = false;
    bool wasUp_ = false;
    QTimer retry_;
    QTimer connectTimeout_;
    QByteArray line_;
    bool skipping_ = false;
    int waitingLines_ = 0;
    int droppedLines_ = 0;
    int gateId_ = 0; // a secondary connected to this main, in the list of connections
};

} // namespace tessaly::remote
