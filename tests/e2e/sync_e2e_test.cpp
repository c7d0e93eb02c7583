// Play-button sync between two real programs on 127.0.0.1, each with its own
// settings, show and capture device: the operator works the main's window
// (keys and mouse through a virtual X server), the secondary runs beside it.
// Between them over TCP runs a "cable" of the test that can be pulled and
// plugged in again mid-show.
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTime>
#include <QUdpSocket>

#include "e2e/RealWindow.h"
#include "remote/osc/OscPacket.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

const QColor kCream(0xFF, 0xFB, 0xF0); // the highlighted line

quint16 freeTcp() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}
quint16 freeUdp() {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    return s.localPort();
}

// A TCP cable between the secondary and the main, on a thread of its own so
// that it carries bytes while the test waits. Pulling it drops every
// connection and refuses new ones until it is plugged in again.
class Cable : public QObject {
public:
    Cable(quint16 listenPort, quint16 targetPort) : listen_(listenPort), target_(targetPort) {
        moveToThread(&thread_);
        thread_.start();
        plugIn();
    }
    ~Cable() override {
        QMetaObject::invokeMethod(
            this,
            [this] {
                pull();
                delete server_;
                server_ = nullptr;
                moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    void plugIn() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!server_) {
                    server_ = new QTcpServer(this);
                    connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
                }
                server_->listen(QHostAddress::LocalHost, listen_);
            },
            Qt::BlockingQueuedConnection);
    }
    void pullOut() {
        QMetaObject::invokeMethod(
            this, [this] { pull(); }, Qt::BlockingQueuedConnection);
    }

private:
    void accept() {
        while (QTcpSocket* in = server_->nextPendingConnection()) {
            auto* out = new QTcpSocket(this);
            in->setParent(this);
            out->connectToHost(QHostAddress::LocalHost, target_);
            connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
            connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
            for (QTcpSocket* s : {in, out})
                connect(s, &QTcpSocket::disconnected, this, [in, out] {
                    in->abort();
                    out->abort();
                });
            sockets_.append(QPointer<QTcpSocket>(in));
            sockets_.append(QPointer<QTcpSocket>(out));
        }
    }
    void pull() {
        if (server_)
            server_->close();
        for (const QPointer<QTcpSocket>& s : sockets_)
            if (s) {
                s->abort();
                s->deleteLater();
            }
        sockets_.clear();
    }

    QThread thread_;
    QTcpServer* server_ = nullptr;
    QList<QPointer<QTcpSocket>> sockets_;
    quint16 listen_, target_;
};

// Thirteen cues, each its own tone (150 Hz apart: no tone is heard as another).
std::vector<ToneShow::Cue> thirteenCues(int count = 13) {
    std::vector<ToneShow::Cue> cues;
    for (int i = 1; i <= count; ++i)
        cues.push_back({QByteArray("Q") + QByteArray::number(i), 200.0 + 150 * i, 1.5, {}});
    return cues;
}
double hzOf(int cue) {
    return 200.0 + 150 * cue;
}

// Times of day (ms) of the log lines that start with `text`.
std::vector<int> logTimes(const QString& log, const QString& text) {
    return test::logTimes(log, [&](const QString& line) { return line.startsWith(text); });
}

