#pragma once
// A show on the real tessaly in its real window on a virtual X display, with
// the real lumenview it starts itself: the operator's keys go through the X
// server, remote commands come as OSC datagrams, and what the audience sees
// is read back from the screen at points outside the operator's window.
#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include "core/IniFile.h"
#include "e2e/TessalyProcess.h"
#include "lumenview/PlayerFixture.h"
#include "remote/osc/OscPacket.h"
#include "support/VideoCueRecord.h"

namespace tessaly::test {

class PlayerShow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // TESSALY_KEEP_TEST_DIR=1 keeps the show, its media and its log for a look.
        if (qEnvironmentVariableIsSet("TESSALY_KEEP_TEST_DIR")) {
            dir_.setAutoRemove(false);
            std::fprintf(stderr, "test folder: %s\n", qPrintable(dir_.path()));
        }
        QString error;
        if (!x_.start(&error))
            GTEST_SKIP() << error.toStdString();
    }
    void TearDown() override {
        if (tessaly_)
            tessaly_->terminate(20000);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // A movie of one colour (ffmpeg's colour names), `seconds` long, 25 fps.
    bool movie(const QString& name, const char* colour, double seconds) const {
        return makeMedia(path(name),
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("color=c=%1:s=320x240:r=25:d=%2")
                              .arg(QLatin1String(colour))
                              .arg(seconds),
                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    }
    // A picture of one colour, or (colour "quad") red, blue over lime, white.
    bool picture(const QString& name, const char* colour) const {
        const QString source =
            QLatin1String(colour) == QLatin1String("quad")
                ? QStringLiteral("color=c=red:s=160x120[a];color=c=blue:s=160x120[b];"
                                 "color=c=lime:s=160x120[c];color=c=white:s=160x120[d];"
                                 "[a][b]hstack[top];[c][d]hstack[bottom];[top][bottom]vstack")
                : QStringLiteral("color=c=%1:s=320x240").arg(QLatin1String(colour));
        return makeMedia(path(name),
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          source, QStringLiteral("-frames:v"), QStringLiteral("1")});
    }

    // Writes the show and the settings, starts tessaly and waits until the
    // player it started has connected, shows black and the first cue is armed.
    void start(const std::vector<RawRecord>& cues,
               const std::map<QString, QString>& settings = {}) {
        const QString cue = path(QStringLiteral("show.cue"));
        ASSERT_TRUE(writeFile(cue, joinRecords(cues)));
        {
            QUdpSocket probe;
            ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
            oscPort_ = probe.localPort();
        }
        const QString ini = path(QStringLiteral("tessaly.ini"));
        {
            IniFile s(ini);
            const QString S = QStringLiteral("Settings");
            s.writeInteger(S, QStringLiteral("OSCListen"), oscPort_);
            // Free ports: tessaly gives the player it starts the port it listens on.
            s.writeInteger(S, QStringLiteral("NetPort"), 0);
            s.writeInteger(S, QStringLiteral("NetVideo"), 0);
            s.writeInteger(S, QStringLiteral("Logging"), 2);
            // The operator's window in the top-left corner; the points looked
            // at lie outside it, where only the player's screen can be.
            s.writeInteger(S, QStringLiteral("Top"), 0);
            s.writeInteger(S, QStringLiteral("Left"), 0);
            s.writeInteger(S, QStringLiteral("Width"), 700);
            s.writeInteger(S, QStringLiteral("Height"), 500);
            for (const auto& [key, value] : settings)
                s.writeString(S, key, value);
            ASSERT_TRUE(s.save());
        }
        tessaly_ = std::make_unique<TessalyProcess>(
            QStringList{QStringLiteral("--batch"), QStringLiteral("--settings"), ini,
                        QStringLiteral("--audio"), QStringLiteral("null"), cue});
        tessaly_->setDisplay(x_.display());
        ASSERT_TRUE(tessaly_->start());
        ASSERT_TRUE(waitLog(QStringLiteral("main video player connected"), 30000))
            << log().toStdString() << tessaly_->stderrText().toStdString();
        ASSERT_TRUE(x_.waitForWindow(QStringLiteral("^Tessaly Video$")));
        QString windows;
        ASSERT_TRUE(x_.waitForWindow(QStringLiteral("Tessaly Premium Plus - using"), &windows));
        window_ = windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
        ASSERT_TRUE(waitLog(QStringLiteral("Parsing Cue 1"), 15000));
        ASSERT_TRUE(shows(kBlack)) << "the idle player";
    }

    QString log() const { return QString::fromUtf8(readFile(path(QStringLiteral("LogFile.txt")))); }
    bool waitLog(const QString& text, int ms = 15000, int count = 1) {
        return tessaly_->waitFor([&] { return log().count(text) >= count; }, ms);
    }
    // The times of day (ms) of the log lines that contain `text`.
    std::vector<int> logTimesOf(const QString& text) const {
        return logTimes(log(), [&](const QString& line) { return line.contains(text); });
    }

    // Keys on the operator's window, through the X server ("Return", "Escape", "f").
    void keys(const QStringList& names, int delayMs = 50) {
        x_.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window_});
        x_.xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                               QString::number(delayMs)} +
                   names);
    }
    void key(const QString& name) { keys({name}); }
    // A remote command as an OSC datagram.
    void osc(const QString& command) {
        remote::TOSCMessage m(QStringLiteral("/vxsound"));
        m.AddString(command);
        remote_.writeDatagram(m.ToOSCBytes(), QHostAddress::LocalHost, oscPort_);
    }

    // What the audience sees, at two points outside the operator's window.
    ::testing::AssertionResult shows(Rgb wanted, int timeoutMs = 15000) {
        if (!waitForScreenColour(x_, 85, 90, wanted, timeoutMs, idle, &seen_))
            return ::testing::AssertionFailure()
                   << "seen " << seen_ << " wanting " << wanted << "\n"
                   << log().toStdString();
        if (!waitForScreenColour(x_, 50, 95, wanted, 2000, idle, &seen_))
            return ::testing::AssertionFailure() << "at the bottom: " << seen_;
        return ::testing::AssertionSuccess();
    }
    // The picture stays `wanted` for `ms` (looked at every 100 ms).
    ::testing::AssertionResult keepsShowing(Rgb wanted, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const Rgb now = screenColourNow(x_, 85, 90);
            if (!near(now, wanted))
                return ::testing::AssertionFailure()
                       << "after " << t.elapsed() << " ms: " << now << "\n"
                       << log().toStdString();
            QThread::msleep(100);
        }
        return ::testing::AssertionSuccess();
    }
    static void idle(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

    // The process of the player tessaly started last, found by the command
    // line its log names ("Started <program> ... --port N").
    qint64 startedPlayer() const {
        static const QRegularExpression started(QStringLiteral("Started (\\S+) (.*--port \\d+.*)$"),
                                                QRegularExpression::MultilineOption);
        QRegularExpressionMatch m;
        for (auto it = started.globalMatch(log()); it.hasNext();)
            m = it.next();
        if (!m.hasMatch())
            return -1;
        QByteArray wanted = m.captured(1).toUtf8() + '\0';
        for (const QString& arg : m.captured(2).trimmed().split(QLatin1Char(' ')))
            wanted += arg.toUtf8() + '\0';
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted)
                return pid;
        }
        return -1;
    }

    QTemporaryDir dir_;
    VirtualDisplay x_;
    std::unique_ptr<TessalyProcess> tessaly_;
    QString window_;
    quint16 oscPort_ = 0;
    QUdpSocket remote_;
    Rgb seen_{-1, -1, -1};
};

} // namespace tessaly::test
