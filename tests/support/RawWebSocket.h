#pragma once
// A WebSocket client on a plain POSIX socket, for tests that need what a
// well-behaved client library never does: unmasked frames, a flood written
// until the server stops reading, a handshake with any Origin, a client that
// stays silent. Every wait polls in short steps and lets the test's own event
// loop run meanwhile (on the main thread), so it works against a server in the
// same process too; on other threads it only polls.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaly::test {

class RawWebSocket {
public:
    RawWebSocket() = default;
    RawWebSocket(const RawWebSocket&) = delete;
    RawWebSocket& operator=(const RawWebSocket&) = delete;
    ~RawWebSocket() { close(); }

    // Connects to 127.0.0.1:port, or to another IPv4 address `to`, from the
    // loopback address `from` (another address of 127.0.0.0/8 stands for
    // another computer).
    bool connectTo(quint16 port, int timeoutMs = 3000, const char* from = nullptr,
                   const char* to = "127.0.0.1") {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0)
            return false;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
                return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, to, &a.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return true;
        if (errno != EINPROGRESS)
            return false;
        if (!waitFor(POLLOUT, timeoutMs))
            return false;
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
        return error == 0;
    }

    // The opening handshake; `extraHeaders` are whole lines ("Origin: x\r\n").
    // Returns the server's answer up to the blank line (empty when none came).
    QByteArray handshake(const QByteArray& extraHeaders = {}, int timeoutMs = 5000) {
        const QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                   "Connection: Upgrade\r\nSec-WebSocket-Key: "
                                   "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                                   extraHeaders + "\r\n";
        if (!writeAll(request, timeoutMs))
            return {};
        return readUntil("\r\n\r\n", timeoutMs);
    }
    // True when the answer is "101 Switching Protocols".
    static bool upgraded(const QByteArray& answer) { return answer.startsWith("HTTP/1.1 101"); }

    // One frame as a client sends it: masked unless told otherwise.
    static QByteArray frame(int opcode, const QByteArray& payload, bool masked = true,
                            bool fin = true) {
        QByteArray out;
        out += char((fin ? 0x80 : 0) | (opcode & 0x0f));
        const char maskBit = masked ? char(0x80) : char(0);
        const qsizetype n = payload.size();
        if (n < 126) {
            out += char(maskBit | char(n));
        } else if (n < 65536) {
            out += char(maskBit | 126);
            out += char(n >> 8);
            out += char(n & 0xff);
        } else {
            out += char(maskBit | 127);
            for (int i = 7; i >= 0; --i)
                out += char((quint64(n) >> (8 * i)) & 0xff);
        }
        if (!masked)
            return out + payload;
        const quint32 key = QRandomGenerator::global()->generate();
        const char mask[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
        out.append(mask, 4);
        for (qsizetype i = 0; i < n; ++i)
            out += char(payload[i] ^ mask[i % 4]);
        return out;
    }
    bool sendText(const QByteArray& text, bool masked = true) {
        return writeAll(frame(1, text, masked), 3000);
    }
    bool sendRaw(const QByteArray& bytes) { return writeAll(bytes, 3000); }

    // Writes copies of one frame (text unless told otherwise) as fast as the
    // server takes them, until it has taken nothing for `stallMs` or `maxMs`
    // passed. Returns the frames written in whole.
    qint64 flood(const QByteArray& text, int stallMs, int maxMs, int opcode = 1) {
        QByteArray burst;
        for (int i = 0; i < 256; ++i)
            burst += frame(opcode, text);
        const qint64 frameSize = burst.size() / 256;
        qint64 written = 0;
        const auto start = Clock::now();
        auto lastProgress = start;
        qsizetype at = 0;
        while (elapsedMs(start) < maxMs && elapsedMs(lastProgress) < stallMs) {
            const ssize_t n =
                ::send(fd_, burst.constData() + at, size_t(burst.size() - at), MSG_NOSIGNAL);
            if (n > 0) {
                written += n;
                at = (at + n) % burst.size();
                lastProgress = Clock::now();
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break; // the server closed the connection
            pollOnce(POLLOUT);
        }
        return written / frameSize;
    }

    // Reads one frame from the server. False on time-out or end of stream.
    bool readFrame(int& opcode, QByteArray& payload, int timeoutMs = 5000) {
        const auto start = Clock::now();
        for (;;) {
            if (takeFrame(opcode, payload))
                return true;
            if (elapsedMs(start) > timeoutMs || !fill(10))
                return takeFrame(opcode, payload);
        }
    }
    // The next text message, skipping pings and other control frames.
    QByteArray nextText(int timeoutMs = 5000) {
        const auto start = Clock::now();
        int op = 0;
        QByteArray payload;
        while (elapsedMs(start) < timeoutMs) {
            if (!readFrame(op, payload, timeoutMs - int(elapsedMs(start))))
                return {};
            if (op == 1)
                return payload;
        }
        return {};
    }

    // True once the server has ended the connection (end of stream or reset);
    // what it sent before is read and dropped.
    bool waitClosed(int timeoutMs) {
        const auto start = Clock::now();
        while (elapsedMs(start) < timeoutMs)
            if (!fill(10))
                return true;
        return false;
    }

    // The bytes read but not taken as frames (a refusal's text, for one).
    const QByteArray& pending() const { return in_; }

    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        in_.clear();
    }
    // Ends the connection with a reset instead of an orderly close.
    void reset() {
        if (fd_ < 0)
            return;
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close();
    }

private:
    using Clock = std::chrono::steady_clock;
    static qint64 elapsedMs(Clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    }
    // Polls for up to 10 ms, then lets the event loop run.
    bool pollOnce(short events) {
        pollfd p{fd_, events, 0};
        const int r = ::poll(&p, 1, 10);
        auto* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            QCoreApplication::processEvents();
        return r > 0;
    }
    bool waitFor(short events, int timeoutMs) {
        const auto start = Clock::now();
        while (elapsedMs(start) < timeoutMs)
            if (pollOnce(events))
                return true;
        return false;
    }
    bool writeAll(const QByteArray& bytes, int timeoutMs) {
        if (fd_ < 0)
            return false;
        qsizetype at = 0;
        const auto start = Clock::now();
        while (at < bytes.size()) {
            const ssize_t n =
                ::send(fd_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n > 0) {
                at += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (elapsedMs(start) > timeoutMs)
                return false;
            pollOnce(POLLOUT);
        }
        return true;
    }
    // Reads what arrived within `ms`; false at end of stream or error.
    bool fill(int ms) {
        if (fd_ < 0)
            return false;
        const auto start = Clock::now();
        do {
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                in_.append(buf, n);
                return true;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
            pollOnce(POLLIN);
        } while (elapsedMs(start) < ms);
        return true;
    }
    QByteArray readUntil(const QByteArray& end, int timeoutMs) {
        const auto start = Clock::now();
        while (!in_.contains(end) && elapsedMs(start) < timeoutMs)
            if (!fill(10))
                break;
        const qsizetype at = in_.indexOf(end);
        if (at < 0)
            return {};
        const QByteArray head = in_.left(at + end.size());
        in_.remove(0, at + end.size());
        return head;
    }
    bool takeFrame(int& opcode, QByteArray& payload) {
        if (in_.size() < 2)
            return false;
        const auto b = reinterpret_cast<const uchar*>(in_.constData());
        qint64 len = b[1] & 0x7f;
        qsizetype at = 2;
        if (len == 126) {
            if (in_.size() < 4)
                return false;
            len = (b[2] << 8) | b[3];
            at = 4;
        } else if (len == 127) {
            if (in_.size() < 10)
                return false;
            len = 0;
            for (int i = 0; i < 8; ++i)
                len = (len << 8) | b[2 + i];
            at = 10;
        }
        if (in_.size() < at + len)
            return false;
        opcode = b[0] & 0x0f;
        payload = in_.mid(at, len);
        in_.remove(0, at + len);
        return true;
    }

    int fd_ = -1;
    QByteArray in_;
};

} // namespace tessaly::test