class SyncE2E : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        if (!x.start(&error))
            GTEST_SKIP() << error.toStdString();
    }
    std::unique_ptr<TessalyProcess> startSecondary(const ToneShow& show) {
        auto p = std::make_unique<TessalyProcess>(QStringList{
            QStringLiteral("--batch"), QStringLiteral("--settings"), show.ini,
            QStringLiteral("--audio"), QStringLiteral("wav:") + show.capture, show.cueFile});
        EXPECT_TRUE(p->start());
        return p;
    }
    // The main sends by TCP, the secondary receives through a cable of the
    // test between them.
    static std::unique_ptr<Cable> syncByTcp(const ToneShow& mainShow, const ToneShow& secondShow) {
        const quint16 mainPort = freeTcp();
        const quint16 cablePort = freeTcp();
        mainShow.setting(QStringLiteral("SendPlay"), QStringLiteral("1"));
        mainShow.setting(QStringLiteral("SyncUDP"), QStringLiteral("0"));
        mainShow.setting(QStringLiteral("SyncPort"), QString::number(mainPort));
        secondShow.setting(QStringLiteral("GetPlay"), QStringLiteral("1"));
        secondShow.setting(QStringLiteral("SyncUDP"), QStringLiteral("0"));
        secondShow.setting(QStringLiteral("SyncIP"), QStringLiteral("127.0.0.1"));
        secondShow.setting(QStringLiteral("SyncPort"), QString::number(cablePort));
        return std::make_unique<Cable>(cablePort, mainPort);
    }
    // The line `n` (1-based) of the main's cue list, from the highlighted line 1.
    QPoint lineAt(const QRect& first, int n) {
        return {first.center().x(), first.center().y() + (n - 1) * (first.height() + 1)};
    }

    VirtualDisplay x;
};

