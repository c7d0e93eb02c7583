// The log lines of what peers send (bounded per peer and second) and the
// gate every listening port asks: listen address, show lock, allow list and
// the list of connections.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Log.h"
#include "core/PeerGate.h"
#include "core/PeerLog.h"
#include "core/Wait.h"

using namespace tessaly;

namespace {
// The log in a folder of its own, read back as lines.
class LogFolder {
public:
    LogFolder() : old_(QDir::currentPath()) {
        QDir::setCurrent(dir_.path());
        setLogLevel(1);
    }
    ~LogFolder() {
        setLogLevel(0);
        QDir::setCurrent(old_);
    }
    QStringList lines() const {
        QFile f(dir_.filePath("LogFile.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QString old_;
};
} // namespace

TEST(PeerLog, AFloodIsSummedUpAndLongLinesAreCut) {
    LogFolder folder;
    PeerLog log(QStringLiteral("network video player 1"), 10, 100);
    for (int i = 0; i < 510; ++i)
        log.write(QStringLiteral("Hdebug ") + QString::number(i));
    EXPECT_EQ(folder.lines().size(), 10);
    // The summary comes when the second is over, with nothing more sent.
    ASSERT_TRUE(WaitUntil([&] { return folder.lines().size() == 11; }, 3000));
    EXPECT_TRUE(folder.lines().last().endsWith(
        QStringLiteral("network video player 1: ... 500 more in the last second")))
        << folder.lines().last().toStdString();
    // The next second starts afresh; a long line is cut, saying how long it was.
    log.write(QString(5000, QLatin1Char('x')));
    const QString cut = folder.lines().last();
    EXPECT_LT(cut.size(), 160);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("... (5000 characters)"))) << cut.toStdString();
}

TEST(PeerGate, TheShowLockLetsInOnlyTheAllowedAndListsTheConnected) {
    LogFolder folder;
    PeerGate& gate = PeerGate::instance();
    gate.reset();
    EXPECT_EQ(PeerGate::normalised("::FFFF:10.0.0.5"), "10.0.0.5");
    EXPECT_EQ(PeerGate::normalised(" ::1 "), "::1");
    gate.setAllowed(" 10.0.0.5, 10.0.0.6;::ffff:10.0.0.7  fe80::1 ,");
    EXPECT_EQ(gate.allowed(), (QStringList{"10.0.0.5", "10.0.0.6", "10.0.0.7", "fe80::1"}));

    // Off: everyone comes in.
    EXPECT_TRUE(gate.admit("WebSocket", "192.168.1.9"));
    gate.setLocked(true);
    EXPECT_TRUE(gate.admit("WebSocket", "::ffff:10.0.0.6"));
    EXPECT_FALSE(gate.admit("WebSocket", "192.168.1.9"));
    EXPECT_FALSE(gate.admit("main video player", "192.168.1.9"));
    // Datagrams: one line per sender however many come.
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(gate.admitDatagram("OSC", "192.168.1.9"));
    EXPECT_TRUE(gate.admitDatagram("OSC", "10.0.0.5"));
    const QStringList lines = folder.lines();
    EXPECT_EQ(lines.filter("Show lock: WebSocket connection from 192.168.1.9 refused").size(), 1);
    EXPECT_EQ(
        lines.filter("Show lock: main video player connection from 192.168.1.9 refused").size(), 1);
    EXPECT_EQ(lines.filter("Show lock: OSC datagrams from 192.168.1.9 refused").size(), 1);

    int changes = 0;
    gate.setOnChange([&] { ++changes; });
    const int phone = gate.joined("WebSocket", "::ffff:10.0.0.6");
    const int lx = gate.joined("ZU Revodiro", "10.0.0.5");
    ASSERT_EQ(gate.connections().size(), 2u);
    EXPECT_EQ(gate.connections()[0].link, "WebSocket");
    EXPECT_EQ(gate.connections()[0].address, "10.0.0.6");
    EXPECT_TRUE(gate.connections()[0].since.isValid());
    gate.left(phone);
    gate.left(phone); // twice is harmless
    ASSERT_EQ(gate.connections().size(), 1u);
    EXPECT_EQ(gate.connections()[0].id, lx);
    EXPECT_EQ(changes, 3);
    gate.reset();
}
