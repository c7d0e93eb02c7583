// VXPremote as tessaly starts it: the page and its parts over HTTP, 404 for
// anything else, refused oversized and malformed requests, many browsers at
// once, its port from VXPremote.ini beside it, and an orderly end on SIGTERM.
#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "webremote/RemoteProcess.h"

using namespace tessaly::test;

namespace {
// Fails when the file cannot be opened or not every byte is written; QFile closes it on
// destruction.
bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

class VXPremoteTest : public ::testing::Test {
protected:
    // The ini names a free port and the process is started with --settings pointing at it. Any
    // failed ASSERT here ends the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("VXPremote.ini");
        ASSERT_TRUE(
            writeText(ini, "[Settings]\r\nPort=" + QByteArray::number(freeTcpPort()) + "\r\n"));
        proc = std::make_unique<RemoteProcess>(vxpremoteBinary(), QStringList{"--settings", ini});
        ASSERT_TRUE(proc->start()) << proc->output().toStdString();
        // Tests use the port the process reports rather than the number written into the ini.
        port = proc->port();
    }
    // Members are destroyed in reverse order, so proc is released before the folder holding its
    // ini.
    QTemporaryDir dir;
    QString ini;
    std::unique_ptr<RemoteProcess> proc;
    quint16 port = 0;
};
} // namespace

