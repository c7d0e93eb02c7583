/*
 * Checks an HTTP byte stream piece by piece: feed collects header bytes until a blank line, hands
 * the complete head to endOfHeader, then skips the announced body and starts on the next request.
 * State survives between calls (partial head in header_, remaining body in bodyLeft_, the sticky
 * verdict), so bytes may be split anywhere. endOfHeader validates the request line and headers and
 * sets the body length and closeRequested.
 */
#include "webremote/RequestScanner.h"

#include <QList>

namespace tessaly::webremote {

namespace {
// Method names: letters, digits, '-' and '_' only, at least one character.
bool isToken(QByteArrayView s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') &&
            c != '-' && c != '_')
            return false;
    return true;
}

// "METHOD target HTTP/1.x"
bool validRequestLine(QByteArrayView line) {
    // Splitting on single spaces means a doubled space makes an empty part and a count other than
    // three, which is refused.
    const QList<QByteArray> parts = line.toByteArray().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
        return false;
    // The target may hold no control characters, spaces or DEL.
    for (char c : parts[1])
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    return parts[2] == "HTTP/1.1" || parts[2] == "HTTP/1.0";
}
} // namespace

RequestScanner::Verdict RequestScanner::feed(QByteArrayView bytes) {
    while (verdict_ == Verdict::Ok && !bytes.isEmpty()) {
        // Body bytes are counted off, not stored: with bodyLeft_ 100 and 30 bytes fed, 70 remain
        // and the loop ends.
        if (bodyLeft_ > 0) {
            const qsizetype n = qMin<qint64>(bodyLeft_, bytes.size());
            bodyLeft_ -= n;
            bytes = bytes.sliced(n);
            continue;
        }
        // Blank lines before a request line are allowed and skipped.
        while (header_.isEmpty() && !bytes.isEmpty() && (bytes[0] == '\r' || bytes[0] == '\n'))
            bytes = bytes.sliced(1);
        const qsizetype before = header_.size();
        header_.append(bytes);
        // Search from a little before the new bytes so a split "\r\n\r\n" is found.
        const qsizetype from = qMax<qsizetype>(0, before - 3);
        qsizetype end = header_.indexOf("\r\n\r\n", from);
        qsizetype endLen = 4;
        const qsizetype bare = header_.indexOf("\n\n", from);
        // Whichever terminator comes first ends the head, so a client that uses bare newlines is
        // handled too.
        if (bare >= 0 && (end < 0 || bare < end)) {
            end = bare;
            endLen = 2;
        }
        // With no end yet, the bytes stay in header_ for the next call; an unfinished head is
        // refused only once it grows past maxHeaderBytes.
        if (end < 0) {
            if (header_.size() > limits_.maxHeaderBytes)
                verdict_ = Verdict::HeaderTooLarge;
            return verdict_;
        }
        // Checked again for a head that arrives complete in one read, where the check above is
        // never reached.
        if (end > limits_.maxHeaderBytes) {
            verdict_ = Verdict::HeaderTooLarge;
            return verdict_;
        }
        // How many of the new bytes the head used: with 10 bytes held before and the end found at
        // 25, 25 + 4 - 10 = 19, so a 20-byte read leaves 1 byte for the next request.
        const qsizetype consumedOfNew = end + endLen - before;
        verdict_ = endOfHeader(QByteArrayView(header_).first(end));
        header_.clear();
        bytes = bytes.sliced(consumedOfNew);
    }
    return verdict_;
}

RequestScanner::Verdict RequestScanner::endOfHeader(QByteArrayView header) {
    // Lines are split on '\n'; the '\r' before it is removed by the trims below.
    const QList<QByteArray> lines = header.toByteArray().split('\n');
    if (!validRequestLine(QByteArrayView(lines[0]).trimmed()))
        return Verdict::Malformed;
    qint64 length = -1;
    const bool http10 = lines[0].trimmed().endsWith("HTTP/1.0");
    bool keepAlive = !http10;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with nothing before its colon, is malformed.
        if (colon <= 0)
            return Verdict::Malformed;
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (name == "connection") {
            const QByteArray v = value.toLower();
            if (v.contains("close"))
                keepAlive = false;
            else if (v.contains("keep-alive"))
                keepAlive = true;
        }
        if (name == "transfer-encoding")
            return Verdict::BodyTooLarge; // a body of unknown length
        if (name != "content-length")
            continue;
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        // Repeated Content-Length headers must agree; a negative or non-numeric value is
        // malformed.
        if (!ok || n < 0 || (length >= 0 && n != length))
            return Verdict::Malformed;
        length = n;
    }
    if (!keepAlive)
        closeRequested_ = true;
    if (length > limits_.maxBodyBytes)
        return Verdict::BodyTooLarge;
    // With no Content-Length, length stays -1, which means no body.
    bodyLeft_ = qMax<qint64>(0, length);
    return Verdict::Ok;
}

QByteArray RequestScanner::statusFor(Verdict v) {
    switch (v) {
    case Verdict::HeaderTooLarge:
        return "431 Request Header Fields Too Large";
    case Verdict::BodyTooLarge:
        return "413 Content Too Large";
    case Verdict::Malformed:
        return "400 Bad Request";
    case Verdict::Ok:
        break;
    }
    // Ok gives "200 OK"; ConnectionWatch asks for a status only on the other verdicts.
    return "200 OK";
}

} // namespace tessaly::webremote