TEST_F(SyncE2E, ATcpSecondaryFollowsTheOperatorThroughAPulledCable) {
    ToneShow mainShow(thirteenCues());
    ToneShow secondShow(thirteenCues());
    const auto cable = syncByTcp(mainShow, secondShow);

    OperatorWindow main(x, mainShow);
    QString error;
    ASSERT_TRUE(main.start(&error)) << error.toStdString();
    auto second = startSecondary(secondShow);
    auto secondLog = [&](const char* text) { return secondShow.logCount(QString::fromUtf8(text)); };
    // (The secondary connects before it reads its show, so its first log
    // lines go to the folder it was started in.)
    ASSERT_TRUE(main.waitFor([&] { return mainShow.logCount("Connect 127.0.0.1") == 1; }))
        << second->stderrText().toStdString();
    // The link made from the stored settings is news from the network: a
    // notice in the window, not a box in front of the Play key.
    EXPECT_TRUE(second->waitFor(
        [&] {
            return second->stderrText().contains(QStringLiteral(
                "Notice: Remote Sync Connection: Connection to a remote Tessaly is active."));
        },
        5000))
        << second->stderrText().toStdString();
    EXPECT_FALSE(second->stderrText().contains(QStringLiteral("Information: Remote Sync")));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Parsing Cue 1") > 0; }, 15000));
    main.settle(500);

    // GO on the main plays line 1 on both; Escape stops both.
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Playing 1 ") == 1; }, 5000))
        << secondShow.log().toStdString();
    EXPECT_EQ(mainShow.logCount("Playing 1 "), 1);
    QThread::msleep(600);
    main.tap(QStringLiteral("Escape"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Sync In stop") == 1; }, 5000));
    main.settle(500);

    // A click on line 12 moves the secondary there without playing; GO plays it on both.
    const QRect first = main.band(kCream);
    ASSERT_FALSE(first.isNull()) << "no highlighted line on the main";
    main.clickAt(lineAt(first, 12));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Parsing Cue 12") > 0; }, 5000))
        << secondShow.log().toStdString();
    EXPECT_EQ(secondLog("Sync In goto 12"), 1);
    main.settle(500);
    EXPECT_EQ(secondLog("Playing 12 "), 0);
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Playing 12 ") == 1; }, 5000));
    QThread::msleep(1800);

    // The cable is pulled: the main plays line 13 alone, and the secondary
    // keeps trying until the cable is back.
    const int connects = secondLog("Sync Connect");
    cable->pullOut();
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Sync connection lost") == 1; }, 5000));
    main.clickAt(lineAt(first, 13));
    ASSERT_TRUE(main.waitFor([&] { return mainShow.logCount("Parsing Cue 13") > 0; }));
    main.settle(300);
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(main.waitFor([&] { return mainShow.logCount("Playing 13 ") == 1; }));
    QThread::msleep(1800);
    cable->plugIn();
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Sync Connect") == connects + 1; }, 8000))
        << "the secondary did not come back";
    main.settle(500);
    main.clickAt(lineAt(first, 2));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Parsing Cue 2") > 0; }, 5000));
    main.settle(500);
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Playing 2 ") == 1; }, 5000));
    QThread::msleep(1800);

    audio::WavData heardMain, heardSecond;
    ASSERT_TRUE(main.finish(heardMain));
    ASSERT_TRUE(second->terminate(20000));
    ASSERT_TRUE(audio::readWav(secondShow.capture.toStdString(), heardSecond));
    for (int cue : {1, 12, 2}) {
        EXPECT_EQ(toneRuns(heardMain, hzOf(cue)).starts.size(), 1u) << "main, cue " << cue;
        EXPECT_EQ(toneRuns(heardSecond, hzOf(cue)).starts.size(), 1u) << "secondary, cue " << cue;
    }
    EXPECT_EQ(toneRuns(heardMain, hzOf(13)).starts.size(), 1u);
    EXPECT_TRUE(toneRuns(heardSecond, hzOf(13)).starts.empty()) << "played while the cable was out";
    EXPECT_EQ(secondLog("Playing 13 "), 0);
    // Each GO started on the secondary within moments of the main (both logs
    // are on this machine's clock; the sound follows "Playing" within one
    // device period in each program).
    for (const char* cue : {"Playing 1 ", "Playing 12 ", "Playing 2 "}) {
        const auto m = logTimes(mainShow.log(), QString::fromLatin1(cue));
        const auto s = logTimes(secondShow.log(), QString::fromLatin1(cue));
        ASSERT_EQ(m.size(), 1u) << cue;
        ASSERT_EQ(s.size(), 1u) << cue;
        std::fprintf(stderr, "%s: the secondary %d ms after the main\n", cue, s[0] - m[0]);
        EXPECT_GE(s[0] - m[0], 0) << cue;
        EXPECT_LT(s[0] - m[0], 100) << cue;
    }
}

// The evening the sync link must get through: the cable is pulled and the
// operator goes on (three GOs), the cable comes back, then the secondary
// machine freezes for 4 s while a GO is made. After each, both machines play
// the same line at the next GO, and the frozen one plays nothing late. The
// operator's S (stop the selected line) and arrow keys reach the secondary
// as what they are.
TEST_F(SyncE2E, PulledCableAndFrozenSecondaryEndInStep) {
    std::vector<ToneShow::Cue> cues;
    for (int i = 1; i <= 8; ++i)
        // Short tones up to line 5 (they do not pile up into a clipped
        // sum), long ones for the Stop of line 7 beside line 6.
        cues.push_back({QByteArray("Q") + QByteArray::number(i), hzOf(i), i <= 5 ? 1.0 : 3.0,
                        // "Adv at Start": each GO moves the selection on.
                        [](RawRecord& r) { r.text(303, "2"); }});
    ToneShow mainShow(cues);
    ToneShow secondShow(cues);
    const auto cable = syncByTcp(mainShow, secondShow);

    OperatorWindow main(x, mainShow);
    QString error;
    ASSERT_TRUE(main.start(&error)) << error.toStdString();
    auto second = startSecondary(secondShow);
    auto secondLog = [&](const char* text) { return secondShow.logCount(QString::fromUtf8(text)); };
    auto mainLog = [&](const char* text) { return mainShow.logCount(QString::fromUtf8(text)); };
    ASSERT_TRUE(main.waitFor([&] { return mainLog("Connect 127.0.0.1") == 1; }));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Parsing Cue 1") > 0; }, 15000));
    main.settle(500);

    // The cable is pulled; the operator goes on: lines 1, 2 and 3 on the main.
    cable->pullOut();
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Sync connection lost") == 1; }, 5000));
    for (int line = 1; line <= 3; ++line) {
        main.tap(QStringLiteral("Return"));
        ASSERT_TRUE(main.waitFor(
            [&] { return mainLog(qPrintable(QStringLiteral("Playing %1 ").arg(line))) == 1; }));
        main.settle(300);
    }
    // Plugged in again: the secondary is told the main's line, line 4...
    cable->plugIn();
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Sync In goto 4") >= 1; }, 8000))
        << secondShow.log().toStdString();
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Parsing Cue 4") > 0; }, 5000));
    main.settle(500);
    // ... and the next GO plays line 4 on both.
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Playing 4 ") == 1; }, 5000));
    EXPECT_EQ(mainLog("Playing 4 "), 1);
    main.settle(500);

    // The panel on the main's screen: lime "Sync OK", red "No Sync".
    const QColor lime(0, 255, 0), red(255, 0, 0);
    const QRect panel = main.band(lime);
    ASSERT_FALSE(panel.isNull()) << "no Sync OK on the screen";
    const QPoint onPanel(panel.left() + 2, panel.center().y());

    // The secondary freezes for 4 s; the operator plays line 5 meanwhile.
    const auto pid = static_cast<pid_t>(second->process().processId());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const int frozeAt = QTime::currentTime().msecsSinceStartOfDay();
    QThread::msleep(300);
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(main.waitFor([&] { return mainLog("Playing 5 ") == 1; }));
    ASSERT_TRUE(main.waitFor([&] { return mainLog("No Sync: nothing heard from") == 1; }, 5000))
        << mainShow.log().toStdString();
    const auto noSync = logTimes(mainShow.log(), QStringLiteral("No Sync: nothing heard from"));
    ASSERT_EQ(noSync.size(), 1u);
    std::fprintf(stderr, "No Sync %d ms after the secondary froze\n", noSync[0] - frozeAt);
    EXPECT_LE(noSync[0] - frozeAt, 1500);
    EXPECT_TRUE(main.waitFor([&] { return main.pixel(onPanel) == red; }, 1000))
        << "no No Sync on the screen";
    QThread::msleep(static_cast<unsigned long>(
        std::max(0, 4000 - (QTime::currentTime().msecsSinceStartOfDay() - frozeAt))));
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(main.waitFor([&] { return mainLog("Sync OK: 127.0.0.1 heard again") == 1; }, 5000));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Parsing Cue 6") > 0; }, 5000))
        << "not told the line again: " << secondShow.log().toStdString();
    main.settle(500);
    EXPECT_TRUE(main.waitFor([&] { return main.pixel(onPanel) == lime; }, 1000))
        << "no Sync OK on the screen";
    EXPECT_EQ(secondLog("Playing 5 "), 0) << "played late";
    EXPECT_EQ(secondLog("Sync In play not played"), 1);

    // In step again: lines 6 and 7 on both.
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Playing 6 ") == 1; }, 5000));
    main.settle(200);
    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Playing 7 ") == 1; }, 5000));
    main.settle(200);
    // Up to line 7 (the secondary follows), and S stops line 7 alone, there
    // as here: line 6 plays on on both.
    main.tap(QStringLiteral("Up"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Sync In goto 7") == 1; }, 5000));
    main.settle(200);
    main.tap(QStringLiteral("s"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Sync In stop 7") == 1; }, 5000));
    QThread::msleep(2500);

    audio::WavData heardMain, heardSecond;
    ASSERT_TRUE(main.finish(heardMain));
    ASSERT_TRUE(second->terminate(20000));
    ASSERT_TRUE(audio::readWav(secondShow.capture.toStdString(), heardSecond));
    for (int cue : {1, 2, 3, 5}) {
        EXPECT_EQ(toneRuns(heardMain, hzOf(cue)).starts.size(), 1u) << "main, cue " << cue;
        EXPECT_TRUE(toneRuns(heardSecond, hzOf(cue)).starts.empty()) << "secondary, cue " << cue;
    }
    const auto starts = [](const ToneRuns& r) {
        std::string text;
        for (double t : r.starts)
            text += std::to_string(t) + " ";
        return text;
    };
    for (int cue : {4, 6, 7}) {
        const ToneRuns m = toneRuns(heardMain, hzOf(cue));
        const ToneRuns s = toneRuns(heardSecond, hzOf(cue));
        EXPECT_EQ(m.starts.size(), 1u) << "main, cue " << cue << ": " << starts(m);
        EXPECT_EQ(s.starts.size(), 1u) << "secondary, cue " << cue << ": " << starts(s);
    }
    for (const audio::WavData* heard : {&heardMain, &heardSecond}) {
        // Line 6 whole (3 s); line 7 cut short.
        EXPECT_GT(toneRuns(*heard, hzOf(6)).seconds, 2.8) << "line 6 was stopped too";
        EXPECT_LT(toneRuns(*heard, hzOf(7)).seconds, 2.5) << "line 7 played on";
    }
    // The GOs made in step started on the secondary within moments of the main.
    for (const char* cue : {"Playing 4 ", "Playing 6 ", "Playing 7 "}) {
        const auto m = logTimes(mainShow.log(), QString::fromLatin1(cue));
        const auto s = logTimes(secondShow.log(), QString::fromLatin1(cue));
        ASSERT_EQ(m.size(), 1u) << cue;
        ASSERT_EQ(s.size(), 1u) << cue;
        EXPECT_LT(std::abs(s[0] - m[0]), 300) << cue;
    }
}

TEST_F(SyncE2E, UdpSyncFollowsOnlyTheOperatorAndAShortListSaysSo) {
    ToneShow mainShow(thirteenCues(6));
    ToneShow secondShow(thirteenCues(3));
    const quint16 secondListen = freeUdp();
    const quint16 mainListen = freeUdp();
    mainShow.setting(QStringLiteral("SendPlay"), QStringLiteral("1"));
    mainShow.setting(QStringLiteral("SyncUDP"), QStringLiteral("1"));
    mainShow.setting(QStringLiteral("OSCHost"), QStringLiteral("127.0.0.1"));
    mainShow.setting(QStringLiteral("OSCSend"), QString::number(secondListen));
    mainShow.setting(QStringLiteral("OSCListen"), QString::number(mainListen));
    secondShow.setting(QStringLiteral("GetPlay"), QStringLiteral("1"));
    secondShow.setting(QStringLiteral("SyncUDP"), QStringLiteral("1"));
    secondShow.setting(QStringLiteral("OSCListen"), QString::number(secondListen));

    OperatorWindow main(x, mainShow);
    QString error;
    ASSERT_TRUE(main.start(&error)) << error.toStdString();
    auto second = startSecondary(secondShow);
    auto secondLog = [&](const char* text) { return secondShow.logCount(QString::fromUtf8(text)); };
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Parsing Cue 1") > 0; }, 15000));
    main.settle(500);

    main.tap(QStringLiteral("Return"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Playing 1 ") == 1; }, 5000))
        << secondShow.log().toStdString();
    QThread::msleep(300);
    main.tap(QStringLiteral("Escape"));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Process: stop") == 1; }, 5000));
    main.settle(500);

    // Line 5 is beyond the secondary's three lines.
    const QRect first = main.band(kCream);
    ASSERT_FALSE(first.isNull());
    main.clickAt(lineAt(first, 5));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Process: goto 5") == 1; }, 5000));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Remote message error") == 1; }, 5000))
        << secondShow.log().toStdString();
    main.settle(500);

    // A remote "play" to the main plays there and is not passed on, nor is
    // the Stop All that a remote "stop" makes.
    main.clickAt(lineAt(first, 2));
    ASSERT_TRUE(second->waitFor([&] { return secondLog("Process: goto 2") == 1; }, 5000));
    main.settle(500);
    QUdpSocket remote;
    for (const char* command : {"play", "stop"}) {
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(QString::fromLatin1(command));
        remote.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, mainListen);
        main.settle(800);
    }
    EXPECT_EQ(mainShow.logCount("Playing 2 "), 1);
    EXPECT_EQ(secondLog("Playing 2 "), 0);
    EXPECT_EQ(secondLog("Process: play"), 1) << "only the operator's GO";
    EXPECT_EQ(secondLog("Process: stop"), 1) << "only the operator's Stop All";

    audio::WavData heardSecond;
    ASSERT_TRUE(second->terminate(20000));
    ASSERT_TRUE(audio::readWav(secondShow.capture.toStdString(), heardSecond));
    EXPECT_EQ(toneRuns(heardSecond, hzOf(1)).starts.size(), 1u);
    EXPECT_TRUE(toneRuns(heardSecond, hzOf(2)).starts.empty());
}

} // namespace