// Each page part must come back 200 with the server closing the connection, the right MIME prefix,
// a known marker in its body, and a policy forbidding outside sources.
TEST_F(VXPremoteTest, ServesThePageItsStyleAndItsScript) {
    struct Case {
        QByteArray path, mime, contains;
    };
    const Case cases[] = {
        {"/", "text/html", "id=\"btnPlay\""},
        {"/index.html", "text/html", "DO Zuvoror Edarar"},
        {"/remote.css", "text/css", "#btnStop"},
        {"/remote.js", "text/javascript", "62002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const RawReply r = get(port, c.path);
        EXPECT_EQ(r.statusLine(), "HTTP/1.1 200 OK");
        EXPECT_TRUE(r.closedByServer);
        EXPECT_TRUE(r.header("Content-Type").startsWith(c.mime)) << r.header("Content-Type").data();
        EXPECT_TRUE(r.body().contains(c.contains));
        // Nothing is loaded from anywhere but this server.
        EXPECT_TRUE(r.header("Content-Security-Policy").contains("default-src 'none'"));
        EXPECT_FALSE(r.body().contains("http://"));
        EXPECT_FALSE(r.body().contains("https://"));
    }
    // The page carries the computer's address for the WebSocket host.
    const QByteArray page = get(port, "/").body();
    // The placeholder must be replaced, and the attribute holding the address must not be left
    // empty.
    EXPECT_FALSE(page.contains("@COMPUTER_ADDRESS@"));
    EXPECT_FALSE(page.contains("data-computer-address=\"\""));
}

TEST_F(VXPremoteTest, AnswersOtherPathsWith404AndOtherMethodsWith405) {
    struct Case {
        QByteArray request, status;
    };
    // Dot segments, subfolders and text after a file name all give 404. Any method but GET gives
    // 405, and even an HTTP/1.0 request is answered with an HTTP/1.1 status line.
    const Case cases[] = {
        {"GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 404 Not Found"},
        {"GET /page/index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 404 Not Found"},
        {"GET /remote.js/x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 404 Not Found"},
        {"POST / HTTP/1.1\r\nConnection: close\r\nContent-Length: 4\r\n\r\nplay",
         "HTTP/1.1 405 Method Not Allowed"},
        {"DELETE /remote.js HTTP/1.0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const RawReply r = rawRequest(port, c.request);
        EXPECT_EQ(r.statusLine(), c.status);
        EXPECT_TRUE(r.closedByServer);
    }
    // Without "Connection: close" one connection carries several requests.
    const RawReply two = rawRequest(
        port, "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\nGET /remote.css HTTP/1.1\r\nHost: x\r\n\r\n",
        1000);
    // Two pipelined requests: the 404 comes first, the 200 follows, and the 404 does not end the
    // keep-alive connection.
    EXPECT_TRUE(two.bytes.startsWith("HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(two.bytes.contains("HTTP/1.1 200 OK"));
    EXPECT_FALSE(two.closedByServer);
}

TEST_F(VXPremoteTest, RefusesOversizedAndMalformedRequestsAndClosesTheConnection) {
    struct Case {
        const char* name;
        QByteArray request, status;
    };
    // "endless header" never sends its blank line, so only its size can refuse it. "huge body"
    // sends 3 of its 100000000 bytes, so 413 must come from the declared length alone.
    const Case cases[] = {
        {"huge header",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(20000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"endless header", "GET / HTTP/1.1\r\nX-Pad: " + QByteArray(100000, 'a'),
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"huge body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\nabc",
         "HTTP/1.1 413 Content Too Large"},
        {"body of unknown length",
         "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 413 Content Too Large"},
        {"two lengths", "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"negative length", "GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"not HTTP", "HELLO THERE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"binary", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
         "HTTP/1.1 400 Bad Request"},
        {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawReply r = rawRequest(port, c.request, 4000);
        EXPECT_EQ(r.statusLine(), c.status);
        EXPECT_TRUE(r.closedByServer);
    }
    // Still serving.
    EXPECT_EQ(get(port, "/").statusLine(), "HTTP/1.1 200 OK");
}

TEST_F(VXPremoteTest, ServesManyBrowsersAtOnceAndMakesRoomWhenEveryPlaceIsTaken) {
    // Forty browsers, each with its request sent before any answer is read.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // All forty requests are written before any reply is read, so the server holds forty
    // connections at once.
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(s->waitForConnected(3000));
        s->write("GET /remote.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        s->waitForBytesWritten(3000);
        clients.push_back(std::move(s));
    }
    for (auto& s : clients) {
        QByteArray bytes;
        // Reads until the server closes the connection or 3 s pass without data. The readAll after
        // the loop picks up bytes that arrived together with the close.
        while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(3000))
            bytes += s->readAll();
        bytes += s->readAll();
        EXPECT_TRUE(bytes.startsWith("HTTP/1.1 200 OK"));
        EXPECT_TRUE(bytes.contains("62002"));
    }
    clients.clear();

    // Slow and idle connections take every place, from one address and from
    // many (slowloris): each phone that comes makes room, and is served.
    for (int i = 0; i < 64; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        if (i % 2)
            s->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(i)));
        s->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(s->waitForConnected(3000));
        if (i % 4 == 0)
            s->write("GET / HTTP/1.1\r\nX-Slow: 1\r\n");
        clients.push_back(std::move(s));
    }
    for (auto& s : clients)
        s->waitForBytesWritten(100);
    // Gives the server time to take in all 64 connections before the phones arrive.
    QThread::msleep(200);
    for (int phone = 0; phone < 5; ++phone)
        EXPECT_EQ(get(port, "/", QStringLiteral("127.0.2.%1").arg(phone + 1)).statusLine(),
                  "HTTP/1.1 200 OK")
            << phone;
    EXPECT_EQ(get(port, "/").statusLine(), "HTTP/1.1 200 OK");
}

// Sends one header line per loop. waitForDisconnected(1000) is both the one-second pause and the
// early exit once the server drops the connection, and 20 s bounds the loop.
TEST_F(VXPremoteTest, AClientTricklingItsHeaderIsDroppedAtTheHeaderDeadline) {
    // One header line a second: each line used to restart the idle time, so
    // the connection held its place for ever.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(slow.waitForConnected(3000));
    slow.write("GET / HTTP/1.1\r\n");
    QElapsedTimer t;
    t.start();
    int lines = 0;
    while (slow.state() == QAbstractSocket::ConnectedState && t.elapsed() < 20000) {
        slow.write("X-Slow: " + QByteArray::number(++lines) + "\r\n");
        slow.waitForDisconnected(1000);
    }
    EXPECT_EQ(slow.state(), QAbstractSocket::UnconnectedState);
    // Not long after the 10 s whole-header deadline, and never before it.
    EXPECT_GE(t.elapsed(), 9000);
    EXPECT_LT(t.elapsed(), 15000);
    // A browser's request meanwhile is served as ever.
    EXPECT_EQ(get(port, "/").statusLine(), "HTTP/1.1 200 OK");
}

// As tessaly starts it with its listen address and, the show lock on, its
// allow list: served there alone, and to the allowed alone.
TEST_F(VXPremoteTest, ServesOnlyOnTheListenAddressAndToTheAllowList) {
    // "--port 0" lets the system choose the port, and p.port() reads back the one in use. The ini
    // still names the fixture's port, which proc already holds.
    RemoteProcess p(vxpremoteBinary(), {"--settings", ini, "--port", "0", "--listen", "127.0.0.1",
                                        "--allow", "127.0.0.1,10.0.0.9"});
    ASSERT_TRUE(p.start()) << p.output().toStdString();
    EXPECT_EQ(get(p.port(), "/").statusLine(), "HTTP/1.1 200 OK");
    const RawReply stranger = get(p.port(), "/", QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(stranger.bytes.isEmpty()) << stranger.bytes.constData();
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), p.port());
    EXPECT_FALSE(elsewhere.waitForConnected(2000));
    EXPECT_TRUE(p.signalAndWait(SIGTERM));
    EXPECT_EQ(p.output().count("connection from 127.0.0.2 refused (show lock)"), 1)
        << p.output().toStdString();
}

// Each signal gets its own process, which must end with a normal exit, code 0, and a stop line in
// its output.
TEST_F(VXPremoteTest, EndsInOrderOnSigtermAndSigint) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        RemoteProcess p(vxpremoteBinary(), {"--settings", ini, "--port", "0"});
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.signalAndWait(sig));
        EXPECT_EQ(p.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.process().exitCode(), 0);
        EXPECT_TRUE(p.output().contains("DO Zuvoror Edarar: stopped"));
    }
}

