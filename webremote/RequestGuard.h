#pragma once
// The listening socket of the page server. It hands each connection on to
// the HTTP server only after putting a watch on it: a RequestScanner sees
// the bytes first and answers refused requests itself, idle connections are
// closed, a request whose head is not complete within its deadline gets
// "408 Request Timeout". When every place is taken, a new connection makes
// room: one whose address holds more than kFewPlaces goes first, then one
// that never sent a whole request (the oldest), then the longest silent; so
// slow or idle connections cannot lock the phones out.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include "webremote/RequestScanner.h"

namespace tessaly::webremote {

class ConnectionWatch;

class RequestGuard : public QTcpServer {
    Q_OBJECT
public:
    explicit RequestGuard(const RequestLimits& limits, QObject* parent = nullptr);

    int openConnections() const { return open_; }
    // Only peers of this list are served (empty: everyone).
    void setAllowed(const QStringList& addresses) { allowed_ = addresses; }
    // Places one address may hold when others need them (a browser opens a
    // few connections at once).
    static constexpr int kFewPlaces = 8;

protected:
    void incomingConnection(qintptr handle) override;

private:
    void refuseBusy(qintptr handle);
    // Ends the connection that goes first; false when there is none.
    bool makeRoom();

    RequestLimits limits_;
    int open_ = 0;
    QList<QPointer<ConnectionWatch>> watches_;
    QStringList allowed_;
};

} // namespace tessaly::webremote
