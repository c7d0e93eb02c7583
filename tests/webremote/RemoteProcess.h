/*
 * Runs an external server program and drives it over raw HTTP for tests. A test builds a
 * RemoteProcess, calls start() to launch it and read its listening port from the "serving" line it
 * prints, then passes port() to get() or rawRequest(). Each request opens its own loopback socket
 * and collects bytes into a RawReply until the server closes or time runs out. Process output is
 * gathered into one string by start(), signalAndWait() and waitForExit(), and the destructor kills
 * a process that is still running.
 */
#pragma once
// Starts the real VXPremote program and talks raw HTTP to it.
#include <csignal>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace tessaly::test {

inline QString vxpremoteBinary() {
    // VXPREMOTE_BINARY must be defined as a string literal when this header is compiled, or this
    // line will not build.
    return QStringLiteral(VXPREMOTE_BINARY);
}

// A port nobody listens on right now.
inline quint16 freeTcpPort() {
    QTcpServer probe;
    // Port 0 lets the system pick any free port; if listen fails, serverPort() is 0.
    probe.listen(QHostAddress::LocalHost, 0);
    // The probe server closes when it goes out of scope here, so the port it got is no longer held
    // by the time the caller uses it.
    return probe.serverPort();
}

class RemoteProcess {
public:
    RemoteProcess(const QString& program, const QStringList& args) {
        proc_.setProgram(program);
        proc_.setArguments(args);
        // Merged channels mean the "serving" line is found whether the program writes it to stdout
        // or stderr, and output() holds both streams interleaved.
        proc_.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~RemoteProcess() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    // Starts and waits for the "serving" line; the port comes from it.
    bool start() {
        proc_.start();
        if (!proc_.waitForStarted(5000))
            return false;
        static const QRegularExpression serving(QStringLiteral("serving .*:(\\d+)/"));
        QElapsedTimer t;
        t.start();
        // The wait ends after 10 seconds or as soon as the process stops running; either way
        // start() returns false and port_ stays 0.
        while (t.elapsed() < 10000 && proc_.state() == QProcess::Running) {
            proc_.waitForReadyRead(50);
            out_ += QString::fromUtf8(proc_.readAll());
            const auto m = serving.match(out_);
            if (m.hasMatch()) {
                port_ = static_cast<quint16>(m.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    bool signalAndWait(int sig, int timeoutMs = 5000) {
        ::kill(static_cast<pid_t>(proc_.processId()), sig);
        // Output is read after the wait so that whatever the program printed while shutting down
        // ends up in output().
        const bool done = proc_.waitForFinished(timeoutMs);
        out_ += QString::fromUtf8(proc_.readAll());
        return done;
    }
    bool waitForExit(int timeoutMs) {
        // The state check comes first so a process that has already exited returns true at once
        // instead of waiting.
        const bool done = proc_.state() == QProcess::NotRunning || proc_.waitForFinished(timeoutMs);
        out_ += QString::fromUtf8(proc_.readAll());
        return done;
    }
    quint16 port() const { return port_; }
    QString output() const { return out_; }
    QProcess& process() { return proc_; }

private:
    QProcess proc_;
    QString out_;
    quint16 port_ = 0;
};

// Sends raw bytes and reads until the server closes or the time is up.
struct RawReply {
    QByteArray bytes;
    bool closedByServer = false;

    // With no CRLF in the reply, indexOf gives -1 and left(-1) returns the whole byte array.
    QByteArray statusLine() const { return bytes.left(bytes.indexOf("\r\n")); }
    QByteArray body() const { return bytes.mid(bytes.indexOf("\r\n\r\n") + 4); }
    QByteArray header(const QByteArray& name) const {
        // Only the part before the blank line is searched. Lines are split on LF, and the CR left
        // at each line's end is removed by trimmed(). Names match without regard to case, the
        // first match wins, and an absent header gives an empty array.
        for (const QByteArray& line : bytes.left(bytes.indexOf("\r\n\r\n")).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// `from` another loopback address stands for another computer.
inline RawReply rawRequest(quint16 port, const QByteArray& request, int timeoutMs = 5000,
                           const QString& from = {}) {
    RawReply reply;
    QTcpSocket s;
    // Binding first makes the connection come from the given local address, so the server sees a
    // different peer than the default 127.0.0.1.
    if (!from.isEmpty())
        s.bind(QHostAddress(from));
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(timeoutMs))
        return reply;
    s.write(request);
    s.waitForBytesWritten(timeoutMs);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // The loop stops early only when a 100 ms wait gets no data and the socket is no longer
        // connected; while the connection stays open it keeps polling until timeoutMs.
        if (!s.waitForReadyRead(100) && s.state() != QAbstractSocket::ConnectedState)
            break;
        reply.bytes += s.readAll();
    }
    reply.bytes += s.readAll();
    // False means the socket was still connected when time ran out, so the reply may be
    // incomplete.
    reply.closedByServer = s.state() != QAbstractSocket::ConnectedState;
    return reply;
}

inline RawReply get(quint16 port, const QByteArray& path, const QString& from = {}) {
    // "Connection: close" asks the server to close after its reply, so rawRequest usually returns
    // when the socket closes rather than after the full 5 seconds.
    return rawRequest(port,
                      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                      5000, from);
}

} // namespace tessaly::test