TEST_F(VXPremoteTest, ReportsAPortInUseAndExits) {
    // A second process on the fixture's port must fail to start and exit with code 1. Bad
    // arguments exit with 2 instead.
    RemoteProcess second(vxpremoteBinary(), {"--settings", ini, "--port", QString::number(port)});
    EXPECT_FALSE(second.start());
    ASSERT_TRUE(second.waitForExit(5000));
    EXPECT_EQ(second.process().exitCode(), 1);
    EXPECT_TRUE(second.output().contains("cannot serve on port"));
}

// As tessaly starts it: no arguments, VXPremote.ini in the program's folder.
TEST(VXPremoteSettings, TakesItsPortFromTheIniBesideTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The copy sits beside its own ini, so started without arguments it reads the ini from its
    // program folder. The lowercase "[settings]" and "port=" show the section and key are matched
    // without regard to case.
    const QString exe = dir.filePath("VXPremote");
    ASSERT_TRUE(QFile::copy(vxpremoteBinary(), exe));
    const quint16 wanted = freeTcpPort();
    ASSERT_TRUE(writeText(dir.filePath("VXPremote.ini"),
                          "[settings]\r\nport=" + QByteArray::number(wanted) + "\r\n"));
    RemoteProcess p(exe, {});
    ASSERT_TRUE(p.start()) << p.output().toStdString();
    EXPECT_EQ(p.port(), wanted);
    EXPECT_EQ(get(wanted, "/").statusLine(), "HTTP/1.1 200 OK");

    // --port wins over the file.
    const quint16 other = freeTcpPort();
    // q runs while p still holds the ini's port; the command-line port must be the one used.
    RemoteProcess q(exe, {"--port", QString::number(other)});
    ASSERT_TRUE(q.start());
    EXPECT_EQ(q.port(), other);
}

TEST(VXPremoteSettings, FallsBackTo8880WhenThePortIsMissingOrUnusable) {
    {
        // The probe is closed at the end of this block, so 8880 is free again before any process
        // starts.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 8880))
            GTEST_SKIP() << "port 8880 is taken on this machine";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three unusable inis: empty, a port that is not a number, and a port above 65535. Each
    // process is stopped before the next, so 8880 is free for each.
    for (const QByteArray& text : {QByteArray(""), QByteArray("[Settings]\nPort=abc\n"),
                                   QByteArray("[Settings]\nPort=70000\n")}) {
        SCOPED_TRACE(text.toStdString());
        const QString ini = dir.filePath("VXPremote.ini");
        QFile::remove(ini);
        ASSERT_TRUE(writeText(ini, text));
        RemoteProcess p(vxpremoteBinary(), {"--settings", ini});
        ASSERT_TRUE(p.start()) << p.output().toStdString();
        EXPECT_EQ(p.port(), 8880);
        ASSERT_TRUE(p.signalAndWait(SIGTERM));
    }
}

TEST(VXPremoteCommandLine, RejectsUnknownArgumentsAndBadPorts) {
    for (const QStringList& args :
         {QStringList{"--bogus"}, QStringList{"--port", "x"}, QStringList{"--port", "65536"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        RemoteProcess p(vxpremoteBinary(), args);
        // An unknown option, a non-numeric port and port 65536 must all stop the program with exit
        // code 2.
        EXPECT_FALSE(p.start());
        ASSERT_TRUE(p.waitForExit(5000));
        EXPECT_EQ(p.process().exitCode(), 2);
    }
}
