#pragma once
// The listening socket of the page server. It hands each connection on to
// the HTTP server only after putting a watch on it: a RequestScanner sees
// the bytes first and answers refused requests itself, idle connections are
// closed, a request whose head is not complete within its deadline gets
// "408 Request Timeout", and connections above the limit get "503 Service
// Unavailable".
#include <QTcpServer>

#include "webremote/RequestScanner.h"

namespace tessaly::webremote {

class RequestGuard : public QTcpServer {
    Q_OBJECT
public:
    explicit RequestGuard(const RequestLimits& limits, QObject* parent = nullptr);

    int openConnections() const { return open_; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void refuseBusy(qintptr handle);

    RequestLimits limits_;
    int open_ = 0;
};

} // namespace tessaly::webremote
