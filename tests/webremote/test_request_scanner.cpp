// The request scanner sees a connection's bytes in whatever pieces TCP
// delivers them: the verdict must not depend on where the pieces split.
#include <gtest/gtest.h>

#include "webremote/RequestScanner.h"

using tessaly::webremote::RequestLimits;
using tessaly::webremote::RequestScanner;
using Verdict = RequestScanner::Verdict;

namespace {
// Feeds the stream in pieces of the given size; returns the last verdict.
Verdict feedInPieces(const QByteArray& stream, qsizetype piece, bool* close = nullptr) {
    // A fresh scanner with default limits for every run. The cases below assume these defaults cap
    // a header at 8192 bytes and a body at 4096, so changing RequestLimits{} moves those edges.
    RequestScanner scanner{RequestLimits{}};
    // An empty stream never enters the loop and reports Ok.
    Verdict v = Verdict::Ok;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        v = scanner.feed(QByteArrayView(stream).sliced(at, qMin(piece, stream.size() - at)));
    // The close request is read once, after the last piece, so it reflects the whole stream.
    if (close)
        *close = scanner.closeRequested();
    return v;
}
} // namespace

// Each stream is fed in pieces of 1, 3 and 7 bytes and then whole, and every split must give the
// same verdict and close flag.
TEST(RequestScanner, GivesTheSameVerdictHoweverTheBytesAreSplit) {
    struct Case {
        const char* name;
        QByteArray stream;
        Verdict verdict;
        bool close;
    };
    const QByteArray get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    // Lengths are exact. The under-limit header is 19 + 8169 + 4 = 8192 bytes with its blank line,
    // so exactly 8192 passes. The small body is eight CRLF bytes plus "xx", which is 10 bytes. The
    // request-looking body "BAD\r\n\r\nxx" is 9 bytes, so the trailing GET starts right at a
    // request boundary.
    const Case cases[] = {
        {"one request", get, Verdict::Ok, false},
        {"keep-alive pipeline", get + get + get, Verdict::Ok, false},
        {"blank lines between requests", get + "\r\n\r\n" + get, Verdict::Ok, false},
        {"bare LF line ends", "GET / HTTP/1.0\nConnection: keep-alive\n\n", Verdict::Ok, false},
        {"small body then a request",
         "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n\r\n\r\n\r\n\r\nxx" + get, Verdict::Ok,
         false},
        {"body at the limit",
         "POST / HTTP/1.1\r\nContent-Length: 4096\r\n\r\n" + QByteArray(4096, 'a'), Verdict::Ok,
         false},
        {"connection close", "GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", Verdict::Ok, true},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", Verdict::Ok, true},
        {"header just under the limit",
         "GET / HTTP/1.1\r\nX: " + QByteArray(8192 - 23, 'a') + "\r\n\r\n", Verdict::Ok, false},
        {"header over the limit", "GET / HTTP/1.1\r\nX: " + QByteArray(8192, 'a') + "\r\n\r\n",
         Verdict::HeaderTooLarge, false},
        {"second request over the limit", get + "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a'),
         Verdict::HeaderTooLarge, false},
        {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n",
         Verdict::BodyTooLarge, false},
        {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         Verdict::BodyTooLarge, false},
        {"length not a number", "GET / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", Verdict::Malformed,
         false},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", Verdict::Malformed, false},
        {"space in the target", "GET /a b HTTP/1.1\r\n\r\n", Verdict::Malformed, false},
        // A body's bytes are not a request line, even when they look like one.
        {"request-looking body", "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nBAD\r\n\r\nxx" + get,
         Verdict::Ok, false},
    };
    for (const Case& c : cases) {
        // Pieces of one byte split every CR from its LF. Pieces of 3 and 7 put the splits at
        // uneven offsets inside lines and bodies.
        for (qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(7), c.stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            bool close = false;
            EXPECT_EQ(feedInPieces(c.stream, piece, &close), c.verdict);
            // Close is expected for "Connection: Close" and for a plain HTTP/1.0 request, but not
            // for the bare-LF HTTP/1.0 case, which asks for keep-alive.
            EXPECT_EQ(close, c.close);
        }
    }
}
