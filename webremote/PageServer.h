#pragma once
// The HTTP side of VXPremote: serves the remote page (its HTML, style sheet
// and script, compiled in as resources) and nothing else. The page gets the
// computer's IPv4 address, which it falls back on for the WebSocket host.
#include <QHttpServer>
#include <QString>

#include "webremote/RequestScanner.h"

namespace tessaly::webremote {

class RequestGuard;

class PageServer : public QObject {
    Q_OBJECT
public:
    PageServer(QString computerAddress, const RequestLimits& limits, QObject* parent = nullptr);

    // Listens on `address` (every address when it is empty); port 0 takes a
    // free one. Returns the port, or 0 with *error set.
    quint16 listen(quint16 port, QString* error, const QString& address = {});
    // Only these peers are served (empty: everyone); others are refused as
    // they connect, with one line on standard output.
    void setAllowed(const QStringList& addresses);

private:
    QHttpServerResponse page(const QString& resource, const QByteArray& mimeType) const;

    QHttpServer http_;
    RequestGuard* guard_;
    QString computerAddress_;
};

} // namespace tessaly::webremote
