#pragma once
// Looks at the bytes of an HTTP connection before the page server parses
// them, request after request, and stops the ones this server never needs:
// oversized header blocks, bodies (the page only uses GET) above a small
// limit or of unknown length, and request lines that are not HTTP/1.x.
#include <QByteArray>
#include <QByteArrayView>

namespace tessaly::webremote {

struct RequestLimits {
    qsizetype maxHeaderBytes = 8 * 1024; // request line and headers of one request
    qint64 maxBodyBytes = 4 * 1024;
    int maxConnections = 64; // open HTTP connections at once
    int idleTimeoutMs = 30'000;
    // A request's whole head (request line and headers) must arrive within
    // this, however steadily its bytes trickle in.
    int headerTimeoutMs = 10'000;
};

class RequestScanner {
public:
    enum class Verdict { Ok, HeaderTooLarge, BodyTooLarge, Malformed };

    explicit RequestScanner(const RequestLimits& limits) : limits_(limits) {}

    // Takes the next bytes of the connection. Once a verdict other than Ok
    // came, every later call repeats it.
    Verdict feed(QByteArrayView bytes);

    // True once a complete request header asked for the connection to end
    // after its answer ("Connection: close", or HTTP/1.0 without keep-alive).
    bool closeRequested() const { return closeRequested_; }
    // True while a request's head has begun and is not complete.
    bool inHeader() const { return !header_.isEmpty(); }

    // Status line of the refusal for a verdict, e.g. "413 Content Too Large".
    static QByteArray statusFor(Verdict v);

private:
    Verdict endOfHeader(QByteArrayView header);

    RequestLimits limits_;
    QByteArray header_;
    qint64 bodyLeft_ = 0;
    Verdict verdict_ = Verdict::Ok;
    bool closeRequested_ = false;
};

} // namespace tessaly::webremote
