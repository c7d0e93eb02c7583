/*
 * Builds the HTTP server for the remote page: four GET routes read the compiled-in resources, an
 * afterRequest hook adds security headers to their responses, and a missing handler answers
 * everything else. Connections reach it only through the RequestGuard, which listen starts and
 * then binds, so the guard's scanner and allow list see each connection first. The computer
 * address given at construction is written into index.html on each request.
 */
#include "webremote/PageServer.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

#include "webremote/RequestGuard.h"

namespace tessaly::webremote {

namespace {
using Method = QHttpServerRequest::Method;

// The page loads nothing from elsewhere; its WebSocket goes to tessaly on
// another port, hence ws: in connect-src.
constexpr const char* kPolicy = "default-src 'none'; script-src 'self'; style-src 'self'; "
                                "img-src 'self' data:; connect-src 'self' ws: wss:; "
                                "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A resource that cannot be opened gives an empty body rather than an error.
QByteArray readResource(const QString& name) {
    QFile f(QStringLiteral(":/page/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The address goes into an HTML attribute; it is an IPv4 address or the
// fixed "no address" text, but it is escaped all the same.
QByteArray htmlEscaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('"'), QLatin1String("&quot;")).toUtf8();
}

void plainAnswer(QHttpServerResponder& responder, QHttpServerResponder::StatusCode status,
                 const QByteArray& text) {
    responder.write(text + "\n", "text/plain; charset=utf-8", status);
}
} // namespace

PageServer::PageServer(QString computerAddress, const RequestLimits& limits, QObject* parent)
    : QObject(parent), guard_(new RequestGuard(limits, this)),
      computerAddress_(std::move(computerAddress)) {
    // Only GET is routed; "/" and "/index.html" serve the same page.
    http_.route("/", Method::Get,
                [this] { return page("index.html", "text/html; charset=utf-8"); });
    http_.route("/index.html", Method::Get,
                [this] { return page("index.html", "text/html; charset=utf-8"); });
    http_.route("/remote.css", Method::Get,
                [this] { return page("remote.css", "text/css; charset=utf-8"); });
    http_.route("/remote.js", Method::Get,
                [this] { return page("remote.js", "text/javascript; charset=utf-8"); });
    http_.afterRequest([](QHttpServerResponse&& response) {
        response.addHeader("Content-Security-Policy", kPolicy);
        response.addHeader("X-Content-Type-Options", "nosniff");
        response.addHeader("Referrer-Policy", "no-referrer");
        response.addHeader("Cache-Control", "no-store");
        return std::move(response);
    });
    http_.setMissingHandler(
        [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            const QString path = request.url().path();
            const bool known = path == QLatin1String("/") || path == QLatin1String("/index.html") ||
                               path == QLatin1String("/remote.css") ||
                               path == QLatin1String("/remote.js");
            if (known)
                plainAnswer(responder, QHttpServerResponder::StatusCode::MethodNotAllowed,
                            "405 Method Not Allowed");
            else
                plainAnswer(responder, QHttpServerResponder::StatusCode::NotFound, "404 Not Found");
        });
}

void PageServer::setAllowed(const QStringList& addresses) {
    guard_->setAllowed(addresses);
}

quint16 PageServer::listen(quint16 port, QString* error, const QString& address) {
    // An empty address means QHostAddress::Any; text that does not parse gives a null QHostAddress
    // and is reported before anything listens.
    const QHostAddress where =
        address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    if (where.isNull()) {
        if (error)
            *error = QStringLiteral("\"%1\" is no address").arg(address);
        return 0;
    }
    if (!guard_->listen(where, port)) {
        if (error)
            *error = guard_->errorString();
        return 0;
    }
    // Bound only after listening succeeded. serverPort then gives the port really taken, which
    // differs from the argument when 0 was asked.
    http_.bind(guard_);
    return guard_->serverPort();
}

QHttpServerResponse PageServer::page(const QString& resource, const QByteArray& mimeType) const {
    QByteArray body = readResource(resource);
    // Replaced only in index.html, and on every request, since the body is read afresh each time.
    if (resource == QLatin1String("index.html"))
        body.replace("@COMPUTER_ADDRESS@", htmlEscaped(computerAddress_));
    return QHttpServerResponse(mimeType, std::move(body));
}

} // namespace tessaly::webremote
